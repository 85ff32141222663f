#include "plugins/plugins.h"

namespace ovela::plugins {

namespace {

class Notification final : public shell::Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "notification"; }
  Status init(shell::App&) override { return Status::ok(); }
};

}  // namespace

std::unique_ptr<shell::Plugin> notification() { return std::make_unique<Notification>(); }

}  // namespace ovela::plugins
