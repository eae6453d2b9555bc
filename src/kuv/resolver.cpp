/*
 * Builds a node-modules resolver, wraps it in a cache of fixed capacity and gives the caller sole
 * ownership of the result.
 */
#include "kuv/resolver.hpp"

#include <utility>

namespace kuv {

std::unique_ptr<kuv_loader::CachingResolver> environment_resolver(
    bool library_mode, kuv_loader::NodeModulesResolver::Alias alias, bool preserve_symlinks,
    std::shared_ptr<const kuv_loader::FileSystem> fs) {
  // `alias` and `fs` are this call's own by-value parameters, so moving from them leaves the
  // caller's objects alone.
  return std::make_unique<kuv_loader::CachingResolver>(
      kResolverCacheCapacity, kuv_loader::NodeModulesResolver(library_mode, std::move(alias),
                                                              preserve_symlinks, std::move(fs)));
}

}  // namespace kuv
