// The names of this component's passes in the pipelines, from passes.def.
#pragma once

#include <string_view>

#include "kuv_transforms/arrow_function.hpp"
#include "kuv_transforms/class_prop.hpp"
#include "kuv_transforms/component_v1.hpp"
#include "kuv_transforms/component_v1_dollar_wrapper.hpp"
#include "kuv_transforms/component_v1_import.hpp"
#include "kuv_transforms/console.hpp"
#include "kuv_transforms/exports.hpp"
#include "kuv_transforms/import.hpp"
#include "kuv_transforms/json.hpp"
#include "kuv_transforms/label_bare_blocks.hpp"
#include "kuv_transforms/loops.hpp"
#include "kuv_transforms/nullable.hpp"
#include "kuv_transforms/operators.hpp"
#include "kuv_transforms/reassigned.hpp"
#include "kuv_transforms/shorthand_property.hpp"
#include "kuv_transforms/sort.hpp"
#include "kuv_transforms/ts_enum.hpp"
#include "kuv_transforms/typealias.hpp"
#include "kuv_transforms/types.hpp"
#include "kuv_transforms/watch_call_expr.hpp"
#include "kuv_visit/pipeline.hpp"

// Each row of passes.def expands through one of these two macros into the `PassInfo` of its pass,
// so both must be defined before the include. They are undefined right after it, which leaves the
// names free for another list of passes.
#define KUV_PASS(Type, name, why) KUV_PASS_INFO(kuv_transforms::Type, name, why)
// For a pass that is itself a class template: the partial specialization gives every `Settings`
// the same name and reason, so one row serves all instantiations.
#define KUV_PASS_TEMPLATE(Type, name, why)                     \
  template <class Settings>                                    \
  struct kuv_visit::PassInfo<kuv_transforms::Type<Settings>> { \
    static constexpr std::string_view kName = name;            \
    static constexpr std::string_view kWhy = why;              \
  };
#include "kuv_transforms/passes.def"
#undef KUV_PASS_TEMPLATE
#undef KUV_PASS
