/*
 * Finds links by walking a line from left to right: LinkEnd measures how far a link could reach
 * from a possible start, and LinkAt decides whether that stretch is a link and of which kind.
 * After a hit FindLinksReference goes on at the link's end, so links do not overlap. CheckLinks
 * turns raw bytes into text, runs FindLinks and this search on it and describes the first
 * difference.
 */
#include "fuzz/link_reference.h"

#include <string>

namespace quelbrin::fuzz {
namespace {

// Entries must be lower case: StartsWithNoCase folds only the line's letters, not the prefix.
constexpr std::u16string_view kSchemes[] = {
    u"ftp://", u"gopher://", u"http://",     u"https://",  u"mailto:",
    u"news:",  u"nntp://",   u"prospero://", u"telnet://", u"wais://",
};

bool IsAsciiAlnum(char16_t u) {
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool In(char16_t u, const char* set) {
  for (; *set; ++set) {
    if (u == static_cast<unsigned char>(*set)) return true;
  }
  return false;
}

bool CanBelong(char16_t u) { return u > 0x20 && u < 0x7F && !In(u, "\"<>[\\]^`{|}"); }
bool IsStrippedFromEnd(char16_t u) { return In(u, "!#%&()*+,-.:;=?_~@"); }
bool IsEmailNameChar(char16_t u) { return IsAsciiAlnum(u) || In(u, "._+-"); }

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

std::size_t LinkEnd(std::u16string_view line, std::size_t start) {
  const std::size_t n = line.size();
  std::size_t end = start;
  for (; end < n && CanBelong(line[end]); ++end) {
    if (line[end] == u'.' && end > start && line[end - 1] == u'.') {
      const bool parentStep =
          end >= start + 2 && line[end - 2] == u'/' && end + 1 < n && line[end + 1] == u'/';
      if (!parentStep) break;
    }
  }
  while (end > start && IsStrippedFromEnd(line[end - 1])) --end;
  return end;
}

bool IsEmail(std::u16string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsEmailNameChar(text[at])) ++at;
  // The size test leaves at least one character after the @, which domain[0] below relies on.
  if (at == 0 || at + 1 >= text.size() || text[at] != u'@') return false;
  const std::u16string_view domain = text.substr(at + 1);
  const std::size_t dot = domain.find(u'.');
  return IsAsciiAlnum(domain[0]) && dot != domain.npos && dot > 0;
}

bool LinkAt(std::u16string_view line, std::size_t start, UriLink& link) {
  const std::u16string_view rest = line.substr(start);
  const std::size_t length = LinkEnd(line, start) - start;
  const std::u16string_view text = line.substr(start, length);
  link.start = static_cast<int>(start);
  link.length = static_cast<int>(length);
  for (const std::u16string_view scheme : kSchemes) {
    // Compared with `rest`, not `text`, as stripping can take the scheme's colon: a bare "mailto:"
    // is cut to length 6, which is not above 7, so it is no link. A matching scheme settles the
    // answer; the other kinds are not tried.
    if (StartsWithNoCase(rest, scheme)) {
      link.kind = UriLink::Scheme;
      return length > scheme.size();
    }
  }
  if (StartsWithNoCase(rest, u"www.")) {
    link.kind = UriLink::Www;
    const std::size_t dot = text.find(u'.', 4);
    if (dot != text.npos) return true;
  }
  link.kind = UriLink::Email;
  return length > 0 && IsEmail(text);
}

}  // namespace

std::vector<UriLink> FindLinksReference(std::u16string_view line) {
  std::vector<UriLink> links;
  std::size_t i = 0;
  while (i < line.size()) {
    const bool canStart = CanBelong(line[i]) && (i == 0 || !IsAsciiAlnum(line[i - 1]));
    UriLink link;
    // LinkAt fills `link` even when it returns false, so it counts only on true. A hit is never
    // empty, which keeps the loop moving.
    if (canStart && LinkAt(line, i, link)) {
      links.push_back(link);
      i += static_cast<std::size_t>(link.length);
    } else {
      ++i;
    }
  }
  return links;
}

// Gives one character per byte, so the positions in CheckLinks' messages are also offsets into
// `data`.
std::u16string LinkFinderText(std::string_view data) {
  std::u16string text;
  text.reserve(data.size());
  for (const char c : data) {
    const auto b = static_cast<unsigned char>(c);
    // The top bytes stand for characters beyond Latin-1: a kana, the long s and the
    // Kelvin sign (which fold to ASCII letters in some case-blind comparisons).
    switch (b) {
      case 0xFD:
        text += u'\u3042';
        break;
      case 0xFE:
        text += u'\u017F';
        break;
      case 0xFF:
        text += u'\u212A';
        break;
      default:
        text += static_cast<char16_t>(b);
    }
  }
  return text;
}

std::string CheckLinks(std::string_view data) {
  const std::u16string text = LinkFinderText(data);
  const std::vector<UriLink> fast = FindLinks(text);
  const std::vector<UriLink> plain = FindLinksReference(text);
  if (fast.size() != plain.size()) {
    return "links: " + std::to_string(fast.size()) + " found, the reference finds " +
           std::to_string(plain.size());
  }
  for (std::size_t i = 0; i < fast.size(); ++i) {
    if (fast[i].start != plain[i].start || fast[i].length != plain[i].length ||
        fast[i].kind != plain[i].kind) {
      return "link " + std::to_string(i) + ": at " + std::to_string(fast[i].start) + "+" +
             std::to_string(fast[i].length) + ", the reference has " +
             std::to_string(plain[i].start) + "+" + std::to_string(plain[i].length);
    }
  }
  return {};
}

}  // namespace quelbrin::fuzz
