/*
 * Builds the GTK application from its configuration and keeps its web views running. The builder's
 * stored parts go to build_and_run, which creates an App, initialises the plug-ins in order,
 * creates the configured windows, runs the setup step and enters the GTK main loop. The list
 * windows_ is the shared state: the signal handlers find a Window there by its widget or web view,
 * so a window must be listed before its page loads. Closing the last window quits the loop. A view
 * whose web process ends is reloaded while its budget lasts and then shows a built-in page.
 */
#include "shell/app.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/asset_scheme.h"
#include "shell/core_commands.h"
#include "shell/page_bridge.h"
#include "shell/page_probe.h"

namespace ovela::shell {

namespace {

constexpr std::string_view kLogTarget = "ovela::shell";

// The string copy gives GLib the terminating null that a string_view may lack. GLib allocates the
// joined path, so it is copied and freed here.
std::string join_path(const char* base, std::string_view name) {
  gchar* joined = g_build_filename(base, std::string(name).c_str(), nullptr);
  std::string out = joined;
  g_free(joined);
  return out;
}

// The page stays on the app's own origin; everything else leaves only
// through the shell's open command.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Links and scripts that ask for a new window get nothing; TRUE tells WebKit that the decision
  // has been made here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Response decisions keep WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view address = uri ? uri : "";
  // The two about: addresses must match exactly, so "about:blank#x" is refused. A missing address
  // has become an empty string and is refused too.
  if (is_app_address(address) || address == "about:blank" || address == "about:srcdoc")
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning null makes WebKit open no view for window.open.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Listeners are dropped at commit rather than at the start of a load, so a navigation that is
// refused or fails earlier leaves the current page with its listeners.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer user_data) {
  auto* app = static_cast<App*>(user_data);
  // A new document starts without the listeners of the one before.
  if (event == WEBKIT_LOAD_COMMITTED) app->forget_page(view);
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  app->log(Level::Info, kLogTarget, std::string("page loaded: ") + (uri ? uri : ""));
}

// Only logs; FALSE lets WebKit go on to show its own error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error,
                        gpointer user_data) {
  static_cast<const App*>(user_data)->log(
      Level::Error, kLogTarget,
      std::string("page failed to load: ") + (uri ? uri : "") + ": " + error->message);
  return FALSE;
}

gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                   gpointer user_data) {
  static_cast<App*>(user_data)->web_process_ended(view, reason);
  return TRUE;
}

// Shown in place of the app when its view keeps failing: built in, no
// script, nothing loaded from anywhere.
std::string stopped_page(const std::string& product) {
  // The name is put into the markup three times, so characters such as "<" must be escaped or they
  // would be read as tags. The -1 means that the text ends at its null.
  gchar* name = g_markup_escape_text(product.c_str(), -1);
  const std::string n = name;
  g_free(name);
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + n +
         " stopped</title></head>"
         "<body style=\"font: 15px/1.5 sans-serif; margin: 3em; color: #222; background: #fff\">"
         "<h1 style=\"font-size: 20px\">The " +
         n +
         " view stopped</h1>"
         "<p>Its page ended unexpectedly several times in a row, so it is not reloaded again.</p>"
         "<p>To restart, close this window and start " +
         n + " again.</p></body></html>";
}

}  // namespace

// Not-a-number needs the isfinite test, because comparing it with 0 is false and would let it
// through. A factor of 1 is the normal size.
Status Window::set_zoom(double factor) {
  if (!std::isfinite(factor) || factor <= 0) return Status::error("invalid zoom factor");
  webkit_web_view_set_zoom_level(view_, factor);
  return Status::ok();
}

// This only asks the window manager, so ok means that the request was made, not that the window is
// already up.
Status Window::unminimize() {
  gtk_window_deiconify(window_);
  return Status::ok();
}

Status Window::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  return Status::ok();
}

Status Window::focus() {
  gtk_window_present(window_);
  return Status::ok();
}

// Only a reference to the context is kept, so it must outlive the App. The delivery callback looks
// the window up at each call, so a script for a window that has closed is dropped. The core
// commands are added in the body, once the members they may reach exist.
App::App(const config::Context& context, std::vector<std::string> args)
    : context_(context),
      args_(std::move(args)),
      bridge_(
          context.grants,
          [this](std::string_view label, const std::string& script) {
            if (Window* window = webview_window(label)) run_in_page(window->web_view(), script);
          },
          new_bridge_secret()) {
  add_core_commands(*this);
}

App::~App() {
  // Windows go before the web context they were created with.
  closing_ = true;
  // With closing_ set, the destroy handler returns at once and neither edits the list nor quits
  // the loop. Moving the list out also means that other signals raised during the teardown find no
  // window.
  auto windows = std::move(windows_);
  for (auto& w : windows) gtk_widget_destroy(GTK_WIDGET(w->gtk_window()));
}

