/*
 * Keeps opened link texts as a set and announces each addition.
 */
#include "ui/VisitedLinks.h"

VisitedLinks::VisitedLinks(QObject* parent) : QObject(parent) {}

void VisitedLinks::Add(const QString& linkText) {
  links_.insert(linkText);
  emit Changed();
}
