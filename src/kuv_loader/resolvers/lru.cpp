/*
 * Answers repeated resolutions from memory: each question becomes a key that owns its strings and
 * carries its hash, and the inner resolver runs only when the cache holds no equal key.
 */
#include "kuv_loader/resolvers/lru.hpp"

#include <functional>
#include <utility>

#include "kuv_common/path.hpp"

namespace kuv_loader {

using kuv_common::FileName;

CachingResolver::Key::Key(const FileName& base, std::string_view specifier)
    : base(base), specifier(specifier) {
  // Equal keys must hash alike, so real names are hashed as paths, matching the path comparison in
  // KeyEqual.
  size_t h = base.is_real() ? kuv_common::path_hash(base.text())
                            : std::hash<std::string_view>{}(base.text());
  h ^= static_cast<size_t>(base.kind()) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= std::hash<std::string_view>{}(specifier) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  hash = h;
}

size_t CachingResolver::KeyHash::operator()(const Key& key) const { return key.hash; }

bool CachingResolver::KeyEqual::operator()(const Key& a, const Key& b) const {
  // The stored hashes are compared first, which turns away most unequal keys before any text or
  // path is looked at.
  if (a.hash != b.hash || a.base.kind() != b.base.kind() || a.specifier != b.specifier) {
    return false;
  }
  // The same text is the same path; only differently spelled real names
  // need their components compared.
  if (a.base.text() == b.base.text()) return true;
  return a.base.is_real() && kuv_common::same_path(a.base.text(), b.base.text());
}

CachingResolver::CachingResolver(size_t capacity, NodeModulesResolver inner)
    : cache_(capacity), inner_(std::move(inner)) {}

kuv_common::Result<FileName> CachingResolver::resolve(const FileName& base,
                                                      std::string_view specifier) const {
  // The key is complete before the cache is entered, so no hashing of names is left to do there.
  return cache_.get_or_compute(Key(base, specifier),
                               [&] { return inner_.resolve(base, specifier); });
}

}  // namespace kuv_loader
