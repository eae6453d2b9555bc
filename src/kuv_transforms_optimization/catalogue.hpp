// The names of the optimizer's passes and why each stands where it does,
// from passes.def. The passes run from the bundle loader's pipeline and
// from finalizing, not in the back ends' pass chains, and the component
// sits below the dialect transforms, so the record is the component's own,
// of the same shape as theirs.
#pragma once

#include <string_view>

#include "kuv_transforms_optimization/inline_globals.hpp"
#include "kuv_transforms_optimization/simplify/branch.hpp"
#include "kuv_transforms_optimization/simplify/const_propagation.hpp"
#include "kuv_transforms_optimization/simplify/dce.hpp"
#include "kuv_transforms_optimization/simplify/expr.hpp"

namespace kuv_transforms_optimization {

// A pass's catalogue entry: `kName`, its name, and `kWhy`, why it stands
// where it does.
template <class P>
struct PassInfo;

}  // namespace kuv_transforms_optimization

#define KUV_PASS(Type, name, why)                                                   \
  template <>                                                                       \
  struct kuv_transforms_optimization::PassInfo<kuv_transforms_optimization::Type> { \
    static constexpr std::string_view kName = name;                                 \
    static constexpr std::string_view kWhy = why;                                   \
  };
#include "kuv_transforms_optimization/passes.def"
#undef KUV_PASS
