#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "shell/gobject.h"
#include "shell/log.h"
#include "shell/plugin.h"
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

 private:
  std::string label_;
  GtkWindow* window_;    // owned by GTK's toplevel list
  WebKitWebView* view_;  // owned by the window
};

// The running application: its context, plug-ins, windows and log.
class App {
 public:
  explicit App(const config::Context& context) : context_(context) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  [[nodiscard]] const config::Context& context() const { return context_; }

  // The web-view window with this label, if it exists.
  Window* webview_window(std::string_view label);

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

  // Per-user directories named after the application identifier.
  [[nodiscard]] std::string data_dir() const;
  [[nodiscard]] std::string cache_dir() const;
  [[nodiscard]] std::string log_dir() const;

  // Builder internals.
  Status create_windows();
  void add_plugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
  [[nodiscard]] std::size_t window_count() const { return windows_.size(); }

 private:
  Status create_window(const config::WindowConfig& config);

  const config::Context& context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::unique_ptr<Window>> windows_;
  GRef<WebKitWebContext> web_context_;
  std::unique_ptr<Logger> log_;
  bool closing_ = false;
};

using SetupStep = std::function<Status(App&)>;

// Builds and runs the application.
class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupStep step);

  // Builds the application (plug-ins in order, the configured windows, the
  // setup step) and runs the event loop. When the last window closes the
  // process ends with code 0; an error is returned only when the
  // application cannot be built.
  Status run(config::Context context) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupStep setup_;
};

}  // namespace ovela::shell
