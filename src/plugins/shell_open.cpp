/*
 * Lets the page open an address in the desktop's default handler, provided the address matches the
 * configured pattern. init compiles the pattern once and registers the command only if that
 * succeeds, so open can rely on pattern_ being set.
 */
#include <gio/gio.h>

#include "plugins/plugins.h"
#include "shell/gobject.h"

namespace ovela::plugins {

namespace {

// Opens addresses in the desktop's handler, limited to the configured
// pattern, which must match the whole address.
class ShellOpen final : public shell::Plugin {
 public:
  ~ShellOpen() override {
    if (pattern_) g_regex_unref(pattern_);
  }
  [[nodiscard]] std::string_view name() const override { return "shell"; }
  Status init(shell::App& app) override {
    // The group makes the anchors apply to the whole pattern: "a|b" becomes "^(?:a|b)$". Without
    // it, "^a|b$" would accept any text that starts with a or ends with b.
    const std::string anchored = "^(?:" + app.context().config.shell_open_pattern + ")$";
    GError* error = nullptr;
    // By default "$" also matches before a final newline; G_REGEX_DOLLAR_ENDONLY makes it match
    // only at the very end of the address.
    pattern_ =
        g_regex_new(anchored.c_str(),
                    static_cast<GRegexCompileFlags>(G_REGEX_OPTIMIZE | G_REGEX_DOLLAR_ENDONLY),
                    static_cast<GRegexMatchFlags>(0), &error);
    if (!pattern_) {
      // The message is copied into the status before the error that holds it is freed.
      Status st = Status::error(std::string("invalid open pattern: ") + error->message);
      g_error_free(error);
      return st;
    }
    app.bridge().add_command(
        "plugin:shell|open",
        [this](const shell::Call& call, shell::Reply reply) { open(call, reply); });
    return Status::ok();
  }

 private:
  void open(const shell::Call& call, shell::Reply& reply) const {
    const auto path = call.args.find("path");
    if (path == call.args.end() || !path->is_string())
      return reply.error(shell::CallError::Invalid, "open needs the address to open as \"path\"");
    const std::string address = path->get<std::string>();
    if (!g_regex_match(pattern_, address.c_str(), static_cast<GRegexMatchFlags>(0), nullptr))
      return reply.fail("refused to open \"" + address + "\": not an allowed address");
    shell::GErrorPtr error;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, error.out()))
      return reply.fail("cannot open \"" + address + "\": " + error.message());
    reply.ok();
  }

  GRegex* pattern_ = nullptr;
};

}  // namespace

std::unique_ptr<shell::Plugin> shell_open() { return std::make_unique<ShellOpen>(); }

}  // namespace ovela::plugins
