#include "plugins/plugins.h"

namespace ovela::plugins {

namespace {

class FileSystem final : public shell::Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "fs"; }
  Status init(shell::App&) override { return Status::ok(); }
};

}  // namespace

std::unique_ptr<shell::Plugin> file_system() { return std::make_unique<FileSystem>(); }

}  // namespace ovela::plugins
