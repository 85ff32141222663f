#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "shell/status.h"

namespace ovela::lib {

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// Runs `work` on a new named thread with the given stack size and waits for
// it. Fails when the thread cannot be started; the text then begins
// "unable to create thread with 8MiB stack" (for the standard size).
Status run_on_thread(std::size_t stack_size, const std::string& name,
                     const std::function<void()>& work);

}  // namespace ovela::lib
