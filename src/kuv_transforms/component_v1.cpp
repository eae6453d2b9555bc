/*
 * Replaces a module's `export default { ... }` with an `export default` class expression built
 * from that object. The visitor picks out the matching item and hands the object to
 * create_component_class, which makes separate passes over the options for the name, the view type
 * and the exposed methods before the members are generated, since that last step needs the exposed
 * list. For every target but Swift, a constructor comes first in the class body. Failures travel
 * up as results; the visitor stores the first in `error_` and from then on changes nothing.
 */
#include "kuv_transforms/component_v1.hpp"

#include <string>
#include <utility>

#include "kuv_ast/build.hpp"
#include "kuv_ast/ident_text.hpp"
#include "kuv_transforms/component_case.hpp"
#include "kuv_transforms/component_props.hpp"

namespace kuv_transforms {

// A plain, case-sensitive substring search over the whole text, without parsing: both `<slot>` and
// `<slot name="x">` match.
std::string_view component_base_class(std::string_view file_text) {
  return file_text.find("<slot") != std::string_view::npos ? "KUVContainer" : "KUVComponent";
}

void ComponentV1::visit_mut_module_item(kuv_ast::ModuleItem& item) {
  if (error_) return;
  auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item);
  if (decl == nullptr) return;
  auto* export_default = std::get_if<kuv_ast::ExportDefaultExpr>(decl);
  if (export_default == nullptr) return;
  // `options` points into `item`, so the class has to be complete before `item` is overwritten
  // below, and the pointer must not be used after that.
  const auto* options = std::get_if<kuv_ast::ObjectLit>(&*export_default->expr);
  if (options == nullptr) return;

  auto made = component::create_component_class(settings_, *options);
  if (!made) {
    error_ = kuv_visit::PassError{made.error().message()};
    return;
  }
  item = kuv_ast::ModuleItem(kuv_ast::ModuleDecl(kuv_ast::ExportDefaultDecl{
      .span = {},
      .decl = kuv_ast::DefaultDecl(kuv_ast::ClassExpr{
          .ident = std::move(made->ident),
          .class_ = kuv_ast::build::boxed(std::move(made->cls)),
      }),
  }));
}

