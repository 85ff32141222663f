// Test build only: reports what the page does, one JSON object a line on
// standard output after the marker "OVELA-PROBE ".
//
// A test may add a script of its own (the file named by OVELA_PROBE_SCRIPT),
// run in the page once the document is parsed; it reports through the same
// channel. OVELA_PROBE_FRAME_SCRIPT names one run the same way in every frame,
// sub-frames included, as a frame's own script would.
//
// The environment variable OVELA_PROBE_STEPS (read here and nowhere in the
// program) may hold a JSON list of steps the page takes through the bridge
// globals once its document is parsed, each reported as it settles:
//   {"invoke": "<key>", "args": {...}}  -> {"event": "answer", "key", "ok" | "error", "kind"}
//   {"listen": "<event>"}               -> {"event": "listening", "name", "id"}, then
//                                          {"event": "shell-event", "name", "payload"} per delivery
//   {"unlisten": "<event>"}             -> {"event": "unlistened", "name"}

#include "shell/page_probe.h"

#include <glib.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace ovela::shell {

namespace {

// A function of the steps.
constexpr const char* kProbeScript = R"JS(
(PROBE_STEPS) => {
  const post = (m) => window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(m));
  const now = () => performance.timeOrigin + performance.now();
  post({ event: "document-start", at: now(), url: location.href,
         bridge: [typeof window.__ovelaShell, typeof window.__ovelaShellEvents] });
  document.addEventListener("securitypolicyviolation", (e) =>
    post({ event: "csp-violation", directive: e.violatedDirective, blocked: e.blockedURI }));
  const watchReady = () => {
    if (document.querySelector("[data-ready]")) return post({ event: "ready", at: now() });
    new MutationObserver((_, obs) => {
      if (document.querySelector("[data-ready]")) { obs.disconnect(); post({ event: "ready", at: now() }); }
    }).observe(document.documentElement, { childList: true, subtree: true });
  };
  document.addEventListener("DOMContentLoaded", watchReady);
  const shell = window.__ovelaShell;
  const listeners = new Map();
  const step = async (s) => {
    if ("invoke" in s) {
      try {
        post({ event: "answer", key: s.invoke, ok: await shell.invoke(s.invoke, s.args) });
      } catch (e) {
        post({ event: "answer", key: s.invoke, error: String(e.message), kind: e.kind ?? null });
      }
    } else if ("listen" in s) {
      const name = s.listen;
      const handler = shell.callback((e) =>
        post({ event: "shell-event", name: e.event, payload: e.payload }));
      const id = await shell.invoke("plugin:event|listen", { event: name, handler });
      listeners.set(name, { id, handler });
      post({ event: "listening", name, id });
    } else if ("unlisten" in s) {
      const { id, handler } = listeners.get(s.unlisten);
      await shell.invoke("plugin:event|unlisten", { event: s.unlisten, eventId: id });
      shell.dropCallback(handler);
      post({ event: "unlistened", name: s.unlisten });
    }
  };
  document.addEventListener("DOMContentLoaded", async () => {
    for (const s of PROBE_STEPS) {
      try { await step(s); } catch (e) { post({ event: "step-failed", step: s, error: String(e) }); }
    }
    post({ event: "steps-done" });
  });
  window.addEventListener("load", () => {
    post({
      event: "load", at: now(), innerWidth, innerHeight, devicePixelRatio,
      title: document.title, theme: document.documentElement.getAttribute("data-theme"),
      nativeZoom: document.documentElement.hasAttribute("data-native-zoom"),
      scripts: [...document.scripts].map((s) => s.src || "inline"),
    });
    // An inline script that no hash allows must not run.
    const s = document.createElement("script");
    s.textContent = "window.__probeInlineRan = true;";
    document.head.appendChild(s);
    setTimeout(() => post({ event: "inline-check", ran: window.__probeInlineRan === true }), 50);
  });
}
)JS";

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("OVELA-PROBE %s\n", text);
  std::fflush(stdout);
  g_free(text);
}

// The steps as a JavaScript expression: a JSON list, empty unless given.
std::string probe_steps() {
  const char* text = g_getenv("OVELA_PROBE_STEPS");
  if (!text) return "[]";
  const auto steps = nlohmann::json::parse(text, nullptr, false);
  if (!steps.is_array()) {
    std::fprintf(stderr, "OVELA_PROBE_STEPS is not a JSON list\n");
    return "[]";
  }
  return steps.dump();
}

// The script in the file that the variable `name` names, if any, run once
// the document is parsed.
void add_script_file(WebKitUserContentManager* content, const char* name,
                     WebKitUserContentInjectedFrames frames) {
  const char* path = g_getenv(name);
  if (!path) return;
  gchar* text = nullptr;
  if (!g_file_get_contents(path, &text, nullptr, nullptr)) {
    std::fprintf(stderr, "page probe: cannot read %s\n", path);
    return;
  }
  WebKitUserScript* extra = webkit_user_script_new(
      text, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, extra);
  webkit_user_script_unref(extra);
  g_free(text);
}

}  // namespace

void attach_page_probe(WebKitUserContentManager* content) {
  const std::string source = std::string("(") + kProbeScript + ")(" + probe_steps() + ");";
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  add_script_file(content, "OVELA_PROBE_SCRIPT", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  add_script_file(content, "OVELA_PROBE_FRAME_SCRIPT", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  g_signal_connect(content, "script-message-received::ovelaProbe", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "ovelaProbe");
}

}  // namespace ovela::shell
