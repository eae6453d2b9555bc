/*
 * Generates class members and statements from two objects of a component's options. A usable prop
 * declaration yields a field and, on request, a setter that assigns the field and then dispatches
 * the new value to the watchers; a watch handler yields one `$watch` call on `this`. The two paths
 * are independent of each other but share the key reader, whose failure they pass on at once in
 * place of a partial result. Input nodes are read through const pointers and copied into the new
 * nodes, so the options object stays as it was.
 */
#include "kuv_transforms/component_props.hpp"

#include <optional>
#include <string>
#include <utility>

#include "kuv_ast/build.hpp"
#include "kuv_transforms/component_case.hpp"

namespace kuv_transforms::component {

namespace build = kuv_ast::build;

namespace {

using kuv_ast::Box;
using kuv_ast::Expr;

// Null for a spread entry. The pointer borrows from the entry and is valid as long as that node
// lives.
const kuv_ast::Prop* prop_of(const kuv_ast::PropOrSpread& entry) {
  const auto* prop = std::get_if<Box<kuv_ast::Prop>>(&entry);
  return prop != nullptr ? prop->get() : nullptr;
}

const kuv_ast::KeyValueProp* key_value_of(const kuv_ast::PropOrSpread& entry) {
  const kuv_ast::Prop* prop = prop_of(entry);
  return prop != nullptr ? std::get_if<kuv_ast::KeyValueProp>(prop) : nullptr;
}

// `@VNComponentProp(name = "<prop>") fun componentSet<Prop>(value: <type>)`,
// which stores the value and tells the watchers of the prop.
kuv_common::Result<kuv_ast::ClassMember> create_prop_setter(kuv_common::InternedStr name,
                                                            const kuv_ast::Ident& type) {
  // "title" gives a setter called `componentSetTitle`, while the decorator, the field access and
  // the dispatch keep the name as written.
  auto camel = to_upper_camel_case(name.view());
  if (!camel) return std::unexpected(std::move(camel.error()));

  std::vector<kuv_ast::Param> params;
  params.push_back(kuv_ast::Param{
      .span = {},
      .decorators = {},
      .pat = kuv_ast::Pat(kuv_ast::BindingIdent{
          .id = build::ident("value"),
          .type_ann = build::type_ann(build::type_ref(type)),
      }),
  });
  std::vector<kuv_ast::Decorator> decorators;
  // The named argument `name = "title"` is an ordinary assignment node with the identifier `name`
  // on its left.
  decorators.push_back(build::call_decorator(
      "VNComponentProp", build::assign(kuv_ast::PatOrExpr(build::boxed(build::ident_expr("name"))),
                                       build::str_expr(name))));

  std::vector<kuv_ast::Stmt> body;
  // The field is assigned before the dispatch below, so a watcher that reads `this.<prop>` finds
  // the new value.
  body.push_back(build::expr_stmt(
      build::assign(kuv_ast::PatOrExpr(build::boxed(build::this_member(name.view()))),
                    build::ident_expr("value"))));
  std::vector<kuv_ast::ExprOrSpread> dispatch_args;
  dispatch_args.push_back(build::arg(build::str_expr(name)));
  dispatch_args.push_back(build::arg(build::ident_expr("value")));
  body.push_back(build::expr_stmt(
      Expr(build::call(build::this_member("$componentWatchDispatch"), std::move(dispatch_args)))));

  kuv_ast::Function function{
      .params = std::move(params),
      .decorators = std::move(decorators),
      .span = {},
      .body = kuv_ast::BlockStmt{.span = {}, .stmts = std::move(body)},
  };
  return build::method(build::ident("componentSet" + *camel), std::move(function),
                       /*is_override=*/false);
}

}  // namespace

// Reads `title` and `'title'` as the same text. Callers compare option names through this, so both
// spellings work; any other kind of key gives the error.
kuv_common::Result<kuv_common::InternedStr> find_prop_name(const kuv_ast::PropName& name) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&name)) return ident->sym;
  if (const auto* str = std::get_if<kuv_ast::Str>(&name)) return str->value;
  return kuv_common::fail(std::string(kStringKeysOnly));
}

kuv_common::Result<ComponentProps> create_component_props(
    const std::vector<kuv_ast::PropOrSpread>& props, bool with_setters) {
  ComponentProps out;
  for (const kuv_ast::PropOrSpread& entry : props) {
    const kuv_ast::KeyValueProp* decl = key_value_of(entry);
    if (decl == nullptr) continue;
    const auto* options = std::get_if<kuv_ast::ObjectLit>(&*decl->value);
    // Entries such as `title: String` are left out before their key is read, so an unusual key
    // there is no error.
    if (options == nullptr) continue;
    auto name = find_prop_name(decl->key);
    if (!name) return std::unexpected(std::move(name.error()));

    std::optional<kuv_ast::Ident> type;
    std::optional<Expr> value;
    for (const kuv_ast::PropOrSpread& inner : options->props) {
      const kuv_ast::KeyValueProp* option = key_value_of(inner);
      if (option == nullptr) continue;
      auto key = find_prop_name(option->key);
      if (!key) return std::unexpected(std::move(key.error()));
      if (key->view() == "type") {
        // A type that is no identifier, such as `[String, Number]`, leaves `type` as it was. When
        // nothing sets it, the prop is skipped below. For repeated keys the last usable one
        // counts.
        if (const auto* id = std::get_if<kuv_ast::Ident>(&*option->value)) type = *id;
      } else if (key->view() == "default") {
        value = *option->value;
      }
    }
    if (!type) continue;
    // `{ type: Boolean }` becomes a field with value false; `{ type: String }` has no value and
    // becomes an optional field. An explicit default is never replaced.
    if (!value && type->sym.view() == "Boolean") {
      value = Expr(kuv_ast::Lit(kuv_ast::Bool{.span = {}, .value = false}));
    }

    if (with_setters) {
      // Has to run before the field is built, which moves `type` away.
      auto setter = create_prop_setter(*name, *type);
      if (!setter) return std::unexpected(std::move(setter.error()));
      out.setters.push_back(std::move(*setter));
    }
    const bool is_optional = !value.has_value();
    std::optional<Box<Expr>> boxed_value;
    if (value) boxed_value = build::boxed(std::move(*value));
    out.fields.push_back(kuv_ast::ClassMember(kuv_ast::ClassProp{
        .span = {},
        .key = kuv_ast::PropName(build::ident(*name)),
        .value = std::move(boxed_value),
        .type_ann = build::type_ann(build::type_ref(std::move(*type))),
        .is_optional = is_optional,
    }));
  }
  return out;
}

