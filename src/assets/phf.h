#pragma once

// Perfect-hash maps over byte strings (hash, displace and compress).
//
// A path is hashed once with the map's 64-bit key into three 32-bit values:
// `g` picks one displacement pair, and the pair places the path at
// (d2 + f1 * d1 + f2) mod n. The builder picks the key and the pairs so
// that every stored path lands on its own slot; a lookup then costs one
// hash and one comparison and never allocates.

#include <cstdint>
#include <span>
#include <string_view>

namespace ovela::assets {

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct PhfHashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

constexpr std::uint64_t mix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

constexpr PhfHashes phf_hash(std::uint64_t key, std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix64(key);
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  const std::uint64_t a = mix64(h ^ key);
  const std::uint64_t b = mix64(a);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
          static_cast<std::uint32_t>(b)};
}

constexpr std::uint32_t phf_slot(const PhfHashes& h, Displacement d, std::uint32_t len) {
  const std::uint64_t mixed = static_cast<std::uint64_t>(d.d2) +
                              static_cast<std::uint64_t>(h.f1) * d.d1 +
                              static_cast<std::uint64_t>(h.f2);
  return static_cast<std::uint32_t>(mixed % len);
}

// A map whose entries expose their key as `.path`.
template <typename Entry>
struct PhfMap {
  std::uint64_t key = 0;
  std::span<const Displacement> displacements;
  std::span<const Entry> entries;

  [[nodiscard]] const Entry* find(std::string_view path) const {
    if (entries.empty() || displacements.empty()) return nullptr;
    const PhfHashes h = phf_hash(key, path);
    const Displacement d = displacements[h.g % displacements.size()];
    const Entry& candidate = entries[phf_slot(h, d, static_cast<std::uint32_t>(entries.size()))];
    return candidate.path == path ? &candidate : nullptr;
  }
};

}  // namespace ovela::assets
