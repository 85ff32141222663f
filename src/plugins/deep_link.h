#pragma once

#include <glib.h>

#include <cstddef>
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

// The longest link taken from a launch's arguments, in bytes.
inline constexpr std::size_t kMaxLinkBytes = 8192;

// The link a launch's arguments (program path first) carry: the argument
// after the program path when it is the only one, at most kMaxLinkBytes
// long, and parses as a URL whose scheme is one of `schemes`.
std::optional<std::string> link_from_args(const std::vector<std::string>& argv,
                                          const std::vector<std::string>& schemes);

// Keeps the current link (from this launch's arguments or a later launch's)
// for the page. The scheme is never registered with the desktop from here.
class DeepLink final : public shell::Plugin {
 public:
  DeepLink() = default;
  ~DeepLink() override;

  [[nodiscard]] std::string_view name() const override { return "deep-link"; }
  Status init(shell::App& app) override;

  // A later launch's arguments: a link among them replaces the current one
  // and is announced to the page; anything else changes nothing.
  void hand_over(const std::vector<std::string>& argv);

  [[nodiscard]] const std::vector<std::string>& current() const { return current_; }

 private:
  // Records a refused link: its length, never its text.
  void warn_too_long(std::size_t length) const;

  shell::App* app_ = nullptr;
  std::vector<std::string> schemes_;
  std::vector<std::string> current_;  // at most one link
  // A start-up link that was too long is recorded once the program runs
  // (the log is installed after the plug-ins).
  std::size_t refused_at_start_ = 0;
  guint start_warning_ = 0;
};

}  // namespace ovela::plugins
