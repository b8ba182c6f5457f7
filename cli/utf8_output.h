#pragma once
// Code page 932 bytes written out as UTF-8, straight into the output buffer.
#include "bytes.h"
#include "fd_writer.h"

namespace quelbrin::cli {

// Gives what cp932::ToUtf8 gives (a byte that starts no character becomes U+FFFD),
// without a string per line and with ASCII runs copied as they stand.
void AppendAsUtf8(FdWriter& out, ByteView cp932);

}  // namespace quelbrin::cli
