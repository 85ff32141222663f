/*
 * Holds the fixed list of native commands open to the page and answers whether one call is
 * permitted. build_grants flattens kGrants into a set of full keys and ties it to one window
 * pattern; allows then demands both an exact key and a matching label. A new command therefore
 * needs an entry in the list before the page can call it.
 */
#include "config/grants.h"

#include <glib.h>

#include <initializer_list>

namespace ovela::config {

namespace {

// One row of the list: {"dialog", {"save"}} stands for the single key "plugin:dialog|save".
struct PluginGrants {
  std::string_view plugin;
  // Only refers to its strings. The array behind it lives as long as kGrants because the rows are
  // aggregate-initialised; a constructor taking the list would leave it dangling.
  std::initializer_list<std::string_view> commands;
};

// Everything the page may reach, by plug-in. The core areas (app, event,
// image, menu, path, resources, tray, webview, window) use the same key form
// as the plug-ins. Nothing of the log plug-in, no deep-link registration, no
// file read, no process or window creation is here.
const PluginGrants kGrants[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"deep-link", {"get_current"}},
    {"dialog", {"save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs", {"open", "write", "write_file"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"notification",
     {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
      "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
      "register_action_types", "register_listener", "remove_active", "remove_listener",
      "request_permission", "show"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"shell", {"open"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "set_webview_zoom", "webview_position",
      "webview_size"}},
    {"window",
     {"activity_name",
      "available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "scene_identifier",
      "set_badge_count",
      "start_dragging",
      "theme",
      "title",
      "toggle_maximize"}},
};

}  // namespace

bool GrantTable::allows(std::string_view window, std::string_view key) const {
  // An empty pattern, as in a default-built table, refuses every window. The key is compared
  // whole, without wildcards, and std::less<> lets the set search by string_view without building
  // a string.
  if (window_pattern_.empty() || keys_.find(key) == keys_.end()) return false;
  // GLib wants NUL-terminated text, which a string_view does not promise.
  const std::string label(window);
  // `*` and `?` in the pattern are wildcards; "main" has neither and matches just that label.
  return g_pattern_match_simple(window_pattern_.c_str(), label.c_str());
}

GrantTable build_grants(std::string_view window) {
  GrantTable::Keys keys;
  // The prefix and separator must match the key that callers pass to allows. A command listed
  // twice under one plug-in yields one key, since the set drops duplicates.
  for (const PluginGrants& group : kGrants)
    for (std::string_view command : group.commands)
      keys.emplace("plugin:" + std::string(group.plugin) + "|" + std::string(command));
  return GrantTable(std::string(window), std::move(keys));
}

}  // namespace ovela::config
