#include "text/link_finder.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::u16string_view kSchemes[] = {
    u"ftp://", u"gopher://", u"http://",     u"https://",  u"mailto:",
    u"news:",  u"nntp://",   u"prospero://", u"telnet://", u"wais://",
};
constexpr std::u16string_view kWww = u"www.";

bool IsAsciiAlnum(char16_t u) {
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool In(char16_t u, std::string_view set) {
  return u < 0x80 && set.find(static_cast<char>(u)) != set.npos;
}

// Spaces, controls, everything above 127 and these never belong to a link.
bool CanBelong(char16_t u) { return u > 0x20 && u < 0x7F && !In(u, "\"<>[\\]^`{|}"); }

bool IsStrippedFromEnd(char16_t u) { return In(u, "!#%&()*+,-.:;=?_~@"); }

bool IsEmailNameChar(char16_t u) { return IsAsciiAlnum(u) || In(u, "._+-"); }

char16_t AsciiLower(char16_t u) {
  return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + ('a' - 'A')) : u;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// A link runs until the first character that cannot belong to one, or until a second dot
// right after a dot, except in a "/../" step. Every start in a long run of link characters
// would scan that run again, so the line is read once from the right into tables that
// answer, for any start, where its link ends.
class LinkTables {
 public:
  explicit LinkTables(std::u16string_view line)
      : line_(line),
        n_(line.size()),
        runEnd_(n_ + 1, static_cast<std::uint32_t>(n_)),
        doubleDot_(n_ + 3, static_cast<std::uint32_t>(n_)),
        nextDot_(n_ + 1, static_cast<std::uint32_t>(n_)),
        nameEnd_(n_ + 1, static_cast<std::uint32_t>(n_)),
        keptEnd_(n_ + 1, 0) {
    for (std::size_t i = n_; i-- > 0;) {
      const auto here = static_cast<std::uint32_t>(i);
      runEnd_[i] = CanBelong(line[i]) ? runEnd_[i + 1] : here;
      doubleDot_[i] = EndsEveryEarlierLink(i) ? here : doubleDot_[i + 1];
      nextDot_[i] = line[i] == u'.' ? here : nextDot_[i + 1];
      nameEnd_[i] = IsEmailNameChar(line[i]) ? nameEnd_[i + 1] : here;
    }
    for (std::size_t i = 0; i < n_; ++i) {
      keptEnd_[i + 1] =
          IsStrippedFromEnd(line[i]) ? keptEnd_[i] : static_cast<std::uint32_t>(i + 1);
    }
  }

  // Where the link that starts at `start` (a character that can belong to one) ends, its
  // tail already stripped.
  std::size_t LinkEnd(std::size_t start) const {
    std::size_t end = std::min(runEnd_[start], doubleDot_[start + 2]);
    // Two dots right at the start: the second one ends the link, "/" before it or not.
    if (start + 1 < n_ && line_[start] == u'.' && line_[start + 1] == u'.')
      end = std::min(end, start + 1);
    return std::max<std::size_t>(start, keptEnd_[end]);
  }
  // The first dot at or after `from`, or the line's length.
  std::size_t NextDot(std::size_t from) const { return nextDot_[from]; }
  // The end of the run of e-mail name characters that `from` is in.
  std::size_t NameEnd(std::size_t from) const { return nameEnd_[from]; }

 private:
  // A dot at `i` after a dot ends every link that starts two or more characters before it,
  // unless the two dots are a "/../" step.
  bool EndsEveryEarlierLink(std::size_t i) const {
    if (i < 1 || line_[i] != u'.' || line_[i - 1] != u'.') return false;
    const bool parentStep = i >= 2 && line_[i - 2] == u'/' && i + 1 < n_ && line_[i + 1] == u'/';
    return !parentStep;
  }

  std::u16string_view line_;
  std::size_t n_;
  std::vector<std::uint32_t> runEnd_;
  std::vector<std::uint32_t> doubleDot_;
  std::vector<std::uint32_t> nextDot_;
  std::vector<std::uint32_t> nameEnd_;
  std::vector<std::uint32_t> keptEnd_;  // one past the last character before i that is not stripped
};

// The link that starts at `start`, if one does.
bool LinkAt(std::u16string_view line, const LinkTables& tables, std::size_t start, UriLink& link) {
  const std::size_t end = tables.LinkEnd(start);
  const std::size_t length = end - start;
  const std::u16string_view rest = line.substr(start);
  link.start = static_cast<int>(start);
  link.length = static_cast<int>(length);
  for (const std::u16string_view scheme : kSchemes) {
    if (StartsWithNoCase(rest, scheme)) {
      link.kind = UriLink::Scheme;
      return length > scheme.size();
    }
  }
  if (StartsWithNoCase(rest, kWww)) {
    link.kind = UriLink::Www;
    if (tables.NextDot(start + kWww.size()) < end) return true;
  }
  // A bare e-mail address: a name, an at sign, a domain that starts with a letter or digit
  // and has a dot after its first character.
  link.kind = UriLink::Email;
  const std::size_t at = std::min(tables.NameEnd(start), end);
  if (at == start || at + 1 >= end || line[at] != u'@') return false;
  return IsAsciiAlnum(line[at + 1]) && tables.NextDot(at + 2) < end;
}

}  // namespace

std::vector<UriLink> FindLinks(std::u16string_view line) {
  std::vector<UriLink> links;
  if (line.empty()) return links;
  const LinkTables tables(line);
  std::size_t i = 0;
  while (i < line.size()) {
    // A link starts at a word's beginning: "xhttp://" holds none.
    const bool canStart = CanBelong(line[i]) && (i == 0 || !IsAsciiAlnum(line[i - 1]));
    UriLink link;
    if (canStart && LinkAt(line, tables, i, link)) {
      links.push_back(link);
      i += static_cast<std::size_t>(link.length);
    } else {
      ++i;
    }
  }
  return links;
}
