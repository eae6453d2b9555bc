// Builders of the nodes that passes make, by named fields so that a new
// field cannot shift values. A made node carries the span it is given; the
// empty span (the default) records no source-map position and has the empty
// hygiene context.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_ast::build {

// The identifier `name`; the empty span records no source-map position.
inline Ident ident(kuv_common::InternedStr name, kuv_common::SourceSpan span = {}) {
  return Ident::new_(name, span);
}
inline Ident ident(std::string_view name, kuv_common::SourceSpan span = {}) {
  return ident(kuv_common::InternedStr(name), span);
}
inline Ident ident(const char* name, kuv_common::SourceSpan span = {}) {
  return ident(std::string_view(name), span);
}
inline Ident ident(const std::string& name, kuv_common::SourceSpan span = {}) {
  return ident(std::string_view(name), span);
}

// The identifier expression `name`.
template <class Name>
Expr ident_expr(Name name, kuv_common::SourceSpan span = {}) {
  return Expr(ident(name, span));
}

template <class T>
Box<T> boxed(T value) {
  return Box<T>(std::move(value));
}

inline Str str(kuv_common::InternedStr value) {
  return Str{.span = {}, .value = value, .raw = std::nullopt};
}
inline Expr str_expr(kuv_common::InternedStr value) { return Expr(Lit(str(value))); }

// An argument without a spread mark.
inline ExprOrSpread arg(Box<Expr> value) {
  return ExprOrSpread{.spread = std::nullopt, .expr = std::move(value)};
}
inline ExprOrSpread arg(Expr value) { return arg(boxed(std::move(value))); }

// `this.<prop>`.
inline Expr this_member(std::string_view prop) {
  return Expr(MemberExpr{
      .span = {},
      .obj = boxed(Expr(ThisExpr{.span = {}})),
      .prop = MemberProp(ident(prop)),
  });
}

inline CallExpr call(Expr callee, std::vector<ExprOrSpread> args) {
  return CallExpr{
      .span = {},
      .callee = Callee(boxed(std::move(callee))),
      .args = std::move(args),
      .type_args = std::nullopt,
  };
}

// `<left> = <right>` with `left` as given (an expression or a pattern).
inline Expr assign(PatOrExpr left, Expr right) {
  return Expr(AssignExpr{
      .span = {},
      .op = AssignOp::Assign,
      .left = std::move(left),
      .right = boxed(std::move(right)),
  });
}

// `@<name>(<argument>)`.
inline Decorator call_decorator(std::string_view name, Expr argument) {
  std::vector<ExprOrSpread> args;
  args.push_back(arg(std::move(argument)));
  return Decorator{
      .span = {},
      .expr = boxed(Expr(call(ident_expr(name), std::move(args)))),
  };
}

inline Stmt expr_stmt(Expr expr) {
  return Stmt(ExprStmt{.span = {}, .expr = boxed(std::move(expr))});
}

inline TsType type_ref(Ident name, std::vector<Box<TsType>> args = {}) {
  std::optional<Box<TsTypeParamInstantiation>> params;
  if (!args.empty()) {
    params = boxed(TsTypeParamInstantiation{.span = {}, .params = std::move(args)});
  }
  return TsType(TsTypeRef{
      .span = {},
      .type_name = TsEntityName(std::move(name)),
      .type_params = std::move(params),
  });
}

inline TsType keyword_type(TsKeywordTypeKind kind) {
  return TsType(TsKeywordType{.span = {}, .kind = kind});
}

inline Box<TsTypeAnn> type_ann(TsType type) {
  return boxed(TsTypeAnn{.span = {}, .type_ann = boxed(std::move(type))});
}

// A plain method member named `key`: not static, no accessibility, neither
// abstract nor optional.
inline ClassMember method(Ident key, Function function, bool is_override, bool is_static = false) {
  return ClassMember(ClassMethod{
      .span = {},
      .key = PropName(std::move(key)),
      .function = boxed(std::move(function)),
      .kind = MethodKind::Method,
      .is_static = is_static,
      .accessibility = std::nullopt,
      .is_abstract = false,
      .is_optional = false,
      .is_override = is_override,
  });
}

}  // namespace kuv_ast::build
