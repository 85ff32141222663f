#include "plugins/plugins.h"

namespace ovela::plugins {

namespace {

class Dialog final : public shell::Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "dialog"; }
  Status init(shell::App&) override { return Status::ok(); }
};

}  // namespace

std::unique_ptr<shell::Plugin> dialog() { return std::make_unique<Dialog>(); }

}  // namespace ovela::plugins
