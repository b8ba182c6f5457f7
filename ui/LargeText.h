#pragma once
// When the window handles a text at once and when a piece at a time. A text of up to
// kLargeTextBytes is made or written while the user waits, the wait pointer up; a larger one is
// worked on between events or on another thread, so that the window goes on answering: Save As
// writes it a piece at a time behind a progress dialog, and Copy makes its data on another thread.
#include <QApplication>
#include <cstddef>

namespace quelbrin {

inline constexpr std::size_t kLargeTextBytes = std::size_t{1} << 20;

// Whether a text of `bytes` is more than is handled at once (`atOnce`, made smaller by tests).
constexpr bool IsLargeText(std::size_t bytes, std::size_t atOnce = kLargeTextBytes) {
  return bytes > atOnce;
}

// The wait pointer while a command handles a text at once.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace quelbrin
