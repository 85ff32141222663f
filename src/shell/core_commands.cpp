/*
 * Registers the window, webview, app and path commands with the bridge and locates resource files
 * on disk. A command that acts on a window looks it up by the caller's label on every call instead
 * of keeping a pointer, so a call that outlives its window gets a failure. Small helpers read GTK
 * and GDK state and shape it as JSON; registration lambdas wrap them with the lookup and the
 * reply. Window and monitor geometry comes from GDK in logical pixels and is multiplied by the
 * scale factor before it reaches the page.
 */
#include "shell/core_commands.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>

#include "assets/resolver.h"
#include "shell/app.h"
#include "shell/colour_preference.h"
#include "shell/launcher_badge.h"
#include "shell/text.h"

namespace ovela::shell {

namespace {

// The page's zoom steps run from 0.7 to 1.5; anything outside a sane range
// is a fault of the caller.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;

// The JSON library reads a list of pairs that each start with a string as an object, so this
// yields {"width": ..., "height": ...} and not nested arrays.
Json size_json(int width, int height) { return {{"width", width}, {"height", height}}; }
Json point_json(int x, int y) { return {{"x", x}, {"y", y}}; }

// Takes null and answers JSON null, so callers can pass on a failed lookup unchecked. Position and
// size use the monitor's own scale: 1920 by 1080 logical pixels at scale 2 are reported as 3840 by
// 2160.
Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? Json(model) : Json(nullptr)},
          {"position", point_json(area.x * scale, area.y * scale)},
          {"size", size_json(area.width * scale, area.height * scale)},
          {"scaleFactor", scale}};
}

// A display need not name a primary monitor; the first one then stands in. With no monitors the
// result is null, which monitor_json accepts.
GdkMonitor* primary_monitor(GdkDisplay* display) {
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary ? primary : gdk_display_get_monitor(display, 0);
}

// A widget has no GdkWindow until it is realised. The state is then empty, so each flag query
// answers false.
GdkWindowState window_state(const Window& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  return gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

int scale_of(const Window& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window())); }

// Measures the web view and not the top-level window, so title bar and borders are left out.
Json inner_size(const Window& w) {
  const int scale = scale_of(w);
  GtkWidget* view = GTK_WIDGET(w.web_view());
  return size_json(gtk_widget_get_allocated_width(view) * scale,
                   gtk_widget_get_allocated_height(view) * scale);
}

// The origin is in root-window coordinates. Without a GdkWindow the point stays at 0, 0.
Json inner_position(const Window& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.web_view()));
  int x = 0, y = 0;
  if (gdk) gdk_window_get_origin(gdk, &x, &y);
  const int scale = scale_of(w);
  return point_json(x * scale, y * scale);
}

// The frame includes the window manager's decorations, unlike inner_size. It is in logical pixels,
// so callers do the scaling, and all zeros before the window is realised.
GdkRectangle frame_of(const Window& w) {
  GdkRectangle frame{0, 0, 0, 0};
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window())))
    gdk_window_get_frame_extents(gdk, &frame);
  return frame;
}

Json cursor_position(GdkDisplay* display) {
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  int x = 0, y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  return point_json(x, y);
}

// The portal's answer; without one, what the GTK theme says.
std::string colour_preference(const Window& w) {
  // This waits for the portal, up to its timeout, on the thread that handles the call. The theme
  // is consulted only when the portal gave nothing.
  if (auto scheme = portal_colour_preference()) return *scheme;
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(w.gtk_window()));
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  // g_object_get hands out a copy of the theme name, which must be freed here. A name such as
  // "Adwaita-dark" counts as dark even when the preference flag is off.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme, nullptr);
  const bool dark = prefer_dark || (theme && g_str_has_suffix(theme, "-dark"));
  g_free(theme);
  return dark ? "dark" : "light";
}

using WindowQuery = std::function<Json(Window&)>;

// Names that are plain relative paths inside a directory: no root, no "..".
bool plain_relative(const std::filesystem::path& name) {
  // An absolute name must be refused because joining it to a base path would replace the base. The
  // loop compares whole components, so "a..b" passes while "a/../b" does not. An empty name is
  // refused too, so callers that allow one must handle it first.
  if (name.empty() || name.is_absolute() || name.has_root_name()) return false;
  for (const auto& part : name)
    if (part == "..") return false;
  return true;
}

