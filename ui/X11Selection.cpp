/*
 * Reads the X11 clipboard over a connection and an unseen window of its own. Request asks the
 * clipboard's owner to convert the contents, waits for its answer and reports the type of the
 * property it wrote; the caller then takes the data from that property. ChooseTarget picks a
 * format from those the owner lists, and Read fetches the contents in one, whole or in parts. Both
 * use the same window and property, so one request must end before the next begins.
 */
#include "ui/X11Selection.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace quelbrin::x11 {

namespace {

// xcb hands out replies allocated with malloc, so they are released with free and not delete. A
// null reply is fine: the deleter is not run for it.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

// The whole property, whatever its size: the server gives at most what it holds.
constexpr std::uint32_t kWholeProperty = UINT32_MAX / 4;

}  // namespace

SelectionReader::SelectionReader(const std::string& display) {
  int screenNumber = 0;
  xcb_connection_t* connection =
      xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
  // xcb_connect returns an object even when it fails, and that object still has to be disconnected
  // to be released.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the screen the display name selects: for screen 1, one step from the first.
  for (int k = 0; k < screenNumber && screens.rem > 0; ++k) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return;
  }
  // Set only once a screen is found, so a null connection marks a reader that could not start;
  // ChooseTarget and Read check for it.
  connection_ = connection;
  window_ = xcb_generate_id(connection_);
  // An input-only window that no one sees: the owner answers to it, and its property changes
  // carry a transfer in parts.
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  clipboard_ = Atom("CLIPBOARD");
  property_ = Atom("QUELBRIN_SELECTION");
}

SelectionReader::~SelectionReader() {
  // Closing the connection also makes the server destroy the window and its property.
  if (connection_) xcb_disconnect(connection_);
}

// Waits for the server's answer. The 0 lets the server create a name it does not know yet; a
// failed request gives XCB_ATOM_NONE.
std::uint32_t SelectionReader::Atom(const std::string& name) {
  const auto reply = Own(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Hands each arriving event to `wanted` until it accepts one. False means the time ran out, the
// connection broke or `stop` was set. Events it declines are dropped, and the accepted one is
// freed too, so `wanted` must copy out what it needs.
template <typename Wanted>
bool SelectionReader::WaitFor(Wanted&& wanted, std::chrono::milliseconds limit,
                              const std::atomic<bool>& stop) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  // Requests may still sit in xcb's buffer; unsent, they would never be answered.
  xcb_flush(connection_);
  for (;;) {
    // The queue is emptied before sleeping: xcb may already have read events off the socket while
    // fetching a reply, and poll would not wake for those.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      const bool found = wanted(*event);
      std::free(event);
      if (found) return true;
    }
    if (xcb_connection_has_error(connection_) || stop.load()) return false;
    // With 250 ms left the sleep is at most 20 ms, with 7 ms left at most 7. A remainder under one
    // millisecond rounds to 0 and ends the wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // A short sleep at most, so that `stop` is seen soon.
    pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(std::min<long long>(left.count(), 20)));
  }
}

// No value means that no answer came in time; XCB_ATOM_NONE means that the owner refused or the
// property could not be read. Otherwise the result is the property's type, with its contents still
// in place.
std::optional<std::uint32_t> SelectionReader::Request(std::uint32_t target,
                                                      std::chrono::milliseconds limit,
                                                      const std::atomic<bool>& stop) {
  xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
  xcb_atom_t property = XCB_ATOM_NONE;
  const bool answered = WaitFor(
      [&](const xcb_generic_event_t& event) {
        // The top bit marks an event sent by another client, as the owner's answer is: 0x9F
        // becomes 31, the selection notice.
        if ((event.response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        // A late answer to an earlier request for another target is passed over here.
        if (notify.requestor != window_ || notify.selection != clipboard_ ||
            notify.target != target) {
          return false;
        }
        property = notify.property;
        return true;
      },
      limit, stop);
  if (!answered) return std::nullopt;
  if (property == XCB_ATOM_NONE) return XCB_ATOM_NONE;  // refused
  // Asks for zero bytes without deleting, which yields the type alone and leaves the value to the
  // caller.
  const auto reply = Own(xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
      nullptr));
  return reply ? reply->type : xcb_atom_t{XCB_ATOM_NONE};
}

// An empty string means there is nothing to take: no owner, no list of formats or no match. No
// value means there is no connection or the list did not come in time.
std::optional<std::string> SelectionReader::ChooseTarget(const std::vector<std::string>& preferred,
                                                         std::chrono::milliseconds limit,
                                                         const std::atomic<bool>& stop) {
  if (!connection_) return std::nullopt;
  const auto owner = Own(xcb_get_selection_owner_reply(
      connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) return std::string();
  const std::optional<std::uint32_t> type = Request(Atom("TARGETS"), limit, stop);
  if (!type) return std::nullopt;
  if (*type != XCB_ATOM_ATOM) return std::string();
  const auto reply = Own(xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 1, window_, property_, XCB_ATOM_ATOM, 0, kWholeProperty),
      nullptr));
  if (!reply) return std::string();
  const auto* offered = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes and an atom takes four, so 24 bytes are 6 formats.
  const auto count =
      static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / sizeof(xcb_atom_t);
  // The caller's order decides, not the owner's: the first preferred name found anywhere in the
  // list wins.
  for (const std::string& name : preferred) {
    const xcb_atom_t atom = Atom(name);
    if (std::find(offered, offered + count, atom) != offered + count) return name;
  }
  return std::string();
}

std::optional<std::string> SelectionReader::Read(const std::string& target,
                                                 std::chrono::milliseconds limit,
                                                 const std::atomic<bool>& stop,
                                                 std::atomic<std::size_t>* received) {
  if (!connection_) return std::nullopt;
  const xcb_atom_t incr = Atom("INCR");
  const std::optional<std::uint32_t> type = Request(Atom(target), limit, stop);
  if (!type || *type == XCB_ATOM_NONE) return std::nullopt;
  std::string data;
  // Reads the property and deletes it, which asks an owner that sends in parts for the next.
  const auto take = [&]() -> std::size_t {
    const auto reply =
        Own(xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 1, window_, property_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, kWholeProperty),
                                   nullptr));
    if (!reply) return 0;
    const auto size = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), size);
    // The running total over the parts so far, not the size of this one.
    if (received) received->store(data.size());
    return size;
  };
  if (*type != incr) {
    take();
    return data;
  }
  // In parts: the INCR property's deletion starts them, an empty part ends them.
  xcb_delete_property(connection_, window_, property_);
  for (;;) {
    // Deleting the property raises a notice as well; only a new value counts, or the reader would
    // look at an empty place and take it for the end. The limit starts anew for each part, so a
    // long transfer may take longer than `limit` in all.
    const bool more = WaitFor(
        [&](const xcb_generic_event_t& event) {
          if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
          const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
          return notify.window == window_ && notify.atom == property_ &&
                 notify.state == XCB_PROPERTY_NEW_VALUE;
        },
        limit, stop);
    // A transfer that stalls or is stopped yields nothing; the parts already received are
    // discarded.
    if (!more) return std::nullopt;
    if (take() == 0) return data;
    xcb_flush(connection_);
  }
}

}  // namespace quelbrin::x11
