/*
 * Shows a count on a launcher entry through functions looked up in a shared library at run time.
 * Each set goes through load, which makes the lookup once and remembers its outcome.
 */
#include "shell/launcher_badge.h"

#include <dlfcn.h>

namespace ovela::shell {

bool LauncherBadge::load() {
  if (tried_) return entry_ != nullptr;
  // Set before the attempt, so a failure is final too: later calls return false without another
  // dlopen.
  tried_ = true;
  // Loaded at run time: the program runs the same without it.
  void* library = dlopen("libunity.so.9", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  auto get_entry =
      reinterpret_cast<GetEntry>(dlsym(library, "unity_launcher_entry_get_for_desktop_id"));
  set_count_ = reinterpret_cast<SetCount>(dlsym(library, "unity_launcher_entry_set_count"));
  set_visible_ =
      reinterpret_cast<SetVisible>(dlsym(library, "unity_launcher_entry_set_count_visible"));
  if (!get_entry || !set_count_ || !set_visible_) return false;
  entry_ = get_entry(desktop_id_.c_str());
  return entry_ != nullptr;
}

void LauncherBadge::set(std::int64_t count) {
  if (!load()) return;
  const bool shown = count > 0;
  // A negative count is treated as 0: -3 sends 0 and hides the count, 5 sends 5 and shows it.
  set_count_(entry_, shown ? count : 0);
  set_visible_(entry_, shown ? 1 : 0);
}

}  // namespace ovela::shell