// A missing argument and one of the wrong type look the same to the caller. The type test comes
// first because get would throw on a mismatch.
std::optional<std::string> string_arg(const Json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Derived from where the running program lies: /usr/bin/app leads to /usr/share/ followed by the
// identifier. An unreadable link gives an empty string, which resource_path takes as no installed
// directory.
std::string installed_resource_dir(const App& app) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return as_text(
      (exe.parent_path().parent_path() / "share" / app.context().config.identifier).native());
}

// Where the named directory of the application lies.
std::optional<std::string> base_directory(App& app, std::string_view name) {
  if (name == "appData") return app.data_dir();
  if (name == "appCache") return app.cache_dir();
  if (name == "appLog") return app.log_dir();
  if (name == "home") return std::string(g_get_home_dir());
  if (name == "temp") return std::string(g_get_tmp_dir());
  if (name == "download") {
    // GLib returns null when the user has no download directory configured. That falls through to
    // nothing, the same result as for an unknown name.
    const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (dir) return std::string(dir);
  }
  return std::nullopt;
}

void add_window_queries(App& app) {
  Bridge& bridge = app.bridge();
  // Wraps a reader into a command: find the calling window, run the reader on it, send the result.
  // Readers can therefore rely on a live window and never touch the reply.
  auto query = [&app, &bridge](const char* command, WindowQuery read) {
    bridge.add_command(std::string("plugin:window|") + command,
                       [&app, read = std::move(read)](const Call& call, Reply reply) {
                         Window* w = app.webview_window(call.window);
                         if (!w) return reply.fail("the calling window is gone");
                         reply.ok(read(*w));
                       });
  };
  // Builds a reader for one GDK state bit. The comparison turns the masked value into a JSON
  // boolean; otherwise the page would get a number.
  auto state = [](GdkWindowState flag) {
    return [flag](Window& w) { return Json((window_state(w) & flag) != 0); };
  };
  query("title", [](Window& w) {
    const char* title = gtk_window_get_title(w.gtk_window());
    return Json(title ? title : "");
  });
  query("scale_factor", [](Window& w) { return Json(static_cast<double>(scale_of(w))); });
  query("inner_size", [](Window& w) { return inner_size(w); });
  query("inner_position", [](Window& w) { return inner_position(w); });
  query("outer_size", [](Window& w) {
    const GdkRectangle f = frame_of(w);
    return size_json(f.width * scale_of(w), f.height * scale_of(w));
  });
  query("outer_position", [](Window& w) {
    const GdkRectangle f = frame_of(w);
    return point_json(f.x * scale_of(w), f.y * scale_of(w));
  });
  query("is_fullscreen", state(GDK_WINDOW_STATE_FULLSCREEN));
  query("is_maximized", state(GDK_WINDOW_STATE_MAXIMIZED));
  query("is_minimized", state(GDK_WINDOW_STATE_ICONIFIED));
  query("is_always_on_top", state(GDK_WINDOW_STATE_ABOVE));
  // GTK answers with gboolean, which is an int. Comparing with 0 makes the JSON value true or
  // false instead of 1 or 0, here and in the queries below.
  query("is_focused", [](Window& w) { return Json(gtk_window_is_active(w.gtk_window()) != 0); });
  query("is_visible",
        [](Window& w) { return Json(gtk_widget_get_visible(GTK_WIDGET(w.gtk_window())) != 0); });
  query("is_enabled",
        [](Window& w) { return Json(gtk_widget_is_sensitive(GTK_WIDGET(w.gtk_window())) != 0); });
  query("is_resizable",
        [](Window& w) { return Json(gtk_window_get_resizable(w.gtk_window()) != 0); });
  // GTK has no separate switch for maximising, so this follows whether the window can be resized.
  query("is_maximizable",
        [](Window& w) { return Json(gtk_window_get_resizable(w.gtk_window()) != 0); });
  query("is_minimizable", [](Window&) { return Json(true); });
  query("is_closable",
        [](Window& w) { return Json(gtk_window_get_deletable(w.gtk_window()) != 0); });
  query("is_decorated",
        [](Window& w) { return Json(gtk_window_get_decorated(w.gtk_window()) != 0); });
  query("theme", [](Window& w) { return Json(colour_preference(w)); });
  // An unrealised window is on no monitor yet, so the primary one is reported for it.
  query("current_monitor", [](Window& w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk_window()));
    return monitor_json(gdk ? gdk_display_get_monitor_at_window(display, gdk)
                            : primary_monitor(display));
  });
  query("primary_monitor", [](Window& w) {
    return monitor_json(primary_monitor(gtk_widget_get_display(GTK_WIDGET(w.gtk_window()))));
  });
  query("available_monitors", [](Window& w) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk_window()));
    // Created as an array so that an empty result is [] and not null.
    Json list = Json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return list;
  });
  query("cursor_position", [](Window& w) {
    return cursor_position(gtk_widget_get_display(GTK_WIDGET(w.gtk_window())));
  });
  query("get_all_windows", [&app](Window&) {
    Json list = Json::array();
    for (const std::string& label : app.window_labels()) list.push_back(label);
    return list;
  });

  bridge.add_command("plugin:window|monitor_from_point", [&app](const Call& call, Reply reply) {
    Window* w = app.webview_window(call.window);
    if (!w) return reply.fail("the calling window is gone");
    const auto x = call.args.find("x");
    const auto y = call.args.find("y");
    // A missing coordinate and one page_int refuses both end up as none, so a single check below
    // covers them.
    const std::optional<int> dx = x == call.args.end() ? std::nullopt : page_int(*x);
    const std::optional<int> dy = y == call.args.end() ? std::nullopt : page_int(*y);
    if (!dx || !dy)
      return reply.error(CallError::Invalid,
                         "monitor_from_point needs numbers \"x\" and \"y\" in the int range");
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w->gtk_window()));
    // Device pixels in, logical pixels for GDK.
    const int scale = scale_of(*w);
    // At scale 2, x 3839 becomes 1919, the last column of a 1920 wide monitor starting at 0, and
    // 3840 becomes 1920, the first column of its right-hand neighbour.
    const int px = *dx / scale;
    const int py = *dy / scale;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      // The far edges are excluded, so a point on the border between two adjoining monitors
      // belongs to just one of them.
      if (px >= area.x && py >= area.y && px < area.x + area.width && py < area.y + area.height)
        return reply.ok(monitor_json(monitor));
    }
    // A point outside every monitor is a valid question and gets null, not an error.
    reply.ok(nullptr);
  });

  // Maximising is a request to the window manager. The reply confirms that it was sent, not that
  // the window has already changed.
  auto toggle_maximize = [&app](const Call& call, Reply reply) {
    Window* w = app.webview_window(call.window);
    if (!w) return reply.fail("the calling window is gone");
    if (gtk_window_is_maximized(w->gtk_window()))
      gtk_window_unmaximize(w->gtk_window());
    else
      gtk_window_maximize(w->gtk_window());
    reply.ok();
  };
  // One handler serves both keys, but grants are checked by key, so a window may hold one without
  // the other.
  bridge.add_command("plugin:window|toggle_maximize", toggle_maximize);
  bridge.add_command("plugin:window|internal_toggle_maximize", toggle_maximize);

  // The badge belongs to the application's launcher entry.
  auto badge = std::make_shared<LauncherBadge>(app.context().config.identifier + ".desktop");
  // A command is a std::function and must be copyable, so the badge is held by a shared pointer.
  // The command keeps it alive after this function returns.
  bridge.add_command("plugin:window|set_badge_count", [badge](const Call& call, Reply reply) {
    const auto value = call.args.find("value");
    // A missing or null value leaves the count at 0.
    std::int64_t count = 0;
    if (value != call.args.end() && !value->is_null()) {
      // Read as the type it is stored as: a huge unsigned number must not
      // turn into some other count.
      const bool whole =
          value->is_number_unsigned()
              ? value->get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()
              : value->is_number_integer() && value->get<std::int64_t>() >= 0;
      // Refused are -1, 3.0 because it is stored as a float, and 9223372036854775808, one past the
      // signed maximum. The conversion below thus cannot overflow.
      if (!whole)
        return reply.error(CallError::Invalid, "the badge count must be a whole number from 0");
      count = value->get<std::int64_t>();
    }
    badge->set(count);
    reply.ok();
  });

  // A press on a drag region of the page: the window manager moves the
  // window from where the pointer is.
  bridge.add_command("plugin:window|start_dragging", [&app](const Call& call, Reply reply) {
    Window* w = app.webview_window(call.window);
    if (!w) return reply.fail("the calling window is gone");
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w->gtk_window()));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return reply.fail("no pointer to drag the window with");
    int x = 0, y = 0;
    // The position is in root-window coordinates, which is what the move drag expects, so it is
    // passed on without scaling.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(w->gtk_window(), GDK_BUTTON_PRIMARY, x, y,
                               gtk_get_current_event_time());
    reply.ok();
  });
}

