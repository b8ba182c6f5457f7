#pragma once
// Opens the link under a Ctrl+click in one pane, and shows the hand pointer while Ctrl is held
// over a link.
#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QString>

class LineView;
class QAbstractScrollArea;
class UriHighlighter;
class VisitedLinks;
struct UriLink;

class UriOpener : public QObject {
  Q_OBJECT
 public:
  // Opens only links that `highlighter` marks in `view`, so nothing while the view is
  // without it.
  UriOpener(LineView* view, UriHighlighter* highlighter, QObject* parent = nullptr);
  // The links opened in this pane, which a highlighter may draw as visited.
  VisitedLinks* Visited() const { return visited_; }
  bool IsVisited(const QString& linkText) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether the pane is still the view it was made for (not while it is destroyed).
  bool PaneAlive() const;
  // The link under a viewport point, where the pane shows this opener's highlighter.
  bool LinkUnder(const QPoint& viewportPos, UriLink* link, QString* linkText) const;
  // Whether the character under a viewport point is selected.
  bool SelectedUnder(const QPoint& viewportPos) const;
  void UpdatePointer(const QPoint& viewportPos, bool ctrl);
  void ShowHand(bool on);
  void Open(const QPoint& viewportPos);

  QAbstractScrollArea* pane_;
  QObject* paneObject_;
  LineView* view_;
  UriHighlighter* highlighter_;
  VisitedLinks* visited_;
  QPoint pressPos_;
  bool pressed_ = false;
  bool handShown_ = false;
  QCursor savedCursor_;
};
