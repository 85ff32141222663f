#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/plugin.h"

namespace ovela::plugins {

// The event that tells the page of a new link; its payload is a list holding
// the link.
inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

// The link a launch's arguments (program path first) carry: the argument
// after the program path when it is the only one and parses as a URL whose
// scheme is one of `schemes`.
std::optional<std::string> link_from_args(const std::vector<std::string>& argv,
                                          const std::vector<std::string>& schemes);

// Keeps the current link (from this launch's arguments or a later launch's)
// for the page. The scheme is never registered with the desktop from here.
class DeepLink final : public shell::Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "deep-link"; }
  Status init(shell::App& app) override;

  // A later launch's arguments: a link among them replaces the current one
  // and is announced to the page; anything else changes nothing.
  void hand_over(const std::vector<std::string>& argv);

  [[nodiscard]] const std::vector<std::string>& current() const { return current_; }

 private:
  shell::App* app_ = nullptr;
  std::vector<std::string> schemes_;
  std::vector<std::string> current_;  // at most one link
};

}  // namespace ovela::plugins
