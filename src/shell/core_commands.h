#pragma once

#include <string>

#include "shell/status.h"

namespace ovela::shell {

class App;

// The event each window's page gets when the window's size or state
// changes: {"width", "height"} of the web view in device pixels.
inline constexpr const char* kResizedEvent = "window://resized";

// Adds the shell's own commands (app, window, web-view and path queries) to
// the application's bridge.
void add_core_commands(App& app);

// The file of the application resource `name` (a relative path): the
// installed copy when there is one, otherwise the embedded copy written to
// the cache directory once.
Result<std::string> resource_path(App& app, const std::string& name);

}  // namespace ovela::shell
