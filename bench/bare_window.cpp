// The baseline of the start-up benchmark: a plain WebKitGTK window of the
// same size that serves the same front-end files straight from disk, with
// the same page probe as the measured program.
//
//   bench-bare-window <dist-dir>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/page_probe.h"

namespace {

// Front-end directory from the command line. main sets it before the load starts, and on_request
// builds each file path from it.
std::string g_root;

const char* type_of(const std::string& path) {
  auto ends = [&](const char* ext) {
    const std::string e(ext);
    // Without the size test, a path shorter than the extension would make the unsigned subtraction
    // wrap round.
    return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  std::string file = g_root + path;
  // A path with no regular file behind it gets the boot page, so "/settings" is answered with
  // index.html and, because type_of sees the replaced name, as text/html.
  if (!g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) file = g_root + "/index.html";
  gchar* data = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(file.c_str(), &data, &length, &error)) {
    // The request does not take over the error, so it is freed here.
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // From here the stream owns the buffer and calls g_free on it when it is destroyed.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(data, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), type_of(file));
  // Drops this function's own reference; the request holds one for as long as it reads.
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: bench-bare-window <dist-dir>\n");
    return 2;
  }
  g_root = argv[1];
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  // The handler must be in place before the view loads its first app: address.
  webkit_web_context_register_uri_scheme(context, "app", on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  ovela::shell::attach_page_probe(content);
  // Both properties can be set only at construction, hence g_object_new with the two in one call.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window ends gtk_main, and main then returns 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
