/*
 * Turns code page 932 text into UTF-8 piece by piece: an ASCII run goes out whole, then one other
 * character is decoded, checked and encoded on the stack.
 */
#include "utf8_output.h"

#include "cp932.h"

namespace quelbrin::cli {
namespace {

// Returns a view into `buf`, valid only while the caller's buffer lives. U+3042 takes the
// three-byte branch: E3 81 82.
ByteView EncodeUtf8(char32_t cp, char (&buf)[4]) {
  if (cp < 0x80) {
    buf[0] = static_cast<char>(cp);
    return {buf, 1};
  }
  if (cp < 0x800) {
    buf[0] = static_cast<char>(0xC0 | cp >> 6);
    buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return {buf, 2};
  }
  if (cp < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | cp >> 12);
    buf[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return {buf, 3};
  }
  buf[0] = static_cast<char>(0xF0 | cp >> 18);
  buf[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
  buf[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return {buf, 4};
}

bool IsScalarValue(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

}  // namespace

void AppendAsUtf8(FdWriter& out, ByteView cp932) {
  while (!cp932.empty()) {
    // Bytes below 0x80 are ASCII in the code page, and most of a URL is.
    std::size_t ascii = 0;
    while (ascii < cp932.size() && Byte(cp932[ascii]) < 0x80) ++ascii;
    out.Append(cp932.substr(0, ascii));
    cp932.remove_prefix(ascii);
    if (cp932.empty()) break;

    char32_t cp = 0;
    // Takes at least one byte even when decoding fails, so the loop ends.
    cp932.remove_prefix(cp932::DecodeChar(cp932, cp));
    char buf[4];
    // kNoChar, 0xFFFFFFFF, fails the range test and comes out as U+FFFD.
    out.Append(EncodeUtf8(IsScalarValue(cp) ? cp : 0xFFFD, buf));
  }
}

}  // namespace quelbrin::cli