void App::forget_page(WebKitWebView* view) {
  for (auto& w : windows_)
    if (w->web_view() == view) bridge_.forget_window(w->label());
}

// The pointer stays good while other windows are added, since the list holds each Window on the
// heap, but it dangles once that window is destroyed. With duplicate labels the first one wins.
Window* App::webview_window(std::string_view label) {
  for (auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

std::vector<std::string> App::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& w : windows_) labels.push_back(w->label());
  return labels;
}

Status App::register_plugin(std::unique_ptr<Plugin> plugin) {
  // The plug-in is stored before init runs, so App::plugin can already find it from there. It
  // stays in the list even when init fails; build_and_run then gives up the launch.
  Plugin* raw = plugin.get();
  plugins_.push_back(std::move(plugin));
  if (Status st = raw->init(*this); !st)
    return Status::error(std::string(raw->name()) + ": " + st.message());
  return Status::ok();
}

// With the identifier "com.example.app" and the usual data directory this gives
// "~/.local/share/com.example.app", with the home directory written out. The path is only
// computed; no directory is created.
std::string App::data_dir() const {
  return join_path(g_get_user_data_dir(), context_.config.identifier);
}
std::string App::cache_dir() const {
  return join_path(g_get_user_cache_dir(), context_.config.identifier);
}
std::string App::log_dir() const { return join_path(data_dir().c_str(), "logs"); }

Status App::create_windows() {
  // One web context serves all windows and is made on the first call. The scheme must be
  // registered on it before a window loads its page, as that page's address uses the scheme.
  if (!web_context_) {
    const std::string data = data_dir();
    const std::string cache = cache_dir();
    auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    web_context_ = GRef<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
    register_asset_scheme(web_context_.get(), *this);
  }
  // Stops at the first failure. Windows created before it stay in the list until the App is
  // destroyed.
  for (const auto& window : context_.config.windows)
    if (Status st = create_window(window); !st) return st;
  return Status::ok();
}

Status App::create_window(const config::WindowConfig& config) {
  // With window-level drag and drop off, the web view stays the drop target:
  // dropped files reach the page as DOM drag-and-drop events, and whatever
  // navigation a drop might start stays on the app's origin
  // (on_decide_policy). This shell has no window-level handling to take
  // them instead.
  if (config.drag_drop)
    return Status::error("window \"" + config.label +
                         "\": window-level drag and drop is not supported by this shell");
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Each window has its own content manager, which is how the bridge is attached with this
  // window's label.
  attach_page_bridge(content, bridge_, config.label);
  attach_page_probe(content);

  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                   "settings", settings, "user-content-manager", content, nullptr));
  // The view holds its own references to both objects, so the local ones are released here, before
  // the error return as well.
  g_object_unref(settings);
  g_object_unref(content);
  if (!view) return Status::error("cannot create the web view of window \"" + config.label + "\"");

  auto* gtk = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(gtk, config.title.c_str());
  gtk_window_set_default_size(gtk, config.width, config.height);
  gtk_window_set_resizable(gtk, config.resizable);
  gtk_window_set_decorated(gtk, config.decorated);
  const config::WindowIcon& icon = context_.icon;
  if (!icon.rgba.empty()) {
    // The pixbuf does not copy the pixels, so the icon data in the context must stay in place
    // while it is used. A row takes width * 4 bytes: a 32 by 32 icon has rows of 128 bytes and
    // needs 4096 in all.
    auto pixbuf = GRef<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                 icon.height, icon.width * 4, nullptr, nullptr));
    gtk_window_set_icon(gtk, pixbuf.get());
  }
  // The container takes over the view's floating reference, so the view lives and dies with its
  // window.
  gtk_container_add(GTK_CONTAINER(gtk), GTK_WIDGET(view));

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);

  // Listed before the load starts and before the window's own signals are connected, because their
  // handlers search this list.
  windows_.push_back(std::make_unique<Window>(config.label, gtk, view));
  // Size and state changes reach the window's page.
  g_signal_connect(gtk, "configure-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer data) -> gboolean {
                     // GTK sends this event for moves as well as for resizes, so notify_resized
                     // has to compare sizes.
                     static_cast<App*>(data)->notify_resized(widget, false);
                     // FALSE lets GTK's own handling of the event continue.
                     return FALSE;
                   }),
                   this);
  g_signal_connect(gtk, "window-state-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<App*>(data)->notify_resized(widget, true);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(gtk, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                     auto* app = static_cast<App*>(data);
                     if (app->closing_) return;
                     auto& list = app->windows_;
                     // The page is forgotten before the entry is erased, because forget_page needs
                     // the entry to get from the view to the label.
                     for (auto& w : list)
                       if (GTK_WIDGET(w->gtk_window()) == widget) app->forget_page(w->web_view());
                     list.erase(std::remove_if(list.begin(), list.end(),
                                               [widget](const std::unique_ptr<Window>& w) {
                                                 return GTK_WIDGET(w->gtk_window()) == widget;
                                               }),
                                list.end());
                     // Ends the gtk_main call in build_and_run.
                     if (list.empty()) gtk_main_quit();
                   }),
                   this);

  const std::string page = std::string(kAppOrigin) + "/" + config.page;
  webkit_web_view_load_uri(view, page.c_str());
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(gtk));
  // Presenting would show a hidden window, so focus counts only together with visible.
  if (config.visible && config.focus) gtk_window_present(gtk);
  return Status::ok();
}

