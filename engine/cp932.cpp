#include "engine/cp932.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "engine/cp932_tables.h"

namespace quelbrin::cp932 {
namespace {

constexpr std::uint16_t kNoCode = kCp932NoCode;
constexpr char16_t kNoPair = kCp932NoPair;

// Generated at build time from iconv (make_cp932_tables), so nothing is built at start-up.
const Cp932Tables& Table() noexcept { return kCp932Tables; }

std::uint16_t CodeOf(char32_t cp) noexcept { return cp < 0x10000 ? Table().code[cp] : kNoCode; }

// Writes the bytes of `cp` at `w` (at most four) and returns their end. Inline: WriteUtf8
// calls it for each character of whole texts.
inline char* PutUtf8(char32_t cp, char* w) noexcept {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  auto put = [&w](char32_t bits) { *w++ = static_cast<char>(bits); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | cp >> 6);
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | cp >> 12);
    put(0x80 | (cp >> 6 & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | cp >> 18);
    put(0x80 | (cp >> 12 & 0x3F));
    put(0x80 | (cp >> 6 & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
  return w;
}

void AppendUtf8(char32_t cp, Bytes& out) {
  char bytes[4];
  out.append(bytes, PutUtf8(cp, bytes));
}

}  // namespace

std::size_t DecodeChar(ByteView bytes, char32_t& cp) noexcept {
  assert(!bytes.empty());
  const Cp932Tables& t = Table();
  const unsigned char b0 = Byte(bytes[0]);
  if (!t.lead[b0]) {
    cp = t.single[b0];
    return 1;
  }
  if (bytes.size() >= 2) {
    const char16_t c = t.pair[b0 << 8 | Byte(bytes[1])];
    if (c != kNoPair) {
      cp = c;
      return 2;
    }
  }
  cp = kNoChar;
  return 1;
}

void AppendEncoded(char32_t cp, Bytes& out) {
  const std::uint16_t code = CodeOf(cp);
  if (code == kNoCode) {
    out.append(kGeta, 2);
  } else if (code < 0x100) {
    out.push_back(static_cast<char>(code));
  } else {
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
  }
}

bool CanEncode(char32_t cp) noexcept { return CodeOf(cp) != kNoCode; }

void AppendToUtf8(ByteView bytes, Bytes& out, char32_t noChar) {
  while (!bytes.empty()) {
    // Bytes below 80 are ASCII in the code page, and most of a link is.
    std::size_t ascii = 0;
    while (ascii < bytes.size() && Byte(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.substr(0, ascii));
    bytes.remove_prefix(ascii);
    if (bytes.empty()) break;
    char32_t cp = 0;
    bytes.remove_prefix(DecodeChar(bytes, cp));
    AppendUtf8(cp == kNoChar ? noChar : cp, out);
  }
}

char* WriteUtf8(ByteView bytes, char* out, std::size_t& noChar) noexcept {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t ascii = at;
    while (ascii < bytes.size() && Byte(bytes[ascii]) < 0x80) ++ascii;
    std::memcpy(out, bytes.data() + at, ascii - at);
    out += ascii - at;
    at = ascii;
    if (at == bytes.size()) break;
    char32_t cp = 0;
    // Not substr: its bounds check shows in this loop.
    at += DecodeChar(ByteView(bytes.data() + at, bytes.size() - at), cp);
    if (cp == kNoChar) {
      ++noChar;
      cp = 0xFFFD;
    }
    // The table gives nothing beyond the BMP: at most three bytes for the one or two read.
    out = PutUtf8(cp, out);
  }
  return out;
}

Bytes ToUtf8(ByteView bytes, char32_t noChar) {
  Bytes out;
  out.reserve(bytes.size() * 3 / 2);
  AppendToUtf8(bytes, out, noChar);
  return out;
}

}  // namespace quelbrin::cp932
