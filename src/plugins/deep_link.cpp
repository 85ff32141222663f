#include "plugins/plugins.h"

namespace ovela::plugins {

namespace {

class DeepLink final : public shell::Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "deep-link"; }
  Status init(shell::App& app) override {
    schemes_ = app.context().config.deep_link.desktop_schemes;
    return Status::ok();
  }

 private:
  std::vector<std::string> schemes_;
};

}  // namespace

std::unique_ptr<shell::Plugin> deep_link() { return std::make_unique<DeepLink>(); }

}  // namespace ovela::plugins
