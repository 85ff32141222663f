/*
 * Assembles the program's constant settings into one Context and checks the few that could be
 * malformed. build_context parses the version and the development address, fills AppConfig,
 * verifies the icon's size, then derives the grants from the first window's label. A failed check
 * returns an error instead of a partial context. The asset table and the icon pixels are referred
 * to, not copied.
 */
#include "config/app_config.h"

#include <charconv>

#include "config/identity.h"

#ifndef OVELA_OBJECT_STORE_IMAGES
// A default; the build can define another, which must be a quoted string.
#define OVELA_OBJECT_STORE_IMAGES "https://*.storage.ovela.app"
#endif

extern "C" {
extern const unsigned char ovela_window_icon_rgba[];
extern const unsigned int ovela_window_icon_rgba_size;
}

namespace ovela::config {

namespace {

constexpr int kIconSide = 32;

// Takes plain decimal only: "0" passes, while "", "07", "-1", "12a" and a number too large for
// unsigned fail.
bool parse_number(std::string_view text, unsigned& out) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// "host:port" with a numeric port.
bool valid_dev_server(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  unsigned port = 0;
  return parse_number(address.substr(colon + 1), port) && port > 0 && port < 65536;
}

// The order here is the order in the header. Hashes are not listed, as serve adds them per page
// through render_policy.
ContentSecurityPolicy security_policy() {
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'", "'unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:", "blob:", OVELA_OBJECT_STORE_IMAGES}},
      {"connect-src", {"'self'", "https:", "wss:", "http://localhost:*", "http://127.0.0.1:*"}},
      {"font-src", {"'self'", "data:"}},
      {"media-src", {"'self'", "blob:"}},
      {"worker-src", {"'self'", "blob:"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
  };
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  Version v;
  v.text = std::string(text);
  unsigned* parts[] = {&v.major, &v.minor, &v.patch};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = i < 2 ? text.find('.', start) : text.size();
    if (dot == std::string_view::npos || !parse_number(text.substr(start, dot - start), *parts[i]))
      return Result<Version>::failure("invalid version \"" + std::string(text) + "\"");
    start = dot + 1;
  }
  return v;
}

Result<Context> build_context() {
  auto version = parse_version("0.1.82");
  if (!version) return Result<Context>::failure(version.error());
  const std::string dev_server = "localhost:5173";
  if (!valid_dev_server(dev_server))
    return Result<Context>::failure("invalid development server address " + dev_server);

  AppConfig app;
  app.product_name = "Ovela";
  app.version = std::move(version).value();
  app.identifier = OVELA_APP_IDENTIFIER;
  app.dev_server = dev_server;
  app.windows.push_back(WindowConfig{
      .label = "main",
      .page = "index.html",
      .title = app.product_name,
      .width = 800,
      .height = 600,
      .resizable = true,
      .decorated = true,
      .visible = true,
      .focus = true,
      .devtools = false,
      .drag_drop = false,
  });
  app.security_policy = security_policy();
  app.deep_link = DeepLinkConfig{
      .desktop_schemes = {"ovela"},
      .mobile_schemes = {"ovela"},
      .mobile_app_link = false,
  };
  app.shell_open_pattern = "(https?://|mailto:).+";

  // 32 * 32 pixels at 4 bytes each make 4096 bytes.
  if (ovela_window_icon_rgba_size != kIconSide * kIconSide * 4)
    return Result<Context>::failure("the window icon is not 32 x 32 RGBA");

  Context context;
  // Reads the label out of `app`, so it must come before `app` is moved into the context.
  context.grants = build_grants(app.windows.front().label);
  context.config = std::move(app);
  context.assets = &assets::embedded_assets();
  context.icon =
      WindowIcon{kIconSide, kIconSide, {ovela_window_icon_rgba, ovela_window_icon_rgba_size}};
  return context;
}

}  // namespace ovela::config
