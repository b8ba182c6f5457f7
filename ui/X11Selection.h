#pragma once
// The X clipboard asked over a connection of the caller's own, not the window's: an owner that
// is stopped or slow to answer holds up only the thread that asks, for as long as it allows,
// and the question can be given up. Qt's own clipboard waits for the owner on the window's
// thread. Without Qt: any thread may use a reader, one at a time.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace quelbrin::x11 {

class SelectionReader {
 public:
  // Connects to `display` (empty: the one DISPLAY names). Connected() says whether it did.
  explicit SelectionReader(const std::string& display);
  ~SelectionReader();
  SelectionReader(const SelectionReader&) = delete;
  SelectionReader& operator=(const SelectionReader&) = delete;

  bool Connected() const { return connection_ != nullptr; }

  // Of `preferred` (target names, best first), the first the CLIPBOARD's owner offers; an
  // empty name when there is no owner or it offers none of them; nullopt when it did not
  // answer within `limit` or `stop` was set.
  std::optional<std::string> ChooseTarget(const std::vector<std::string>& preferred,
                                          std::chrono::milliseconds limit,
                                          const std::atomic<bool>& stop);
  // The CLIPBOARD's data as `target`, however large (a transfer in parts included), each
  // answer of the owner awaited for at most `limit`; nullopt when the owner refused, did not
  // answer in time, or `stop` was set. `received` counts the bytes as they come.
  std::optional<std::string> Read(const std::string& target, std::chrono::milliseconds limit,
                                  const std::atomic<bool>& stop,
                                  std::atomic<std::size_t>* received = nullptr);

 private:
  std::uint32_t Atom(const std::string& name);
  // Asks the owner for `target` into our property; the property's type, or nullopt as above.
  std::optional<std::uint32_t> Request(std::uint32_t target, std::chrono::milliseconds limit,
                                       const std::atomic<bool>& stop);
  // The next event for which `wanted` is true, waiting at most `limit`.
  template <typename Wanted>
  bool WaitFor(Wanted&& wanted, std::chrono::milliseconds limit, const std::atomic<bool>& stop);

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t window_ = 0;
  std::uint32_t clipboard_ = 0;
  std::uint32_t property_ = 0;
};

}  // namespace quelbrin::x11
