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
#include "kuv_common/shared_str.hpp"
#include "kuv_utils/utils.hpp"

namespace kuv_utils_test {

using namespace kuv_ast;
using kuv_common::BytePosition;
using kuv_common::HygieneContext;
using kuv_common::InternedStr;
using kuv_common::SharedStr;
using kuv_common::SourceSpan;

// What counts is that the two values differ: glob() names match the context that ctx() hands out,
// loc() names do not.
inline constexpr HygieneContext kGlobal{7};
// Also the default context of ident() and bind(), so names in patterns and declarations are local
// unless the caller passes another. It must stay different from the 3 used by sample_function() in
// collectors_test.cpp, where filters on 3 and on kLocal are expected to split the names between
// them.
inline constexpr HygieneContext kLocal{9};

// Returns a fresh value on each call, so a test that changes its copy does not affect another
// test.
inline kuv_utils::ExprCtx ctx() { return kuv_utils::ExprCtx{kGlobal, false}; }

// Positions default to 1 and 2 rather than 0. A span cleared to 0..0 can then be told from an
// untouched one, without which the DropSpan test would prove little.
inline SourceSpan sp(uint32_t lo = 1, uint32_t hi = 2, HygieneContext c = HygieneContext()) {
  return SourceSpan(BytePosition(lo), BytePosition(hi), c);
}

// T is deduced from the argument, so a node must be wrapped in its variant before it is boxed:
// bx(Prop(KeyValueProp{...})) gives a Box<Prop>, while bx(KeyValueProp{...}) gives a
// Box<KeyValueProp>, a different type.
template <class T>
Box<T> bx(T v) {
  return Box<T>(std::move(v));
}

// The context is stored in the span, not beside the name. Two identifiers with the same name and
// different contexts share a symbol and differ in span.ctxt alone, so code that replaces the span
// has to pass the context again.
inline Ident ident(std::string_view name, HygieneContext c = kLocal) {
  return Ident{.span = sp(1, 2, c), .sym = InternedStr(name), .optional = false};
}
inline Expr glob(std::string_view name) { return Expr(ident(name, kGlobal)); }
inline Expr loc(std::string_view name) { return Expr(ident(name, kLocal)); }

// No source text is attached, so a reader of this node has just the double to go by.
inline Expr num(double v) {
  return Expr(Lit(Number{.span = sp(), .value = v, .raw = std::nullopt}));
}
// Without raw, the source text is the value put between double quotes with nothing escaped: the
// value x gets a raw text of three characters. Pass raw explicitly when the value holds a quote or
// a backslash, or when the two should disagree.
inline Str str_node(std::string_view v, std::optional<std::string_view> raw = std::nullopt) {
  std::string r = raw ? std::string(*raw) : "\"" + std::string(v) + "\"";
  return Str{.span = sp(), .value = InternedStr(v), .raw = NodeText(r)};
}
inline Expr str(std::string_view v) { return Expr(Lit(str_node(v))); }
inline Expr boolean(bool v) { return Expr(Lit(Bool{.span = sp(), .value = v})); }
inline Expr null() { return Expr(Lit(Null{.span = sp()})); }
inline Expr bigint(int64_t v) {
  return Expr(Lit(BigInt{.span = sp(), .value = kuv_common::BigIntValue(v), .raw = std::nullopt}));
}
// A fixed literal with pattern a and no flags, for tests where only the kind of literal counts.
inline Expr regex() {
  return Expr(Lit(Regex{.span = sp(), .exp = NodeText("a"), .flags = NodeText("")}));
}
inline Expr jsx_text() {
  return Expr(Lit(JSXText{.span = sp(), .value = NodeText("t"), .raw = NodeText("t")}));
}
// The trailing underscore is needed because this is a C++ keyword; new_ below has the same reason.
inline Expr this_() { return Expr(ThisExpr{.span = sp()}); }
inline Expr invalid() { return Expr(Invalid{.span = sp()}); }

inline Expr unary(UnaryOp op, Expr arg) {
  return Expr(UnaryExpr{.span = sp(), .op = op, .arg = bx(std::move(arg))});
}
// Builds the prefix increment form, ++arg; other forms need an UpdateExpr written out by hand.
inline Expr update(Expr arg) {
  return Expr(UpdateExpr{
      .span = sp(), .op = UpdateOp::PlusPlus, .prefix = true, .arg = bx(std::move(arg))});
}
inline Expr bin(BinaryOp op, Expr l, Expr r) {
  return Expr(BinExpr{.span = sp(), .op = op, .left = bx(std::move(l)), .right = bx(std::move(r))});
}
inline Expr assign(AssignOp op, Expr target, Expr value) {
  return Expr(AssignExpr{.span = sp(),
                         .op = op,
                         .left = PatOrExpr(bx(std::move(target))),
                         .right = bx(std::move(value))});
}
inline Expr paren(Expr e) { return Expr(ParenExpr{.span = sp(), .expr = bx(std::move(e))}); }
inline Expr cond(Expr t, Expr c, Expr a) {
  return Expr(CondExpr{
      .span = sp(), .test = bx(std::move(t)), .cons = bx(std::move(c)), .alt = bx(std::move(a))});
}
inline Expr as_const(Expr e) {
  return Expr(TsConstAssertion{.span = sp(), .expr = bx(std::move(e))});
}
inline Expr await_(Expr e) { return Expr(AwaitExpr{.span = sp(), .arg = bx(std::move(e))}); }

// The comma fold runs left to right, so the vector keeps the argument order, and an empty pack
// gives an empty vector. Pushing moved values avoids a braced list, whose elements are const and
// could only be copied. Each argument must be an Expr, since bx() boxes exactly the type it is
// given.
template <class... E>
std::vector<Box<Expr>> boxes(E... es) {
  std::vector<Box<Expr>> out;
  (out.push_back(bx(std::move(es))), ...);
  return out;
}
// Order matters here: the last argument is the one whose value the sequence yields.
template <class... E>
Expr seq(E... es) {
  return Expr(SeqExpr{.span = sp(), .exprs = boxes(std::move(es)...)});
}

inline ExprOrSpread arg(Expr e) {
  return ExprOrSpread{.spread = std::nullopt, .expr = bx(std::move(e))};
}
// A filled spread field is what marks the argument as spread; arg() leaves the same field empty.
inline ExprOrSpread spread(Expr e) {
  return ExprOrSpread{.spread = sp(), .expr = bx(std::move(e))};
}

// Arguments must already be wrapped by arg() or spread(): args(arg(num(1)), spread(loc("xs")))
// stands for (1, ...xs).
template <class... A>
std::vector<ExprOrSpread> args(A... a) {
  std::vector<ExprOrSpread> out;
  (out.push_back(std::move(a)), ...);
  return out;
}
// Takes expression callees only. super and import are separate alternatives of Callee, which is
// why they have builders of their own below.
inline Expr call(Expr callee, std::vector<ExprOrSpread> a = {}) {
  return Expr(CallExpr{.span = sp(),
                       .callee = Callee(bx(std::move(callee))),
                       .args = std::move(a),
                       .type_args = std::nullopt});
}
// `f()`, the stock call whose effects are unknown.
inline Expr f_call() { return call(glob("f")); }
inline Expr super_call() {
  return Expr(CallExpr{
      .span = sp(), .callee = Callee(Super{.span = sp()}), .args = {}, .type_args = std::nullopt});
}
inline Expr import_call(Expr source) {
  return Expr(CallExpr{.span = sp(),
                       .callee = Callee(Import{.span = sp()}),
                       .args = args(arg(std::move(source))),
                       .type_args = std::nullopt});
}
// Keeps new C and new C() apart: without a second argument the node has no argument list at all,
// while an empty vector gives an empty list. A bare {} as second argument also means no list,
// because it initializes the optional and not the vector inside it.
inline Expr new_(Expr callee, std::optional<std::vector<ExprOrSpread>> a = std::nullopt) {
  return Expr(NewExpr{.span = sp(),
                      .callee = bx(std::move(callee)),
                      .args = std::move(a),
                      .type_args = std::nullopt});
}
// The property name gets the default context instead of kLocal, because it names a property and
// must not look like a reference to a local variable of the same name.
inline Expr member(Expr obj, std::string_view prop) {
  return Expr(MemberExpr{
      .span = sp(), .obj = bx(std::move(obj)), .prop = MemberProp(ident(prop, HygieneContext()))});
}
inline Expr computed_member(Expr obj, Expr prop) {
  return Expr(
      MemberExpr{.span = sp(),
                 .obj = bx(std::move(obj)),
                 .prop = MemberProp(ComputedPropName{.span = sp(), .expr = bx(std::move(prop))})});
}
// Stands for callee?.() with no arguments. The question-dot token belongs to the outer
// OptChainExpr, and the call is the base inside it.
inline Expr opt_call(Expr callee) {
  return Expr(OptChainExpr{
      .span = sp(),
      .question_dot_token = sp(),
      .base = OptChainBase(OptCall{
          .span = sp(), .callee = bx(std::move(callee)), .args = {}, .type_args = std::nullopt})});
}
// The base is the same MemberExpr that member() wraps; only the OptChainExpr around it makes the
// access optional.
inline Expr opt_member(Expr obj, std::string_view prop) {
  return Expr(OptChainExpr{
      .span = sp(),
      .question_dot_token = sp(),
      .base = OptChainBase(MemberExpr{.span = sp(),
                                      .obj = bx(std::move(obj)),
                                      .prop = MemberProp(ident(prop, HygieneContext()))})});
}
inline Expr tpl(std::vector<Box<Expr>> exprs) {
  std::vector<TplElement> quasis;
  // The bound is inclusive because text pieces surround the expressions, so there is one more
  // piece than expressions. Two expressions give i = 0, 1, 2, and only i = 2 is marked as the
  // tail; with no expressions the single piece is the tail.
  for (size_t i = 0; i <= exprs.size(); ++i)
    quasis.push_back(TplElement{
        .span = sp(), .tail = i == exprs.size(), .cooked = NodeText("q"), .raw = NodeText("q")});
  // Must come after the loop, which reads exprs.size(), since exprs is moved from here.
  return Expr(Tpl{.span = sp(), .exprs = std::move(exprs), .quasis = std::move(quasis)});
}
inline Expr tagged(Expr tag, std::vector<Box<Expr>> exprs) {
  Expr t = tpl(std::move(exprs));
  // TaggedTpl stores a bare Tpl, but tpl() returns one wrapped in an Expr, so it is taken out of
  // the variant again. std::get would throw if tpl() came to return another kind of expression.
  return Expr(TaggedTpl{.span = sp(),
                        .tag = bx(std::move(tag)),
                        .type_params = std::nullopt,
                        .tpl = std::move(std::get<Tpl>(t.base()))});
}

// Array literal elements: present (`el`), spread (`spread_el`) or a hole
// (`hole`).
using Elem = std::optional<ExprOrSpread>;
inline Elem el(Expr e) { return arg(std::move(e)); }
inline Elem spread_el(Expr e) { return spread(std::move(e)); }
// An empty optional is the hole itself, distinct from an element whose expression is null() or
// undefined.
inline Elem hole() { return std::nullopt; }
// Arguments must convert to Elem, so pass results of el(), spread_el() or hole(). For example,
// array(el(num(1)), hole()) has two entries, the second one empty.
template <class... X>
Expr array(X... xs) {
  std::vector<Elem> elems;
  (elems.push_back(std::move(xs)), ...);
  return Expr(ArrayLit{.span = sp(), .elems = std::move(elems)});
}

// Object literal members.
inline PropName key(std::string_view name) { return PropName(ident(name, HygieneContext())); }
// A quoted key is another alternative of PropName than the identifier made by key(), even when
// both spell the same property name.
inline PropName str_key(std::string_view v) { return PropName(str_node(v)); }
// Accepts any double, including infinity, which the literal cost tests use as a key.
inline PropName num_key(double v) {
  return PropName(Number{.span = sp(), .value = v, .raw = std::nullopt});
}
inline PropName computed_key(Expr e) {
  return PropName(ComputedPropName{.span = sp(), .expr = bx(std::move(e))});
}
inline PropName bigint_key(int64_t v) {
  return PropName(BigInt{.span = sp(), .value = kuv_common::BigIntValue(v), .raw = std::nullopt});
}

inline PropOrSpread kv(PropName k, Expr v) {
  return PropOrSpread(bx(Prop(KeyValueProp{.key = std::move(k), .value = bx(std::move(v))})));
}
// A plain string becomes an identifier key. For quoted, numeric or computed keys, pass the result
// of str_key(), num_key() or computed_key() to the overload above.
inline PropOrSpread kv(std::string_view k, Expr v) { return kv(key(k), std::move(v)); }
// In {name} the identifier is also a reference to a variable, so it gets the local context, unlike
// the names made by key().
inline PropOrSpread shorthand(std::string_view name) { return PropOrSpread(bx(Prop(ident(name)))); }
inline PropOrSpread assign_prop(std::string_view name, Expr v) {
  return PropOrSpread(bx(Prop(AssignProp{.key = ident(name), .value = bx(std::move(v))})));
}
// A spread sits directly in PropOrSpread, without the Box<Prop> that the other members have.
inline PropOrSpread obj_spread(Expr e) {
  return PropOrSpread(SpreadElement{.dot3_token = sp(), .expr = bx(std::move(e))});
}

inline BlockStmt block(std::vector<Stmt> stmts = {}) {
  return BlockStmt{.span = sp(), .stmts = std::move(stmts)};
}

// An absent body and an empty one are different: the default is an empty block, while std::nullopt
// gives a function with no body. A bare {} would also mean no body, which is why the default
// spells out the vector type. Callers below pass a vector, so their functions have a block even
// when it is empty.
inline Function function(std::vector<Param> params,
                         std::optional<std::vector<Stmt>> body = std::vector<Stmt>{}) {
  return Function{.params = std::move(params),
                  .decorators = {},
                  .span = sp(),
                  .body = body ? std::optional<BlockStmt>(block(std::move(*body))) : std::nullopt,
                  .is_generator = false,
                  .is_async = false,
                  .type_params = std::nullopt,
                  .return_type = std::nullopt};
}
inline PropOrSpread getter(PropName k) {
  return PropOrSpread(bx(Prop(
      GetterProp{.span = sp(), .key = std::move(k), .type_ann = std::nullopt, .body = block()})));
}
inline PropOrSpread method(PropName k, std::vector<Stmt> body = {}) {
  return PropOrSpread(
      bx(Prop(MethodProp{.key = std::move(k), .function = bx(function({}, std::move(body)))})));
}

// Called without arguments it gives the empty object literal. Members keep the argument order.
template <class... P>
Expr object(P... ps) {
  std::vector<PropOrSpread> props;
  (props.push_back(std::move(ps)), ...);
  return Expr(ObjectLit{.span = sp(), .props = std::move(props), .super_class = std::nullopt});
}

// Patterns.
inline Pat bind(std::string_view name, HygieneContext c = kLocal) {
  return Pat(BindingIdent{.id = ident(name, c), .type_ann = std::nullopt});
}
// Only the left side binds names: with_default(bind("a"), loc("b")) is a = b, which declares a and
// merely reads b.
inline Pat with_default(Pat left, Expr value) {
  return Pat(AssignPat{.span = sp(),
                       .left = bx(std::move(left)),
                       .right = bx(std::move(value)),
                       .type_ann = std::nullopt});
}
inline Pat rest(Pat arg) {
  return Pat(RestPat{
      .span = sp(), .dot3_token = sp(), .arg = bx(std::move(arg)), .type_ann = std::nullopt});
}
// An std::nullopt entry is a hole, so [a, , b] is written as {bind("a"), std::nullopt, bind("b")}.
inline Pat array_pat(std::vector<std::optional<Pat>> elems) {
  return Pat(ArrayPat{
      .span = sp(), .elems = std::move(elems), .optional = false, .type_ann = std::nullopt});
}
// Stands for {k: v}, where k selects a property and the names bound are those inside v.
inline ObjectPatProp kv_pat(PropName k, Pat v) {
  return ObjectPatProp(KeyValuePatProp{.key = std::move(k), .value = bx(std::move(v))});
}
// Stands for {name}, or {name = def} when a default is given. Here the key is itself the bound
// name, so it carries the local context.
inline ObjectPatProp short_pat(std::string_view name, std::optional<Expr> def = std::nullopt) {
  // The node wants an optional box, not an optional expression, so a given value is unwrapped and
  // boxed, and an absent one leaves this empty. declarator(), class_node() and class_prop()
  // convert their optional arguments the same way.
  std::optional<Box<Expr>> d;
  if (def) d = bx(std::move(*def));
  return ObjectPatProp(AssignPatProp{.span = sp(), .key = ident(name), .value = std::move(d)});
}
// Holds the same RestPat as rest(), but as an object pattern property, because ObjectPat takes
// ObjectPatProp entries and not Pat.
inline ObjectPatProp rest_pat_prop(Pat arg) {
  return ObjectPatProp(RestPat{
      .span = sp(), .dot3_token = sp(), .arg = bx(std::move(arg)), .type_ann = std::nullopt});
}
inline Pat object_pat(std::vector<ObjectPatProp> props) {
  return Pat(ObjectPat{
      .span = sp(), .props = std::move(props), .optional = false, .type_ann = std::nullopt});
}
inline Param param(Pat p) { return Param{.span = sp(), .decorators = {}, .pat = std::move(p)}; }

inline Expr fn_expr(std::vector<Param> params, std::vector<Stmt> body = {}) {
  return Expr(
      FnExpr{.ident = std::nullopt, .function = bx(function(std::move(params), std::move(body)))});
}
inline Expr arrow(std::vector<Pat> params, Expr body) {
  return Expr(ArrowExpr{.span = sp(),
                        .params = std::move(params),
                        .body = BlockStmtOrExpr(bx(std::move(body))),
                        .is_async = false,
                        .is_generator = false,
                        .type_params = std::nullopt,
                        .return_type = std::nullopt});
}
// Differs from arrow() only in which alternative the body holds: a block here, a single boxed
// expression there.
inline Expr arrow_block(std::vector<Pat> params, std::vector<Stmt> body) {
  return Expr(ArrowExpr{.span = sp(),
                        .params = std::move(params),
                        .body = BlockStmtOrExpr(block(std::move(body))),
                        .is_async = false,
                        .is_generator = false,
                        .type_params = std::nullopt,
                        .return_type = std::nullopt});
}

// Statements and declarations.
inline Stmt expr_stmt(Expr e) { return Stmt(ExprStmt{.span = sp(), .expr = bx(std::move(e))}); }
inline Stmt empty_stmt() { return Stmt(EmptyStmt{.span = sp()}); }
inline Stmt block_stmt(std::vector<Stmt> stmts = {}) { return Stmt(block(std::move(stmts))); }
// Without init this is the bare name, as in var a; which is not the same tree as a declarator
// initialized with undefined.
inline VarDeclarator declarator(Pat name, std::optional<Expr> init = std::nullopt) {
  std::optional<Box<Expr>> i;
  if (init) i = bx(std::move(*init));
  return VarDeclarator{
      .span = sp(), .name = std::move(name), .init = std::move(i), .definite = false};
}
// Returned as a box because its two users need it so: var_decl() puts it in a Decl, and for_stmt()
// takes it as the head of the loop.
inline Box<VarDecl> var_decl_node(VarDeclKind kind, std::vector<VarDeclarator> decls) {
  return bx(VarDecl{.span = sp(), .kind = kind, .declare = false, .decls = std::move(decls)});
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
  return Stmt(Decl(FnDecl{.ident = ident(name),
                          .declare = false,
                          .function = bx(function(std::move(params), std::move(body)))}));
}
// Returned unboxed, so a test can build a class with a superclass here and hand it to
// class_expr(). class_decl() offers no way to pass one.
inline Class class_node(std::vector<ClassMember> body = {},
                        std::optional<Expr> super_class = std::nullopt) {
  std::optional<Box<Expr>> sc;
  if (super_class) sc = bx(std::move(*super_class));
  return Class{.span = sp(),
               .decorators = {},
               .body = std::move(body),
               .companion = {},
               .super_class = std::move(sc),
               .is_abstract = false,
               .type_params = std::nullopt,
               .super_type_params = std::nullopt,
               .implements = {}};
}
inline Stmt class_decl(std::string_view name, std::vector<ClassMember> body = {}) {
  return Stmt(Decl(ClassDecl{
      .ident = ident(name), .declare = false, .class_ = bx(class_node(std::move(body)))}));
}
inline Expr class_expr(Class c) {
  return Expr(ClassExpr{.ident = std::nullopt, .class_ = bx(std::move(c))});
}
// Getters and setters of classes use this same node and differ by kind, whereas object literals
// have separate node types for them.
inline ClassMember class_method(PropName k, std::vector<Param> params = {},
                                std::vector<Stmt> body = {}, MethodKind kind = MethodKind::Method,
                                bool is_static = false) {
  return ClassMember(ClassMethod{.span = sp(),
                                 .key = std::move(k),
                                 .function = bx(function(std::move(params), std::move(body))),
                                 .kind = kind,
                                 .is_static = is_static,
                                 .accessibility = std::nullopt,
                                 .is_abstract = false,
                                 .is_optional = false,
                                 .is_override = false});
}
inline ClassMember class_prop(PropName k, std::optional<Expr> value = std::nullopt,
                              bool is_static = false) {
  std::optional<Box<Expr>> v;
  if (value) v = bx(std::move(*value));
  return ClassMember(ClassProp{.span = sp(),
                               .key = std::move(k),
                               .value = std::move(v),
                               .type_ann = std::nullopt,
                               .is_static = is_static,
                               .decorators = {},
                               .accessibility = std::nullopt,
                               .is_abstract = false,
                               .is_optional = false,
                               .is_override = false,
                               .readonly = false,
                               .declare = false,
                               .definite = false,
                               .getter = std::nullopt,
                               .setter = std::nullopt});
}
inline ClassMember static_block(std::vector<Stmt> body) {
  return ClassMember(StaticBlock{.span = sp(), .body = block(std::move(body))});
}

inline Stmt if_stmt(Expr test, Stmt cons) {
  return Stmt(IfStmt{
      .span = sp(), .test = bx(std::move(test)), .cons = bx(std::move(cons)), .alt = std::nullopt});
}
// TryStmt is boxed inside Stmt, so code that unpacks the statement has to ask for Box<TryStmt>. An
// empty param gives a catch clause without a binding; the clause itself is present in either case.
inline Stmt try_catch(std::vector<Stmt> body, std::optional<Pat> param, std::vector<Stmt> handler) {
  return Stmt(bx(TryStmt{
      .span = sp(),
      .block = block(std::move(body)),
      .handler =
          CatchClause{.span = sp(), .param = std::move(param), .body = block(std::move(handler))},
      .finalizer = std::nullopt}));
}
// Leaves out the test and the update, as in for (var i;;). The tree is only inspected and never
// run, so the missing exit condition does no harm.
inline Stmt for_stmt(Box<VarDecl> init, std::vector<Stmt> body) {
  return Stmt(ForStmt{.span = sp(),
                      .init = VarDeclOrExpr(std::move(init)),
                      .test = std::nullopt,
                      .update = std::nullopt,
                      .body = bx(block_stmt(std::move(body)))});
}

// Works like boxes(): moved in argument order, and empty when called with nothing. A braced list
// would copy the statements instead.
template <class... S>
std::vector<Stmt> stmts(S... s) {
  std::vector<Stmt> out;
  (out.push_back(std::move(s)), ...);
  return out;
}

}  // namespace kuv_utils_test
