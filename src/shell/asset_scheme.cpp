/*
 * Answers page requests for the app's own scheme from the embedded assets. For each request
 * on_request creates a Job, which a GTask carries to a worker thread, where serve_in_worker looks
 * up the file, and back to respond, which hands the body and headers to WebKit. The Job belongs to
 * the task and is the only thing passed between the threads. Requests can be worked on at the same
 * time, so the context they read must not change meanwhile.
 */
#include "shell/asset_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/resolver.h"
#include "shell/app.h"
#include "shell/gobject.h"

namespace ovela::shell {

namespace {

constexpr std::string_view kLogTarget = "ovela::assets";

struct Job {
  // A reference of its own keeps the request alive until respond has answered it.
  GRef<WebKitURISchemeRequest> request;
  std::string path;
  const App* app = nullptr;
  // Empty until the worker has run; respond treats empty as a failure.
  std::optional<Result<assets::Served>> result;
};

void serve_in_worker(GTask* task, gpointer, gpointer task_data, GCancellable*) {
  auto* job = static_cast<Job*>(task_data);
  const config::Context& ctx = job->app->context();
  // The result is stored before the task returns, since that return is what lets respond run and
  // read it.
  job->result = assets::serve(*ctx.assets, job->path, ctx.config.security_policy);
  g_task_return_boolean(task, TRUE);
}

void free_body(gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }

// GTask calls this back in the main context where the task was created, so the WebKit calls stay
// off the worker thread.
void respond(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  WebKitURISchemeRequest* request = job->request.get();
  if (!job->result || !job->result->is_ok()) {
    const std::string message = job->result ? job->result->error() : "asset not served";
    job->app->log(Level::Warn, kLogTarget, message);
    // Every failure reaches the page as "not found"; the message also goes to the log.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  assets::Served& served = job->result->value();
  // The body moves to the heap without copying its bytes. GBytes then owns it and calls free_body
  // once the last reader is done.
  auto* body = new std::vector<std::uint8_t>(std::move(served.body));
  const auto length = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), free_body, body);
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  auto response =
      GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), served.media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served.media_type.c_str());
  if (!served.content_security_policy.empty())
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served.content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  auto job = std::make_unique<Job>();
  job->request = GRef<WebKitURISchemeRequest>::retain(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  job->path = path ? path : "";
  job->app = static_cast<const App*>(user_data);
  GTask* task = g_task_new(nullptr, nullptr, respond, nullptr);
  // The task now owns the job and deletes it when the task itself is freed, which is after
  // respond.
  g_task_set_task_data(task, job.release(), [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task, serve_in_worker);
  // The running task holds its own reference.
  g_object_unref(task);
}

}  // namespace

bool is_app_address(std::string_view uri) {
  if (uri.substr(0, kAppOrigin.size()) != kAppOrigin) return false;
  const std::string_view rest = uri.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

void register_asset_scheme(WebKitWebContext* context, const App& app) {
  const std::string scheme(kAppScheme);
  // The cast only fits the callback's pointer type; on_request turns it back into a const App. The
  // App must outlive the requests of this context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request,
                                         const_cast<App*>(&app), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace ovela::shell
