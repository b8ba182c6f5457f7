#pragma once
// What a pane shows: its lines as code page 932 bytes, without their line breaks, any of them by
// number at once. The window's views paint from it; stores of lines implement it.
#include <cstddef>
#include <memory>
#include <string_view>

namespace quelbrin::text {

class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::size_t LineCount() const = 0;
  // Line `index` (< LineCount()); the view stays valid until the source next changes.
  virtual std::string_view Line(std::size_t index) const = 0;
  // Lines [first, first + count) as they are now (first + count <= LineCount()), for Copy and
  // Save As to read later: nothing done to this source afterwards reaches them, and they may be
  // read on any thread. By default a copy of them; a store that only appends shares its own.
  virtual std::shared_ptr<const LineSource> Snapshot(std::size_t first, std::size_t count) const;
};

}  // namespace quelbrin::text
