#include "ui/QtBytes.h"

#include <QFile>
#include <QFileInfo>

#include "engine/cp932.h"
#include "text/display_text.h"

namespace quelbrin {
namespace {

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
    // The bound is tested before the next unit is read, so a high surrogate at the very end falls
    // through to the lone case.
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
  bool exact = true;
  text::ForEachDisplayStep(bytes, [&](const text::DisplayStep& step) {
    AppendCodePoint(step.shown, out);
    // One inexact step settles the result, but the walk goes on so that `out` gets the whole line.
    exact = exact && step.exact;
  });
  return exact;
}

qsizetype DisplayLength(ByteView bytes) {
  return static_cast<qsizetype>(text::DisplayLength(bytes));
}

std::size_t DisplayColumnBytes(ByteView bytes, qsizetype column) {
  // Zero and negative columns give 0 here; cast to size_t, a negative one would become huge.
  return column > 0 ? text::DisplayUnitsBytes(bytes, static_cast<std::size_t>(column)) : 0;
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
  // Cuts the zero filling after the ASCII prefix, so the rest is appended right behind it.
  out.resize(ascii);
  if (ascii == n) return out;
  ForEachCodePoint(text.sliced(static_cast<qsizetype>(ascii)), [&out](char32_t cp) {
    // ASCII can follow the first other character and skips the table here too.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (const int byte = text::StandInByte(cp); byte >= 0) {
      out.push_back(static_cast<char>(byte));
    } else {
      cp932::AppendEncoded(cp, out);
    }
  });
  return out;
}

bool IsStandIn(QChar c) { return text::IsStandIn(c.unicode()); }

std::string LocalPath(const QString& fileName) {
  return QFile::encodeName(QFileInfo(fileName).absoluteFilePath()).toStdString();
}

}  // namespace quelbrin
