/*
 * Joins the table's global hashes and one page's inline hashes into a fresh vector whose entries
 * still view the table's text.
 */
#include "assets/asset_table.h"

namespace ovela::assets {

std::vector<ContentHash> AssetTable::hashes_for_page(std::string_view path) const {
  std::vector<ContentHash> out(global_hashes.begin(), global_hashes.end());
  if (const InlineHashes* page = inline_hashes.find(path))
    out.insert(out.end(), page->hashes.begin(), page->hashes.end());
  return out;
}

}  // namespace ovela::assets
