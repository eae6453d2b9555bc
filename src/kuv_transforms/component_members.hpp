// The members of a component class, generated from the properties of the
// component's options object.
//
// Each option key has a fixed meaning: "data" gives fields (from the object
// its function returns), "props" gives fields and, for Kotlin, setters
// (component_props.hpp), "watch" gives the watch statements of an
// overriding `$init`, "methods" gives the methods the framework may call,
// and any other function-valued option is a lifecycle method that overrides
// the base class's. "emits", "expose" and "computed" give nothing. A later
// occurrence of a key replaces what an earlier one gave.
//
// The members come back grouped, in this order: prop fields, data fields,
// option methods, methods (on iOS followed by their static export methods),
// `$init`, prop setters.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_transforms::component {

// The methods a component exposes to the framework ("expose" of the options
// object): absent exposes every method, an empty list none.
using ExposedMethods = std::optional<std::vector<kuv_common::InternedStr>>;

inline constexpr std::string_view kPropsObjectOnly =
    "not implemented: props only support object-based syntax";
inline constexpr std::string_view kWatchObjectOnly =
    "not implemented: watch only support object-based syntax";

// The members for the properties of an options object (`top_level`) or of
// its "methods" object. Methods of the options object itself override the
// base class's and carry no annotation; methods of "methods" are annotated
// for Kotlin when exposed. Fails on keys other than identifiers and strings
// and on "props" or "watch" values that are not object literals.
kuv_common::Result<std::vector<kuv_ast::ClassMember>> create_component_class_members(
    const std::vector<kuv_ast::PropOrSpread>& props, bool top_level, const ExposedMethods& exposed,
    bool is_ios);

// A copy of `function`; with `annotate`, `@JSMethod(uiThread = <is_async>)`
// is appended to its decorators unless one of them already calls `JSMethod`.
kuv_ast::Function create_function(const kuv_ast::Function& function, bool annotate);

// iOS: for every exposed identifier-keyed method of `methods`, a static
// method "vn_export_method_<n>" (n counting from 0) returning "<name>" with
// one ":" per parameter, by which the framework finds the method.
std::vector<kuv_ast::ClassMember> create_export_methods(
    const std::vector<kuv_ast::ClassMember>& methods, const ExposedMethods& exposed);

// iOS "NVMeasure": every parameter gets exactly the decorator
// `@argumentLabel("")` (its own decorators are dropped).
void parse_nv_measure(kuv_ast::ClassMember& member);

// The data fields: one per key-value property of the first object literal
// that a top-level `return` of the function's body returns; `value as T`
// gives the field the type T.
kuv_common::Result<std::vector<kuv_ast::ClassMember>> create_component_data(
    const kuv_ast::Function& function);

}  // namespace kuv_transforms::component
