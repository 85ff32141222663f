/*
 * Wraps the native log as a plug-in. The settings passed to log are kept until init, which builds
 * a Logger from them and hands its ownership to the application.
 */
#include <utility>

#include "plugins/plugins.h"

namespace ovela::plugins {

namespace {

// Installs the native log on the running application.
class Log final : public shell::Plugin {
 public:
  explicit Log(shell::LogSettings settings) : settings_(std::move(settings)) {}
  [[nodiscard]] std::string_view name() const override { return "log"; }
  Status init(shell::App& app) override {
    app.install_log(std::make_unique<shell::Logger>(settings_));
    return Status::ok();
  }

 private:
  shell::LogSettings settings_;
};

}  // namespace

std::unique_ptr<shell::Plugin> log(shell::LogSettings settings) {
  return std::make_unique<Log>(std::move(settings));
}

}  // namespace ovela::plugins
