#include <utility>

#include "plugins/plugins.h"

namespace ovela::plugins {

namespace {

class SingleInstance final : public shell::Plugin {
 public:
  explicit SingleInstance(SecondInstanceCallback callback) : callback_(std::move(callback)) {}
  [[nodiscard]] std::string_view name() const override { return "single-instance"; }
  Status init(shell::App&) override { return Status::ok(); }

 private:
  SecondInstanceCallback callback_;
};

}  // namespace

std::unique_ptr<shell::Plugin> single_instance(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstance>(std::move(callback));
}

}  // namespace ovela::plugins
