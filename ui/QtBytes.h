#pragma once
// The Qt boundary: code page 932 bytes to and from QString.
#include <QString>
#include <QStringView>
#include <string>

#include "engine/bytes.h"

namespace quelbrin {

// For labels, captions and message boxes: bytes with no character become U+FFFD.
QString ToQString(ByteView bytes);
// For texts the program hands back to the engine or files: what CP932 cannot hold becomes 81 AC.
Bytes FromQString(const QString& text);

// The panes' view of a line, in which every byte stays visible and comes back: the display
// text of text/display_text.h (its stand-ins for controls and for bytes without a character).
// Appends to `out`; returns whether FromDisplayString gives exactly `bytes` back, which it does
// not for codes the table encodes otherwise (ED 40, 87 90).
bool AppendDisplayString(ByteView bytes, QString& out);
// The length in UTF-16 units of the display string of `bytes`, without making it.
qsizetype DisplayLength(ByteView bytes);
// How many of `bytes` the first `column` UTF-16 units of their display string show.
std::size_t DisplayColumnBytes(ByteView bytes, qsizetype column);
// For any text of a pane, typed text included: stand-ins become their bytes again, everything
// else is encoded by the table (81 AC for what it cannot hold).
Bytes FromDisplayString(QStringView text);
// Whether `c` is one of the stand-ins above.
bool IsStandIn(QChar c);

// The file system's spelling of a name the dialogs give, made absolute: error messages name
// the full path.
std::string LocalPath(const QString& fileName);

}  // namespace quelbrin
