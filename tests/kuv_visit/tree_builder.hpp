// Hand-built trees for the visitor tests. Every span the builder hands out is
// unique (numbered from 1 in creation order), so a walk can be checked for
// reaching each span exactly once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"

namespace kuv_visit_test {

using namespace kuv_ast;
using kuv_common::BytePosition;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;

// T is deduced from the argument, so bx(b.id("a")) is a Box<Expr>. The by-value parameter accepts
// a temporary or a moved local, and its contents are then moved on into the box.
template <class T>
Box<T> bx(T value) {
  return Box<T>(std::move(value));
}

// Nothing here lets the compiler deduce T, so an empty list has to name its element type, as in
// list<Stmt>().
template <class T>
std::vector<T> list() {
  return {};
}
// The first argument alone fixes the element type, and later ones are converted to it with T(...),
// so a list that starts with a hole must start with a typed empty optional. Elements are moved in
// from left to right, where a braced vector initializer would copy them.
template <class T, class... Rest>
std::vector<T> list(T first, Rest... rest) {
  std::vector<T> out;
  out.reserve(1 + sizeof...(rest));
  out.push_back(std::move(first));
  (out.push_back(T(std::move(rest))), ...);
  return out;
}

// Holds the span counter shared by the methods below. Use a fresh builder for each tree that is
// checked against 1..spans_made(): a second tree from the same builder would continue the
// numbering, and spans built but left out of the tree would look like spans the walk missed.
class TreeBuilder {
 public:
  // Start and end carry the same number, so a visitor can identify a span by lo alone. The first
  // call gives 1, the second 2.
  SourceSpan sp() {
    uint32_t k = next_++;
    return SourceSpan(BytePosition(k), BytePosition(k));
  }
  // Spans handed out so far: 1..spans_made().
  uint32_t spans_made() const { return next_ - 1; }
  // Span numbers of the identifiers built, in creation order.
  const std::vector<uint32_t>& ident_spans() const { return idents_; }

  Ident ident(std::string_view name) {
    SourceSpan s = sp();
    // Recorded here because the methods below build their identifiers through this one, which
    // keeps ident_spans() complete for names, keys and bindings alike.
    idents_.push_back(s.lo.value);
    return Ident{.span = s, .sym = InternedStr(name), .optional = false};
  }
  Expr id(std::string_view name) { return Expr(ident(name)); }
  Number number(double v) { return Number{.span = sp(), .value = v, .raw = std::nullopt}; }
  Expr num(double v) { return Expr(Lit(number(v))); }
  Str str(std::string_view v) {
    std::string raw;
    // Two extra characters for the quotes: the value ab becomes a raw text of four characters.
    // Nothing inside the value is escaped.
    raw.reserve(v.size() + 2);
    raw.push_back('"');
    raw.append(v);
    raw.push_back('"');
    return Str{.span = sp(), .value = InternedStr(v), .raw = NodeText(raw)};
  }

  // Operands are finished before this body runs, so a parent gets a higher number than its
  // operands: with a new builder, bin(id("a"), id("b")) gives the identifiers 1 and 2 and the sum
  // 3. Numbers therefore follow creation, not position in the tree.
  Expr bin(Expr l, Expr r, BinaryOp op = BinaryOp::Add) {
    return Expr(
        BinExpr{.span = sp(), .op = op, .left = bx(std::move(l)), .right = bx(std::move(r))});
  }
  ExprOrSpread arg(Expr e) {
    return ExprOrSpread{.spread = std::nullopt, .expr = bx(std::move(e))};
  }
  // The spread marker has a span of its own, taken after those of the expression; a plain arg()
  // adds no span.
  ExprOrSpread spread_arg(Expr e) { return ExprOrSpread{.spread = sp(), .expr = bx(std::move(e))}; }
  Expr call(Expr callee, std::vector<ExprOrSpread> args) {
    return Expr(CallExpr{.span = sp(),
                         .callee = Callee(bx(std::move(callee))),
                         .args = std::move(args),
                         .type_args = std::nullopt});
  }
  Expr member(Expr obj, std::string_view prop) {
    // Braced initializers run from left to right, so the member expression takes its number before
    // its property name does.
    return Expr(
        MemberExpr{.span = sp(), .obj = bx(std::move(obj)), .prop = MemberProp(ident(prop))});
  }

  Stmt expr_stmt(Expr e) { return Stmt(ExprStmt{.span = sp(), .expr = bx(std::move(e))}); }
  BlockStmt block(std::vector<Stmt> stmts) {
    return BlockStmt{.span = sp(), .stmts = std::move(stmts)};
  }
  Stmt ret(Expr e) { return Stmt(ReturnStmt{.span = sp(), .arg = bx(std::move(e))}); }

