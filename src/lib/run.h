#pragma once

#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/status.h"

namespace ovela::lib {

// Builds the application with the program's arguments (program path
// first) and runs it until its window closes. Ends the process: with 0 on a
// normal end or after handing over to the running instance, with 101 when
// start-up fails.
void run(int argc, const char* const* argv);

// The setup step: installs the native log, then zooms the main window.
Status on_setup(shell::App& app);

// Brings the window "main" forward; each step that fails is logged and
// skipped.
void focus_main_window(shell::App& app);

}  // namespace ovela::lib
