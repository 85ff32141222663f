#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/bridge.h"

namespace ovela::shell {

// Connects the page of one window to the bridge: a script at document start
// in the top frame defines the two page globals (window.__ovelaShell for
// calls, window.__ovelaShellEvents for events) and holds the bridge's
// secret, and a script message handler with reply carries each call to
// `bridge` as a call of window `label`.
void attach_page_bridge(WebKitUserContentManager* content, Bridge& bridge, std::string label);

// Runs one delivery script of the bridge in the page of `view`.
void run_in_page(WebKitWebView* view, const std::string& script);

}  // namespace ovela::shell
