#pragma once

#include <set>
#include <string>
#include <string_view>

namespace ovela::config {

// The native commands the page may call, each as "plugin:<plug-in>|<command>",
// granted to the windows whose label matches one glob pattern. Built once and
// never changed; anything not listed is refused.
class GrantTable {
 public:
  using Keys = std::set<std::string, std::less<>>;

  GrantTable() = default;
  GrantTable(std::string window_pattern, Keys keys)
      : window_pattern_(std::move(window_pattern)), keys_(std::move(keys)) {}

  // Whether the page of the window labelled `window` may call `key`.
  [[nodiscard]] bool allows(std::string_view window, std::string_view key) const;

  [[nodiscard]] std::size_t size() const { return keys_.size(); }
  [[nodiscard]] const Keys& keys() const { return keys_; }
  [[nodiscard]] const std::string& window_pattern() const { return window_pattern_; }

 private:
  std::string window_pattern_;
  Keys keys_;
};

// The grants of the page, bound to the window pattern `window`.
GrantTable build_grants(std::string_view window);

}  // namespace ovela::config