void add_webview_commands(App& app) {
  Bridge& bridge = app.bridge();
  bridge.add_command("plugin:webview|set_webview_zoom", [&app](const Call& call, Reply reply) {
    Window* w = app.webview_window(call.window);
    if (!w) return reply.fail("the calling window is gone");
    const auto value = call.args.find("value");
    if (value == call.args.end() || !value->is_number())
      return reply.error(CallError::Invalid, "set_webview_zoom needs a number \"value\"");
    const double factor = value->get<double>();
    // The finite check is needed by itself: NaN compares false with both limits and would pass the
    // range test. The limits themselves, 0.25 and 5.0, are accepted.
    if (!std::isfinite(factor) || factor < kMinZoom || factor > kMaxZoom)
      return reply.error(CallError::Invalid, "zoom factor out of range");
    if (Status st = w->set_zoom(factor); !st) return reply.fail(st.message());
    reply.ok();
  });
  bridge.add_command("plugin:webview|get_all_webviews", [&app](const Call&, Reply reply) {
    Json list = Json::array();
    // Each window is listed as one webview that shares its label.
    for (const std::string& label : app.window_labels())
      list.push_back({{"label", label}, {"windowLabel", label}});
    reply.ok(list);
  });
  // The reader is a plain function pointer, so inner_size fits directly, as do lambdas that
  // capture nothing.
  auto view_query = [&app, &bridge](const char* command, Json (*read)(const Window&)) {
    bridge.add_command(std::string("plugin:webview|") + command,
                       [&app, read](const Call& call, Reply reply) {
                         Window* w = app.webview_window(call.window);
                         if (!w) return reply.fail("the calling window is gone");
                         reply.ok(read(*w));
                       });
  };
  view_query("webview_size", inner_size);
  view_query("webview_position", [](const Window&) { return point_json(0, 0); });
  bridge.add_command("plugin:webview|internal_toggle_devtools",
                     [&app](const Call& call, Reply reply) {
                       Window* w = app.webview_window(call.window);
                       if (!w) return reply.fail("the calling window is gone");
                       WebKitSettings* settings = webkit_web_view_get_settings(w->web_view());
                       // WebKit provides the inspector only while developer extras are enabled, so
                       // the call ends here with a reason the page can show.
                       if (!webkit_settings_get_enable_developer_extras(settings))
                         return reply.fail("the developer tools are off in this build");
                       WebKitWebInspector* inspector = webkit_web_view_get_inspector(w->web_view());
                       if (webkit_web_inspector_is_attached(inspector))
                         webkit_web_inspector_close(inspector);
                       else
                         webkit_web_inspector_show(inspector);
                       reply.ok();
                     });
}

