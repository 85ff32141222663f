/*
 * Shows the native save dialog for the page and answers with the picked path. The work is split in
 * two: save builds and shows the dialog and returns at once, and on_response answers later, when
 * the user has decided. The reply travels between them in a Pending that is tied to the dialog's
 * signal handler. A picked path is also registered with the application, which is what file
 * commands check before writing.
 */
#include <gtk/gtk.h>

#include "plugins/plugins.h"

namespace ovela::plugins {

namespace {

std::string text_option(const shell::Json& options, const char* name) {
  const auto it = options.find(name);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The save dialog. A picked file joins the files the page may write for the
// rest of the process; a cancelled dialog answers null.
class Dialog final : public shell::Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "dialog"; }
  Status init(shell::App& app) override {
    app_ = &app;
    app.bridge().add_command(
        "plugin:dialog|save",
        [this](const shell::Call& call, shell::Reply reply) { save(call, std::move(reply)); });
    return Status::ok();
  }

 private:
  struct Pending {
    shell::App* app;
    shell::Reply reply;
  };

  void save(const shell::Call& call, shell::Reply reply) {
    shell::Window* window = app_->webview_window(call.window);
    if (!window) return reply.fail("the calling window is gone");
    const auto found = call.args.find("options");
    // Missing or malformed options become an empty object, so the dialog still opens with the
    // default title, no filters and no suggestion.
    const shell::Json options =
        found != call.args.end() && found->is_object() ? *found : shell::Json::object();
    std::string title = text_option(options, "title");
    if (title.empty()) title = "Save";
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), window->gtk_window(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    gtk_file_chooser_set_local_only(files, TRUE);
    add_filters(files, options);
    if (const std::string suggested = text_option(options, "defaultPath"); !suggested.empty()) {
      // An absolute suggestion such as "/tmp/a.png" selects both folder and name; a relative one
      // such as "a.png" only fills in the name and leaves the folder to the dialog.
      if (g_path_is_absolute(suggested.c_str()))
        gtk_file_chooser_set_filename(files, suggested.c_str());
      else
        gtk_file_chooser_set_current_name(files, suggested.c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // The signal handler owns the Pending: GLib calls the deleter when the handler goes away with
    // the dialog, so on_response only borrows it and must not delete it.
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(on_response), new Pending{app_, std::move(reply)},
        [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); },
        static_cast<GConnectFlags>(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  // Filters: [{"name": "PNG image", "extensions": ["png"]}, ...].
  static void add_filters(GtkFileChooser* files, const shell::Json& options) {
    const auto filters = options.find("filters");
    if (filters == options.end() || !filters->is_array()) return;
    for (const shell::Json& entry : *filters) {
      if (!entry.is_object()) continue;
      // The new filter has a floating reference that the chooser takes over when the filter is
      // added, so it is not released here. An extension "png" becomes the pattern "*.png"; entries
      // that are not strings are skipped.
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, text_option(entry, "name").c_str());
      const auto extensions = entry.find("extensions");
      if (extensions != entry.end() && extensions->is_array())
        for (const shell::Json& ext : *extensions)
          if (ext.is_string())
            gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
      gtk_file_chooser_add_filter(files, filter);
    }
  }

  static void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (response == GTK_RESPONSE_ACCEPT) {
      gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      if (path) {
        const std::string picked = path;
        g_free(path);
        // The path is allowed before the answer goes out, so a write the page sends on receiving
        // it is not refused.
        pending->app->allow_path(picked);
        pending->reply.ok(picked);
      } else {
        pending->reply.fail("the picked file is not a local file");
      }
    } else {
      // Any other response, such as cancelling or closing the dialog, counts as a choice of no
      // file and not as a failure.
      pending->reply.ok(nullptr);
    }
    // The response handler's data goes with the dialog.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer object) -> gboolean {
          // Drops the reference that save got when it created the dialog. Doing so from an idle
          // callback keeps the dialog and its Pending alive until the response signal has
          // finished.
          g_object_unref(object);
          return G_SOURCE_REMOVE;
        },
        dialog, nullptr);
  }

  shell::App* app_ = nullptr;
};

}  // namespace

std::unique_ptr<shell::Plugin> dialog() { return std::make_unique<Dialog>(); }

}  // namespace ovela::plugins
