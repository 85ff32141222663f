/*
 * Drives a Bridge the way a page does, by handing JSON text to handle and reading the JSON answer
 * given to a Reply. The expected refusals show the order of the checks: nesting depth, a
 * well-formed object, the secret, the grant for this key and window, the arguments, and then the
 * command added for the key. Events travel the other way, as scripts delivered to a window, which
 * Harness records. The last tests take the helpers on their own: page numbers, event names and
 * Base64.
 */
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/grants.h"

using ovela::config::build_grants;
using ovela::config::GrantTable;
using ovela::shell::Bridge;
using ovela::shell::bytes_from_base64;
using ovela::shell::Call;
using ovela::shell::Json;
using ovela::shell::Reply;
using ovela::shell::valid_event_name;

namespace {

// Fixed, so that the tests can write wrong secrets by hand that differ in one letter or in length.
constexpr const char* kSecret = "5ecret";

// `message` (JSON object text) with the bridge script's secret added.
std::string with_secret(std::string_view message) {
  // Text that is no object passes unchanged, so malformed input reaches the bridge still
  // malformed.
  if (!message.starts_with('{')) return std::string(message);
  // Puts the secret in as the first member: {"cmd":7} becomes {"secret":"5ecret","cmd":7}. For {}
  // the comma is left out, as a trailing one would make the JSON invalid.
  return std::string(R"({"secret":")") + kSecret + "\"" + (message.size() > 2 ? "," : "") +
         std::string(message.substr(1));
}

// A bridge over the real grant table whose deliveries are recorded.
struct Harness {
  // Members are initialised in the order they are declared, so the grants and the list exist
  // before the bridge that is built with them.
  GrantTable grants = build_grants("main");
  std::vector<std::pair<std::string, std::string>> delivered;  // window, script
  // The callback holds this, so a Harness has to stay where it was made: a copy's bridge would
  // still record into the first one.
  Bridge bridge{grants,
                [this](std::string_view window, const std::string& script) {
                  delivered.emplace_back(window, script);
                },
                kSecret};

  // Calls `key` from `window` and answers the parsed answer.
  Json call(std::string_view window, const std::string& key, const Json& args = Json::object()) {
    // Builds a complete call itself, so send finds an object and puts the secret in a second time,
    // with the same value.
    return send(window, Json{{"secret", kSecret}, {"cmd", key}, {"args", args}}.dump());
  }
  // Sends `message` as it stands, with the secret added.
  Json send(std::string_view window, std::string_view message) {
    return send_raw(window, with_secret(message));
  }
  Json send_raw(std::string_view window, std::string_view message) {
    std::optional<std::string> answer;
    // The Reply refers to a local variable, so this helper suits commands that answer before
    // handle returns. Tests of late answers call handle themselves.
    bridge.handle(window, message, Reply([&](std::string text) { answer = std::move(text); }));
    EXPECT_TRUE(answer.has_value()) << "no answer to " << message;
    // A missing answer has already failed the test; the null value lets the remaining checks run.
    return answer ? Json::parse(*answer) : Json();
  }
};

}  // namespace

TEST(Bridge, RefusesBeforeAnyCommandRuns) {
  Harness h;
  int ran = 0;
  // Even a command that exists is never reached through a key the table
  // does not grant, nor from another window.
  h.bridge.add_command("plugin:log|log", [&](const Call&, Reply r) { ++ran, r.ok(); });
  // This key is granted to main, as the last call of the test shows, so the refusal for the other
  // window comes from the window alone.
  h.bridge.add_command("plugin:dialog|save", [&](const Call&, Reply r) { ++ran, r.ok(); });

  const Json refused = h.call("main", "plugin:log|log", {{"message", "x"}});
  EXPECT_EQ(refused["kind"], "not-allowed");
  EXPECT_EQ(refused["error"], "command \"plugin:log|log\" is not allowed");
  EXPECT_EQ(h.call("other", "plugin:dialog|save")["kind"], "not-allowed");
  // The grant check comes before the arguments are looked at.
  EXPECT_EQ(h.send("main", R"({"cmd":"plugin:log|log","args":[1]})")["kind"], "not-allowed");
  EXPECT_EQ(ran, 0);

  // Until here nothing ran. The one granted pair of key and window now gets through, which shows
  // that the commands were in place all along.
  EXPECT_EQ(h.call("main", "plugin:dialog|save"), (Json{{"ok", nullptr}}));
  EXPECT_EQ(ran, 1);
}

