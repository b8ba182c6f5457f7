#pragma once
// The lines a view has laid out for its font and width: those on screen and a few the caret
// visited. The cache starts again when it holds too many, so an entry is handed out shared: one
// a caller still holds stays whole however many lines are laid out meanwhile.
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QVector>
#include <cstddef>
#include <memory>
#include <unordered_map>

#include "text/link_finder.h"

class QPaintDevice;

// A line laid out for the current font and width.
struct LaidLine {
  QString text;
  std::unique_ptr<QTextLayout> layout;
  qreal height = 0;
  // The line's links while there is a highlighter, so that a move of the pointer over a line on
  // screen does not look for them again.
  QVector<UriLink> links;
};

// How a line is laid out.
struct LineLook {
  QFont font;
  QPaintDevice* device = nullptr;
  bool wrap = true;
  qreal width = 0;  // of a row, when wrapping
  // The input method's text being composed at `preeditColumn`, if any.
  QString preedit;
  int preeditColumn = 0;
};

// Lays out `text` in the formats given. `widest` grows to the widest row's natural width.
std::shared_ptr<LaidLine> LayOutLine(QString text, QVector<UriLink> links,
                                     const QList<QTextLayout::FormatRange>& formats,
                                     const LineLook& look, qreal* widest);

class LaidLines {
 public:
  using Entry = std::shared_ptr<const LaidLine>;
  // Laid-out lines kept beyond those on screen before the cache starts again.
  static constexpr std::size_t kMostLines = 2000;

  explicit LaidLines(std::size_t most = kMostLines) : most_(most) {}

  // Line `line` as laid out, or nullptr when it is not.
  Entry Find(std::size_t line) const;
  // Keeps `laid` as line `line`, first dropping every entry when the cache is full.
  Entry Keep(std::size_t line, Entry laid);
  void Forget() { lines_.clear(); }
  void Forget(std::size_t line) { Forget(line, line); }
  // Lines `first` to `last`, both included.
  void Forget(std::size_t first, std::size_t last);
  std::size_t Size() const { return lines_.size(); }

 private:
  std::size_t most_;
  std::unordered_map<std::size_t, Entry> lines_;
};
