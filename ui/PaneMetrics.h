#pragma once
// Measures both panes share, so that the input and the output look alike.

namespace quelbrin::pane {

constexpr int kTabWidth = 8;
constexpr int kRightEdgeColumn = 1024;
constexpr int kTextOffset = 2;
constexpr int kGutterPadding = 3;
constexpr int kGutterPixelSize = 11;
// Lines longer than this wrap anywhere: Qt's search for word boundaries is quadratic in the
// length of a line that has none.
constexpr int kLongLineChars = 10000;

}  // namespace quelbrin::pane
