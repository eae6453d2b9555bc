// The names of the optimizer's passes and why each stands where it does,
// from passes.def, in the one catalogue record every pass component uses
// (kuv_visit/pipeline.hpp). The passes run from the bundle loader's
// pipeline and from the finalizer's, not in the back ends' chains.
#pragma once

#include <string_view>

#include "kuv_transforms_optimization/inline_globals.hpp"
#include "kuv_transforms_optimization/simplify/branch.hpp"
#include "kuv_transforms_optimization/simplify/const_propagation.hpp"
#include "kuv_transforms_optimization/simplify/dce.hpp"
#include "kuv_transforms_optimization/simplify/expr.hpp"
#include "kuv_visit/pipeline.hpp"

#define KUV_PASS(Type, name, why) KUV_PASS_INFO(kuv_transforms_optimization::Type, name, why)
#include "kuv_transforms_optimization/passes.def"
#undef KUV_PASS
