#pragma once
// The links opened in a pane: what the highlighter draws as visited, kept apart from the
// opener that records them so that neither needs the other.
#include <QObject>
#include <QSet>
#include <QString>

class VisitedLinks : public QObject {
  Q_OBJECT
 public:
  explicit VisitedLinks(QObject* parent = nullptr);
  bool Contains(const QString& linkText) const { return links_.contains(linkText); }
  // Records an opened link; Changed follows every time, the link new or not.
  void Add(const QString& linkText);

 signals:
  void Changed();

 private:
  QSet<QString> links_;
};
