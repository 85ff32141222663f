/*
 * Writes the directives in their given order as one header value and adds each hash to the
 * directive of its kind; without a script-src or style-src directive, hashes of that kind are
 * dropped.
 */
#include "config/csp.h"

namespace ovela::config {

std::string render_policy(const ContentSecurityPolicy& policy,
                          std::span<const assets::ContentHash> hashes) {
  std::string text;
  for (const CspDirective& directive : policy) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) {
      text += ' ';
      text += source;
    }
    const bool scripts = directive.name == "script-src";
    // Browsers ignore 'unsafe-inline' in a directive that also carries a hash, so style hashes
    // change what style-src permits.
    const bool styles = directive.name == "style-src";
    if (!scripts && !styles) continue;
    for (const assets::ContentHash& hash : hashes) {
      if ((scripts && hash.kind == assets::HashKind::Script) ||
          (styles && hash.kind == assets::HashKind::Style)) {
        text += ' ';
        text += hash.source;
      }
    }
  }
  return text;
}

}  // namespace ovela::config
