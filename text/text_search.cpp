/*
 * Searches a line by walking its display steps and comparing what each shows with the sought
 * characters. The constructor prepares the sought text and, from tables of the codes that show
 * each character, a byte string to filter lines with. Every search goes through Scan, which tries
 * that filter before walking and hands matches to a callback that may stop it.
 */
#include "text/text_search.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "text/display_text.h"

namespace quelbrin::text {
namespace {

// What shows a character: how many codes, and the bytes of the first.
struct Shows {
  std::size_t codes = 0;
  std::string bytes;
};

// Every character a step can show, folded or not, with the codes that show it; worked out
// once from the steps themselves, so that it cannot disagree with them.
const std::unordered_map<char32_t, Shows>& ShownBy(bool folded) {
  static const auto tables = [] {
    std::pair<std::unordered_map<char32_t, Shows>, std::unordered_map<char32_t, Shows>> both;
    auto note = [&](std::string_view code) {
      const DisplayStep step = StepDisplay(code);
      if (step.bytes != code.size()) return;  // a shorter step, noted on its own
      for (auto* table : {&both.first, &both.second}) {
        // In the folded table U+0041 and U+0061 share one entry, so codes for either add to the
        // same count; in the other they stay apart.
        Shows& shows = (*table)[table == &both.first ? step.shown : FoldCase(step.shown)];
        if (shows.codes++ == 0) shows.bytes = code;
      }
    };
    for (unsigned b = 0; b < 0x100; ++b) note(std::string(1, static_cast<char>(b)));
    for (unsigned code = 0x8100; code < 0x10000; ++code) {
      const char two[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      note(std::string_view(two, 2));
    }
    return both;
  }();
  return folded ? tables.second : tables.first;
}

}  // namespace

TextSearch::TextSearch(std::u32string_view sought, bool matchCase)
    : sought_(sought), matchCase_(matchCase) {
  // Same folds only the line's side, and the folded table is keyed by folded characters, so the
  // sought text must be folded first.
  if (!matchCase_) std::transform(sought_.begin(), sought_.end(), sought_.begin(), FoldCase);
  const auto& shownBy = ShownBy(!matchCase_);
  std::string run;
  std::string longest;
  for (const char32_t c : sought_) {
    const auto it = shownBy.find(c);
    if (it == shownBy.end()) {
      possible_ = false;
      return;
    }
    // A character with several codes ends the run, as a match may hold any of them. On a tie the
    // earlier run stays.
    if (it->second.codes == 1) {
      run += it->second.bytes;
      if (run.size() > longest.size()) longest = run;
    } else {
      run.clear();
    }
  }
  required_ = std::move(longest);
}

// True is only a maybe: byte 0x41 can also be the second half of a double-byte character, so Scan
// still compares step by step.
bool TextSearch::MayMatch(std::string_view line, std::size_t from) const {
  if (FindsNothing() || from >= line.size()) return false;
  if (required_.empty()) return true;
  // glibc's memmem goes through a line many times faster than stepping through its characters.
  return memmem(line.data() + from, line.size() - from, required_.data(), required_.size()) !=
         nullptr;
}

template <typename Each>
void TextSearch::Scan(std::string_view line, std::size_t from, Each&& each) const {
  if (!MayMatch(line, from)) return;
  std::size_t at = from;
  while (at < line.size()) {
    const DisplayStep first = StepDisplay(line.substr(at));
    std::size_t end = at + first.bytes;
    if (Same(first.shown, sought_[0])) {
      std::size_t matched = 1;
      while (matched < sought_.size() && end < line.size()) {
        const DisplayStep next = StepDisplay(line.substr(end));
        if (!Same(next.shown, sought_[matched])) break;
        end += next.bytes;
        ++matched;
      }
      if (matched == sought_.size()) {
        if (!each(TextMatch{at, end})) return;
        // Resuming at the match's end keeps matches apart: "aa" in "aaa" is found once, at [0, 2).
        at = end;
        continue;
      }
      // A failed try resumes one step after its start, not where it broke off: "aab" in "aaab"
      // fails at 0 and matches at [1, 4).
      end = at + first.bytes;
    }
    at = end;
  }
}

void TextSearch::ForEachMatch(std::string_view line, std::size_t from,
                              const std::function<bool(const TextMatch&)>& each) const {
  Scan(line, from, each);
}

std::size_t TextSearch::Count(std::string_view line) const {
  std::size_t count = 0;
  Scan(line, 0, [&count](const TextMatch&) {
    ++count;
    return true;
  });
  return count;
}

std::optional<TextMatch> TextSearch::First(std::string_view line, std::size_t from) const {
  std::optional<TextMatch> found;
  Scan(line, from, [&found](const TextMatch& match) {
    found = match;
    return false;
  });
  return found;
}

std::optional<TextMatch> TextSearch::Last(std::string_view line, std::size_t before) const {
  std::optional<TextMatch> found;
  Scan(line, 0, [&](const TextMatch& match) {
    // Matches come left to right, so the first at or past `before` ends the search with the
    // previous one kept.
    if (match.begin >= before) return false;
    found = match;
    return true;
  });
  return found;
}

}  // namespace quelbrin::text
