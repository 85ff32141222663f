#pragma once

#include <webkit2/webkit2.h>

namespace ovela::shell {

// A hook on every web view the shell creates. The program links a version
// that does nothing; the test build links one that reports what the page
// does on standard output.
void attach_page_probe(WebKitUserContentManager* content);

}  // namespace ovela::shell
