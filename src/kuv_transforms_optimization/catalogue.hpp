// The names of this component's passes and why each stands where it does,
// from passes.def. The optimizer's passes run from the bundle loader's
// pipeline, not in the back ends' pass chains, so the record is the
// component's own.
#pragma once

#include <string_view>

#include "kuv_transforms_optimization/inline_globals.hpp"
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
