/*
 * Carries calls from the page to native commands and events from native code to the page.
 * Bridge::handle takes one JSON message through its checks, from nesting depth to the command
 * lookup, and runs the command with a Reply that sends a single answer. The event commands
 * registered by the constructor keep a table of listeners, and deliver turns an event into one
 * script for each matching listener, sent through the callback given to the constructor. When a
 * page goes away, forget_window must run, or its listeners would stay in the table.
 */
#include "shell/bridge.h"

#include <glib.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>

namespace ovela::shell {

namespace {

std::string dump(const Json& value) {
  // Replaces invalid UTF-8 instead of throwing; the text is also valid
  // JavaScript, so events can be written straight into a script.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A missing value and one of another type look the same to the caller.
std::optional<std::string> string_arg(const Json& args, std::string_view name) {
  const auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Takes only numbers the parser stored as unsigned: 7 is accepted, while -7 and 7.0 are not.
std::optional<std::uint64_t> id_arg(const Json& args, std::string_view name) {
  const auto it = args.find(name);
  if (it == args.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

Json payload_arg(const Json& args) {
  const auto it = args.find("payload");
  return it == args.end() ? Json(nullptr) : *it;
}

// The event name of an event command, or an error answered on `reply`.
std::optional<std::string> event_arg(const Call& call, Reply& reply) {
  // When this returns nothing, the reply has been used already and the caller just returns.
  std::optional<std::string> event = string_arg(call.args, "event");
  if (!event || !valid_event_name(*event)) {
    reply.error(CallError::Invalid,
                "invalid event name: use letters, digits, \"-\", \"/\", \":\" and \"_\"");
    return std::nullopt;
  }
  return event;
}

}  // namespace

std::string_view call_error_name(CallError kind) {
  switch (kind) {
    case CallError::NotAllowed:
      return "not-allowed";
    case CallError::Unsupported:
      return "unsupported";
    case CallError::Invalid:
      return "invalid";
    case CallError::Failed:
      break;
  }
  return "failed";
}

std::string answer_ok(const Json& value) { return dump(Json{{"ok", value}}); }

std::string answer_error(CallError kind, std::string_view message) {
  return dump(Json{{"error", message}, {"kind", call_error_name(kind)}});
}

// A command that returns early, throws or loses its reply would otherwise leave the page waiting
// for ever.
Reply::~Reply() {
  if (sink_) send(answer_error(CallError::Failed, "the command ended without an answer"));
}

void Reply::ok(const Json& value) { send(answer_ok(value)); }

void Reply::error(CallError kind, std::string_view message) { send(answer_error(kind, message)); }

void Reply::send(std::string answer) {
  if (!sink_) return;  // answered already
  // The sink is emptied before it is called, so a second answer, or the destructor, finds nothing
  // to send to.
  std::exchange(sink_, nullptr)(std::move(answer));
}

std::optional<std::vector<std::uint8_t>> bytes_from_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two "=" count as padding. "TQ==" has its "TQ" checked and gives one byte; "T==="
  // leaves "T=" to check and is refused for the "=".
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const char c = text[i];
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    // GLib's decoder skips characters it does not know, so bad input has to be refused before it
    // gets there.
    if (!alphabet) return std::nullopt;
  }
  if (text.empty()) return std::vector<std::uint8_t>{};
  // The copy supplies the terminating null that the decoder needs and a string_view may lack.
  const std::string copy(text);
  gsize length = 0;
  guchar* decoded = g_base64_decode(copy.c_str(), &length);
  std::vector<std::uint8_t> bytes(decoded, decoded + length);
  g_free(decoded);
  return bytes;
}

std::optional<int> page_int(const Json& value) {
  if (value.is_number_integer()) {
    // Compared as the type it is stored as: no conversion can wrap.
    if (value.is_number_unsigned()) {
      const auto n = value.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
      return static_cast<int>(n);
    }
    const auto n = value.get<std::int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
      return std::nullopt;
    return static_cast<int>(n);
  }
  if (!value.is_number_float()) return std::nullopt;
  // The fraction is cut towards zero before the range check: 2.9 gives 2, -2.9 gives -2, and
  // 2147483647.5 still fits. Casting a double outside the range of int would be undefined, so the
  // check must come first.
  const double d = std::trunc(value.get<double>());
  if (!std::isfinite(d) || d < std::numeric_limits<int>::min() ||
      d > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(d);
}

// "window/resized:1" passes; an empty name or one with a space, a dot or a quote does not.
bool valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// Runs on the raw text before the parser sees it and stops at the first bracket too deep: "[[1]]"
// passes with a limit of 2 and fails with 1. Brackets inside strings do not count, and the escape
// flag keeps an escaped quote from ending a string. Whether brackets match is left to the parser.
bool nests_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Reached only above zero; a stray closing bracket would otherwise wrap the unsigned depth
      // to a huge value.
      --depth;
    }
  }
  return true;
}

std::string new_bridge_secret() {
  std::array<unsigned char, 32> bytes{};
  std::size_t done = 0;
  // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop
  // goes on until all 32 are there.
  while (done < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (n < 0 && errno == EINTR) continue;
    // Without randomness there is no secret worth the name: a programming
    // or platform fault, not something to run without.
    if (n < 0) throw std::runtime_error("no random bytes for the bridge secret");
    done += static_cast<std::size_t>(n);
  }
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // Two digits and the terminating null. The fixed width turns 10 into "0a", so the result is
    // always 64 characters.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

namespace {

// Compares without stopping at the first difference.
bool same_secret(std::string_view given, std::string_view expected) {
  // An empty expected secret matches nothing, not even an empty one from the page.
  if (given.size() != expected.size() || expected.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

}  // namespace

// The built-in commands capture this, so the Bridge must stay at one address for as long as they
// can run.
Bridge::Bridge(const config::GrantTable& grants, Deliver deliver, std::string secret)
    : grants_(grants), deliver_(std::move(deliver)), secret_(std::move(secret)) {
  add_command("plugin:event|listen", [this](const Call& c, Reply r) { listen(c, std::move(r)); });
  add_command("plugin:event|unlisten",
              [this](const Call& c, Reply r) { unlisten(c, std::move(r)); });
  add_command("plugin:event|emit", [this](const Call& call, Reply reply) {
    const auto event = event_arg(call, reply);
    if (!event) return;
    // Events go out before the answer, so the scripts for listeners are handed over ahead of the
    // reply to the call.
    emit(*event, payload_arg(call.args));
    reply.ok();
  });
  add_command("plugin:event|emit_to", [this](const Call& call, Reply reply) {
    const auto event = event_arg(call, reply);
    if (!event) return;
    const std::optional<std::string> target = string_arg(call.args, "target");
    if (!target) return reply.error(CallError::Invalid, "emit_to needs a target window label");
    // A label without listeners is no error: nothing is delivered and the call still succeeds.
    emit_to(*target, *event, payload_arg(call.args));
    reply.ok();
  });
}

// A later command under the same key replaces the earlier one, the built-in event commands
// included.
void Bridge::add_command(std::string key, Command command) {
  commands_.insert_or_assign(std::move(key), std::move(command));
}

void Bridge::handle(std::string_view window, std::string_view message, Reply reply) {
  if (!nests_within(message, kMaxCallDepth))
    return reply.error(CallError::Invalid, "invalid call: nested deeper than " +
                                               std::to_string(kMaxCallDepth) + " levels");
  // With exceptions turned off, a syntax error gives a discarded value, which is tested next.
  Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    return reply.error(CallError::Invalid, "invalid call: the message is not a JSON object");
  // Only the bridge script of the app's own top document knows the secret;
  // a sub-frame reaches the same message handler without it.
  const std::optional<std::string> secret = string_arg(parsed, "secret");
  if (!secret || !same_secret(*secret, secret_))
    return reply.error(CallError::NotAllowed,
                       "the call is not allowed: it does not come from the app's page");
  std::optional<std::string> key = string_arg(parsed, "cmd");
  if (!key) return reply.error(CallError::Invalid, "invalid call: no command named");

  // The grant check comes before anything else about the command.
  if (!grants_.allows(window, *key))
    return reply.error(CallError::NotAllowed, "command \"" + *key + "\" is not allowed");

  // Missing or null arguments become an empty object, so commands can look values up without
  // testing for one.
  Json args = Json::object();
  if (const auto it = parsed.find("args"); it != parsed.end() && !it->is_null()) {
    if (!it->is_object())
      return reply.error(CallError::Invalid,
                         "invalid call: the arguments of \"" + *key + "\" are not an object");
    args = std::move(*it);
  }
  // By now the name is granted, so an unknown one is reported as unsupported. A name that is both
  // unknown and not granted was already answered with "not allowed".
  const auto command = commands_.find(*key);
  if (command == commands_.end())
    return reply.error(CallError::Unsupported,
                       "command \"" + *key + "\" is not supported on this platform");

  // The call lives only until the command returns. A command that answers later must keep its own
  // copy of what it needs from it.
  const Call call{std::string(window), std::move(*key), std::move(args)};
  try {
    command->second(call, std::move(reply));
  } catch (const std::exception& e) {
    // The reply went with the command and answers when it is dropped; the
    // exception must not reach the web view's signal emission.
    g_warning("command %s threw: %s", call.key.c_str(), e.what());
  }
}

void Bridge::listen(const Call& call, Reply reply) {
  const auto event = event_arg(call, reply);
  if (!event) return;
  const std::optional<std::uint64_t> handler = id_arg(call.args, "handler");
  if (!handler) return reply.error(CallError::Invalid, "listen needs a handler id");
  // Ids are shared by all windows and counted upwards, so a late unlisten does not hit a newer
  // listener. The handler is a separate number, chosen by the page.
  const std::uint64_t id = next_listener_++;
  listeners_.emplace(id, Listener{call.window, *event, *handler});
  reply.ok(id);
}

void Bridge::unlisten(const Call& call, Reply reply) {
  const auto event = event_arg(call, reply);
  if (!event) return;
  const std::optional<std::uint64_t> id = id_arg(call.args, "eventId");
  if (!id) return reply.error(CallError::Invalid, "unlisten needs an event id");
  const auto it = listeners_.find(*id);
  // A page removes only its own listeners; removing one twice is no error.
  if (it != listeners_.end() && it->second.window == call.window && it->second.event == *event)
    listeners_.erase(it);
  reply.ok();
}

// An empty window label means every window that listens for the event.
void Bridge::emit(std::string_view event, const Json& payload) { deliver({}, event, payload); }

void Bridge::emit_to(std::string_view window, std::string_view event, const Json& payload) {
  // Without this test an empty target would count as "every window" in deliver and turn a targeted
  // event into a broadcast.
  if (!window.empty()) deliver(window, event, payload);
}

void Bridge::deliver(std::string_view window, std::string_view event, const Json& payload) {
  // Collected first: a delivery must not see the list change under it.
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const auto& [id, listener] : listeners_) {
    if (listener.event != event || (!window.empty() && listener.window != window)) continue;
    // For event "a", id 3, handler 7 and no payload, the script calls
    // deliver(7,{"event":"a","id":3,"payload":null}).
    const Json message{{"event", event}, {"id", id}, {"payload", payload}};
    scripts.emplace_back(listener.window, "window.__ovelaShellEvents.deliver(" +
                                              std::to_string(listener.handler) + "," +
                                              dump(message) + ");");
  }
  for (const auto& [target, script] : scripts) deliver_(target, script);
}

void Bridge::forget_window(std::string_view window) {
  std::erase_if(listeners_, [window](const auto& entry) { return entry.second.window == window; });
  // The hooks run after the listeners are gone, so an event sent from a hook no longer reaches the
  // old page's handlers.
  for (const PageGone& hook : page_gone_) hook(window);
}

}  // namespace ovela::shell
