// Builds the nodes that only passes make (no raw text, no parenthesis
// nodes, if-expressions, class names on object literals), for the printers'
// suites.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"

namespace kuv_test {

namespace build {

using namespace kuv_ast;
using kuv_common::SourceSpan;

// Takes the node by value and moves it into its box, so a caller hands over a whole subtree and
// must not read it again after a std::move.
inline Box<Expr> bx(Expr e) { return Box<Expr>(std::move(e)); }
inline Ident id(std::string_view name) {
  return Ident{.span = SourceSpan(), .sym = kuv_common::InternedStr(name), .optional = false};
}
inline Expr ident(std::string_view name) { return Expr(id(name)); }
// With no source spelling kept, a printer has only the double to go on: num(1) and num(1.0) build
// the same node.
inline Expr num(double v) {
  return Expr(Lit(Number{.span = SourceSpan(), .value = v, .raw = std::nullopt}));
}
// The value goes in as given, with no quoting or escaping done here.
inline Expr str(std::string_view value) {
  return Expr(
      Lit(Str{.span = SourceSpan(), .value = kuv_common::InternedStr(value), .raw = std::nullopt}));
}
// Grouping lives only in the shape of the tree: a sum passed as the left operand of a product gets
// no ParenExpr around it. A case that wants one calls paren itself.
inline Expr bin(BinaryOp op, Expr l, Expr r) {
  return Expr(
      BinExpr{.span = SourceSpan(), .op = op, .left = bx(std::move(l)), .right = bx(std::move(r))});
}
inline Expr paren(Expr e) {
  return Expr(ParenExpr{.span = SourceSpan(), .expr = bx(std::move(e))});
}
// The property is stored as an identifier, not a computed key; nested calls build chains, so
// member(member(ident("a"), "b"), "c") is a.b.c.
inline Expr member(Expr obj, std::string_view prop) {
  return Expr(
      MemberExpr{.span = SourceSpan(), .obj = bx(std::move(obj)), .prop = MemberProp(id(prop))});
}
inline Stmt expr_stmt(Expr e) {
  return Stmt(ExprStmt{.span = SourceSpan(), .expr = bx(std::move(e))});
}
// The if-expression the Conditional pass makes of `test ? cons : alt`.
inline Expr if_expr(Expr test, Expr cons, Expr alt) {
  // The branches of an IfStmt are statements, so each value is wrapped by expr_stmt before it is
  // boxed.
  return Expr(IfStmt{.span = SourceSpan(),
                     .test = bx(std::move(test)),
                     .cons = Box<Stmt>(expr_stmt(std::move(cons))),
                     .alt = Box<Stmt>(expr_stmt(std::move(alt)))});
}
// Without args the call holds an empty list, unlike new_bare, whose list is absent.
inline Expr call(Expr callee, std::vector<Expr> args = {}) {
  std::vector<ExprOrSpread> list;
  for (auto& a : args)
    list.push_back(ExprOrSpread{.spread = std::nullopt, .expr = bx(std::move(a))});
  return Expr(CallExpr{.span = SourceSpan(),
                       .callee = Callee(bx(std::move(callee))),
                       .args = std::move(list),
                       .type_args = std::nullopt});
}
// `new <callee>` without an argument list.
inline Expr new_bare(Expr callee) {
  return Expr(NewExpr{.span = SourceSpan(),
                      .callee = bx(std::move(callee)),
                      .args = std::nullopt,
                      .type_args = std::nullopt});
}
inline PropOrSpread key_value(std::string_view key, Expr value) {
  return PropOrSpread(
      Box<Prop>(Prop(KeyValueProp{.key = PropName(id(key)), .value = bx(std::move(value))})));
}
inline Expr object(std::vector<PropOrSpread> props, std::optional<std::string_view> class_name) {
  // Only nullopt leaves super_class unset; an empty name would still set it.
  return Expr(ObjectLit{
      .span = SourceSpan(),
      .props = std::move(props),
      .super_class = class_name ? std::optional<kuv_ast::NodeText>(kuv_ast::NodeText(*class_name))
                                : std::nullopt});
}

// Wraps the parsed items in `module N { ... }`, or, with `dotted`, in
// `module N.Inner { ... }` (a declaration nested in the body).
inline std::function<void(Module&)> into_namespace(bool dotted) {
  // The flag is captured by value, so the returned function outlives this call and can be applied
  // to several modules.
  return [dotted](Module& module) {
    TsModuleBlock block{.span = {}, .body = std::move(module.body)};
    TsNamespaceBody body(std::move(block));
    if (dotted) {
      // The right side is built in full before the assignment, so the old body can be moved into
      // the box of its own replacement.
      body = TsNamespaceBody(TsNamespaceDecl{.span = {},
                                             .declare = false,
                                             .global = false,
                                             .id = id("Inner"),
                                             .body = Box<TsNamespaceBody>(std::move(body))});
    }
    // The items were moved out above, which leaves the vector in an unspecified state; clearing it
    // ensures that the namespace becomes the module's single item.
    module.body.clear();
    module.body.emplace_back(Stmt(Decl(Box(TsModuleDecl{.span = {},
                                                        .declare = false,
                                                        .global = false,
                                                        .id = TsModuleName(id("N")),
                                                        .body = std::move(body)}))));
  };
}

}  // namespace build

}  // namespace kuv_test
