#pragma once
// Opens the link under a Ctrl+click in one editor, and shows the hand pointer while Ctrl
// is held over a link.
#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>

class TextEditor;
class UriHighlighter;

class UriOpener : public QObject {
  Q_OBJECT
 public:
  // Opens only links that `highlighter` marks in `editor`, so nothing while the editor
  // is without it.
  UriOpener(TextEditor* editor, UriHighlighter* highlighter, QObject* parent = nullptr);
  bool IsVisited(const QString& linkText) const { return visited_.contains(linkText); }

 signals:
  void VisitedChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The document position of the link character under a viewport point, or -1.
  int LinkPositionAt(const QPoint& viewportPos) const;
  bool IsOnSelection(int position) const;
  void UpdatePointer(const QPoint& viewportPos, bool ctrl);
  void ShowHand(bool on);
  void Open(int position);

  TextEditor* editor_;
  QObject* editorObject_;
  UriHighlighter* highlighter_;
  QSet<QString> visited_;
  QPoint pressPos_;
  bool pressed_ = false;
  bool handShown_ = false;
  QCursor savedCursor_;
};