TEST(Bridge, RefusesCallsWithoutTheSecretBeforeTheGrantCheck) {
  Harness h;
  int ran = 0;
  h.bridge.add_command("plugin:path|resolve_directory", [&](const Call&, Reply r) {
    ++ran;
    r.ok("/somewhere");
  });
  // The members without their braces, so that a case can put its own secret in front.
  const std::string key = R"("cmd":"plugin:path|resolve_directory","args":{"directory":"home"})";
  // The wrong secrets differ in one letter's case, are too long or too short, or are not strings
  // at all. Matching a common prefix is not enough, and a number or an array must lead to a
  // refusal, not an exception.
  const std::string refused[] = {
      "{" + key + "}",  // a sub-frame: no secret at all
      R"({"secret":"","cmd":"plugin:path|resolve_directory"})",
      R"({"secret":"5ecreT",)" + key + "}",        // one letter off
      R"({"secret":"5ecret5ecret",)" + key + "}",  // longer
      R"({"secret":"5ecre",)" + key + "}",         // a prefix
      R"({"secret":5,)" + key + "}",
      R"({"secret":["5ecret"],)" + key + "}",
  };
  for (const std::string& message : refused) {
    SCOPED_TRACE(message);
    const Json answer = h.send_raw("main", message);
    EXPECT_EQ(answer["kind"], "not-allowed");
    EXPECT_NE(answer["error"].get<std::string>().find("not allowed"), std::string::npos);
  }
  EXPECT_EQ(ran, 0);
  // Same command and arguments with the right secret: the key is granted, so the refusals above
  // came from the secret alone.
  EXPECT_EQ(h.send_raw("main", R"({"secret":"5ecret",)" + key + "}"), (Json{{"ok", "/somewhere"}}));
  EXPECT_EQ(ran, 1);
}

TEST(Bridge, FreshSecrets) {
  const std::string a = ovela::shell::new_bridge_secret();
  const std::string b = ovela::shell::new_bridge_secret();
  EXPECT_EQ(a.size(), 64u);
  // 64 lower-case hex digits stand for 32 bytes, so two equal secrets by chance are out of the
  // question.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

// The arguments of a call as `depth` nested arrays, so that the whole call
// text nests `depth + 2` levels (the call object and its "args" object).
static std::string nested_call(std::size_t depth) {
  // A depth of 2 gives "list":[[]] and four levels in all.
  std::string text = with_secret(R"({"cmd":"plugin:app|name","args":{"list":)");
  text.append(depth, '[');
  text.append(depth, ']');
  text += "}}";
  return text;
}

TEST(Bridge, RefusesCallsNestedTooDeepBeforeParsing) {
  Harness h;
  h.bridge.add_command("plugin:app|name", [](const Call&, Reply r) { r.ok("ran"); });
  // The limit is inclusive: 62 arrays and the two objects around them make exactly 64 levels. One
  // more array makes 65 and is refused below.
  EXPECT_EQ(h.send_raw("main", nested_call(62)), (Json{{"ok", "ran"}}));  // 64 levels
  for (const std::size_t depth : {std::size_t{63}, std::size_t{100'000}}) {
    SCOPED_TRACE(depth);
    // Calls handle directly to count the answers, as a refusal this early must also answer exactly
    // once. The depth of 100,000 shows that the answer comes from the limit and not from how deep
    // a parser can go.
    int answers = 0;
    std::string answer;
    h.bridge.handle("main", nested_call(depth), Reply([&](std::string text) {
                      ++answers;
                      answer = std::move(text);
                    }));
    EXPECT_EQ(answers, 1);
    const Json parsed = Json::parse(answer);
    EXPECT_EQ(parsed["kind"], "invalid");
    EXPECT_EQ(parsed["error"], "invalid call: nested deeper than 64 levels");
  }
  // Brackets inside strings are text, not nesting.
  const std::string in_string = with_secret(R"({"cmd":"plugin:app|name","args":{"text":")") +
                                std::string(1000, '[') + R"(\"\\"}})";
  // The text ends in an escaped quote and an escaped backslash, so the scan has to follow escapes
  // to tell which quote closes the string. Otherwise the 1000 brackets or the closing braces would
  // be misread.
  EXPECT_EQ(h.send_raw("main", in_string), (Json{{"ok", "ran"}}));
}

