/*
 * Gives a source a default snapshot that owns its lines, so later changes to the source cannot
 * reach it.
 */
#include "text/line_source.h"

#include <string>
#include <utility>
#include <vector>

namespace quelbrin::text {
namespace {

class CopiedLines final : public LineSource {
 public:
  explicit CopiedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::size_t LineCount() const override { return lines_.size(); }
  std::string_view Line(std::size_t index) const override { return lines_[index]; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

std::shared_ptr<const LineSource> LineSource::Snapshot(std::size_t first, std::size_t count) const {
  std::vector<std::string> lines;
  lines.reserve(count);
  // Line's view may end with the source's next change, so each line's bytes are copied into a
  // string here.
  for (std::size_t k = first; k < first + count; ++k) lines.emplace_back(Line(k));
  return std::make_shared<CopiedLines>(std::move(lines));
}

}  // namespace quelbrin::text