void App::web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason) {
  Window* window = nullptr;
  for (auto& w : windows_)
    if (w->web_view() == view) window = w.get();
  const std::string what = reason == WEBKIT_WEB_PROCESS_CRASHED ? "the web process crashed"
                           : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                               ? "the web process ran out of memory"
                               : "the web process ended";
  // A view that is no longer in the list has no page to restore.
  if (!window) return;
  // If even the built-in page loses its process, this only logs; loading it again could go round
  // in circles.
  if (window->stopped) {
    log(Level::Error, kLogTarget, what + " while the stopped page was shown");
    return;
  }
  // The budget is three reloads a minute: ends at 0, 10 and 20 seconds each reload, and one at 30
  // seconds falls through to the stopped page.
  if (window->reloads.take(ReloadBudget::Clock::now())) {
    log(Level::Error, kLogTarget, what + "; reloading");
    webkit_web_view_reload(view);
    return;
  }
  window->stopped = true;
  log(Level::Error, kLogTarget,
      what + " again after three reloads within a minute; showing the stopped page");
  // The null base address makes this document about:blank, which on_decide_policy lets through.
  webkit_web_view_load_html(view, stopped_page(context_.config.product_name).c_str(), nullptr);
}

void App::notify_resized(GtkWidget* widget, bool state_changed) {
  for (auto& w : windows_) {
    if (GTK_WIDGET(w->gtk_window()) != widget) continue;
    const int scale = gtk_widget_get_scale_factor(widget);
    int width = 0;
    int height = 0;
    gtk_window_get_size(w->gtk_window(), &width, &height);
    // GTK reports logical pixels and the page is sent device pixels: 800 by 600 at scale 2 becomes
    // 1600 by 1200.
    const std::pair<int, int> size{width * scale, height * scale};
    // A move alone is no resize.
    if (!state_changed && size == w->last_size) return;
    // Also stored after a state change, so a configure event that follows with the same size is
    // not sent twice.
    w->last_size = size;
    bridge_.emit_to(w->label(), kResizedEvent,
                    Json{{"width", size.first}, {"height", size.second}});
  }
}

// Nothing is initialised yet. The order of these calls is the order of initialisation, so a
// plug-in can rely on those added before it.
Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

// Holds a single step: a second call replaces the first.
Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::args(std::vector<std::string> args) {
  args_ = std::move(args);
  return *this;
}

namespace {

// The App is a local here so that each return destroys it, and its windows with it, before
// Builder::run ends the process.
Status build_and_run(config::Context& context, std::vector<std::unique_ptr<Plugin>> plugins,
                     const SetupStep& setup, std::vector<std::string> args) {
  // Must come before any widget is created. Unlike gtk_init, it reports a missing display instead
  // of ending the process.
  if (!gtk_init_check(nullptr, nullptr)) return Status::error("cannot open the display");
  App app(context, std::move(args));
  for (auto& plugin : plugins) {
    if (Status st = app.register_plugin(std::move(plugin)); !st) return st;
    // Asked after each plug-in, so once one of them ends the launch, the later ones are never
    // initialised.
    if (app.ending_before_start()) return Status::ok();
  }
  if (Status st = app.create_windows(); !st) return st;
  // Runs after the windows exist, so the step can look them up by label.
  if (setup)
    if (Status st = setup(app); !st) return st;
  // The loop is quit by the destroy handler of the last window. With no window left, nothing would
  // quit it and the process would hang.
  if (app.window_count() > 0) gtk_main();
  return Status::ok();
}

}  // namespace

// Returns only on error. On success std::exit ends the process, and since that runs no destructors
// of locals, the App must already be gone by then.
Status Builder::run(config::Context context) && {
  Status status = build_and_run(context, std::move(plugins_), setup_, std::move(args_));
  if (!status) return status;
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace ovela::shell
