#pragma once

#include <span>
#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace ovela::config {

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

// A content security policy: directives in the order they are sent.
using ContentSecurityPolicy = std::vector<CspDirective>;

// The policy as header text ("; " between directives), with `hashes`
// appended to "script-src" (script hashes) and "style-src" (style hashes).
std::string render_policy(const ContentSecurityPolicy& policy,
                          std::span<const assets::ContentHash> hashes = {});

}  // namespace ovela::config