namespace component {

namespace build = kuv_ast::build;

namespace {

using kuv_ast::Box;
using kuv_ast::Expr;

// Null both for a spread entry and for a property of another kind, so callers need a single test.
// The pointer borrows from the entry.
template <class T>
const T* prop_as(const kuv_ast::PropOrSpread& entry) {
  const auto* prop = std::get_if<Box<kuv_ast::Prop>>(&entry);
  return prop != nullptr ? std::get_if<T>(prop->get()) : nullptr;
}

// The value of the first key-value "name" whose value is a string literal.
kuv_common::Result<std::optional<kuv_common::InternedStr>> find_component_name(
    const kuv_ast::ObjectLit& options) {
  for (const kuv_ast::PropOrSpread& entry : options.props) {
    const auto* kv = prop_as<kuv_ast::KeyValueProp>(entry);
    if (kv == nullptr) continue;
    auto key = find_prop_name(kv->key);
    if (!key) return std::unexpected(std::move(key.error()));
    if (key->view() != "name") continue;
    const auto* lit = std::get_if<kuv_ast::Lit>(&*kv->value);
    const auto* str = lit != nullptr ? std::get_if<kuv_ast::Str>(lit) : nullptr;
    // A "name" whose value is not a string literal does not end the search; a later one with a
    // string still counts.
    if (str != nullptr) return str->value;
  }
  return std::nullopt;
}

// "<UpperCamel(name)>Component", when that is an identifier. `is_default`:
// the name is the configured default, the options having none.
kuv_common::Result<kuv_ast::Ident> class_ident(std::string_view name, bool is_default) {
  // "my-button" becomes "MyButton" and then "MyButtonComponent". A name such as "2048" gives
  // "2048Component", which starts with a digit and ends in the error.
  auto camel = to_upper_camel_case(name);
  if (!camel) return std::unexpected(std::move(camel.error()));
  std::string class_name = std::move(*camel) + "Component";
  // The check is on the finished class name, not on the input, so hyphens in the input do no harm
  // once the case conversion has dropped them.
  if (!kuv_ast::verify_symbol(class_name)) {
    return kuv_common::fail(
        "invalid component name \"" + std::string(name) + "\"" +
        (is_default ? " (the default name: the options give no string \"name\")" : "") +
        ": its class name \"" + class_name + "\" is not an identifier");
  }
  return build::ident(class_name);
}

// The return type of the first "NVLoad" function expression or method that
// declares one.
kuv_common::Result<std::optional<kuv_ast::TsType>> find_view_type(
    const kuv_ast::ObjectLit& options) {
  for (const kuv_ast::PropOrSpread& entry : options.props) {
    const kuv_ast::PropName* key = nullptr;
    const kuv_ast::Function* function = nullptr;
    if (const auto* kv = prop_as<kuv_ast::KeyValueProp>(entry)) {
      key = &kv->key;
      if (const auto* fn = std::get_if<kuv_ast::FnExpr>(&*kv->value)) function = fn->function.get();
    } else if (const auto* method = prop_as<kuv_ast::MethodProp>(entry)) {
      key = &method->key;
      function = method->function.get();
    } else {
      continue;
    }
    // Keys are read for all key-value pairs and methods up to the match, so an unreadable one
    // ahead of "NVLoad" is an error even though it belongs to another option.
    auto text = find_prop_name(*key);
    if (!text) return std::unexpected(std::move(text.error()));
    // An "NVLoad" without a declared return type, or given as an arrow function, is passed over,
    // and a later one may still supply the type.
    if (text->view() == "NVLoad" && function != nullptr && function->return_type) {
      return *(*function->return_type)->type_ann;
    }
  }
  return std::nullopt;
}

// The string elements of the last "expose" array; none without one.
kuv_common::Result<ExposedMethods> find_exposed(const kuv_ast::ObjectLit& options) {
  ExposedMethods exposed;
  for (const kuv_ast::PropOrSpread& entry : options.props) {
    const auto* kv = prop_as<kuv_ast::KeyValueProp>(entry);
    if (kv == nullptr) continue;
    auto key = find_prop_name(kv->key);
    if (!key) return std::unexpected(std::move(key.error()));
    if (key->view() != "expose") continue;
    const auto* array = std::get_if<kuv_ast::ArrayLit>(&*kv->value);
    if (array == nullptr) continue;
    std::vector<kuv_common::InternedStr> names;
    for (const auto& elem : array->elems) {
      // Holes and spreads are skipped, as are elements that are not strings: `['focus', , ...more,
      // 3]` gives just "focus".
      if (!elem || elem->spread) continue;
      const auto* lit = std::get_if<kuv_ast::Lit>(&*elem->expr);
      const auto* str = lit != nullptr ? std::get_if<kuv_ast::Str>(lit) : nullptr;
      if (str != nullptr) names.push_back(str->value);
    }
    // Assigned even when no name was found, so an array without strings leaves a present but empty
    // list, which exposes nothing, unlike the absent value the search starts with.
    exposed = std::move(names);
  }
  return exposed;
}

// Puts the given type first and null second, so `View` becomes `View | null`.
kuv_ast::TsType nullable(kuv_ast::TsType type) {
  std::vector<Box<kuv_ast::TsType>> types;
  types.push_back(build::boxed(std::move(type)));
  types.push_back(build::boxed(build::keyword_type(kuv_ast::TsKeywordTypeKind::TsNullKeyword)));
  return kuv_ast::TsType(kuv_ast::TsUnionOrIntersectionType(
      kuv_ast::TsUnionType{.span = {}, .types = std::move(types)}));
}

// `constructor(instance: ZelvoSDKInstance | null, parent: AbsVContainer<unknown> | null,
//   componentData: AbsComponentData<unknown> | null) : super(instance, parent, componentData)`
kuv_ast::ClassMember create_constructor() {
  // The names here and in the loop below must agree: the super arguments are plain identifiers
  // that refer to these parameters, passed on in the same order.
  std::vector<kuv_ast::ParamOrTsParamProp> params;
  params.push_back(create_component_constructor_param("instance", "ZelvoSDKInstance", false));
  params.push_back(create_component_constructor_param("parent", "AbsVContainer", true));
  params.push_back(create_component_constructor_param("componentData", "AbsComponentData", true));
  std::vector<kuv_ast::ExprOrSpread> super_args;
  for (std::string_view name : {"instance", "parent", "componentData"}) {
    super_args.push_back(create_component_constructor_super_arg(name));
  }
  return kuv_ast::ClassMember(kuv_ast::Constructor{
      .span = {},
      .key = kuv_ast::PropName(build::ident("constructor")),
      .params = std::move(params),
      .super_expr =
          kuv_ast::CallExpr{
              .span = {},
              .callee = kuv_ast::Callee(kuv_ast::Super{.span = {}}),
              .args = std::move(super_args),
              .type_args = std::nullopt,
          },
      .body = std::nullopt,
      .accessibility = std::nullopt,
      .is_optional = false,
  });
}

}  // namespace

kuv_ast::ParamOrTsParamProp create_component_constructor_param(std::string_view name,
                                                               std::string_view type_name,
                                                               bool unknown_arg) {
  // An empty list makes type_ref leave out the type arguments. With `unknown_arg`, "AbsVContainer"
  // ends up as `AbsVContainer<unknown> | null`.
  std::vector<Box<kuv_ast::TsType>> args;
  if (unknown_arg) {
    args.push_back(build::boxed(build::keyword_type(kuv_ast::TsKeywordTypeKind::TsUnknownKeyword)));
  }
  return kuv_ast::ParamOrTsParamProp(kuv_ast::Param{
      .span = {},
      .decorators = {},
      .pat = kuv_ast::Pat(kuv_ast::BindingIdent{
          .id = build::ident(name),
          .type_ann =
              build::type_ann(nullable(build::type_ref(build::ident(type_name), std::move(args)))),
      }),
  });
}

kuv_ast::ExprOrSpread create_component_constructor_super_arg(std::string_view name) {
  return build::arg(build::ident_expr(name));
}

kuv_common::Result<ComponentClass> create_component_class(const ComponentSettings& settings,
                                                          const kuv_ast::ObjectLit& options) {
  // Swift is the sole iOS target; every other target language takes the Kotlin path.
  const bool is_ios = settings.target == kuv_ast::TargetLanguage::Swift;

  auto name = find_component_name(options);
  if (!name) return std::unexpected(std::move(name.error()));
  // The outer result was checked above; `*name` is the optional inside it, empty when the options
  // give no string name, and then the configured default is used.
  auto ident =
      *name ? class_ident((*name)->view(), false) : class_ident(settings.default_name, true);
  if (!ident) return std::unexpected(std::move(ident.error()));

  auto view_type = find_view_type(options);
  if (!view_type) return std::unexpected(std::move(view_type.error()));
  // The view type becomes the base class's type argument: an "NVLoad" declared to return
  // `ImageView` gives `<ImageView>`, and without a declared type the platform's general view class
  // is used.
  kuv_ast::TsType view = *view_type ? std::move(**view_type)
                                    : build::type_ref(build::ident(is_ios ? "UIView" : "View"));

  auto exposed = find_exposed(options);
  if (!exposed) return std::unexpected(std::move(exposed.error()));

  std::vector<kuv_ast::ClassMember> body;
  if (!is_ios) body.push_back(create_constructor());
  auto members =
      create_component_class_members(options.props, /*top_level=*/true, *exposed, is_ios);
  if (!members) return std::unexpected(std::move(members.error()));
  for (kuv_ast::ClassMember& m : *members) body.push_back(std::move(m));

  std::vector<Box<kuv_ast::TsType>> super_args;
  super_args.push_back(build::boxed(std::move(view)));
  std::vector<kuv_ast::TsExprWithTypeArgs> implements;
  // Interfaces keep their configured order and get no type arguments.
  for (kuv_common::InternedStr iface : settings.interfaces) {
    implements.push_back(kuv_ast::TsExprWithTypeArgs{
        .span = {},
        .expr = build::boxed(build::ident_expr(iface)),
        .type_args = std::nullopt,
    });
  }
  return ComponentClass{
      .ident = std::move(*ident),
      .cls =
          kuv_ast::Class{
              .span = {},
              .decorators = {},
              .body = std::move(body),
              .companion = {},
              .super_class = build::boxed(build::ident_expr(std::string_view(settings.base_class))),
              .is_abstract = false,
              .type_params = std::nullopt,
              .super_type_params = build::boxed(
                  kuv_ast::TsTypeParamInstantiation{.span = {}, .params = std::move(super_args)}),
              .implements = std::move(implements),
          },
  };
}

}  // namespace component
}  // namespace kuv_transforms
