#include "UriHighlighter.h"

#include <QLatin1String>

#include "UriOpener.h"

namespace {

const QLatin1String kSchemes[] = {
    QLatin1String("ftp://"),  QLatin1String("gopher://"),   QLatin1String("http://"),
    QLatin1String("https://"), QLatin1String("mailto:"),    QLatin1String("news:"),
    QLatin1String("nntp://"), QLatin1String("prospero://"), QLatin1String("telnet://"),
    QLatin1String("wais://"),
};
const QLatin1String kWww("www.");

bool IsAsciiAlnum(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool In(QChar c, const char* set) {
  const char16_t u = c.unicode();
  for (; *set; ++set) {
    if (u == static_cast<unsigned char>(*set)) return true;
  }
  return false;
}

// Spaces, controls, everything above 127 and these never belong to a link.
bool CanBelong(QChar c) {
  const char16_t u = c.unicode();
  return u > 0x20 && u < 0x7F && !In(c, "\"<>[\\]^`{|}");
}

bool IsStrippedFromEnd(QChar c) { return In(c, "!#%&()*+,-.:;=?_~@"); }

bool IsEmailNameChar(QChar c) { return IsAsciiAlnum(c) || In(c, "._+-"); }

// Where a link that starts at `start` ends, its tail already stripped.
qsizetype LinkEnd(QStringView line, qsizetype start) {
  const qsizetype n = line.size();
  qsizetype end = start;
  for (; end < n && CanBelong(line[end]); ++end) {
    if (line[end] == u'.' && end > start && line[end - 1] == u'.') {
      const bool parentStep = end - 2 >= start && line[end - 2] == u'/' && end + 1 < n && line[end + 1] == u'/';
      if (!parentStep) break;
    }
  }
  while (end > start && IsStrippedFromEnd(line[end - 1])) --end;
  return end;
}

bool IsEmail(QStringView text) {
  qsizetype at = 0;
  while (at < text.size() && IsEmailNameChar(text[at])) ++at;
  if (at == 0 || at + 1 >= text.size() || text[at] != u'@') return false;
  const QStringView domain = text.mid(at + 1);
  return IsAsciiAlnum(domain[0]) && domain.indexOf(u'.') > 0;
}

// The link that starts at `start`, if one does.
bool LinkAt(QStringView line, qsizetype start, UriLink& link) {
  const QStringView rest = line.mid(start);
  const qsizetype end = LinkEnd(line, start);
  const qsizetype length = end - start;
  link.start = static_cast<int>(start);
  link.length = static_cast<int>(length);
  for (const QLatin1String& scheme : kSchemes) {
    if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
      link.kind = UriLink::Scheme;
      return length > scheme.size();
    }
  }
  if (rest.startsWith(kWww, Qt::CaseInsensitive)) {
    link.kind = UriLink::Www;
    if (line.mid(start, length).indexOf(u'.', kWww.size()) > 0) return true;
  }
  link.kind = UriLink::Email;
  return length > 0 && IsEmail(line.mid(start, length));
}

}  // namespace

QVector<UriLink> FindLinks(const QString& line) {
  QVector<UriLink> links;
  const QStringView view(line);
  qsizetype i = 0;
  while (i < view.size()) {
    // A link starts at a word's beginning: "xhttp://" holds none.
    const bool canStart = CanBelong(view[i]) && (i == 0 || !IsAsciiAlnum(view[i - 1]));
    UriLink link;
    if (canStart && LinkAt(view, i, link)) {
      links.append(link);
      i += link.length;
    } else {
      ++i;
    }
  }
  return links;
}

QString LinkTarget(const QString& linkText, UriLink::Kind kind) {
  switch (kind) {
    case UriLink::Email:
      if (linkText.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) return linkText;
      return QLatin1String("mailto:") + linkText;
    case UriLink::Www:
      return QLatin1String("http://") + linkText;
    case UriLink::Scheme:
      break;
  }
  return linkText;
}

UriHighlighter::UriHighlighter(QObject* parent) : QObject(parent) {}

void UriHighlighter::SetVisitedSource(UriOpener* opener) {
  if (visitedSource_) disconnect(visitedSource_, nullptr, this, nullptr);
  visitedSource_ = opener;
  if (opener) connect(opener, &UriOpener::VisitedChanged, this, &UriHighlighter::VisitedChanged);
  emit VisitedChanged();
}

bool UriHighlighter::IsVisited(const QString& linkText) const {
  return visitedSource_ && visitedSource_->IsVisited(linkText);
}
