#include "config/grants.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>

#include "config/app_config.h"

using ovela::config::build_grants;
using ovela::config::GrantTable;

namespace {

// "plugin:<plug-in>|<command>" -> "<plug-in>"
std::string plugin_of(const std::string& key) {
  const std::string prefix = "plugin:";
  EXPECT_EQ(key.rfind(prefix, 0), 0u) << key;
  const auto bar = key.find('|');
  EXPECT_NE(bar, std::string::npos) << key;
  return key.substr(prefix.size(), bar - prefix.size());
}

}  // namespace

TEST(Grants, CountsByPlugin) {
  const GrantTable grants = build_grants("main");
  const std::map<std::string, std::size_t> expected = {
      {"app", 8},   {"deep-link", 1}, {"dialog", 1},        {"event", 4},   {"fs", 3},
      {"image", 5}, {"menu", 22},     {"notification", 17}, {"path", 8},    {"resources", 1},
      {"shell", 1}, {"tray", 12},     {"webview", 5},       {"window", 31},
  };
  std::map<std::string, std::size_t> counted;
  for (const std::string& key : grants.keys()) ++counted[plugin_of(key)];
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(std::accumulate(expected.begin(), expected.end(), std::size_t{0},
                            [](std::size_t sum, const auto& e) { return sum + e.second; }),
            119u);
  EXPECT_EQ(grants.size(), 119u);
}

TEST(Grants, WhatThePageUsesIsAllowedFromMain) {
  const GrantTable grants = build_grants("main");
  for (const char* key :
       {"plugin:deep-link|get_current", "plugin:dialog|save", "plugin:fs|write_file",
        "plugin:shell|open", "plugin:notification|notify", "plugin:window|set_badge_count",
        "plugin:window|start_dragging", "plugin:window|toggle_maximize",
        "plugin:webview|set_webview_zoom", "plugin:app|version", "plugin:event|listen",
        "plugin:path|resolve_directory"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(grants.allows("main", key));
  }
}

TEST(Grants, RefusedKeys) {
  const GrantTable grants = build_grants("main");
  const char* refused[] = {
      "plugin:log|log",             // the page cannot write the native log
      "plugin:deep-link|register",  // the scheme is never registered at run time
      "plugin:deep-link|unregister",
      "plugin:deep-link|is_registered",
      "plugin:fs|read_file",  // no file reads
      "plugin:fs|read_text_file",
      "plugin:fs|remove",
      "plugin:window|create",  // no new windows
      "plugin:webview|create_webview_window",
      "plugin:window|set_focus",  // the page does not take the focus
      "plugin:window|close",
      "plugin:process|exit",
      "plugin:dialog|open",
      "plugin:shell|execute",
      "plugin:made-up|anything",  // an unknown plug-in
      "plugin:window-create",     // malformed: no "|"
      "window|create",            // malformed: no "plugin:"
      "plugin:window|",
      "",
  };
  for (const char* key : refused) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(grants.allows("main", key));
  }
}

TEST(Grants, BoundToTheMainWindowOnly) {
  const GrantTable grants = build_grants("main");
  for (const char* window : {"other", "main2", "Main", "", "mai"}) {
    SCOPED_TRACE(window);
    EXPECT_FALSE(grants.allows(window, "plugin:dialog|save"));
  }
  EXPECT_FALSE(GrantTable().allows("main", "plugin:dialog|save"));
}

TEST(Grants, PartOfTheContextForTheConfiguredWindow) {
  auto built = ovela::config::build_context();
  ASSERT_TRUE(built.is_ok());
  const auto& context = built.value();
  EXPECT_EQ(context.grants.window_pattern(), context.config.windows.front().label);
  EXPECT_EQ(context.grants.size(), 119u);
}