kuv_ast::Stmt create_component_watch_stmt(kuv_common::InternedStr name,
                                          const kuv_ast::Function& handler, bool is_ios) {
  std::vector<kuv_ast::Pat> params;
  std::optional<kuv_ast::TsType> type_arg;
  for (const kuv_ast::Param& param : handler.params) {
    const auto* binding = std::get_if<kuv_ast::BindingIdent>(&param.pat);
    // Destructuring patterns are dropped, so the arrow function may take fewer parameters than the
    // handler.
    if (binding == nullptr) continue;
    if (is_ios) {
      params.push_back(
          kuv_ast::Pat(kuv_ast::BindingIdent{.id = binding->id, .type_ann = binding->type_ann}));
      continue;
    }
    params.push_back(kuv_ast::Pat(kuv_ast::BindingIdent::from(binding->id)));
    // A later typed parameter overwrites an earlier one: for Kotlin, `(a: Int, b: String)` on a
    // watched "x" gives `this.$watch<String>("x", (a, b) => ...)`.
    if (binding->type_ann) type_arg = *(*binding->type_ann)->type_ann;
  }

  // A handler without a body gets an empty block.
  kuv_ast::ArrowExpr arrow{
      .span = {},
      .params = std::move(params),
      .body = kuv_ast::BlockStmtOrExpr(handler.body ? *handler.body
                                                    : kuv_ast::BlockStmt{.span = {}, .stmts = {}}),
  };
  std::vector<kuv_ast::ExprOrSpread> args;
  args.push_back(build::arg(build::str_expr(name)));
  args.push_back(build::arg(Expr(std::move(arrow))));
  kuv_ast::CallExpr call = build::call(build::this_member("$watch"), std::move(args));
  if (type_arg) {
    std::vector<Box<kuv_ast::TsType>> type_args;
    type_args.push_back(build::boxed(std::move(*type_arg)));
    call.type_args =
        build::boxed(kuv_ast::TsTypeParamInstantiation{.span = {}, .params = std::move(type_args)});
  }
  return build::expr_stmt(Expr(std::move(call)));
}

kuv_common::Result<std::vector<kuv_ast::Stmt>> create_component_watch_stmts(
    const kuv_ast::ObjectLit& watch, bool is_ios) {
  std::vector<kuv_ast::Stmt> out;
  for (const kuv_ast::PropOrSpread& entry : watch.props) {
    const kuv_ast::Prop* prop = prop_of(entry);
    if (prop == nullptr) continue;
    if (const auto* method = std::get_if<kuv_ast::MethodProp>(prop)) {
      auto name = find_prop_name(method->key);
      if (!name) return std::unexpected(std::move(name.error()));
      out.push_back(create_component_watch_stmt(*name, *method->function, is_ios));
      continue;
    }
    const auto* kv = std::get_if<kuv_ast::KeyValueProp>(prop);
    if (kv == nullptr) continue;
    auto name = find_prop_name(kv->key);
    if (!name) return std::unexpected(std::move(name.error()));
    const auto* options = std::get_if<kuv_ast::ObjectLit>(&*kv->value);
    if (options == nullptr) continue;
    for (const kuv_ast::PropOrSpread& inner : options->props) {
      const kuv_ast::Prop* option = prop_of(inner);
      if (option == nullptr) continue;
      // Stays null for key-value options whose value is no function expression, an arrow function
      // included; such a "handler" gives no statement.
      const kuv_ast::Function* handler = nullptr;
      const kuv_ast::PropName* key = nullptr;
      if (const auto* m = std::get_if<kuv_ast::MethodProp>(option)) {
        key = &m->key;
        handler = m->function.get();
      } else if (const auto* v = std::get_if<kuv_ast::KeyValueProp>(option)) {
        key = &v->key;
        if (const auto* fn = std::get_if<kuv_ast::FnExpr>(&*v->value)) handler = fn->function.get();
      } else {
        continue;
      }
      // The key is read even for options other than "handler", so an unreadable one fails the
      // whole watch object.
      auto inner_key = find_prop_name(*key);
      if (!inner_key) return std::unexpected(std::move(inner_key.error()));
      if (inner_key->view() == "handler" && handler != nullptr) {
        out.push_back(create_component_watch_stmt(*name, *handler, is_ios));
      }
    }
  }
  return out;
}

}  // namespace kuv_transforms::component