void add_app_queries(App& app) {
  Bridge& bridge = app.bridge();
  const config::AppConfig& config = app.context().config;
  // The value is fixed at registration and owned by the command. No window is looked up, so the
  // answer is the same for every caller.
  auto constant = [&bridge](const char* command, Json value) {
    bridge.add_command(std::string("plugin:app|") + command,
                       [value = std::move(value)](const Call&, Reply reply) { reply.ok(value); });
  };
  constant("version", config.version.text);
  constant("name", config.product_name);
  constant("identifier", config.identifier);
  // These functions report the WebKit library loaded at run time, which can be newer than the
  // headers used for the build.
  constant("shell_version", std::to_string(webkit_get_major_version()) + "." +
                                std::to_string(webkit_get_minor_version()) + "." +
                                std::to_string(webkit_get_micro_version()));
  constant("supports_multiple_windows", false);
}

void add_path_commands(App& app) {
  Bridge& bridge = app.bridge();
  bridge.add_command("plugin:path|resolve_directory", [&app](const Call& call, Reply reply) {
    const auto directory = string_arg(call.args, "directory");
    if (!directory)
      return reply.error(CallError::Invalid, "resolve_directory needs a \"directory\"");
    // A missing or non-text path counts as empty, which asks for the directory itself.
    const std::string path = string_arg(call.args, "path").value_or("");
    // Resources take their own route because they must resolve to an existing file, unpacked if
    // necessary. The other directories are only joined as text, and the result need not exist. An
    // empty path fails here, since resource_path needs a name.
    if (*directory == "resource") {
      auto file = resource_path(app, path);
      if (!file) return reply.fail(file.error());
      return reply.ok(file.value());
    }
    const auto base = base_directory(app, *directory);
    if (!base) return reply.fail("unknown directory \"" + *directory + "\"");
    // This must come before the check below, which refuses an empty path.
    if (path.empty()) return reply.ok(*base);
    if (!plain_relative(std::filesystem::path(path)))
      return reply.error(CallError::Invalid, "\"" + path + "\" is not a plain relative path");
    reply.ok(as_text((std::filesystem::path(*base) / path).native()));
  });
}

}  // namespace

