/*
 * Refuses every resolution with an error that names the specifier and its base, without looking
 * for a file at all.
 */
#include "kuv_node_bundler/resolver.hpp"

#include <string>

namespace kuv_node_bundler {

kuv::Result<kuv_common::FileName> UnimplementedResolver::resolve(const kuv_common::FileName& base,
                                                                 std::string_view specifier) const {
  return kuv::fail("not implemented: resolving " + std::string(specifier) + " from " + base.text());
}

}  // namespace kuv_node_bundler
