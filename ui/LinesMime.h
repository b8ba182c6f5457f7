#pragma once
// What Copy, Cut and a dragged selection hand over: plain text for other programs, and beside
// it the lines' exact code page 932 bytes, which the window's own input takes back.
#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/bytes.h"

class QMimeData;

namespace quelbrin {

namespace text {
class LineSource;
}

// The type of the exact bytes; other programs do not know it and take the text.
inline constexpr char kLinesMimeType[] = "application/x-quelbrin-cp932";

// `display` is the lines' display text (QtBytes' stand-ins, LF between lines); `lines` are
// their bytes, the first and the last as far as they are selected. The caller owns the result.
QMimeData* NewLinesMimeData(QStringView display, const std::vector<Bytes>& lines);
// The same for a selection of any size, made only when asked for (by another program, a paste
// or a drop), from `lines`, a snapshot of the selection's lines taken at the copy: the pane may
// have been cleared or run again by then. The selection starts `from` bytes into the first line
// and ends `to` bytes into the last. A large selection's data is made on another thread while
// the window goes on answering, one form of it kept at a time, for a while after it was asked
// for. The caller owns the result.
QMimeData* NewLinesMimeData(std::shared_ptr<const text::LineSource> lines, std::size_t from,
                            std::size_t to);
// The text other programs get for a display text: a stand-in becomes what Save As in UTF-8
// writes for its byte (U+FFFD for a byte that starts no character), everything else stays.
QString PlainText(QStringView display);
// A selection's text as Qt's own editors copy it: paragraph and line separators become LF and
// no-break spaces plain spaces.
QString QtPlainText(QString selected);
// The lines of data that came from the window, or false for anyone else's. The window's own
// selection is read from its snapshot, without making the data.
bool LinesFromMimeData(const QMimeData* data, std::vector<Bytes>* lines);
// Whether Paste or a drop has anything to put in: text, or the window's own lines.
bool OffersText(const QMimeData* data);
// For the window's own data, what Paste puts in: its lines' exact bytes joined by CR LF, made
// from the snapshot of the copy by the function given back, on any thread, however long the
// clipboard keeps the data. No function for anyone else's data.
std::function<Bytes()> OwnLinesJoined(const QMimeData* data);
// The size of the exact bytes' data (0 without it), for the window's own without making it.
std::size_t LinesDataSize(const QMimeData* data);

}  // namespace quelbrin
