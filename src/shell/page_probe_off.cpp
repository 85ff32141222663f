/*
 * Leaves the content manager untouched, adding no script or message handler.
 */
#include "shell/page_probe.h"

namespace ovela::shell {

void attach_page_probe(WebKitUserContentManager*) {}

}  // namespace ovela::shell
