#pragma once
// What Copy, Cut and a dragged selection hand over: plain text for other programs, and beside
// it the lines' exact code page 932 bytes, which the window's own input takes back.
#include <QString>
#include <QStringView>
#include <vector>

#include "engine/bytes.h"

class QMimeData;

namespace quelbrin {

// The type of the exact bytes; other programs do not know it and take the text.
inline constexpr char kLinesMimeType[] = "application/x-quelbrin-cp932";

// `display` is the lines' display text (QtBytes' stand-ins, LF between lines); `lines` are
// their bytes, the first and the last as far as they are selected. The caller owns the result.
QMimeData* NewLinesMimeData(QStringView display, const std::vector<Bytes>& lines);
// The text other programs get for a display text: a stand-in becomes what Save As in UTF-8
// writes for its byte (U+FFFD for a byte that starts no character), everything else stays.
QString PlainText(QStringView display);
// A selection's text as Qt's own editors copy it: paragraph and line separators become LF and
// no-break spaces plain spaces.
QString QtPlainText(QString selected);
// The lines of data that came from the window, or false for anyone else's.
bool LinesFromMimeData(const QMimeData* data, std::vector<Bytes>* lines);

}  // namespace quelbrin
