/*
 * Checks the context that build_context assembles, the text that render_policy makes from a list
 * of directives, and the parsing of version numbers. The first two tests read the application's
 * real settings, while the others use small values written here. render_policy also takes content
 * hashes, which join the directive of their kind.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/app_config.h"
#include "config/identity.h"

using namespace ovela::config;

TEST(Config, ApplicationAndWindow) {
  auto built = build_context();
  ASSERT_TRUE(built.is_ok()) << built.error();
  const AppConfig& app = built.value().config;
  EXPECT_EQ(app.product_name, "Ovela");
  EXPECT_EQ(app.version.text, "0.1.82");
  EXPECT_EQ(app.identifier, OVELA_APP_IDENTIFIER);
  // Stops the test unless there is exactly one window, since front() on an empty list is
  // undefined.
  ASSERT_EQ(app.windows.size(), 1u);
  const WindowConfig& w = app.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Ovela");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  EXPECT_TRUE(w.resizable && w.decorated && w.visible && w.focus);
  EXPECT_FALSE(w.devtools);
  EXPECT_FALSE(w.drag_drop);
  EXPECT_EQ(app.deep_link.desktop_schemes, std::vector<std::string>{"ovela"});
  EXPECT_EQ(app.shell_open_pattern, "(https?://|mailto:).+");
  // 32 by 32 pixels at four bytes each, 4096 bytes in all.
  EXPECT_EQ(built.value().icon.rgba.size(), 32u * 32u * 4u);
  EXPECT_NE(built.value().assets, nullptr);
}

TEST(Config, PolicyDirectivesInOrder) {
  auto built = build_context();
  ASSERT_TRUE(built.is_ok());
  // The whole text is compared, so the order of directives and sources counts, as do the
  // separators: a semicolon and a space between directives and none after the last.
  const std::string text = render_policy(built.value().config.security_policy);
  EXPECT_EQ(text,
            "default-src 'self'; "
            "script-src 'self' 'unsafe-eval'; "
            "style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob: " OVELA_OBJECT_STORE_IMAGES
            "; "
            "connect-src 'self' https: wss: http://localhost:* http://127.0.0.1:*; "
            "font-src 'self' data:; "
            "media-src 'self' blob:; "
            "worker-src 'self' blob:; "
            "object-src 'none'; "
            "base-uri 'self'");
}

TEST(Config, PolicyHashesJoinTheirDirective) {
  const ContentSecurityPolicy policy = {
      {"default-src", {"'self'"}}, {"script-src", {"'self'"}}, {"style-src", {"'self'"}}};
  // A style hash stands between two script hashes to show that sorting by kind keeps the given
  // order within a directive. default-src takes none.
  const ovela::assets::ContentHash hashes[] = {
      {ovela::assets::HashKind::Script, "'sha256-AAA='"},
      {ovela::assets::HashKind::Style, "'sha256-BBB='"},
      {ovela::assets::HashKind::Script, "'sha256-CCC='"},
  };
  EXPECT_EQ(render_policy(policy, hashes),
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-CCC='; "
            "style-src 'self' 'sha256-BBB='");
}

TEST(Config, VersionParsing) {
  struct Case {
    const char* text;
    bool ok;
    unsigned major, minor, patch;
  };
  // Exactly three non-empty numeric parts are accepted. A lone 0 is fine, but a leading zero as in
  // 01 is refused.
  const Case cases[] = {
      {"0.1.82", true, 0, 1, 82},  {"10.0.3", true, 10, 0, 3}, {"1.2", false, 0, 0, 0},
      {"1.2.3.4", false, 0, 0, 0}, {"1..3", false, 0, 0, 0},   {"01.2.3", false, 0, 0, 0},
      {"a.b.c", false, 0, 0, 0},   {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_version(c.text);
    ASSERT_EQ(v.is_ok(), c.ok);
    // A failed parse has no value to read, so the parts are compared only after a success.
    if (!c.ok) continue;
    EXPECT_EQ(v.value().major, c.major);
    EXPECT_EQ(v.value().minor, c.minor);
    EXPECT_EQ(v.value().patch, c.patch);
  }
}
