/*
 * Pins down which plug-in commands a grant table built for the window "main" allows, and from
 * which windows. Each test builds a table of its own, directly or through the context, so no state
 * passes between tests and their order is free. The set is checked from several sides: as a full
 * list of keys, as counts per plug-in, by commands that must pass, and by keys and window names
 * that must be refused. Granting or withdrawing a command therefore means changing the key list,
 * the count of its plug-in and the total of 119 together.
 */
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
  // The prefix is 7 characters long, so in "plugin:fs|open" the bar is at index 9 and the result
  // is the 2 characters from index 7, "fs".
  const std::string prefix = "plugin:";
  // With start position 0, rfind can match at index 0 and nowhere else, which makes this a test
  // for "starts with".
  EXPECT_EQ(key.rfind(prefix, 0), 0u) << key;
  const auto bar = key.find('|');
  // EXPECT does not leave the function. Without a bar the count below is still huge, and substr
  // cuts it to the end of the key, so the failed test goes on with the rest of the key as the
  // name.
  EXPECT_NE(bar, std::string::npos) << key;
  return key.substr(prefix.size(), bar - prefix.size());
}

}  // namespace

// Fixes the whole set, so a command newly granted fails here just as a lost one does.
TEST(Grants, ExactlyTheGrantedKeys) {
  // Written out key by key, in the order of the plug-ins.
  const GrantTable::Keys expected = {
      // app: 8
      "plugin:app|bundle_type",
      "plugin:app|identifier",
      "plugin:app|name",
      "plugin:app|register_listener",
      "plugin:app|remove_listener",
      "plugin:app|supports_multiple_windows",
      "plugin:app|version",
      "plugin:app|shell_version",
      // deep-link: 1
      "plugin:deep-link|get_current",
      // dialog: 1
      "plugin:dialog|save",
      // event: 4
      "plugin:event|emit",
      "plugin:event|emit_to",
      "plugin:event|listen",
      "plugin:event|unlisten",
      // fs: 3
      "plugin:fs|open",
      "plugin:fs|write",
      "plugin:fs|write_file",
      // image: 5
      "plugin:image|from_bytes",
      "plugin:image|from_path",
      "plugin:image|new",
      "plugin:image|rgba",
      "plugin:image|size",
      // menu: 22
      "plugin:menu|append",
      "plugin:menu|create_default",
      "plugin:menu|get",
      "plugin:menu|insert",
      "plugin:menu|is_checked",
      "plugin:menu|is_enabled",
      "plugin:menu|items",
      "plugin:menu|new",
      "plugin:menu|popup",
      "plugin:menu|prepend",
      "plugin:menu|remove",
      "plugin:menu|remove_at",
      "plugin:menu|set_accelerator",
      "plugin:menu|set_as_app_menu",
      "plugin:menu|set_as_help_menu_for_nsapp",
      "plugin:menu|set_as_window_menu",
      "plugin:menu|set_as_windows_menu_for_nsapp",
      "plugin:menu|set_checked",
      "plugin:menu|set_enabled",
      "plugin:menu|set_icon",
      "plugin:menu|set_text",
      "plugin:menu|text",
      // notification: 17
      "plugin:notification|batch",
      "plugin:notification|cancel",
      "plugin:notification|check_permissions",
      "plugin:notification|create_channel",
      "plugin:notification|delete_channel",
      "plugin:notification|get_active",
      "plugin:notification|get_pending",
      "plugin:notification|is_permission_granted",
      "plugin:notification|list_channels",
      "plugin:notification|notify",
      "plugin:notification|permission_state",
      "plugin:notification|register_action_types",
      "plugin:notification|register_listener",
      "plugin:notification|remove_active",
      "plugin:notification|remove_listener",
      "plugin:notification|request_permission",
      "plugin:notification|show",
      // path: 8
      "plugin:path|basename",
      "plugin:path|dirname",
      "plugin:path|extname",
      "plugin:path|is_absolute",
      "plugin:path|join",
      "plugin:path|normalize",
      "plugin:path|resolve",
      "plugin:path|resolve_directory",
      // resources: 1
      "plugin:resources|close",
      // shell: 1
      "plugin:shell|open",
      // tray: 12
      "plugin:tray|get_by_id",
      "plugin:tray|new",
      "plugin:tray|remove_by_id",
      "plugin:tray|set_icon",
      "plugin:tray|set_icon_as_template",
      "plugin:tray|set_icon_with_as_template",
      "plugin:tray|set_menu",
      "plugin:tray|set_show_menu_on_left_click",
      "plugin:tray|set_temp_dir_path",
      "plugin:tray|set_title",
      "plugin:tray|set_tooltip",
      "plugin:tray|set_visible",
      // webview: 5
      "plugin:webview|get_all_webviews",
      "plugin:webview|internal_toggle_devtools",
      "plugin:webview|set_webview_zoom",
      "plugin:webview|webview_position",
      "plugin:webview|webview_size",
      // window: 31
      "plugin:window|activity_name",
      "plugin:window|available_monitors",
      "plugin:window|current_monitor",
      "plugin:window|cursor_position",
      "plugin:window|get_all_windows",
      "plugin:window|inner_position",
      "plugin:window|inner_size",
      "plugin:window|internal_toggle_maximize",
      "plugin:window|is_always_on_top",
      "plugin:window|is_closable",
      "plugin:window|is_decorated",
      "plugin:window|is_enabled",
      "plugin:window|is_focused",
      "plugin:window|is_fullscreen",
      "plugin:window|is_maximizable",
      "plugin:window|is_maximized",
      "plugin:window|is_minimizable",
      "plugin:window|is_minimized",
      "plugin:window|is_resizable",
      "plugin:window|is_visible",
      "plugin:window|monitor_from_point",
      "plugin:window|outer_position",
      "plugin:window|outer_size",
      "plugin:window|primary_monitor",
      "plugin:window|scale_factor",
      "plugin:window|scene_identifier",
      "plugin:window|set_badge_count",
      "plugin:window|start_dragging",
      "plugin:window|theme",
      "plugin:window|title",
      "plugin:window|toggle_maximize",
  };
  // Checks the list itself before it serves as the reference: the group sizes
  // 8+1+1+4+3+5+22+17+8+1+1+12+5+31 give 119. It stops the test, since comparing with a wrong list
  // would only mislead.
  ASSERT_EQ(expected.size(), 119u);
  const GrantTable grants = build_grants("main");
  // Both ways, so that a missing and an extra key each show by name.
  for (const std::string& key : expected) EXPECT_TRUE(grants.keys().count(key) == 1) << key;
  for (const std::string& key : grants.keys()) EXPECT_TRUE(expected.count(key) == 1) << key;
  EXPECT_EQ(grants.keys(), expected);
  // Being listed by keys() and being let through by allows() are two different calls, so every
  // listed key is also asked for, from the window the table was built for.
  for (const std::string& key : expected) EXPECT_TRUE(grants.allows("main", key)) << key;
}

