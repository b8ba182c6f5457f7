#pragma once
// Find over a pane's lines as the pane shows them (display_text.h): a match is a run of whole
// display steps whose shown characters are those sought, so it never starts or ends inside a
// double-byte character, a stand-in matches only its own stand-in, a character no step shows
// (one code page 932 cannot write) matches nothing, and no match crosses a line break.
// Without Qt, so the count is tested and timed without a window.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quelbrin::text {

// The case folding of a search that ignores case: the simple Unicode folding (upper case to
// lower case) of every character the code page has in both cases: ASCII and full-width Latin
// letters, Greek, Cyrillic and the Roman numerals. Everything else folds to itself.
constexpr char32_t FoldCase(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xFF21 && c <= 0xFF3A)) return c + 0x20;
  if ((c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) || (c >= 0x0410 && c <= 0x042F)) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;  // Ё and the rest of its row
  if (c >= 0x2160 && c <= 0x216F) return c + 0x10;
  return c;
}

// A match in a line: bytes [begin, end).
struct TextMatch {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

class TextSearch {
 public:
  // Looks for `sought` (code points; empty finds nothing), case and all or ignoring case.
  TextSearch(std::u32string_view sought, bool matchCase);

  bool FindsNothing() const { return sought_.empty() || !possible_; }
  // The matches of `line` from byte `from` (where a step starts) on, left to right, none
  // overlapping the one before; `each` returns false to stop.
  void ForEachMatch(std::string_view line, std::size_t from,
                    const std::function<bool(const TextMatch&)>& each) const;
  // How many matches ForEachMatch gives from the line's start. A line without the bytes every
  // match holds is passed over without stepping through it.
  std::size_t Count(std::string_view line) const;
  // The first match starting at or after `from`, and the last starting before `before`.
  std::optional<TextMatch> First(std::string_view line, std::size_t from) const;
  std::optional<TextMatch> Last(std::string_view line, std::size_t before) const;

 private:
  // Whether the line, from `from`, may hold a match at all.
  bool MayMatch(std::string_view line, std::size_t from) const;
  template <typename Each>
  void Scan(std::string_view line, std::size_t from, Each&& each) const;
  bool Same(char32_t shown, char32_t sought) const {
    return (matchCase_ ? shown : FoldCase(shown)) == sought;
  }

  std::u32string sought_;  // folded unless matchCase_
  bool matchCase_;
  bool possible_ = true;  // false when a character sought is shown by no step
  // Bytes every match holds: the one encoding of the longest run of characters sought that
  // only one code shows (in either case, ignoring case); empty when there is none.
  std::string required_;
};

}  // namespace quelbrin::text
