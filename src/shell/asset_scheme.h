#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "config/app_config.h"

namespace ovela::shell {

class App;

// The scheme and origin under which the embedded front end is served.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";

// True for addresses of the app's own origin.
bool is_app_address(std::string_view uri);

// Serves the embedded files under kAppScheme: decompressed off the main
// thread, with the page's security policy on HTML answers.
void register_asset_scheme(WebKitWebContext* context, const App& app);

}  // namespace ovela::shell