  // Types.
  TsType kw(TsKeywordTypeKind kind = TsKeywordTypeKind::TsNumberKeyword) {
    return TsType(TsKeywordType{.span = sp(), .kind = kind});
  }
  TsType type_ref(std::string_view name) {
    return TsType(TsTypeRef{
        .span = sp(), .type_name = TsEntityName(ident(name)), .type_params = std::nullopt});
  }
  Box<TsTypeAnn> ann(TsType t) { return bx(TsTypeAnn{.span = sp(), .type_ann = bx(std::move(t))}); }
  Box<TsTypeParamInstantiation> type_args(TsType t) {
    return bx(TsTypeParamInstantiation{.span = sp(), .params = list(bx(std::move(t)))});
  }
  Box<TsTypeParamDecl> type_params(std::string_view name) {
    // Uses three spans in a row: with the counter at 10, the declaration gets 10, the parameter 11
    // and its name 12.
    return bx(TsTypeParamDecl{.span = sp(),
                              .params = list(TsTypeParam{.span = sp(),
                                                         .name = ident(name),
                                                         .is_in = false,
                                                         .is_out = false,
                                                         .is_const = false,
                                                         .constraint = std::nullopt,
                                                         .default_ = std::nullopt})});
  }

  // Patterns and functions.
  Pat bind(std::string_view name) {
    return Pat(BindingIdent{.id = ident(name), .type_ann = std::nullopt});
  }
  Pat bind(std::string_view name, TsType t) {
    // The type was built by the caller, so bind("p", kw()) on a new builder numbers the keyword 1,
    // the identifier 2 and the annotation 3.
    return Pat(BindingIdent{.id = ident(name), .type_ann = ann(std::move(t))});
  }
  Param param(Pat p) { return Param{.span = sp(), .decorators = {}, .pat = std::move(p)}; }
  Function function(std::vector<Param> params, std::vector<Stmt> body) {
    // Designated initializers must keep the order in which the struct declares its fields, so the
    // function's span is taken just before that of its body block.
    return Function{.params = std::move(params),
                    .decorators = {},
                    .span = sp(),
                    .body = block(std::move(body)),
                    .is_generator = false,
                    .is_async = false,
                    .type_params = std::nullopt,
                    .return_type = std::nullopt};
  }
  // With a new builder, var("x", num(1)) numbers the literal 1, the declaration 2, the declarator
  // 3 and the name 4.
  Stmt var(std::string_view name, Expr init) {
    return Stmt(Decl(bx(VarDecl{
        .span = sp(),
        .kind = VarDeclKind::Const,
        .declare = false,
        .decls = list(VarDeclarator{
            .span = sp(), .name = bind(name), .init = bx(std::move(init)), .definite = false})})));
  }

  ClassMethod method(std::string_view name, std::vector<Stmt> body) {
    return ClassMethod{.span = sp(),
                       .key = PropName(ident(name)),
                       .function = bx(function({}, std::move(body))),
                       .kind = MethodKind::Method,
                       .is_static = false,
                       .accessibility = std::nullopt,
                       .is_abstract = false,
                       .is_optional = false,
                       .is_override = false};
  }
  ClassMember method_member(std::string_view name, std::vector<Stmt> body) {
    return ClassMember(method(name, std::move(body)));
  }
  Class class_of(std::vector<ClassMember> body, std::vector<ClassMember> companion,
                 std::optional<Expr> super_class) {
    std::optional<Box<Expr>> sup;
    // The box has to be made by hand, as an optional Expr does not turn into an optional
    // Box<Expr>. Without a superclass, sup stays empty.
    if (super_class) sup = bx(std::move(*super_class));
    return Class{.span = sp(),
                 .decorators = {},
                 .body = std::move(body),
                 .companion = std::move(companion),
                 .super_class = std::move(sup),
                 .is_abstract = false,
                 .type_params = std::nullopt,
                 .super_type_params = std::nullopt,
                 .implements = {}};
  }
  Stmt class_decl(std::string_view name, Class c) {
    return Stmt(
        Decl(ClassDecl{.ident = ident(name), .declare = false, .class_ = bx(std::move(c))}));
  }

  // Returns the bare node rather than a Stmt, so that a caller can wrap it as a statement or as an
  // expression.
  IfStmt if_stmt(Expr test, Stmt cons, std::optional<Stmt> alt) {
    std::optional<Box<Stmt>> a;
    if (alt) a = bx(std::move(*alt));
    return IfStmt{.span = sp(),
                  .test = bx(std::move(test)),
                  .cons = bx(std::move(cons)),
                  .alt = std::move(a)};
  }

  Module module(std::vector<ModuleItem> items) {
    return Module{.span = sp(), .body = std::move(items), .package = std::nullopt};
  }
  Module module_of_stmts(std::vector<Stmt> stmts) {
    std::vector<ModuleItem> items;
    // Moves the statements out one by one; the order is kept, and an empty list gives an empty
    // module.
    for (Stmt& s : stmts) items.push_back(ModuleItem(std::move(s)));
    return module(std::move(items));
  }

 private:
  // The next number to hand out. spans_made() relies on the start at 1.
  uint32_t next_ = 1;
  std::vector<uint32_t> idents_;
};

// A module that uses nearly every kind of node, list, optional and list of
// optionals: imports and exports, every statement and declaration kind,
// classes with every member kind and the dialect's companion members, super
// call and accessor fields, JSX, and a broad range of type syntax.
Module full_module(TreeBuilder& b);

// The chain `((x0 + x1) + x2) ... + x{depth}`, nested to the left.
Expr left_chain(TreeBuilder& b, size_t depth);

}  // namespace kuv_visit_test