TEST(Bridge, NestingDepthOfText) {
  struct Case {
    const char* text;
    std::size_t limit;
    bool within;
  };
  const Case cases[] = {
      {"", 0, true},
      {"{}", 1, true},
      {"{}", 0, false},
      {"[[]]", 1, false},
      {"[[],[]]", 2, true},
      {R"({"a":"[[[["})", 1, true},
      {R"({"a":"\"[["})", 1, true},
      {R"({"a":"\\",[[]]})", 2, false},
      {"]]]][[", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ovela::shell::nests_within(c.text, c.limit), c.within);
  }
}

TEST(Bridge, GrantedWithoutCommandIsUnsupported) {
  Harness h;
  // The key is granted but has no command, so the answer differs from a refused key and the page
  // can tell the two apart.
  const Json answer = h.call("main", "plugin:tray|new");
  EXPECT_EQ(answer["kind"], "unsupported");
  EXPECT_EQ(answer["error"], "command \"plugin:tray|new\" is not supported on this platform");
}

TEST(Bridge, MalformedMessages) {
  Harness h;
  // Echoes its arguments, so the answers show what a command is handed.
  h.bridge.add_command("plugin:app|name", [](const Call& call, Reply r) { r.ok(call.args); });
  struct Case {
    const char* message;
    const char* kind;
  };
  // The first three are no objects and carry no secret, yet the answer is invalid, not
  // not-allowed: the shape is checked before the secret. The last key lacks one letter of a
  // granted one, so keys must match whole.
  const Case cases[] = {
      {"", "invalid"},
      {"not json", "invalid"},
      {"[1,2]", "invalid"},
      {R"({"args":{}})", "invalid"},
      {R"({"cmd":7})", "invalid"},
      {R"({"cmd":"plugin:app|name","args":"text"})", "invalid"},
      {R"({"cmd":"plugin:app|name","args":[]})", "invalid"},
      {R"({"cmd":"plugin:app|nam"})", "not-allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(h.send("main", c.message)["kind"], c.kind);
  }
  // Missing or null arguments are an empty object.
  EXPECT_EQ(h.send("main", R"({"cmd":"plugin:app|name"})"), (Json{{"ok", Json::object()}}));
  EXPECT_EQ(h.send("main", R"({"cmd":"plugin:app|name","args":null})"),
            (Json{{"ok", Json::object()}}));
}

TEST(Bridge, EveryCallIsAnsweredOnce) {
  Harness h;
  // Holds a Reply beyond the command's return, as a command with slow work would.
  std::optional<Reply> kept;
  h.bridge.add_command("plugin:app|name", [](const Call&, Reply r) {
    // The first answer settles the call and the second is dropped.
    r.ok("first");
    r.ok("second");
  });
  h.bridge.add_command("plugin:app|version",
                       [&](const Call&, Reply r) { kept.emplace(std::move(r)); });
  // Lets its Reply go unanswered; the call is then settled as failed, so the page is not left
  // waiting.
  h.bridge.add_command("plugin:app|identifier", [](const Call&, Reply) {});

  std::vector<std::string> answers;
  const auto sink = [&](std::string text) { answers.push_back(std::move(text)); };
  h.bridge.handle("main", with_secret(R"({"cmd":"plugin:app|name"})"), Reply(sink));
  EXPECT_EQ(answers, std::vector<std::string>{R"({"ok":"first"})"});

  // A command may answer later; one that never does still settles the call.
  h.bridge.handle("main", with_secret(R"({"cmd":"plugin:app|version"})"), Reply(sink));
  // Still the one answer from before, since the kept Reply has not been used yet.
  EXPECT_EQ(answers.size(), 1u);
  kept->ok("0.1.82");
  EXPECT_EQ(answers.back(), R"({"ok":"0.1.82"})");
  h.bridge.handle("main", with_secret(R"({"cmd":"plugin:app|identifier"})"), Reply(sink));
  EXPECT_EQ(Json::parse(answers.back())["kind"], "failed");
  EXPECT_EQ(answers.size(), 3u);
}

TEST(Bridge, EventsReachTheirListenersOnly) {
  Harness h;
  // The handler number is chosen by the page and comes back in the delivered script; the id in the
  // answer is the bridge's own and is what unlisten takes.
  const Json a = h.call("main", "plugin:event|listen", {{"event", "room/new"}, {"handler", 7}});
  const Json b = h.call("main", "plugin:event|listen", {{"event", "other"}, {"handler", 8}});
  ASSERT_TRUE(a["ok"].is_number_unsigned());
  ASSERT_TRUE(b["ok"].is_number_unsigned());
  EXPECT_NE(a["ok"], b["ok"]);

  // Accented letters and the U+2028 line separator check that the payload arrives as dump writes
  // it.
  h.bridge.emit("room/new", Json{{"text", "é \u2028"}});
  ASSERT_EQ(h.delivered.size(), 1u);
  EXPECT_EQ(h.delivered[0].first, "main");
  // The handler number stands outside the JSON object; event, id and payload go inside it.
  const std::string expected =
      "window.__ovelaShellEvents.deliver(7," +
      Json{{"event", "room/new"}, {"id", a["ok"]}, {"payload", {{"text", "é \u2028"}}}}.dump() +
      ");";
  EXPECT_EQ(h.delivered[0].second, expected);

  // From the page, and to one window.
  EXPECT_EQ(h.call("main", "plugin:event|emit", {{"event", "other"}, {"payload", 1}}),
            (Json{{"ok", nullptr}}));
  EXPECT_EQ(h.call("main", "plugin:event|emit_to",
                   {{"target", "elsewhere"}, {"event", "other"}, {"payload", 2}})["ok"],
            nullptr);
  // The page's own emit added the second delivery. The one aimed at a window without listeners was
  // answered as a success and delivered nothing.
  EXPECT_EQ(h.delivered.size(), 2u);

  // A page removes only its own listeners.
  h.call("other", "plugin:event|unlisten", {{"event", "other"}, {"eventId", b["ok"]}});
  // Both listeners remain: the right id from the wrong window removes nothing.
  EXPECT_EQ(h.bridge.listener_count(), 2u);
  h.call("main", "plugin:event|unlisten", {{"event", "other"}, {"eventId", b["ok"]}});
  // Removing a listener that is already gone succeeds, so a page may unlisten twice.
  EXPECT_EQ(h.call("main", "plugin:event|unlisten", {{"event", "other"}, {"eventId", b["ok"]}}),
            (Json{{"ok", nullptr}}));
  h.bridge.emit("other", 3);
  EXPECT_EQ(h.delivered.size(), 2u);

  // A new page starts with none.
  h.bridge.forget_window("main");
  // This listener was never removed by hand, so its silence shows that forget_window dropped it.
  h.bridge.emit("room/new", nullptr);
  EXPECT_EQ(h.delivered.size(), 2u);
  EXPECT_EQ(h.bridge.listener_count(), 0u);
}

TEST(Bridge, EventArgumentsAreChecked) {
  Harness h;
  // A handler must be a non-negative integer and not its text form, and event names must be valid.
  // emit_to also needs a target, and unlisten an eventId.
  const std::pair<const char*, Json> cases[] = {
      {"plugin:event|listen", {{"event", "x"}}},
      {"plugin:event|listen", {{"event", "x"}, {"handler", -1}}},
      {"plugin:event|listen", {{"event", "x"}, {"handler", "1"}}},
      {"plugin:event|listen", {{"event", "a b"}, {"handler", 1}}},
      {"plugin:event|emit", {{"payload", 1}}},
      {"plugin:event|emit", {{"event", ""}}},
      {"plugin:event|emit_to", {{"event", "x"}}},
      {"plugin:event|unlisten", {{"event", "x"}}},
  };
  for (const auto& [key, args] : cases) {
    SCOPED_TRACE(std::string(key) + " " + args.dump());
    EXPECT_EQ(h.call("main", key, args)["kind"], "invalid");
  }
  // A refused listen must leave no listener behind.
  EXPECT_EQ(h.bridge.listener_count(), 0u);
}

TEST(Bridge, PageNumbersAsInts) {
  // Fractions are cut towards zero before the range is judged, so 2147483647.5 still fits while
  // 2147483648 does not. The largest unsigned value must not wrap to -1, and true does not count
  // as 1. The lowest int is written as a subtraction because 2147483648 itself does not fit an
  // int.
  const std::pair<Json, std::optional<int>> cases[] = {
      {Json(0), 0},
      {Json(-5), -5},
      {Json(12.9), 12},
      {Json(-12.9), -12},
      {Json(2147483647), 2147483647},
      {Json(-2147483648LL), -2147483647 - 1},
      {Json(2147483647.5), 2147483647},
      {Json(2147483648LL), std::nullopt},
      {Json(-2147483649LL), std::nullopt},
      {Json(18446744073709551615ULL), std::nullopt},
      {Json(1e300), std::nullopt},
      {Json(-1e300), std::nullopt},
      {Json(std::numeric_limits<double>::infinity()), std::nullopt},
      {Json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
      {Json("1"), std::nullopt},
      {Json(true), std::nullopt},
      {Json(nullptr), std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value.dump());
    EXPECT_EQ(ovela::shell::page_int(value), expected);
  }
}

TEST(Bridge, EventNames) {
  // Letters, digits and the punctuation of link-like names pass. Quotes, brackets, spaces,
  // non-ASCII letters and the empty name do not.
  const std::pair<const char*, bool> cases[] = {
      {"deep-link://new-url", true},
      {"room_1:new", true},
      {"A/b-C", true},
      {"", false},
      {"a b", false},
      {"a\"b", false},
      {"a);alert(1", false},
      {"é", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(valid_event_name(name), valid) << name;
}

TEST(Bridge, Base64Bytes) {
  struct Case {
    const char* text;
    std::optional<std::vector<std::uint8_t>> bytes;
  };
  // Empty text is valid and gives no bytes, which is different from the missing value for bad
  // text. +/+/ is 62, 63, 62, 63 in six-bit groups, which regroup into fb, ff, bf and so cover
  // both special characters.
  const Case cases[] = {
      {"", std::vector<std::uint8_t>{}},
      {"AA==", std::vector<std::uint8_t>{0}},
      {"/w==", std::vector<std::uint8_t>{0xff}},
      {"AQI=", std::vector<std::uint8_t>{1, 2}},
      {"AQID", std::vector<std::uint8_t>{1, 2, 3}},
      {"+/+/", std::vector<std::uint8_t>{0xfb, 0xff, 0xbf}},
      {"AQI", std::nullopt},     // not padded
      {"AQ=I", std::nullopt},    // padding inside
      {"AQ\nI=", std::nullopt},  // not in the alphabet
      {"AQ-_", std::nullopt},    // the URL alphabet is not this one
      {"====", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bytes_from_base64(c.text), c.bytes);
  }
}
