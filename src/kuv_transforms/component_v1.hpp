// The component transform: a component file (`.vue`) describes a native
// user-interface component as an options object that the module exports as
// its default. The framework on the device instantiates classes derived from
// its component base classes, so the default-exported options object becomes
// one class, exported as the default in its place:
//
//   export default class <UpperCamel(name)>Component extends <base><<View>> {
//     constructor(instance, parent, componentData) : super(...)   // Kotlin only
//     ...members made from the options (component_members.hpp)
//   }
//
// The name is the options' first string-valued "name", else the configured
// default name. The view type argument is the return type of an "NVLoad"
// function or method, else "View" (Kotlin) or "UIView" (iOS). Other module
// items are left alone, as is a default export of anything but an object
// literal.
//
// The settings come from the bundle loader: the base class ("KUVContainer"
// for a file that holds a slot, see `component_base_class`, else
// "KUVComponent"), interfaces to implement, the default name (the request's
// plugin identifier) and the target.
//
// Failures are error values, recorded by the pass (`error()`, read by
// `kuv_visit::run_mut`); once one is recorded the pass changes nothing
// more. A name whose class name is not an identifier ("my.button" would give
// "My.buttonComponent", "2d-view" "2DViewComponent") fails naming the
// component instead of producing a class that cannot be compiled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/target_language.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_transforms/component_members.hpp"
#include "kuv_visit/combinator_support.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms {

struct ComponentSettings {
  // The framework class the generated class extends.
  std::string base_class;
  // Interfaces the generated class implements, in order.
  std::vector<kuv_common::InternedStr> interfaces;
  // The component name when the options give no string "name".
  std::string default_name;
  kuv_ast::TargetLanguage target = kuv_ast::TargetLanguage::Kotlin;
};

// The base class of a component file's class: "KUVContainer" when its text
// contains "<slot" anywhere (the preprocessor keeps template lines with slots
// as comments for this), else "KUVComponent".
std::string_view component_base_class(std::string_view file_text);

// Rewrites the top-level items it is given; items nested in namespaces are
// not component options.
class ComponentV1 : public kuv_visit::VisitMut<ComponentV1> {
 public:
  explicit ComponentV1(ComponentSettings settings) : settings_(std::move(settings)) {}

  void visit_mut_module_item(kuv_ast::ModuleItem& item);

  const ComponentSettings& settings() const { return settings_; }
  // The first failure, if any.
  const kuv_visit::PassError* error() const { return error_ ? &*error_ : nullptr; }

 private:
  ComponentSettings settings_;
  std::optional<kuv_visit::PassError> error_;
};

namespace component {

// One Kotlin constructor parameter `<name>: <type> | null`, the type with the
// type argument `unknown` when `unknown_arg`.
kuv_ast::ParamOrTsParamProp create_component_constructor_param(std::string_view name,
                                                               std::string_view type_name,
                                                               bool unknown_arg);

// One argument of the constructor's super call: the identifier `name`.
kuv_ast::ExprOrSpread create_component_constructor_super_arg(std::string_view name);

// The class for an options object, with the component's class name; fails
// as the pass does.
struct ComponentClass {
  kuv_ast::Ident ident;
  kuv_ast::Class cls;
};
kuv_common::Result<ComponentClass> create_component_class(const ComponentSettings& settings,
                                                          const kuv_ast::ObjectLit& options);

}  // namespace component
}  // namespace kuv_transforms
