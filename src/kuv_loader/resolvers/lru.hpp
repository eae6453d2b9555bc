// A small least-recently-used cache in front of the node-modules resolver:
// a bundle resolves many imports of one specifier from one file (a module's
// imports and exports are resolved apart, and in parallel), and a repeated
// question is answered here without asking the file system again.
//
// Keys are (importing file, specifier): real file names compare component by
// component, other names by their text, specifiers byte for byte. Only
// answers are kept; a failure is asked again the next time. The lock is held
// for one look-up or one put, never while the inner resolver works, so two
// threads that miss on one pair both resolve it and the later answer stays.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kuv_common/lru_map.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_loader/resolve.hpp"
#include "kuv_loader/resolvers/node.hpp"

namespace kuv_loader {

class CachingResolver final : public Resolve {
 public:
  CachingResolver(size_t capacity, NodeModulesResolver inner);

  kuv_common::Result<kuv_common::FileName> resolve(const kuv_common::FileName& base,
                                                   std::string_view specifier) const override;

  // The pairs held now, and how many may be.
  size_t cached() const { return cache_.size(); }
  size_t capacity() const { return cache_.capacity(); }
  const NodeModulesResolver& inner() const { return inner_; }

 private:
  // The hash is worked out when the key is made, before the lock is taken:
  // a real file name's hash splits it into components, which under the lock
  // held up every other thread's look-up.
  struct Key {
    Key(const kuv_common::FileName& base, std::string_view specifier);
    kuv_common::FileName base;
    std::string specifier;
    size_t hash;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const;
  };

  mutable kuv_common::LruMap<Key, kuv_common::FileName, KeyHash, KeyEqual> cache_;
  NodeModulesResolver inner_;
};

}  // namespace kuv_loader
