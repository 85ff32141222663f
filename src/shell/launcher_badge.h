#pragma once

#include <cstdint>
#include <string>

namespace ovela::shell {

// The count on the application's launcher entry, through the desktop's
// launcher library when it is installed; without it, setting does nothing.
class LauncherBadge {
 public:
  explicit LauncherBadge(std::string desktop_id) : desktop_id_(std::move(desktop_id)) {}

  // 0 clears the count.
  void set(std::int64_t count);

 private:
  bool load();

  using GetEntry = void* (*)(const char*);
  using SetCount = void (*)(void*, std::int64_t);
  using SetVisible = void (*)(void*, int);

  std::string desktop_id_;
  bool tried_ = false;
  void* entry_ = nullptr;  // kept for the life of the process
  SetCount set_count_ = nullptr;
  SetVisible set_visible_ = nullptr;
};

}  // namespace ovela::shell
