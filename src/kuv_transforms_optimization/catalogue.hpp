// The names of the optimizer's passes, from passes.def. The component sits
// below the dialect transforms, so it keeps its own record of the same
// shape as theirs: `kName`, the pass's name, and `kWhy`, why it stands
// where it does.
#pragma once

#include <string_view>

#include "kuv_transforms_optimization/inline_globals.hpp"
#include "kuv_transforms_optimization/simplify/branch.hpp"

namespace kuv_transforms_optimization {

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
