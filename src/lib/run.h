#pragma once

#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/status.h"

namespace ovela::lib {

// Builds the application and runs it until its window closes. Ends the
// process: with 0 on a normal end, with 101 when start-up fails.
void run();

// The setup step: installs the native log, then zooms the main window.
Status on_setup(shell::App& app);

// Brings the window "main" forward; each step that fails is logged and
// skipped.
void focus_main_window(shell::App& app);

}  // namespace ovela::lib
