#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "config/csp.h"
#include "config/grants.h"
#include "shell/status.h"

namespace ovela::config {

struct Version {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  std::string text;
};

struct WindowConfig {
  std::string label;
  std::string page;  // path of the embedded file shown first
  std::string title;
  int width = 0;
  int height = 0;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  bool focus = true;
  bool devtools = false;
  bool drag_drop = false;  // files dropped on the window reach the page as DOM events
};

struct DeepLinkConfig {
  std::vector<std::string> desktop_schemes;
  std::vector<std::string> mobile_schemes;
  bool mobile_app_link = false;
};

// A 32 x 32 RGBA image.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

struct AppConfig {
  std::string product_name;
  Version version;
  std::string identifier;
  std::string dev_server;  // development builds only
  std::vector<WindowConfig> windows;
  ContentSecurityPolicy security_policy;
  DeepLinkConfig deep_link;
  std::string shell_open_pattern;  // matched against the whole address
};

// Everything the host needs for the life of the process. Built once, then
// read only.
struct Context {
  AppConfig config;
  GrantTable grants;
  const assets::AssetTable* assets = nullptr;
  WindowIcon icon;
};

// Parses "major.minor.patch".
Result<Version> parse_version(std::string_view text);

// Builds the application context from the program's constant inputs.
Result<Context> build_context();

}  // namespace ovela::config
