#include "ui/QtBytes.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "engine/cp932.h"

namespace quelbrin {
namespace {

constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;
constexpr char16_t kByteStandIns = 0xF700;

// Appends one code point; the table gives none beyond the BMP, typed text may.
void AppendCodePoint(char32_t cp, QString& out) {
  if (cp < 0x10000) {
    out.append(QChar(static_cast<char16_t>(cp)));
  } else {
    out.append(QChar(QChar::highSurrogate(cp)));
    out.append(QChar(QChar::lowSurrogate(cp)));
  }
}

// Calls `f` for each code point of `text`; a lone surrogate comes as U+FFFD, which the
// table cannot hold.
template <typename F>
void ForEachCodePoint(QStringView text, F f) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      f(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
      ++i;
    } else if (QChar::isSurrogate(c)) {
      f(char32_t{0xFFFD});
    } else {
      f(char32_t{c});
    }
  }
}

bool IsControlByte(unsigned char b) { return (b < 0x20 && b != '\t') || b == 0x7F; }

// Whether the table encodes the character of a code to the same bytes again, by code
// (a single byte, or lead << 8 | trail, from 80 up); asked per character, so worked out once.
const std::vector<unsigned char>& EncodesBack() {
  static const std::vector<unsigned char> table = [] {
    std::vector<unsigned char> back(0x10000, 0);
    Bytes again;
    auto check = [&](ByteView code, unsigned index) {
      char32_t cp = 0;
      if (cp932::DecodeChar(code, cp) != code.size() || cp == cp932::kNoChar) return;
      again.clear();
      cp932::AppendEncoded(cp, again);
      back[index] = again == code;
    };
    for (unsigned code = 0x80; code < 0x100; ++code) {
      const char one = static_cast<char>(code);
      check(ByteView(&one, 1), code);
    }
    for (unsigned code = 0x8100; code < 0x10000; ++code) {
      const char two[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      check(ByteView(two, 2), code);
    }
    return back;
  }();
  return table;
}

}  // namespace

QString ToQString(ByteView bytes) {
  const Bytes utf8 = cp932::ToUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

Bytes FromQString(const QString& text) {
  Bytes out;
  out.reserve(static_cast<std::size_t>(text.size()));
  ForEachCodePoint(text, [&out](char32_t cp) { cp932::AppendEncoded(cp, out); });
  return out;
}

bool AppendDisplayString(ByteView bytes, QString& out) {
  const std::vector<unsigned char>& encodesBack = EncodesBack();
  bool exact = true;
  while (!bytes.empty()) {
    const unsigned char b = Byte(bytes[0]);
    if (b < 0x80) {
      // The code page's single bytes below 80 are ASCII.
      if (b == 0x7F) {
        out.append(QChar(kDeletePicture));
      } else if (IsControlByte(b)) {
        out.append(QChar(static_cast<char16_t>(kControlPictures + b)));
      } else {
        out.append(QChar(static_cast<char16_t>(b)));
      }
      bytes.remove_prefix(1);
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = cp932::DecodeChar(bytes, cp);
    if (cp == cp932::kNoChar || cp == 0x80) {
      out.append(QChar(static_cast<char16_t>(kByteStandIns + b)));
    } else {
      AppendCodePoint(cp, out);
      exact = exact && encodesBack[n == 2 ? b << 8 | Byte(bytes[1]) : b];
    }
    bytes.remove_prefix(n);
  }
  return exact;
}

qsizetype DisplayLength(ByteView bytes) {
  qsizetype length = 0;
  while (!bytes.empty()) {
    if (Byte(bytes[0]) < 0x80) {  // a character or a stand-in of one unit
      ++length;
      bytes.remove_prefix(1);
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = cp932::DecodeChar(bytes, cp);
    length += cp != cp932::kNoChar && cp >= 0x10000 ? 2 : 1;
    bytes.remove_prefix(n);
  }
  return length;
}

std::size_t DisplayColumnBytes(ByteView bytes, qsizetype column) {
  std::size_t at = 0;
  while (column > 0 && at < bytes.size()) {
    if (Byte(bytes[at]) < 0x80) {
      ++at;
      --column;
      continue;
    }
    char32_t cp = 0;
    at += cp932::DecodeChar(bytes.substr(at), cp);
    column -= cp >= 0x10000 && cp != cp932::kNoChar ? 2 : 1;
  }
  return at;
}

Bytes FromDisplayString(QStringView text) {
  // Most lines are plain ASCII (percent-encoded links): narrow their leading ASCII at once.
  const auto n = static_cast<std::size_t>(text.size());
  Bytes out(n, '\0');
  const char16_t* units = text.utf16();
  std::size_t ascii = 0;
  while (ascii < n && units[ascii] < 0x80) {
    out[ascii] = static_cast<char>(units[ascii]);
    ++ascii;
  }
  out.resize(ascii);
  if (ascii == n) return out;
  ForEachCodePoint(text.sliced(static_cast<qsizetype>(ascii)), [&out](char32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp >= kControlPictures && cp < kControlPictures + 0x20) {
      out.push_back(static_cast<char>(cp - kControlPictures));
    } else if (cp == kDeletePicture) {
      out.push_back('\x7F');
    } else if (cp >= kByteStandIns + 0x80 && cp <= kByteStandIns + 0xFF) {
      out.push_back(static_cast<char>(cp - kByteStandIns));
    } else {
      cp932::AppendEncoded(cp, out);
    }
  });
  return out;
}

bool IsStandIn(QChar c) {
  const char16_t u = c.unicode();
  return (u >= kControlPictures && u < kControlPictures + 0x20) || u == kDeletePicture ||
         (u >= kByteStandIns + 0x80 && u <= kByteStandIns + 0xFF);
}

std::string LocalPath(const QString& fileName) {
  return QFile::encodeName(QFileInfo(fileName).absoluteFilePath()).toStdString();
}

}  // namespace quelbrin
