#pragma once

#include <string_view>

#include "shell/status.h"

namespace ovela::shell {

class App;

// A part of the shell that the application is built with. Plug-ins are
// initialised in the order they were registered, before the window opens.
class Plugin {
 public:
  Plugin() = default;
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;
  virtual ~Plugin() = default;

  [[nodiscard]] virtual std::string_view name() const = 0;
  // An error fails the build of the application.
  virtual Status init(App& app) = 0;
};

}  // namespace ovela::shell
