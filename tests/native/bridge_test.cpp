#include "shell/bridge.h"

#include <gtest/gtest.h>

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

// A bridge over the real grant table whose deliveries are recorded.
struct Harness {
  GrantTable grants = build_grants("main");
  std::vector<std::pair<std::string, std::string>> delivered;  // window, script
  Bridge bridge{grants, [this](std::string_view window, const std::string& script) {
                  delivered.emplace_back(window, script);
                }};

  // Calls `key` from `window` and answers the parsed answer.
  Json call(std::string_view window, const std::string& key, const Json& args = Json::object()) {
    return send(window, Json{{"cmd", key}, {"args", args}}.dump());
  }
  Json send(std::string_view window, std::string_view message) {
    std::optional<std::string> answer;
    bridge.handle(window, message, Reply([&](std::string text) { answer = std::move(text); }));
    EXPECT_TRUE(answer.has_value()) << "no answer to " << message;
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
  h.bridge.add_command("plugin:dialog|save", [&](const Call&, Reply r) { ++ran, r.ok(); });

  const Json refused = h.call("main", "plugin:log|log", {{"message", "x"}});
  EXPECT_EQ(refused["kind"], "not-allowed");
  EXPECT_EQ(refused["error"], "command \"plugin:log|log\" is not allowed");
  EXPECT_EQ(h.call("other", "plugin:dialog|save")["kind"], "not-allowed");
  // The grant check comes before the arguments are looked at.
  EXPECT_EQ(h.send("main", R"({"cmd":"plugin:log|log","args":[1]})")["kind"], "not-allowed");
  EXPECT_EQ(ran, 0);

  EXPECT_EQ(h.call("main", "plugin:dialog|save"), (Json{{"ok", nullptr}}));
  EXPECT_EQ(ran, 1);
}

TEST(Bridge, GrantedWithoutCommandIsUnsupported) {
  Harness h;
  const Json answer = h.call("main", "plugin:tray|new");
  EXPECT_EQ(answer["kind"], "unsupported");
  EXPECT_EQ(answer["error"], "command \"plugin:tray|new\" is not supported on this platform");
}

TEST(Bridge, MalformedMessages) {
  Harness h;
  h.bridge.add_command("plugin:app|name", [](const Call& call, Reply r) { r.ok(call.args); });
  struct Case {
    const char* message;
    const char* kind;
  };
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
  std::optional<Reply> kept;
  h.bridge.add_command("plugin:app|name", [](const Call&, Reply r) {
    r.ok("first");
    r.ok("second");
  });
  h.bridge.add_command("plugin:app|version",
                       [&](const Call&, Reply r) { kept.emplace(std::move(r)); });
  h.bridge.add_command("plugin:app|identifier", [](const Call&, Reply) {});

  std::vector<std::string> answers;
  const auto sink = [&](std::string text) { answers.push_back(std::move(text)); };
  h.bridge.handle("main", R"({"cmd":"plugin:app|name"})", Reply(sink));
  EXPECT_EQ(answers, std::vector<std::string>{R"({"ok":"first"})"});

  // A command may answer later; one that never does still settles the call.
  h.bridge.handle("main", R"({"cmd":"plugin:app|version"})", Reply(sink));
  EXPECT_EQ(answers.size(), 1u);
  kept->ok("0.1.82");
  EXPECT_EQ(answers.back(), R"({"ok":"0.1.82"})");
  h.bridge.handle("main", R"({"cmd":"plugin:app|identifier"})", Reply(sink));
  EXPECT_EQ(Json::parse(answers.back())["kind"], "failed");
  EXPECT_EQ(answers.size(), 3u);
}

TEST(Bridge, EventsReachTheirListenersOnly) {
  Harness h;
  const Json a = h.call("main", "plugin:event|listen", {{"event", "room/new"}, {"handler", 7}});
  const Json b = h.call("main", "plugin:event|listen", {{"event", "other"}, {"handler", 8}});
  ASSERT_TRUE(a["ok"].is_number_unsigned());
  ASSERT_TRUE(b["ok"].is_number_unsigned());
  EXPECT_NE(a["ok"], b["ok"]);

  h.bridge.emit("room/new", Json{{"text", "é \u2028"}});
  ASSERT_EQ(h.delivered.size(), 1u);
  EXPECT_EQ(h.delivered[0].first, "main");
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
  EXPECT_EQ(h.delivered.size(), 2u);

  // A page removes only its own listeners.
  h.call("other", "plugin:event|unlisten", {{"event", "other"}, {"eventId", b["ok"]}});
  EXPECT_EQ(h.bridge.listener_count(), 2u);
  h.call("main", "plugin:event|unlisten", {{"event", "other"}, {"eventId", b["ok"]}});
  EXPECT_EQ(h.call("main", "plugin:event|unlisten", {{"event", "other"}, {"eventId", b["ok"]}}),
            (Json{{"ok", nullptr}}));
  h.bridge.emit("other", 3);
  EXPECT_EQ(h.delivered.size(), 2u);

  // A new page starts with none.
  h.bridge.forget_window("main");
  h.bridge.emit("room/new", nullptr);
  EXPECT_EQ(h.delivered.size(), 2u);
  EXPECT_EQ(h.bridge.listener_count(), 0u);
}

TEST(Bridge, EventArgumentsAreChecked) {
  Harness h;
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
  EXPECT_EQ(h.bridge.listener_count(), 0u);
}

TEST(Bridge, EventNames) {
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
