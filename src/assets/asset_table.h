#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/phf.h"

namespace ovela::assets {

// One embedded file: its request path ("/index.html", "/assets/...") and one
// complete Brotli stream of its bytes.
struct AssetEntry {
  std::string_view path;
  std::span<const std::uint8_t> data;
};

enum class HashKind : std::uint8_t { Script, Style };

// A security-policy source for one script or style: "'sha256-<base64>'".
struct ContentHash {
  HashKind kind;
  std::string_view source;
};

// An HTML page and the hashes of its inline scripts.
struct InlineHashes {
  std::string_view path;
  std::span<const ContentHash> hashes;
};

// The embedded front end. Constant data of the executable.
struct AssetTable {
  PhfMap<AssetEntry> files;
  std::span<const ContentHash> global_hashes;  // every script, sorted by source text
  PhfMap<InlineHashes> inline_hashes;

  [[nodiscard]] const AssetEntry* find(std::string_view path) const { return files.find(path); }

  // The global hashes followed by the page's inline ones (none for a path
  // that is no HTML page of the table).
  [[nodiscard]] std::vector<ContentHash> hashes_for_page(std::string_view path) const;
};

// The table built into this executable.
const AssetTable& embedded_assets();

}  // namespace ovela::assets
