#pragma once

#include <set>
#include <string>
#include <string_view>

namespace ovela::config {

// The native commands the page may call, each as "plugin:<plug-in>|<command>",
// bound to one window label. Anything not listed is refused.
class GrantTable {
 public:
  GrantTable() = default;
  GrantTable(std::string window, std::set<std::string, std::less<>> keys)
      : window_(std::move(window)), keys_(std::move(keys)) {}

  [[nodiscard]] bool allows(std::string_view window, std::string_view key) const {
    return window == window_ && keys_.find(key) != keys_.end();
  }
  [[nodiscard]] std::size_t size() const { return keys_.size(); }
  [[nodiscard]] const std::string& window() const { return window_; }

 private:
  std::string window_;
  std::set<std::string, std::less<>> keys_;
};

// The grants of the main window.
GrantTable build_grants(std::string_view window);

}  // namespace ovela::config