// Looks in three places in order: the installed directory, the resource cache, then the assets
// built into the program, which are unpacked into the cache. The name is checked first because it
// becomes part of a path that may be written to.
Result<std::string> resource_path(App& app, const std::string& name) {
  const std::filesystem::path relative(name);
  if (!plain_relative(relative))
    return Result<std::string>::failure("\"" + name + "\" is not a resource name");
  std::error_code ec;
  if (const std::string installed = installed_resource_dir(app); !installed.empty()) {
    const auto file = std::filesystem::path(installed) / relative;
    if (std::filesystem::is_regular_file(file, ec)) return as_text(file.native());
  }
  const auto cached = std::filesystem::path(app.cache_dir()) / "resources" / relative;
  if (std::filesystem::is_regular_file(cached, ec)) return as_text(cached.native());

  // Asset keys start with a slash, so "icons/a.png" is looked up as "/icons/a.png". The asset
  // table may be absent, which counts as not found.
  const assets::AssetEntry* entry =
      app.context().assets ? app.context().assets->find("/" + name) : nullptr;
  if (!entry) return Result<std::string>::failure("no resource \"" + name + "\"");
  auto bytes = assets::decompress(entry->data);
  if (!bytes) return Result<std::string>::failure(bytes.error());
  // A name may contain directories, so the parent of the file is created and not just the cache
  // root. Directories that already exist are no error.
  std::filesystem::create_directories(cached.parent_path(), ec);
  if (ec)
    return Result<std::string>::failure("cannot create the resource directory: " + ec.message());
  // Written beside and moved into place, so a reader never sees half a file.
  const auto partial = cached.string() + ".partial";
  {
    // The enclosing block closes the stream, and with it flushes the data, before the rename.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.value().data()),
              static_cast<std::streamsize>(bytes.value().size()));
    if (!out) return Result<std::string>::failure("cannot write the resource \"" + name + "\"");
  }
  // Both names lie in the same directory, so the rename replaces the target in one step. Later
  // calls find the cached file and skip unpacking.
  std::filesystem::rename(partial, cached, ec);
  if (ec) return Result<std::string>::failure("cannot write the resource \"" + name + "\"");
  return as_text(cached.native());
}

// The commands keep a reference to the application, so it must outlive them. The four groups use
// different key prefixes, so their order does not matter.
void add_core_commands(App& app) {
  add_window_queries(app);
  add_webview_commands(app);
  add_app_queries(app);
  add_path_commands(app);
}

}  // namespace ovela::shell
