#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/app_config.h"
#include "shell/bridge.h"
#include "shell/gobject.h"
#include "shell/log.h"
#include "shell/plugin.h"
#include "shell/reload_budget.h"
#include "shell/status.h"

namespace ovela::shell {

// A top-level window with its web view.
class Window {
 public:
  Window(std::string label, GtkWindow* window, WebKitWebView* view)
      : label_(std::move(label)), window_(window), view_(view) {}

  [[nodiscard]] const std::string& label() const { return label_; }
  [[nodiscard]] GtkWindow* gtk_window() const { return window_; }
  [[nodiscard]] WebKitWebView* web_view() const { return view_; }

  Status set_zoom(double factor);
  Status unminimize();
  Status show();
  Status focus();

  // The size last sent to the page with a resize event.
  std::pair<int, int> last_size{0, 0};

  // Reloads after the web process ended: three a minute, then the view
  // shows the stopped page and stays there.
  ReloadBudget reloads{3, std::chrono::minutes(1)};
  bool stopped = false;

 private:
  std::string label_;
  GtkWindow* window_;    // owned by GTK's toplevel list
  WebKitWebView* view_;  // owned by the window
};

// The running application: its context, plug-ins, windows and log.
class App {
 public:
  App(const config::Context& context, std::vector<std::string> args);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  [[nodiscard]] const config::Context& context() const { return context_; }

  // The program's arguments as text, program path first.
  [[nodiscard]] const std::vector<std::string>& args() const { return args_; }

  // The page's way into native code; plug-ins add their commands to it.
  Bridge& bridge() { return bridge_; }

  // Asks the builder to stop after the plug-ins: no window, no setup step,
  // and the process ends with code 0 (a launch that handed over to the
  // running instance).
  void end_before_start() { end_before_start_ = true; }
  [[nodiscard]] bool ending_before_start() const { return end_before_start_; }

  // The web-view window with this label, if it exists.
  Window* webview_window(std::string_view label);

  // The labels of the open windows, in the order they were created.
  [[nodiscard]] std::vector<std::string> window_labels() const;

  // Registers and initialises a plug-in on the running application.
  Status register_plugin(std::unique_ptr<Plugin> plugin);

  template <typename P>
  P* plugin() {
    for (auto& p : plugins_)
      if (auto* typed = dynamic_cast<P*>(p.get())) return typed;
    return nullptr;
  }

  // Records go nowhere until a log is installed.
  void install_log(std::unique_ptr<Logger> logger) { log_ = std::move(logger); }
  void log(Level level, std::string_view target, std::string_view message) const {
    if (log_) log_->log(level, target, message);
  }

  // The files the page may write: only those the user picked in a save
  // dialog of this process, as absolute paths.
  void allow_path(const std::string& path) { allowed_paths_.insert(path); }
  [[nodiscard]] bool path_allowed(const std::string& path) const {
    return allowed_paths_.count(path) > 0;
  }

  // Per-user directories named after the application identifier.
  [[nodiscard]] std::string data_dir() const;
  [[nodiscard]] std::string cache_dir() const;
  [[nodiscard]] std::string log_dir() const;

  // Builder internals.
  Status create_windows();
  void add_plugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
  [[nodiscard]] std::size_t window_count() const { return windows_.size(); }
  // The page of `view` went away: what it registered on the bridge goes too.
  void forget_page(WebKitWebView* view);
  // A window's size or state changed: its page gets a resize event.
  void notify_resized(GtkWidget* widget, bool state_changed);
  // The web process of `view` ended: reloaded while the budget lasts, else
  // the stopped page.
  void web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason);

 private:
  Status create_window(const config::WindowConfig& config);

  const config::Context& context_;
  std::vector<std::string> args_;
  Bridge bridge_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::unique_ptr<Window>> windows_;
  GRef<WebKitWebContext> web_context_;
  std::unique_ptr<Logger> log_;
  std::set<std::string, std::less<>> allowed_paths_;
  bool closing_ = false;
  bool end_before_start_ = false;
};

using SetupStep = std::function<Status(App&)>;

// Builds and runs the application.
class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupStep step);
  // The program's arguments as text (see program_args), program path first.
  Builder& args(std::vector<std::string> args);

  // Builds the application (plug-ins in order, the configured windows, the
  // setup step) and runs the event loop. When the last window closes, or a
  // plug-in ends the launch before start, the process ends with code 0; an
  // error is returned only when the application cannot be built.
  Status run(config::Context context) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupStep setup_;
  std::vector<std::string> args_;
};

}  // namespace ovela::shell