// Compares whole maps, so a plug-in that has grants but no entry here fails the test just as a
// wrong count does.
TEST(Grants, CountsByPlugin) {
  const GrantTable grants = build_grants("main");
  const std::map<std::string, std::size_t> expected = {
      {"app", 8},   {"deep-link", 1}, {"dialog", 1},        {"event", 4},   {"fs", 3},
      {"image", 5}, {"menu", 22},     {"notification", 17}, {"path", 8},    {"resources", 1},
      {"shell", 1}, {"tray", 12},     {"webview", 5},       {"window", 31},
  };
  std::map<std::string, std::size_t> counted;
  // A missing counter is created as zero, so the first key of a plug-in brings it to 1.
  for (const std::string& key : grants.keys()) ++counted[plugin_of(key)];
  EXPECT_EQ(counted, expected);
  // Adds up the expected counts alone, without the grants, so a count changed without the total
  // shows here. The start value std::size_t{0} sets the type of the sum; a plain 0 would make it
  // int.
  EXPECT_EQ(std::accumulate(expected.begin(), expected.end(), std::size_t{0},
                            [](std::size_t sum, const auto& e) { return sum + e.second; }),
            119u);
  EXPECT_EQ(grants.size(), 119u);
}

// Every key here also stands in the list of ExactlyTheGrantedKeys, so withdrawing one of them
// fails both tests.
TEST(Grants, WhatThePageUsesIsAllowedFromMain) {
  const GrantTable grants = build_grants("main");
  for (const char* key :
       {"plugin:deep-link|get_current", "plugin:dialog|save", "plugin:fs|write_file",
        "plugin:shell|open", "plugin:notification|notify", "plugin:window|set_badge_count",
        "plugin:window|start_dragging", "plugin:window|toggle_maximize",
        "plugin:webview|set_webview_zoom", "plugin:app|version", "plugin:event|listen",
        "plugin:path|resolve_directory"}) {
    // The trace puts the key into the failure message, and EXPECT lets the loop go on, so one run
    // names every key that fails.
    SCOPED_TRACE(key);
    EXPECT_TRUE(grants.allows("main", key));
  }
}

// Asks from "main", the window the table is bound to, so a refusal comes from the key and not from
// the window.
TEST(Grants, RefusedKeys) {
  const GrantTable grants = build_grants("main");
  // Grants go by single command: "plugin:fs|write_file" passes while "plugin:fs|read_file" is
  // refused. Some keys name a command outside the grants of a known plug-in, others a plug-in with
  // no grants at all, such as log or process.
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
    // For "plugin:window|" this shows that the start of a key is not enough: 31 granted keys begin
    // with it, yet it is refused.
    EXPECT_FALSE(grants.allows("main", key));
  }
}

// The key used here is granted from "main", so nothing but the window name can cause the refusal.
TEST(Grants, BoundToTheMainWindowOnly) {
  const GrantTable grants = build_grants("main");
  // Near misses of "main": "main2" is longer and "mai" shorter, which rules out matching by prefix
  // either way, "Main" rules out ignoring case, and the empty name must not stand for any window.
  for (const char* window : {"other", "main2", "Main", "", "mai"}) {
    SCOPED_TRACE(window);
    EXPECT_FALSE(grants.allows(window, "plugin:dialog|save"));
  }
  // A table made without build_grants allows nothing, even for a window and key that pass
  // elsewhere.
  EXPECT_FALSE(GrantTable().allows("main", "plugin:dialog|save"));
}

// Ties the grants to the configuration: the context's table must be bound to the label of the
// first configured window, so changing that label without the grants following fails here.
TEST(Grants, PartOfTheContextForTheConfiguredWindow) {
  auto built = ovela::config::build_context();
  ASSERT_TRUE(built.is_ok());
  const auto& context = built.value();
  EXPECT_EQ(context.grants.window_pattern(), context.config.windows.front().label);
  EXPECT_EQ(context.grants.size(), 119u);
}
