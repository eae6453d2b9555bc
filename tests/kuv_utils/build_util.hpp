// Small builders for hand-made syntax trees, so the utility tests stand on
// their own. Identifiers are made global (`glob`, carrying the test
// context's unresolved context) or local (`loc`, another context).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_utils/utils.hpp"

namespace kuv_utils_test {

using namespace kuv_ast;
using kuv_common::BytePosition;
using kuv_common::HygieneContext;
using kuv_common::InternedStr;
using kuv_common::SharedStr;
using kuv_common::SourceSpan;

inline constexpr HygieneContext kGlobal{7};
inline constexpr HygieneContext kLocal{9};

inline kuv_utils::ExprCtx ctx() { return kuv_utils::ExprCtx{kGlobal, false}; }

inline SourceSpan sp(uint32_t lo = 1, uint32_t hi = 2, HygieneContext c = HygieneContext()) {
  return SourceSpan(BytePosition(lo), BytePosition(hi), c);
}

template <class T>
Box<T> bx(T v) {
  return Box<T>(std::move(v));
}

inline Ident ident(std::string_view name, HygieneContext c = kLocal) {
  return Ident{sp(1, 2, c), InternedStr(name), false};
}
inline Expr glob(std::string_view name) { return Expr(ident(name, kGlobal)); }
inline Expr loc(std::string_view name) { return Expr(ident(name, kLocal)); }

inline Expr num(double v) { return Expr(Lit(Number{sp(), v, std::nullopt})); }
inline Str str_node(std::string_view v, std::optional<std::string_view> raw = std::nullopt) {
  std::string r = raw ? std::string(*raw) : "\"" + std::string(v) + "\"";
  return Str{sp(), InternedStr(v), SharedStr(r)};
}
inline Expr str(std::string_view v) { return Expr(Lit(str_node(v))); }
inline Expr boolean(bool v) { return Expr(Lit(Bool{sp(), v})); }
inline Expr null() { return Expr(Lit(Null{sp()})); }
inline Expr bigint(int64_t v) {
  return Expr(Lit(BigInt{sp(), kuv_common::BigIntValue(v), std::nullopt}));
}
inline Expr regex() { return Expr(Lit(Regex{sp(), SharedStr("a"), SharedStr("")})); }
inline Expr jsx_text() { return Expr(Lit(JSXText{sp(), SharedStr("t"), SharedStr("t")})); }
inline Expr this_() { return Expr(ThisExpr{sp()}); }
inline Expr invalid() { return Expr(Invalid{sp()}); }

inline Expr unary(UnaryOp op, Expr arg) { return Expr(UnaryExpr{sp(), op, bx(std::move(arg))}); }
inline Expr update(Expr arg) {
  return Expr(UpdateExpr{sp(), UpdateOp::PlusPlus, true, bx(std::move(arg))});
}
inline Expr bin(BinaryOp op, Expr l, Expr r) {
  return Expr(BinExpr{sp(), op, bx(std::move(l)), bx(std::move(r))});
}
inline Expr assign(AssignOp op, Expr target, Expr value) {
  return Expr(AssignExpr{sp(), op, PatOrExpr(bx(std::move(target))), bx(std::move(value))});
}
inline Expr paren(Expr e) { return Expr(ParenExpr{sp(), bx(std::move(e))}); }
inline Expr cond(Expr t, Expr c, Expr a) {
  return Expr(CondExpr{sp(), bx(std::move(t)), bx(std::move(c)), bx(std::move(a))});
}
inline Expr as_const(Expr e) { return Expr(TsConstAssertion{sp(), bx(std::move(e))}); }
inline Expr await_(Expr e) { return Expr(AwaitExpr{sp(), bx(std::move(e))}); }

template <class... E>
std::vector<Box<Expr>> boxes(E... es) {
  std::vector<Box<Expr>> out;
  (out.push_back(bx(std::move(es))), ...);
  return out;
}
template <class... E>
Expr seq(E... es) {
  return Expr(SeqExpr{sp(), boxes(std::move(es)...)});
}

inline ExprOrSpread arg(Expr e) { return ExprOrSpread{std::nullopt, bx(std::move(e))}; }
inline ExprOrSpread spread(Expr e) { return ExprOrSpread{sp(), bx(std::move(e))}; }

template <class... A>
std::vector<ExprOrSpread> args(A... a) {
  std::vector<ExprOrSpread> out;
  (out.push_back(std::move(a)), ...);
  return out;
}
inline Expr call(Expr callee, std::vector<ExprOrSpread> a = {}) {
  return Expr(CallExpr{sp(), Callee(bx(std::move(callee))), std::move(a), std::nullopt});
}
// `f()`, the stock call whose effects are unknown.
inline Expr f_call() { return call(glob("f")); }
inline Expr super_call() { return Expr(CallExpr{sp(), Callee(Super{sp()}), {}, std::nullopt}); }
inline Expr import_call(Expr source) {
  return Expr(CallExpr{sp(), Callee(Import{sp()}), args(arg(std::move(source))), std::nullopt});
}
inline Expr new_(Expr callee, std::optional<std::vector<ExprOrSpread>> a = std::nullopt) {
  return Expr(NewExpr{sp(), bx(std::move(callee)), std::move(a), std::nullopt});
}
inline Expr member(Expr obj, std::string_view prop) {
  return Expr(MemberExpr{sp(), bx(std::move(obj)), MemberProp(ident(prop, HygieneContext()))});
}
inline Expr computed_member(Expr obj, Expr prop) {
  return Expr(MemberExpr{sp(), bx(std::move(obj)),
                         MemberProp(ComputedPropName{sp(), bx(std::move(prop))})});
}
inline Expr opt_call(Expr callee) {
  return Expr(OptChainExpr{sp(), sp(),
                           OptChainBase(OptCall{sp(), bx(std::move(callee)), {}, std::nullopt})});
}
inline Expr opt_member(Expr obj, std::string_view prop) {
  return Expr(OptChainExpr{sp(), sp(),
                           OptChainBase(MemberExpr{sp(), bx(std::move(obj)),
                                                   MemberProp(ident(prop, HygieneContext()))})});
}
inline Expr tpl(std::vector<Box<Expr>> exprs) {
  std::vector<TplElement> quasis;
  for (size_t i = 0; i <= exprs.size(); ++i)
    quasis.push_back(TplElement{sp(), i == exprs.size(), SharedStr("q"), SharedStr("q")});
  return Expr(Tpl{sp(), std::move(exprs), std::move(quasis)});
}
inline Expr tagged(Expr tag, std::vector<Box<Expr>> exprs) {
  Expr t = tpl(std::move(exprs));
  return Expr(
      TaggedTpl{sp(), bx(std::move(tag)), std::nullopt, std::move(std::get<Tpl>(t.base()))});
}

// Array literal elements: present (`el`), spread (`spread_el`) or a hole
// (`hole`).
using Elem = std::optional<ExprOrSpread>;
inline Elem el(Expr e) { return arg(std::move(e)); }
inline Elem spread_el(Expr e) { return spread(std::move(e)); }
inline Elem hole() { return std::nullopt; }
template <class... X>
Expr array(X... xs) {
  std::vector<Elem> elems;
  (elems.push_back(std::move(xs)), ...);
  return Expr(ArrayLit{sp(), std::move(elems)});
}

// Object literal members.
inline PropName key(std::string_view name) { return PropName(ident(name, HygieneContext())); }
inline PropName str_key(std::string_view v) { return PropName(str_node(v)); }
inline PropName num_key(double v) { return PropName(Number{sp(), v, std::nullopt}); }
inline PropName computed_key(Expr e) { return PropName(ComputedPropName{sp(), bx(std::move(e))}); }
inline PropName bigint_key(int64_t v) {
  return PropName(BigInt{sp(), kuv_common::BigIntValue(v), std::nullopt});
}

inline PropOrSpread kv(PropName k, Expr v) {
  return PropOrSpread(bx(Prop(KeyValueProp{std::move(k), bx(std::move(v))})));
}
inline PropOrSpread kv(std::string_view k, Expr v) { return kv(key(k), std::move(v)); }
inline PropOrSpread shorthand(std::string_view name) { return PropOrSpread(bx(Prop(ident(name)))); }
inline PropOrSpread assign_prop(std::string_view name, Expr v) {
  return PropOrSpread(bx(Prop(AssignProp{ident(name), bx(std::move(v))})));
}
inline PropOrSpread obj_spread(Expr e) {
  return PropOrSpread(SpreadElement{sp(), bx(std::move(e))});
}

inline BlockStmt block(std::vector<Stmt> stmts = {}) { return BlockStmt{sp(), std::move(stmts)}; }

inline Function function(std::vector<Param> params,
                         std::optional<std::vector<Stmt>> body = std::vector<Stmt>{}) {
  return Function{std::move(params),
                  {},
                  sp(),
                  body ? std::optional<BlockStmt>(block(std::move(*body))) : std::nullopt,
                  false,
                  false,
                  std::nullopt,
                  std::nullopt};
}
inline PropOrSpread getter(PropName k) {
  return PropOrSpread(bx(Prop(GetterProp{sp(), std::move(k), std::nullopt, block()})));
}
inline PropOrSpread method(PropName k, std::vector<Stmt> body = {}) {
  return PropOrSpread(bx(Prop(MethodProp{std::move(k), bx(function({}, std::move(body)))})));
}

template <class... P>
Expr object(P... ps) {
  std::vector<PropOrSpread> props;
  (props.push_back(std::move(ps)), ...);
  return Expr(ObjectLit{sp(), std::move(props), std::nullopt});
}

// Patterns.
inline Pat bind(std::string_view name, HygieneContext c = kLocal) {
  return Pat(BindingIdent{ident(name, c), std::nullopt});
}
inline Pat with_default(Pat left, Expr value) {
  return Pat(AssignPat{sp(), bx(std::move(left)), bx(std::move(value)), std::nullopt});
}
inline Pat rest(Pat arg) { return Pat(RestPat{sp(), sp(), bx(std::move(arg)), std::nullopt}); }
inline Pat array_pat(std::vector<std::optional<Pat>> elems) {
  return Pat(ArrayPat{sp(), std::move(elems), false, std::nullopt});
}
inline ObjectPatProp kv_pat(PropName k, Pat v) {
  return ObjectPatProp(KeyValuePatProp{std::move(k), bx(std::move(v))});
}
inline ObjectPatProp short_pat(std::string_view name, std::optional<Expr> def = std::nullopt) {
  std::optional<Box<Expr>> d;
  if (def) d = bx(std::move(*def));
  return ObjectPatProp(AssignPatProp{sp(), ident(name), std::move(d)});
}
inline ObjectPatProp rest_pat_prop(Pat arg) {
  return ObjectPatProp(RestPat{sp(), sp(), bx(std::move(arg)), std::nullopt});
}
inline Pat object_pat(std::vector<ObjectPatProp> props) {
  return Pat(ObjectPat{sp(), std::move(props), false, std::nullopt});
}
inline Param param(Pat p) { return Param{sp(), {}, std::move(p)}; }

inline Expr fn_expr(std::vector<Param> params, std::vector<Stmt> body = {}) {
  return Expr(FnExpr{std::nullopt, bx(function(std::move(params), std::move(body)))});
}
inline Expr arrow(std::vector<Pat> params, Expr body) {
  return Expr(ArrowExpr{sp(), std::move(params), BlockStmtOrExpr(bx(std::move(body))), false, false,
                        std::nullopt, std::nullopt});
}
inline Expr arrow_block(std::vector<Pat> params, std::vector<Stmt> body) {
  return Expr(ArrowExpr{sp(), std::move(params), BlockStmtOrExpr(block(std::move(body))), false,
                        false, std::nullopt, std::nullopt});
}

// Statements and declarations.
inline Stmt expr_stmt(Expr e) { return Stmt(ExprStmt{sp(), bx(std::move(e))}); }
inline Stmt empty_stmt() { return Stmt(EmptyStmt{sp()}); }
inline Stmt block_stmt(std::vector<Stmt> stmts = {}) { return Stmt(block(std::move(stmts))); }
inline VarDeclarator declarator(Pat name, std::optional<Expr> init = std::nullopt) {
  std::optional<Box<Expr>> i;
  if (init) i = bx(std::move(*init));
  return VarDeclarator{sp(), std::move(name), std::move(i), false};
}
inline Box<VarDecl> var_decl_node(VarDeclKind kind, std::vector<VarDeclarator> decls) {
  return bx(VarDecl{sp(), kind, false, std::move(decls)});
}
inline Stmt var_decl(VarDeclKind kind, std::vector<VarDeclarator> decls) {
  return Stmt(Decl(var_decl_node(kind, std::move(decls))));
}
inline Stmt var1(VarDeclKind kind, std::string_view name, std::optional<Expr> init = std::nullopt) {
  std::vector<VarDeclarator> ds;
  ds.push_back(declarator(bind(name), std::move(init)));
  return var_decl(kind, std::move(ds));
}
inline Stmt fn_decl(std::string_view name, std::vector<Param> params, std::vector<Stmt> body) {
  return Stmt(Decl(FnDecl{ident(name), false, bx(function(std::move(params), std::move(body)))}));
}
inline Class class_node(std::vector<ClassMember> body = {},
                        std::optional<Expr> super_class = std::nullopt) {
  std::optional<Box<Expr>> sc;
  if (super_class) sc = bx(std::move(*super_class));
  return Class{sp(), {}, std::move(body), {}, std::move(sc), false, std::nullopt, std::nullopt, {}};
}
inline Stmt class_decl(std::string_view name, std::vector<ClassMember> body = {}) {
  return Stmt(Decl(ClassDecl{ident(name), false, bx(class_node(std::move(body)))}));
}
inline Expr class_expr(Class c) { return Expr(ClassExpr{std::nullopt, bx(std::move(c))}); }
inline ClassMember class_method(PropName k, std::vector<Param> params = {},
                                std::vector<Stmt> body = {}, MethodKind kind = MethodKind::Method,
                                bool is_static = false) {
  return ClassMember(ClassMethod{sp(), std::move(k),
                                 bx(function(std::move(params), std::move(body))), kind, is_static,
                                 std::nullopt, false, false, false});
}
inline ClassMember class_prop(PropName k, std::optional<Expr> value = std::nullopt,
                              bool is_static = false) {
  std::optional<Box<Expr>> v;
  if (value) v = bx(std::move(*value));
  return ClassMember(ClassProp{sp(),
                               std::move(k),
                               std::move(v),
                               std::nullopt,
                               is_static,
                               {},
                               std::nullopt,
                               false,
                               false,
                               false,
                               false,
                               false,
                               false,
                               std::nullopt,
                               std::nullopt});
}
inline ClassMember static_block(std::vector<Stmt> body) {
  return ClassMember(StaticBlock{sp(), block(std::move(body))});
}

inline Stmt if_stmt(Expr test, Stmt cons) {
  return Stmt(IfStmt{sp(), bx(std::move(test)), bx(std::move(cons)), std::nullopt});
}
inline Stmt try_catch(std::vector<Stmt> body, std::optional<Pat> param, std::vector<Stmt> handler) {
  return Stmt(
      bx(TryStmt{sp(), block(std::move(body)),
                 CatchClause{sp(), std::move(param), block(std::move(handler))}, std::nullopt}));
}
inline Stmt for_stmt(Box<VarDecl> init, std::vector<Stmt> body) {
  return Stmt(ForStmt{sp(), VarDeclOrExpr(std::move(init)), std::nullopt, std::nullopt,
                      bx(block_stmt(std::move(body)))});
}

template <class... S>
std::vector<Stmt> stmts(S... s) {
  std::vector<Stmt> out;
  (out.push_back(std::move(s)), ...);
  return out;
}

}  // namespace kuv_utils_test
