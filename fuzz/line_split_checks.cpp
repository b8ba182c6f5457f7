/*
 * Cuts a text into blocks, streams them through text::LineStore and holds its lines, byte count
 * and longest line to what SplitReference gives for the uncut text. Then the whole-text scans are
 * each held to a slower computation over the same bytes. The first mismatch ends the check and
 * names itself in the returned string.
 */
#include "fuzz/line_split_checks.h"

#include <algorithm>
#include <vector>

#include "text/line_split_reference.h"
#include "text/line_splitter.h"
#include "text/line_store.h"

namespace quelbrin::fuzz {
namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::string CheckLineSplit(ByteView data) {
  if (data.size() < 5) return {};
  const auto pick = static_cast<unsigned char>(data[0]);
  text::SplitOptions options;
  options.finalBreak =
      pick & 1 ? text::FinalBreak::EndsLastLine : text::FinalBreak::StartsEmptyLine;
  options.endAtNul = (pick & 2) != 0;
  std::size_t cuts[4];
  for (std::size_t i = 0; i < 4; ++i) cuts[i] = static_cast<unsigned char>(data[1 + i]) % 64;
  // Cut lengths are 0 to 63. If all four were 0, the feeding loop would never advance; one nonzero
  // length is enough, as 0, 0, 5, 0 still moves five bytes every fourth round.
  if (cuts[0] + cuts[1] + cuts[2] + cuts[3] == 0) cuts[0] = 1;  // empty blocks, but not only
  const ByteView input = data.substr(5);

  const std::vector<Bytes> expected = text::SplitReference(input, options);
  text::LineStore store(options);
  std::size_t longest = 0;
  for (std::size_t at = 0, i = 0; at < input.size(); ++i) {
    const ByteView block = input.substr(at, cuts[i % 4]);
    store.AppendText(block);
    at += block.size();
    // Taken after each block and before EndText, so a last line with no break yet must already
    // count towards the longest.
    longest = std::max(longest, store.LongestLine());
  }
  store.EndText();
  if (store.LineCount() != expected.size())
    return "the store counts other lines than the reference";
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (store.Line(k) != expected[k]) return "a line in the store differs from the reference";
    bytes += expected[k].size();
  }
  if (store.ByteCount() != bytes) return "the store's byte count is wrong";
  std::size_t expectedLongest = 0;
  for (const Bytes& line : expected) expectedLongest = std::max(expectedLongest, line.size());
  if (longest != expectedLongest) return "the longest line along the way is wrong";

  // The scans of whole text, each against a byte at a time.
  for (std::size_t from = input.size() + 1, first = input.size(); from-- > 0;) {
    // Walking backwards keeps `first` at the nearest break at or after `from`, or at input.size()
    // if there is none: for "a\nb", from 3, 2, 1, 0 gives 3, 3, 1, 1.
    if (from < input.size() && IsBreak(input[from])) first = from;
    if (text::FindBreak(input, from) != first) return "FindBreak misses the first break";
  }
  std::size_t last = input.size();
  while (last > 0 && !IsBreak(input[last - 1])) --last;
  if (text::LastBreakEnd(input) != last) return "LastBreakEnd is wrong";
  const std::vector<Bytes> all = text::SplitReference(input);
  if (!input.empty() && text::CountBreaks(input) != all.size() - 1) return "CountBreaks is wrong";
  std::size_t allLongest = 0;
  for (const Bytes& line : all) allLongest = std::max(allLongest, line.size());
  if (text::LongestLine(input) != allLongest) return "LongestLine is wrong";
  // Whole lines end where the text without a final CR last broke.
  const ByteView whole = input.substr(0, input.size() - (!input.empty() && input.back() == '\r'));
  // For "a\nb\r" both sides must give 2: the final CR is left out, so the LF at 1 is the last
  // break.
  const std::size_t wholeEnd = text::WholeLinesEnd(input);
  if (wholeEnd != text::LastBreakEnd(whole)) return "WholeLinesEnd is wrong";
  return {};
}

}  // namespace quelbrin::fuzz
