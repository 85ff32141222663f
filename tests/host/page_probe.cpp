// Test build only: reports what the page does, one JSON object a line on
// standard output after the marker "OVELA-PROBE ". A test may add a script of
// its own (the file named by OVELA_PROBE_SCRIPT), run in the page once the
// document is parsed; it reports through the same channel.

#include "shell/page_probe.h"

#include <cstdio>

namespace ovela::shell {

namespace {

constexpr const char* kProbeScript = R"JS(
(() => {
  const post = (m) => window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(m));
  const now = () => performance.timeOrigin + performance.now();
  post({ event: "document-start", at: now(), url: location.href });
  document.addEventListener("securitypolicyviolation", (e) =>
    post({ event: "csp-violation", directive: e.violatedDirective, blocked: e.blockedURI }));
  const watchReady = () => {
    if (document.querySelector("[data-ready]")) return post({ event: "ready", at: now() });
    new MutationObserver((_, obs) => {
      if (document.querySelector("[data-ready]")) { obs.disconnect(); post({ event: "ready", at: now() }); }
    }).observe(document.documentElement, { childList: true, subtree: true });
  };
  document.addEventListener("DOMContentLoaded", watchReady);
  window.addEventListener("load", () => {
    post({
      event: "load", at: now(), innerWidth, innerHeight, devicePixelRatio,
      title: document.title, boot: document.documentElement.dataset.boot ?? null,
      scripts: [...document.scripts].map((s) => s.src || "inline"),
    });
    // An inline script that no hash allows must not run.
    const s = document.createElement("script");
    s.textContent = "window.__probeInlineRan = true;";
    document.head.appendChild(s);
    setTimeout(() => post({ event: "inline-check", ran: window.__probeInlineRan === true }), 50);
  });
})();
)JS";

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("OVELA-PROBE %s\n", text);
  std::fflush(stdout);
  g_free(text);
}

}  // namespace

void attach_page_probe(WebKitUserContentManager* content) {
  WebKitUserScript* script =
      webkit_user_script_new(kProbeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  if (const char* path = g_getenv("OVELA_PROBE_SCRIPT")) {
    gchar* text = nullptr;
    if (g_file_get_contents(path, &text, nullptr, nullptr)) {
      WebKitUserScript* extra =
          webkit_user_script_new(text, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, extra);
      webkit_user_script_unref(extra);
      g_free(text);
    } else {
      std::fprintf(stderr, "page probe: cannot read %s\n", path);
    }
  }
  g_signal_connect(content, "script-message-received::ovelaProbe", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "ovelaProbe");
}

}  // namespace ovela::shell
