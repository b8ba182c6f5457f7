#pragma once
// Link highlighting shared by both panes: which texts are links, how they are drawn,
// and which links count as visited.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include "text/link_finder.h"

// Every link in one line of text, left to right.
QVector<UriLink> FindLinks(const QString& line);

// What the shell is handed for a link: "mailto:" before a bare e-mail address, "http://"
// before a www address, the text itself otherwise.
QString LinkTarget(const QString& linkText, UriLink::Kind kind);

class VisitedLinks;

class UriHighlighter : public QObject {
  Q_OBJECT
 public:
  explicit UriHighlighter(QObject* parent = nullptr);
  // The list that decides which links are drawn as visited.
  void SetVisitedSource(VisitedLinks* visited);
  bool IsVisited(const QString& linkText) const;
  QColor LinkColor() const { return QColor(0, 0, 255); }
  QColor VisitedColor() const { return QColor(128, 0, 128); }

 signals:
  // Panes using this highlighter redraw their links.
  void VisitedChanged();

 private:
  QPointer<VisitedLinks> visitedSource_;
};
