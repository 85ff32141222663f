/*
 * Starts the application and reacts to its lifecycle. run registers the plug-ins and callbacks,
 * builds the context on a separate thread, then hands it to the shell; on_setup and
 * on_second_instance are the callbacks. Problems with the context go through fail and end the
 * process, whereas trouble with the main window is logged and passed over.
 */
#include "lib/run.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "config/app_config.h"
#include "lib/large_stack.h"
#include "plugins/deep_link.h"
#include "plugins/plugins.h"
#include "shell/text.h"

namespace ovela::lib {

namespace {

constexpr std::string_view kTarget = "app_lib";
constexpr int kStartupFailure = 101;
// The warning in on_setup spells out 0.9 too, so change both together.
constexpr double kStartZoom = 0.9;

// std::exit does not unwind the stack, so destructors of the locals in run are skipped.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(kStartupFailure);
}

// A later launch handed over: its link (if any) goes to the page, then the
// window comes forward. The working directory is not used.
void on_second_instance(shell::App& app, std::vector<std::string> argv, std::string) {
  // Without the deep-link plug-in the link is passed over, but the window is still brought
  // forward.
  if (auto* links = app.plugin<plugins::DeepLink>()) links->hand_over(argv);
  focus_main_window(app);
}

}  // namespace

Status on_setup(shell::App& app) {
  const config::AppConfig& config = app.context().config;
  shell::LogSettings log;
  log.level = shell::Level::Info;
  log.to_stdout = true;
  log.file = std::filesystem::path(app.log_dir()) / (config.product_name + ".log");
  log.file_limit = 40000;
  // Registered before the code below logs anything. A failure here ends setup with an error, while
  // a missing window or a failed zoom does not.
  if (Status st = app.register_plugin(plugins::log(std::move(log))); !st) return st;

  shell::Window* window = app.webview_window("main");
  if (!window) {
    app.log(shell::Level::Warn, kTarget, "no main window to zoom");
    return Status::ok();
  }
  if (Status st = window->set_zoom(kStartZoom); !st)
    app.log(shell::Level::Warn, kTarget, "could not zoom the webview to 0.9: " + st.message());
  return Status::ok();
}

void focus_main_window(shell::App& app) {
  shell::Window* window = app.webview_window("main");
  if (!window) {
    app.log(shell::Level::Warn, kTarget, "no main window to focus");
    return;
  }
  // Each step is tried even when the one before failed. Focus comes last, after the window has
  // been restored and shown.
  if (Status st = window->unminimize(); !st)
    app.log(shell::Level::Warn, kTarget, "could not unminimize the main window: " + st.message());
  if (Status st = window->show(); !st)
    app.log(shell::Level::Warn, kTarget, "could not show the main window: " + st.message());
  if (Status st = window->focus(); !st)
    app.log(shell::Level::Warn, kTarget, "could not focus the main window: " + st.message());
}

void run(int argc, const char* const* argv) {
  shell::Builder builder;
  builder.args(shell::program_args(argc, argv))
      .plugin(plugins::single_instance(on_second_instance))
      .plugin(plugins::shell_open())
      .plugin(plugins::notification())
      .plugin(plugins::dialog())
      .plugin(plugins::file_system())
      .plugin(plugins::deep_link())
      .setup(on_setup);

  // Stays empty if build_context throws, which tells an exception, described in `abnormal`, from
  // an error the function returned.
  std::optional<Result<config::Context>> built;
  std::string abnormal;
  const Status started = run_on_thread(kContextStackSize, "context-create", [&] {
    // Nothing may escape the thread's entry function, or the process would terminate without the
    // message below.
    try {
      built = config::build_context();
    } catch (const std::exception& e) {
      abnormal = e.what();
    } catch (...) {
      abnormal = "unknown failure";
    }
  });
  if (!started) fail(started.message());
  // The optional must be tested before the Result inside it is touched.
  if (!built) fail("the generated application context failed during creation: " + abnormal);
  if (!built->is_ok())
    fail("the generated application context failed during creation: " + built->error());

  const Status status = std::move(builder).run(std::move(*built).value());
  fail("error while running the application: cannot build it: " + status.message());
}

}  // namespace ovela::lib
