/*
 * Searches for a collision-free layout that PhfMap::find can read back. build_phf tries keys in
 * turn; for each, try_key groups the paths into buckets by `g` and seeks one displacement pair per
 * bucket that puts its members on free slots. Builder and lookup share phf_hash and phf_slot, so a
 * change to either invalidates tables already built.
 */
#include "assets/phf_build.h"

#include <algorithm>
#include <numeric>

namespace ovela::assets {

namespace {

constexpr std::size_t kBucketSize = 5;  // average paths per displacement pair
constexpr int kKeyAttempts = 64;

std::optional<PhfLayout> try_key(const std::vector<std::string>& paths, std::uint64_t key) {
  const std::size_t n = paths.size();
  // Rounds up, so 11 paths give 3 buckets. With no paths the modulo below would divide by zero;
  // build_phf handles that case first.
  const std::size_t bucket_count = (n + kBucketSize - 1) / kBucketSize;
  std::vector<PhfHashes> hashes;
  hashes.reserve(n);
  for (const auto& p : paths) hashes.push_back(phf_hash(key, p));

  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);

  std::vector<std::size_t> bucket_order(bucket_count);
  std::iota(bucket_order.begin(), bucket_order.end(), 0);
  // Large buckets go first, while many slots are free; the stable sort keeps equal sizes in a
  // fixed order.
  std::stable_sort(bucket_order.begin(), bucket_order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  PhfLayout layout;
  layout.key = key;
  layout.displacements.assign(bucket_count, Displacement{0, 0});
  constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  layout.order.assign(n, kFree);
  std::vector<std::uint32_t> trial;
  const auto len = static_cast<std::uint32_t>(n);

  for (const std::size_t b : bucket_order) {
    const auto& members = buckets[b];
    if (members.empty()) continue;
    bool placed = false;
    // With d1 = 0 the d2 loop shifts a path through all n slots, so a bucket of one path always
    // finds a place.
    for (std::uint32_t d1 = 0; d1 < len && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < len && !placed; ++d2) {
        trial.clear();
        bool fits = true;
        for (const std::size_t m : members) {
          const std::uint32_t slot = phf_slot(hashes[m], {d1, d2}, len);
          if (layout.order[slot] != kFree ||
              std::find(trial.begin(), trial.end(), slot) != trial.end()) {
            fits = false;
            break;
          }
          trial.push_back(slot);
        }
        if (!fits) continue;
        // Slots are taken only once the whole bucket fits, so a failed pair leaves nothing to
        // undo.
        for (std::size_t k = 0; k < members.size(); ++k) layout.order[trial[k]] = members[k];
        layout.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return layout;
}

}  // namespace

std::optional<PhfLayout> build_phf(const std::vector<std::string>& paths, std::uint64_t first_key) {
  if (paths.empty()) return PhfLayout{first_key, {}, {}};
  for (int attempt = 0; attempt < kKeyAttempts; ++attempt) {
    // The layout stores the mixed key, and lookups must use that one. A duplicate path collides
    // with itself under every key, so all attempts fail.
    if (auto layout = try_key(paths, mix64(first_key + static_cast<std::uint64_t>(attempt))))
      return layout;
  }
  return std::nullopt;
}

}  // namespace ovela::assets
