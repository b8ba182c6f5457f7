#pragma once
// Which texts of a line are links: schemes, www addresses and bare e-mail addresses, where
// each ends and what it loses at its end. Plain C++ over UTF-16 units, so that the window,
// the benchmarks and the fuzzers share it.
#include <string_view>
#include <vector>

struct UriLink {
  int start = 0;
  int length = 0;
  enum Kind { Scheme, Www, Email } kind = Scheme;
};

// Every link in one line of text, left to right, in time linear in the line's length.
std::vector<UriLink> FindLinks(std::u16string_view line);
