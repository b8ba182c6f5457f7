#pragma once
// The link finder as first written: for every possible start, scan the rest of the line.
// Quadratic on long runs of link characters, plain enough to check the fast one against.
#include <string_view>
#include <vector>

#include "text/link_finder.h"

namespace quelbrin::fuzz {

std::vector<UriLink> FindLinksReference(std::u16string_view line);

// Text for the link finder from any bytes: ASCII as it is, other bytes as characters above
// 127 of both the one-byte and the wider ranges.
std::u16string LinkFinderText(std::string_view data);

// The fast finder and the reference give the same links for the text of `data`; an empty
// string when they do, else what differs.
std::string CheckLinks(std::string_view data);

}  // namespace quelbrin::fuzz
