#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/phf.h"

namespace ovela::assets {

// A built map: the key, the displacement pairs, and for each slot the index
// of the input path stored there.
struct PhfLayout {
  std::uint64_t key = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> order;  // order[slot] = index into the input
};

// Places every path on its own slot. Paths must be distinct. Answers nothing
// only when no key up to the attempt limit works (not seen in practice).
std::optional<PhfLayout> build_phf(const std::vector<std::string>& paths,
                                   std::uint64_t first_key = 0x4f56454c41ULL);

}  // namespace ovela::assets
