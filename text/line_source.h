#pragma once
// What a pane shows: its lines as code page 932 bytes, without their line breaks, any of them by
// number at once. The window's views paint from it; stores of lines implement it.
#include <cstddef>
#include <string_view>

namespace quelbrin::text {

class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::size_t LineCount() const = 0;
  // Line `index` (< LineCount()); the view stays valid until the source next changes.
  virtual std::string_view Line(std::size_t index) const = 0;
};

}  // namespace quelbrin::text
