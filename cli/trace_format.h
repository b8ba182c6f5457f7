#pragma once
// Byte strings in trace lines: quoted, printable ASCII as itself, every other byte (and
// the quote and the backslash) as \xHH, so a trace is plain ASCII whatever the bytes.
#include "cli/fd_writer.h"
#include "engine/bytes.h"

namespace quelbrin::cli {

void AppendQuoted(FdWriter& out, ByteView bytes);

}  // namespace quelbrin::cli
