// The module resolver of bundle requests: the node-modules resolver behind a
// cache of the 40 most recently used answers.
#pragma once

#include <cstddef>
#include <memory>

#include "kuv_loader/file_system.hpp"
#include "kuv_loader/resolvers/lru.hpp"
#include "kuv_loader/resolvers/node.hpp"

namespace kuv {

// Enough for the imports of the modules loaded close together; not meant to
// remember a whole bundle.
inline constexpr size_t kResolverCacheCapacity = 40;

// The three settings reach the node-modules resolver unchanged. Bundle
// requests ask for library mode, no aliases and symbolic links kept.
std::unique_ptr<kuv_loader::CachingResolver> environment_resolver(
    bool library_mode, kuv_loader::NodeModulesResolver::Alias alias, bool preserve_symlinks,
    std::shared_ptr<const kuv_loader::FileSystem> fs = kuv_loader::disk_file_system());

}  // namespace kuv
