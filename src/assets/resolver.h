#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.h"
#include "config/csp.h"
#include "shell/status.h"

namespace ovela::assets {

// Which stored file answers a request path: the file itself, else the path
// with ".html", else the path's "/index.html", else the boot page, so every
// client-side route loads the front end. Nothing when even "/index.html" is
// missing.
const AssetEntry* resolve(const AssetTable& table, std::string_view request_path);

// The media type of a path, from its extension.
std::string_view media_type(std::string_view path);

// Decompresses one complete Brotli stream.
Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream);

struct Served {
  std::string path;  // the stored path that answered
  std::vector<std::uint8_t> body;
  std::string media_type;
  std::string content_security_policy;  // only for HTML
};

// Answers a request: the resolved file's bytes, media type and, for HTML,
// `policy` rendered with the page's script hashes added to "script-src".
Result<Served> serve(const AssetTable& table, std::string_view request_path,
                     const config::ContentSecurityPolicy& policy);

}  // namespace ovela::assets
