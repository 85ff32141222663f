#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/grants.h"

namespace ovela::shell {

using Json = nlohmann::json;

// Why a page call got no result.
enum class CallError : std::uint8_t {
  NotAllowed,   // the key is not granted to the calling window
  Unsupported,  // granted, but this platform has no such command
  Invalid,      // the call itself is malformed (not JSON, no command, bad arguments)
  Failed,       // the command ran and failed
};

std::string_view call_error_name(CallError kind);

// The answer to one page call, as the JSON text the page reads:
// {"ok": <value>} or {"error": "<text>", "kind": "<kind>"}.
std::string answer_ok(const Json& value);
std::string answer_error(CallError kind, std::string_view message);

// Answers one page call exactly once, now or later. A reply dropped without
// an answer answers a failure, so the page's promise always settles.
class Reply {
 public:
  using Sink = std::function<void(std::string answer)>;

  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Reply& operator=(Reply&&) = delete;
  ~Reply();

  void ok(const Json& value = nullptr);
  void fail(std::string_view message) { error(CallError::Failed, message); }
  void error(CallError kind, std::string_view message);

 private:
  void send(std::string answer);
  Sink sink_;
};

// One page call that passed the grant check.
struct Call {
  std::string window;  // label of the calling window
  std::string key;     // "plugin:<plug-in>|<command>"
  Json args;           // always an object
};

using Command = std::function<void(const Call& call, Reply reply)>;

// Byte payloads travel as Base64 text. Strict: only the standard alphabet,
// with padding to a multiple of four.
std::optional<std::vector<std::uint8_t>> bytes_from_base64(std::string_view text);

// A number from the page as an int: a finite number inside the int range,
// rounded toward zero; anything else (not a number, too large) is none.
std::optional<int> page_int(const Json& value);

// Whether `name` can name an event: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);

// How deep the arrays and objects of one call text may nest, the call object
// itself being the first level. No command needs more; deeper text is
// refused before it is parsed, since parsing and copying it recurse.
inline constexpr std::size_t kMaxCallDepth = 64;

// Whether the arrays and objects of the JSON `text` nest at most `limit`
// levels deep. Reads the text only (strings skipped); says nothing about
// whether it is valid JSON.
bool nests_within(std::string_view text, std::size_t limit);

// A fresh secret for one run of the program: 32 random bytes as hex.
std::string new_bridge_secret();

// The page's way into native code. Every call must carry the secret that
// only the bridge script in the app's top document knows (sub-frames get the
// message handler too, but not the secret), and is then checked against the
// grant table for the calling window before anything runs; a granted key
// with no command here answers "unsupported". Also carries events from
// native code to the listeners that pages registered through the event
// commands.
class Bridge {
 public:
  // Runs `script` in the page of the window labelled `window`.
  using Deliver = std::function<void(std::string_view window, const std::string& script)>;
  // Told when the page of a window went away.
  using PageGone = std::function<void(std::string_view window)>;

  Bridge(const config::GrantTable& grants, Deliver deliver, std::string secret);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Adds the command that answers `key`; plug-ins add theirs when they
  // initialise.
  void add_command(std::string key, Command command);

  // The secret the bridge script sends with every call.
  [[nodiscard]] const std::string& secret() const { return secret_; }

  // Takes one message from the page of `window`: JSON text
  // {"secret": "<secret>", "cmd": "<key>", "args": {...}}.
  void handle(std::string_view window, std::string_view message, Reply reply);

  // Sends an event to every listener of `event`, or to those of one window.
  void emit(std::string_view event, const Json& payload);
  void emit_to(std::string_view window, std::string_view event, const Json& payload);

  // The page of `window` went away (reload, navigation, close): its
  // listeners go with it, and every `on_page_gone` hook is told.
  void forget_window(std::string_view window);

  // Plug-ins that hold something for a page (open files) let go of it here.
  void on_page_gone(PageGone hook) { page_gone_.push_back(std::move(hook)); }

  [[nodiscard]] std::size_t listener_count() const { return listeners_.size(); }

 private:
  struct Listener {
    std::string window;
    std::string event;
    std::uint64_t handler = 0;  // the page's callback id
  };

  void listen(const Call& call, Reply reply);
  void unlisten(const Call& call, Reply reply);
  void deliver(std::string_view window, std::string_view event, const Json& payload);

  const config::GrantTable& grants_;
  Deliver deliver_;
  std::string secret_;
  std::vector<PageGone> page_gone_;
  std::map<std::string, Command, std::less<>> commands_;
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t next_listener_ = 1;
};

}  // namespace ovela::shell
