/*
 * Quotes a byte string in one pass, byte by byte, without building a string first.
 */
#include "cli/trace_format.h"

namespace quelbrin::cli {

void AppendQuoted(FdWriter& out, ByteView bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Append('"');
  for (const char c : bytes) {
    const unsigned char b = Byte(c);
    if (b >= 0x20 && b <= 0x7E && b != '"' && b != '\\') {
      out.Append(c);
    } else {
      // High nibble first: byte 0x0A gives \x0a.
      const char escaped[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 0x0F]};
      out.Append(ByteView(escaped, 4));
    }
  }
  out.Append('"');
}

}  // namespace quelbrin::cli
