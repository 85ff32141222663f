/*
 * Links a page's script messages to a Bridge and runs scripts in the page. attach_page_bridge
 * injects the embedded script and connects on_call, which passes each message to the bridge with
 * the window's label and a Reply. Calling that Reply resolves the page's pending call with a
 * string.
 */
#include "shell/page_bridge.h"

#include <memory>
#include <utility>

#include "shell/gobject.h"

// page_bridge.js, embedded by the build as one NUL-terminated text.
extern "C" {
extern const char ovela_page_bridge_script[];
}

namespace ovela::shell {

namespace {

constexpr const char* kHandlerName = "ovelaShell";

struct Binding {
  Bridge* bridge;
  std::string label;
};

// Owns a reference to a pending reply of the web view.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  GRef<JSCContext> context;
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(GRef<JSCContext>::retain(c)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
};

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer user_data) {
  const auto* binding = static_cast<Binding*>(user_data);
  // Shared because PendingReply cannot be copied. The closure keeps the reply and its context
  // alive after on_call returns, so the bridge can answer later.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  // A value that is not a string is not converted; the bridge receives an empty message for it.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const std::string message = text ? text : "";
  g_free(text);
  binding->bridge->handle(binding->label, message, Reply([pending](std::string answer) {
                            auto result = GRef<JSCValue>::adopt(
                                jsc_value_new_string(pending->context.get(), answer.c_str()));
                            webkit_script_message_reply_return_value(pending->reply, result.get());
                          }));
  // TRUE tells WebKit that the message is handled and its reply may come later.
  return TRUE;
}

}  // namespace

// The embedded text must be a function expression, since it is wrapped in parentheses and called
// at once with the secret. The bridge is kept by pointer and must outlive the signal connection.
void attach_page_bridge(WebKitUserContentManager* content, Bridge& bridge, std::string label) {
  // The secret is hex, so it needs no quoting inside the string literal.
  const std::string source =
      std::string("(") + ovela_page_bridge_script + ")(\"" + bridge.secret() + "\");";
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // Owned by the signal connection: the destroy callback below deletes it when the handler is
  // disconnected or `content` is finalized.
  auto* binding = new Binding{&bridge, std::move(label)};
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect_data(
      content, signal.c_str(), G_CALLBACK(on_call), binding,
      [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); },
      static_cast<GConnectFlags>(0));
  // Registered after the signal is connected, so no message can arrive before on_call is there to
  // take it.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);
}

void run_in_page(WebKitWebView* view, const std::string& script) {
  // Without a callback, the script's result and any exception it throws are dropped.
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ovela::shell
