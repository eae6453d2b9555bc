// Props and watchers of a component class: the two options of a component's
// options object that need more than a copy of the user's code.
//
// Each prop (`props: { title: { type: String, default: 'hello' } }`) becomes
// a field of the class and, for Kotlin, a setter annotated with
// `@VNComponentProp(name = "title")` through which the Android framework
// delivers the attribute and which notifies the component's watchers. Each
// watch handler becomes a `this.$watch("<name>", (...) => {...})` statement,
// run by the class's `$init`; the watch-call pass of the target chains
// rewrites those calls once more.
//
// Failures are error values. Option keys must be identifiers or strings:
// any other key where a name is read fails with "not implemented: props key
// only support string-based syntax".
#pragma once

#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_transforms::component {

// The text of an identifier key or the value of a string key.
kuv_common::Result<kuv_common::InternedStr> find_prop_name(const kuv_ast::PropName& name);

// The failure of a key that is neither an identifier nor a string.
inline constexpr std::string_view kStringKeysOnly =
    "not implemented: props key only support string-based syntax";

struct ComponentProps {
  std::vector<kuv_ast::ClassMember> setters;
  std::vector<kuv_ast::ClassMember> fields;
};

// The members for the entries of a "props" object. An entry is a key-value
// property whose value is an object literal; of that object only "type" (an
// identifier) and "default" count, and an entry without a type makes
// nothing. A field is optional exactly when it has no value; a "Boolean"
// prop without default starts false. Setters are made when `with_setters`.
kuv_common::Result<ComponentProps> create_component_props(
    const std::vector<kuv_ast::PropOrSpread>& props, bool with_setters);

// `this.$watch("<name>", (<params>) => <body>)` for one handler. Only the
// handler's identifier parameters are kept. On iOS they keep their types;
// for Kotlin they lose them and the last typed one gives the call's single
// type argument.
kuv_ast::Stmt create_component_watch_stmt(kuv_common::InternedStr name,
                                          const kuv_ast::Function& handler, bool is_ios);

// The watch statements of a "watch" object, in entry order: a method entry
// gives one; a key-value entry whose value is an object gives one per
// "handler" in it (a function expression or a method); other entries none.
kuv_common::Result<std::vector<kuv_ast::Stmt>> create_component_watch_stmts(
    const kuv_ast::ObjectLit& watch, bool is_ios);

}  // namespace kuv_transforms::component
