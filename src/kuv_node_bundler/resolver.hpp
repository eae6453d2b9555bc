// The bundle requests' resolver for now: bundles hold their entry alone, so
// every import that is not of an outside module is refused, naming what
// could not be followed.
#pragma once

#include <string_view>

#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_loader/resolve.hpp"

namespace kuv_node_bundler {

class UnimplementedResolver final : public kuv_loader::Resolve {
 public:
  // Fails with "not implemented: resolving <specifier> from <base>".
  kuv::Result<kuv_common::FileName> resolve(const kuv_common::FileName& base,
                                            std::string_view specifier) const override;
};

}  // namespace kuv_node_bundler
