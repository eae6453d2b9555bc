// Small builders for the nodes that the component transform generates. Every
// node made here carries the empty span and so the empty hygiene context.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_transforms::component::build {

inline kuv_ast::Ident ident(kuv_common::InternedStr name) {
  return kuv_ast::Ident::new_(name, kuv_common::SourceSpan::dummy());
}
inline kuv_ast::Ident ident(std::string_view name) { return ident(kuv_common::InternedStr(name)); }
// A string literal converts equally well to a string_view and to a std::string, so without this
// overload a call with a literal would be ambiguous.
inline kuv_ast::Ident ident(const char* name) { return ident(std::string_view(name)); }
inline kuv_ast::Ident ident(const std::string& name) { return ident(std::string_view(name)); }

// Takes the name by value, so a literal arrives as `const char*`, and leaves the choice of the
// matching `ident` overload to the argument's type.
template <class Name>
kuv_ast::Expr ident_expr(Name name) {
  return kuv_ast::Expr(ident(name));
}

// The box type follows the argument's type: a `Box<Expr>` needs a value already wrapped in Expr,
// since boxing a bare CallExpr gives a `Box<CallExpr>`. The parameter is taken by value, so a
// caller's lvalue is copied unless it is moved in.
template <class T>
kuv_ast::Box<T> boxed(T value) {
  return kuv_ast::Box<T>(std::move(value));
}

inline kuv_ast::Str str(kuv_common::InternedStr value) {
  return kuv_ast::Str{.span = {}, .value = value, .raw = std::nullopt};
}
inline kuv_ast::Expr str_expr(kuv_common::InternedStr value) {
  return kuv_ast::Expr(kuv_ast::Lit(str(value)));
}

// The empty `spread` makes this a plain argument and not `...value`.
inline kuv_ast::ExprOrSpread arg(kuv_ast::Expr value) {
  return kuv_ast::ExprOrSpread{.spread = std::nullopt, .expr = boxed(std::move(value))};
}

// `this.<prop>`.
inline kuv_ast::Expr this_member(std::string_view prop) {
  return kuv_ast::Expr(kuv_ast::MemberExpr{
      .span = {},
      .obj = boxed(kuv_ast::Expr(kuv_ast::ThisExpr{.span = {}})),
      .prop = kuv_ast::MemberProp(ident(prop)),
  });
}

// `type_args` starts out empty; a caller that wants `f<T>(...)` can set it on the returned
// CallExpr before wrapping that in an Expr.
inline kuv_ast::CallExpr call(kuv_ast::Expr callee, std::vector<kuv_ast::ExprOrSpread> args) {
  return kuv_ast::CallExpr{
      .span = {},
      .callee = kuv_ast::Callee(boxed(std::move(callee))),
      .args = std::move(args),
      .type_args = std::nullopt,
  };
}

// `<left> = <right>` with `left` as given (an expression or a pattern).
inline kuv_ast::Expr assign(kuv_ast::PatOrExpr left, kuv_ast::Expr right) {
  return kuv_ast::Expr(kuv_ast::AssignExpr{
      .span = {},
      .op = kuv_ast::AssignOp::Assign,
      .left = std::move(left),
      .right = boxed(std::move(right)),
  });
}

// `@<name>(<argument>)`.
inline kuv_ast::Decorator call_decorator(std::string_view name, kuv_ast::Expr argument) {
  // Takes exactly one argument; passing an assignment built by `assign` gives the named form, as
  // in `@JSMethod(uiThread = true)`.
  std::vector<kuv_ast::ExprOrSpread> args;
  args.push_back(arg(std::move(argument)));
  return kuv_ast::Decorator{
      .span = {},
      .expr = boxed(kuv_ast::Expr(call(ident_expr(name), std::move(args)))),
  };
}

inline kuv_ast::Stmt expr_stmt(kuv_ast::Expr expr) {
  return kuv_ast::Stmt(kuv_ast::ExprStmt{.span = {}, .expr = boxed(std::move(expr))});
}

inline kuv_ast::TsType type_ref(kuv_ast::Ident name,
                                std::vector<kuv_ast::Box<kuv_ast::TsType>> args = {}) {
  // Left absent for an empty list, so a plain name has no type arguments at all rather than an
  // empty `<>`. With one `unknown` in the list, `AbsVContainer` becomes `AbsVContainer<unknown>`.
  std::optional<kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>> params;
  if (!args.empty()) {
    params = boxed(kuv_ast::TsTypeParamInstantiation{.span = {}, .params = std::move(args)});
  }
  return kuv_ast::TsType(kuv_ast::TsTypeRef{
      .span = {},
      .type_name = kuv_ast::TsEntityName(std::move(name)),
      .type_params = std::move(params),
  });
}

inline kuv_ast::TsType keyword_type(kuv_ast::TsKeywordTypeKind kind) {
  return kuv_ast::TsType(kuv_ast::TsKeywordType{.span = {}, .kind = kind});
}

// Two boxes are made: the annotation node holds its type boxed, and is boxed itself for the nodes
// that store it.
inline kuv_ast::Box<kuv_ast::TsTypeAnn> type_ann(kuv_ast::TsType type) {
  return boxed(kuv_ast::TsTypeAnn{.span = {}, .type_ann = boxed(std::move(type))});
}

// A plain method member named `key`: not static, no accessibility, neither
// abstract nor optional.
inline kuv_ast::ClassMember method(kuv_ast::Ident key, kuv_ast::Function function, bool is_override,
                                   bool is_static = false) {
  return kuv_ast::ClassMember(kuv_ast::ClassMethod{
      .span = {},
      .key = kuv_ast::PropName(std::move(key)),
      .function = boxed(std::move(function)),
      .kind = kuv_ast::MethodKind::Method,
      .is_static = is_static,
      .accessibility = std::nullopt,
      .is_abstract = false,
      .is_optional = false,
      .is_override = is_override,
  });
}

}  // namespace kuv_transforms::component::build
