#include <glib.h>

#include "plugins/plugins.h"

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
    const std::string anchored = "^(?:" + app.context().config.shell_open_pattern + ")$";
    GError* error = nullptr;
    pattern_ =
        g_regex_new(anchored.c_str(), G_REGEX_OPTIMIZE, static_cast<GRegexMatchFlags>(0), &error);
    if (!pattern_) {
      Status st = Status::error(std::string("invalid open pattern: ") + error->message);
      g_error_free(error);
      return st;
    }
    return Status::ok();
  }

 private:
  GRegex* pattern_ = nullptr;
};

}  // namespace

std::unique_ptr<shell::Plugin> shell_open() { return std::make_unique<ShellOpen>(); }

}  // namespace ovela::plugins
