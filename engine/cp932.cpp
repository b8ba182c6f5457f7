#include "cp932.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "cp932_tables.h"

namespace quelbrin::cp932 {
namespace {

constexpr std::uint16_t kNoCode = kCp932NoCode;
constexpr char16_t kNoPair = kCp932NoPair;

// Generated at build time from iconv (make_cp932_tables), so nothing is built at start-up.
const Cp932Tables& Table() noexcept { return kCp932Tables; }

std::uint16_t CodeOf(char32_t cp) noexcept { return cp < 0x10000 ? Table().code[cp] : kNoCode; }

// Reads one code point by the Unicode standard's well-formed byte sequences; a maximal
// ill-formed subpart sets kNoChar and takes its bytes.
std::size_t DecodeUtf8(ByteView s, char32_t& cp) noexcept {
  const unsigned char b0 = Byte(s[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t trail = 0;
  char32_t value = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    trail = 1;
    value = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    trail = 2;
    value = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    trail = 3;
    value = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    cp = kNoChar;
    return 1;
  }
  for (std::size_t i = 1; i <= trail; ++i) {
    if (i == s.size() || Byte(s[i]) < lo || Byte(s[i]) > hi) {
      cp = kNoChar;
      return i;
    }
    value = value << 6 | (Byte(s[i]) & 0x3Fu);
    lo = 0x80;
    hi = 0xBF;
  }
  cp = value;
  return trail + 1;
}

void AppendUtf8(char32_t cp, Bytes& out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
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

Bytes ToUtf8(ByteView bytes, char32_t noChar) {
  Bytes out;
  out.reserve(bytes.size() * 3 / 2);
  AppendToUtf8(bytes, out, noChar);
  return out;
}

void AppendFromUtf8(ByteView utf8, Bytes& out) {
  const Cp932Tables& table = Table();
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  // Japanese text shrinks (three bytes become two), so the input's size is the usual room;
  // the buffer grows by pieces, each with room for the worst case, so that a long line
  // never takes twice its size at once.
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  out.reserve(out.size() + (n <= kPiece ? 2 * n : n + 2 * kPiece));
  std::size_t i = 0;
  while (i < n) {
    const std::size_t pieceEnd = std::min(n, i + kPiece);
    const std::size_t start = out.size();
    out.resize(start + 2 * (pieceEnd - i));  // no byte read gives more than two bytes
    char* const begin = out.data() + start;
    char* w = begin;
    auto put = [&w](std::uint16_t code) {
      if (code == kNoCode) {
        *w++ = kGeta[0];
        *w++ = kGeta[1];
      } else if (code < 0x100) {
        *w++ = static_cast<char>(code);
      } else {
        *w++ = static_cast<char>(code >> 8);
        *w++ = static_cast<char>(code & 0xFF);
      }
    };
    // A sequence that starts in the piece may end after it; it still gives two bytes at most.
    while (i < pieceEnd) {
      const unsigned char b = s[i];
      if (b < 0x80) {
        *w++ = static_cast<char>(b);  // ASCII is itself in the code page
        ++i;
      } else if (b >= 0xE1 && b <= 0xEF && b != 0xED && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 &&
                 (s[i + 2] & 0xC0) == 0x80) {
        // The common case of Japanese text: a well-formed three-byte sequence.
        put(table.code[(b & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu)]);
        i += 3;
      } else {
        char32_t cp = 0;
        i += DecodeUtf8(utf8.substr(i), cp);
        put(cp < 0x10000 ? table.code[cp] : kNoCode);
      }
    }
    out.resize(start + static_cast<std::size_t>(w - begin));
  }
}

Bytes FromUtf8(ByteView utf8) {
  Bytes out;
  AppendFromUtf8(utf8, out);
  return out;
}

}  // namespace quelbrin::cp932
