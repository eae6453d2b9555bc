// Binding collection, pattern identifiers, hoisting, top-level await,
// literal cost and span clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "build_util.hpp"

namespace kuv_utils_test {
namespace {

using kuv_utils::BindingCollector;
using kuv_utils::StmtExt;

// The sorted result hides the hash order of the input, so expectations do not depend on it.
// Contexts are dropped too, so two keys with the same name in different contexts come out as one.
std::set<std::string> names_of(const std::unordered_set<IdentKey>& keys) {
  std::set<std::string> out;
  for (const IdentKey& k : keys) out.insert(k.sym.str());
  return out;
}
// Keeps order and duplicates, unlike the overload above, for tests where both are part of the
// expected result.
std::vector<std::string> names_of(const std::vector<Ident>& ids) {
  std::vector<std::string> out;
  for (const Ident& i : ids) out.push_back(i.sym.str());
  return out;
}

Module module_of(std::vector<ModuleItem> items) {
  return Module{.span = sp(), .body = std::move(items), .package = std::nullopt};
}
// Each argument is wrapped as a Stmt and then as a ModuleItem, in the order given.
template <class... S>
Module module_of_stmts(S... s) {
  std::vector<ModuleItem> items;
  (items.emplace_back(Stmt(std::move(s))), ...);
  return module_of(std::move(items));
}

// Walks the module read-only and returns the names found. With no filter names of every context
// are kept; with one, only names carrying that context.
std::set<std::string> collect(const Module& m,
                              std::optional<HygieneContext> filter = std::nullopt) {
  BindingCollector<IdentKey> c(filter);
  kuv_visit::visit_with(m, c);
  return names_of(c.found);
}

// function f(a, {b, c: [d]}, ...e) { var g; let h; }, with f and b in
// another context than the rest.
Stmt sample_function() {
  // Must differ from kLocal, which the builders give to the remaining names, or the two filtered
  // checks could not separate them.
  HygieneContext other{3};
  std::vector<Param> params;
  params.push_back(param(bind("a")));
  params.push_back(param(object_pat({short_pat("b"), kv_pat(key("c"), array_pat({bind("d")}))})));
  params.push_back(param(rest(bind("e"))));
  Stmt f = fn_decl("f", std::move(params),
                   stmts(var1(VarDeclKind::Var, "g"), var1(VarDeclKind::Let, "h")));
  // The builders make both names local, so f and b are changed in the finished tree, through
  // references so that the edit lands in the tree itself. The path follows the nesting of the
  // variants, a Decl in the Stmt and a FnDecl in the Decl, and std::get throws if the tree above
  // changes shape.
  auto& fd = std::get<FnDecl>(std::get<Decl>(f.base()).base());
  fd.ident.span.ctxt = other;
  // Index 1 is the object pattern and props[0] below is its b, so reordering the parameters or
  // properties above means changing these indices.
  auto& obj = std::get<ObjectPat>(fd.function->params[1].pat.base());
  std::get<AssignPatProp>(obj.props[0].base()).key.span.ctxt = other;
  return f;
}

TEST(BindingCollector, FindsEveryDeclaredName) {
  Module m = module_of_stmts(sample_function());
  // c is absent because it is only the key in c: [d]; the name bound there is d. The next two
  // checks split these seven names into two and five, with none lost or shared.
  EXPECT_EQ(collect(m), (std::set<std::string>{"f", "a", "b", "d", "e", "g", "h"}));
  EXPECT_EQ(collect(m, HygieneContext{3}), (std::set<std::string>{"f", "b"}));
  EXPECT_EQ(collect(m, kLocal), (std::set<std::string>{"a", "d", "e", "g", "h"}));
}

TEST(BindingCollector, ByConstruct) {
  struct Case {
    const char* name;
    // A factory instead of a stored tree, so each module is built while its own case runs and
    // inside its SCOPED_TRACE.
    std::function<Module()> make;
    std::set<std::string> found;
  };
  // The rows separate names being declared from names being read or written. Assignments expect
  // nothing, whether the target is a name, a member or a pattern, and the catch parameter expects
  // nothing either.
  const Case cases[] = {
      {"x = y",
       [] { return module_of_stmts(expr_stmt(assign(AssignOp::Assign, loc("x"), loc("y")))); },
       {}},
      {"obj.prop = 1",
       [] {
         return module_of_stmts(
             expr_stmt(assign(AssignOp::Assign, member(loc("obj"), "prop"), num(1))));
       },
       {}},
      {"[a, b] = c (assignment pattern)",
       [] {
         // Built by hand because assign() can only store an expression target. The left side holds
         // the same binding nodes as a declaration would, so the collector must tell from the
         // surrounding assignment that nothing is declared.
         return module_of_stmts(
             expr_stmt(Expr(AssignExpr{.span = sp(),
                                       .op = AssignOp::Assign,
                                       .left = PatOrExpr(bx(array_pat({bind("a"), bind("b")}))),
                                       .right = bx(loc("c"))})));
       },
       {}},
      {"catch (err) {}", [] { return module_of_stmts(try_catch({}, bind("err"), {})); }, {}},
      {"import d, {a as b} from 'm'",
       [] {
         std::vector<ImportSpecifier> import_specifiers;
         import_specifiers.push_back(
             ImportSpecifier(ImportDefaultSpecifier{.span = sp(), .local = ident("d")}));
         // b is the name usable in this module and a is the one the other module exports, so only
         // b is expected.
         import_specifiers.push_back(
             ImportSpecifier(ImportNamedSpecifier{.span = sp(),
                                                  .local = ident("b"),
                                                  .imported = ModuleExportName(ident("a")),
                                                  .is_type_only = false}));
         std::vector<ModuleItem> items;
         items.emplace_back(ModuleDecl(ImportDecl{.span = sp(),
                                                  .specifiers = std::move(import_specifiers),
                                                  .src = bx(str_node("m")),
                                                  .type_only = false,
                                                  .asserts = std::nullopt}));
         return module_of(std::move(items));
       },
       {"d", "b"}},
      {"import * as ns from 'm'",
       [] {
         std::vector<ImportSpecifier> import_specifiers;
         import_specifiers.push_back(
             ImportSpecifier(ImportStarAsSpecifier{.span = sp(), .local = ident("ns")}));
         std::vector<ModuleItem> items;
         items.emplace_back(ModuleDecl(ImportDecl{.span = sp(),
                                                  .specifiers = std::move(import_specifiers),
                                                  .src = bx(str_node("m")),
                                                  .type_only = false,
                                                  .asserts = std::nullopt}));
         return module_of(std::move(items));
       },
       {"ns"}},
      {"function f(a = b) {} (default values are references)",
       [] {
         std::vector<Param> ps;
         ps.push_back(param(with_default(bind("a"), loc("b"))));
         return module_of_stmts(fn_decl("f", std::move(ps), {}));
       },
       {"f", "a"}},
      {"var {[k]: v, w = z} = o",
       [] {
         std::vector<VarDeclarator> ds;
         // Four names here are only read or used as keys: k, z and o are references, and none of
         // them may appear. Only v, under the computed key, and w, with its default, are bound.
         ds.push_back(declarator(
             object_pat({kv_pat(computed_key(loc("k")), bind("v")), short_pat("w", loc("z"))}),
             loc("o")));
         return module_of_stmts(var_decl(VarDeclKind::Var, std::move(ds)));
       },
       {"v", "w"}},
      {"const x = (p, [q]) => { let r; }",
       [] {
         // Collection continues into nested functions: the arrow contributes its parameters p and
         // q as well as r from its body. The hoisting tests below expect the opposite, since a
         // function ends the search there.
         std::vector<Pat> ps;
         ps.push_back(bind("p"));
         ps.push_back(array_pat({bind("q")}));
         return module_of_stmts(
             var1(VarDeclKind::Const, "x",
                  arrow_block(std::move(ps), stmts(var1(VarDeclKind::Let, "r")))));
       },
       {"x", "p", "q", "r"}},
      {"class C { m(a) {} }",
       [] {
         // The method name m is a property key and not a binding, so only the class name and the
         // parameter are expected.
         std::vector<ClassMember> ms;
         std::vector<Param> ps;
         ps.push_back(param(bind("a")));
         ms.push_back(class_method(key("m"), std::move(ps)));
         return module_of_stmts(class_decl("C", std::move(ms)));
       },
       {"C", "a"}},
      {"({ set s(v) {} })",
       [] {
         // A setter in an object literal keeps its one parameter in a field of its own rather than
         // in a Function, so this row covers a path that the method rows do not reach.
         return module_of_stmts(expr_stmt(object(PropOrSpread(bx(Prop(SetterProp{
             .span = sp(), .key = key("s"), .param = bx(bind("v")), .body = block()}))))));
       },
       {"v"}},
      {"constructor(private x, y)",
       [] {
         // The two parameters take different forms: x is a TsParamProp because of its private
         // modifier, y an ordinary Param. Only y is expected among the found names.
         std::vector<ParamOrTsParamProp> ps;
         ps.push_back(ParamOrTsParamProp(TsParamProp{
             .span = sp(),
             .decorators = {},
             .accessibility = Accessibility::Private,
             .is_override = false,
             .readonly = false,
             .param = TsParamPropParam(BindingIdent{.id = ident("x"), .type_ann = std::nullopt})}));
         ps.push_back(ParamOrTsParamProp(param(bind("y"))));
         std::vector<ClassMember> ms;
         ms.push_back(ClassMember(Constructor{.span = sp(),
                                              .key = key("constructor"),
                                              .params = std::move(ps),
                                              .super_expr = std::nullopt,
                                              .body = block(),
                                              .accessibility = std::nullopt,
                                              .is_optional = false}));
         return module_of_stmts(class_decl("C", std::move(ms)));
       },
       {"C", "y"}},
      {"var a: T (annotation holds no bindings)",
       [] {
         // T sits in the type annotation and refers to a type, so an identifier there must not be
         // taken for a declared name.
         std::vector<VarDeclarator> ds;
         Pat p = Pat(BindingIdent{
             .id = ident("a"),
             .type_ann =
                 bx(TsTypeAnn{.span = sp(),
                              .type_ann = bx(TsType(TsTypeRef{.span = sp(),
                                                              .type_name = TsEntityName(ident("T")),
                                                              .type_params = std::nullopt}))})});
         ds.push_back(declarator(std::move(p)));
         return module_of_stmts(var_decl(VarDeclKind::Var, std::move(ds)));
       },
       {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collect(c.make()), c.found);
  }
}

TEST(BindingCollector, UnfilteredTwinCollectsTheSame) {
  Module m = module_of_stmts(sample_function());
  // This collector takes no filter, so its result has to equal that of collect() called without
  // one.
  kuv_utils::DeclaredIdCollector<IdentKey> twin;
  kuv_visit::visit_with(m, twin);
  EXPECT_EQ(names_of(twin.found), collect(m));
}

TEST(FindPatIds, IdentifiersInSourceOrder) {
  // [a, , {b: c, d = 1, ...e}, ...f]
  std::vector<std::optional<Pat>> elems;
  elems.push_back(bind("a"));
  elems.push_back(std::nullopt);
  elems.push_back(
      object_pat({kv_pat(key("b"), bind("c")), short_pat("d", num(1)), rest_pat_prop(bind("e"))}));
  elems.push_back(rest(bind("f")));
  Pat p = array_pat(std::move(elems));
  // Without a template argument the results are IdentKey values, name plus context; further down,
  // Ident is asked for and whole nodes come back.
  std::vector<IdentKey> keys = kuv_utils::find_pat_ids(p);
  std::vector<std::string> got;
  for (const IdentKey& k : keys) got.push_back(k.sym.str());
  // Compared as a vector because the order is part of the contract. b is missing since it is only
  // a key, and the hole contributes nothing.
  EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "d", "e", "f"}));
  EXPECT_EQ(keys[0].ctxt, kLocal);

  // Default values, computed keys, annotations and expression patterns hold
  // no bindings; a name found twice stays twice.
  std::vector<std::optional<Pat>> more;
  // Together these make [x = y, {[k]: x}, t: T, expr]. The names y, k, T and expr must not show
  // up, while x is expected twice, once from the defaulted element and once from the nested
  // object.
  more.push_back(with_default(bind("x"), loc("y")));
  more.push_back(object_pat({kv_pat(computed_key(loc("k")), bind("x"))}));
  more.push_back(Pat(BindingIdent{
      .id = ident("t"),
      .type_ann =
          bx(TsTypeAnn{.span = sp(),
                       .type_ann = bx(TsType(TsTypeRef{.span = sp(),
                                                       .type_name = TsEntityName(ident("T")),
                                                       .type_params = std::nullopt}))})}));
  // A pattern can also wrap a plain expression, as an assignment target does; it declares no name.
  more.push_back(Pat(bx(loc("expr"))));
  std::vector<Ident> ids = kuv_utils::find_pat_ids<Ident>(array_pat(std::move(more)));
  EXPECT_EQ(names_of(ids), (std::vector<std::string>{"x", "x", "t"}));

  // Parameters and declarator lists.
  std::vector<Param> ps;
  // The overload for a parameter list looks inside the rest element as well, so p and ...q give
  // two names.
  ps.push_back(param(bind("p")));
  ps.push_back(param(rest(bind("q"))));
  EXPECT_EQ(kuv_utils::find_pat_ids(ps).size(), 2u);
}

// Names come back in the order the hoister returns them, so the table below checks order as well
// as content.
std::vector<std::string> hoisted(const Stmt& s) { return names_of(StmtExt(s).extract_var_ids()); }

TEST(Hoister, CollectsVarAndFunctionNamesUpToFunctionBoundaries) {
  struct Case {
    const char* name;
    std::function<Stmt()> make;
    std::vector<std::string> names;
  };
  // A var belongs to the nearest enclosing function, so the search passes through blocks, ifs,
  // loops and both halves of try/catch but stops at function bodies. let, const and class names
  // are scoped to their block and are not expected.
  const Case cases[] = {
      {"let a = function () { var b; }",
       [] { return var1(VarDeclKind::Let, "a", fn_expr({}, stmts(var1(VarDeclKind::Var, "b")))); },
       {}},
      {"var a = function () { var b; }",
       [] { return var1(VarDeclKind::Var, "a", fn_expr({}, stmts(var1(VarDeclKind::Var, "b")))); },
       {"a"}},
      {"function f(p) { var q; }",
       [] {
         // Only the function's own name leaves the declaration; p and q belong to the inside of f.
         std::vector<Param> ps;
         ps.push_back(param(bind("p")));
         return fn_decl("f", std::move(ps), stmts(var1(VarDeclKind::Var, "q")));
       },
       {"f"}},
      {"if (x) { var a; function g() {} }",
       [] {
         // The function declared within the block is expected along with the var, after it, as in
         // the source.
         return if_stmt(loc("x"),
                        block_stmt(stmts(var1(VarDeclKind::Var, "a"), fn_decl("g", {}, {}))));
       },
       {"a", "g"}},
      {"var [a, {b}] = x",
       [] {
         // Destructuring adds every name it binds, at any depth: a from the array and b from the
         // object nested in it.
         std::vector<VarDeclarator> ds;
         ds.push_back(declarator(array_pat({bind("a"), object_pat({short_pat("b")})}), loc("x")));
         return var_decl(VarDeclKind::Var, std::move(ds));
       },
       {"a", "b"}},
      {"try { var t } catch (e) { var c } ",
       [] {
         // The catch parameter e is scoped to the handler and is left out, though the var c within
         // that handler is hoisted.
         return try_catch(stmts(var1(VarDeclKind::Var, "t")), bind("e"),
                          stmts(var1(VarDeclKind::Var, "c")));
       },
       {"t", "c"}},
      {"var a = (p) => { var b; }",
       [] {
         std::vector<Pat> ps;
         ps.push_back(bind("p"));
         return var1(VarDeclKind::Var, "a",
                     arrow_block(std::move(ps), stmts(var1(VarDeclKind::Var, "b"))));
       },
       {"a"}},
      {"x = function () { var q; }",
       [] {
         // Nothing is declared here: x is merely assigned, and q stays within the function
         // expression.
         return expr_stmt(
             assign(AssignOp::Assign, loc("x"), fn_expr({}, stmts(var1(VarDeclKind::Var, "q")))));
       },
       {}},
      {"class C { m(a) { var v } set s(w) {} static { var s } constructor(k) {} }",
       [] {
         // The method, setter, static block and constructor each have a var scope of their own, so
         // none of v, w, s, a or k escapes. C itself is a class name and is not hoisted either.
         std::vector<ClassMember> ms;
         std::vector<Param> ps;
         ps.push_back(param(bind("a")));
         ms.push_back(class_method(key("m"), std::move(ps), stmts(var1(VarDeclKind::Var, "v"))));
         std::vector<Param> sps;
         sps.push_back(param(bind("w")));
         ms.push_back(class_method(key("s"), std::move(sps), {}, MethodKind::Setter));
         ms.push_back(static_block(stmts(var1(VarDeclKind::Var, "s"))));
         std::vector<ParamOrTsParamProp> cps;
         cps.push_back(ParamOrTsParamProp(param(bind("k"))));
         ms.push_back(ClassMember(Constructor{.span = sp(),
                                              .key = key("constructor"),
                                              .params = std::move(cps),
                                              .super_expr = std::nullopt,
                                              .body = block(),
                                              .accessibility = std::nullopt,
                                              .is_optional = false}));
         return class_decl("C", std::move(ms));
       },
       {}},
      {"for (x of y) { var z }",
       [] {
         // The loop head is a pattern and not a VarDecl, so x is an existing variable being
         // assigned. Only z, declared in the body, is expected.
         return Stmt(ForOfStmt{.span = sp(),
                               .await_token = std::nullopt,
                               .left = VarDeclOrPat(bx(bind("x"))),
                               .right = bx(loc("y")),
                               .body = bx(block_stmt(stmts(var1(VarDeclKind::Var, "z"))))});
       },
       {"z"}},
      {"for (var i = 0, j; ;) {}",
       [] {
         // Declarations in the head of a for loop are hoisted like those in its body, with or
         // without an initializer.
         std::vector<VarDeclarator> ds;
         ds.push_back(declarator(bind("i"), num(0)));
         ds.push_back(declarator(bind("j")));
         return for_stmt(var_decl_node(VarDeclKind::Var, std::move(ds)), {});
       },
       {"i", "j"}},
      {"class D {} / let l / const k",
       [] {
         return block_stmt(stmts(class_decl("D"), var1(VarDeclKind::Let, "l"),
                                 var1(VarDeclKind::Const, "k", num(1))));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stmt s = c.make();
    EXPECT_EQ(hoisted(s), c.names);
    // StmtExt also accepts a boxed statement, and the answer must be the same in that form. It
    // gets a second tree from the factory, so s is left as it was.
    EXPECT_EQ(names_of(StmtExt(bx(c.make())).extract_var_ids()), c.names);
  }
}

TEST(Hoister, ClonesKeepContextSpanAndOptionalFlag) {
  Stmt s = var1(VarDeclKind::Var, "a");
  // Has to be a reference; with a copy, the edits below would not reach s.
  auto& d = std::get<Box<VarDecl>>(std::get<Decl>(s.base()).base());
  Ident& id = std::get<BindingIdent>(d->decls[0].name.base()).id;
  // Both the flag and the span are set to values the builders do not use, so identifiers rebuilt
  // from the name alone would fail the checks.
  id.optional = true;
  id.span = sp(11, 12, kLocal);
  std::vector<Ident> ids = StmtExt(s).extract_var_ids();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0].span, sp(11, 12, kLocal));
  EXPECT_TRUE(ids[0].optional);
}

TEST(Hoister, AsVarDeclaration) {
  // With nothing to hoist the result is an empty optional, not a declaration with an empty list.
  EXPECT_FALSE(StmtExt(var1(VarDeclKind::Let, "a")).extract_var_ids_as_var().has_value());
  EXPECT_FALSE(StmtExt(expr_stmt(num(1))).extract_var_ids_as_var().has_value());

  std::vector<VarDeclarator> ds;
  ds.push_back(declarator(bind("i"), num(0)));
  ds.push_back(declarator(bind("j")));
  // Gives j a span of its own. With the default span on both names, the last check could not show
  // that each declarator takes the span of its own identifier.
  std::get<BindingIdent>(ds[1].name.base()).id.span = sp(20, 21, kLocal);
  Stmt loop = for_stmt(var_decl_node(VarDeclKind::Var, std::move(ds)), {});
  std::optional<VarDecl> v = StmtExt(loop).extract_var_ids_as_var();
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->kind, VarDeclKind::Var);
  EXPECT_FALSE(v->declare);
  // The declaration as a whole has no source position; only its declarators carry one.
  EXPECT_TRUE(v->span.is_dummy());
  ASSERT_EQ(v->decls.size(), 2u);
  for (const VarDeclarator& d : v->decls) {
    // Holds for i too, which was declared with = 0: the hoisted declaration carries the name
    // without the initializer.
    EXPECT_FALSE(d.init.has_value());
    EXPECT_FALSE(d.definite);
    const auto* b = std::get_if<BindingIdent>(&d.name.base());
    // ASSERT stops the test here, because the next lines dereference b.
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->type_ann.has_value());
    EXPECT_EQ(d.span, b->id.span);
  }
  EXPECT_EQ(std::get<BindingIdent>(v->decls[0].name.base()).id.sym.view(), "i");
  EXPECT_EQ(v->decls[1].span, sp(20, 21, kLocal));
}

// Uses a new visitor for each module, since its result is a flag read after the walk and must not
// carry over from an earlier one.
bool awaits(const Module& m) {
  kuv_utils::TopLevelAwait t;
  kuv_visit::visit_with(m, t);
  return t.seen_await;
}

TEST(TopLevelAwait, OnlyAwaitsOutsideFunctions) {
  // Pushes the member in by move, which a braced list would not allow. The cases that use it
  // capture by copy, so they do not depend on this local variable.
  auto one_member = [](ClassMember m) {
    std::vector<ClassMember> ms;
    ms.push_back(std::move(m));
    return ms;
  };
  struct Case {
    const char* name;
    std::function<Module()> make;
    bool awaits;
  };
  // An await counts when it is evaluated as part of running the module itself. Function, arrow and
  // method bodies are therefore excluded, and blocks, ifs and object literal values are not.
  const Case cases[] = {
      {"await x;", [] { return module_of_stmts(expr_stmt(await_(loc("x")))); }, true},
      {"no await", [] { return module_of_stmts(expr_stmt(loc("x"))); }, false},
      {"inside a function",
       [] { return module_of_stmts(fn_decl("f", {}, stmts(expr_stmt(await_(loc("x")))))); }, false},
      {"inside an arrow", [] { return module_of_stmts(expr_stmt(arrow({}, await_(loc("x"))))); },
       false},
      {"inside a method body",
       [=] {
         return module_of_stmts(class_decl(
             "C", one_member(class_method(key("m"), {}, stmts(expr_stmt(await_(loc("x"))))))));
       },
       false},
      {"inside a class property value",
       [=] {
         // The value of an instance property is evaluated when an object is constructed, not when
         // the class is defined, so this await is not at top level.
         return module_of_stmts(
             class_decl("C", one_member(class_prop(key("p"), await_(loc("x"))))));
       },
       false},
      {"in a class member's computed key",
       [=] {
         // A computed key, unlike the property's value, is evaluated while the class definition
         // runs, so the await in it does count.
         return module_of_stmts(
             class_decl("C", one_member(class_prop(computed_key(await_(loc("x")))))));
       },
       true},
      {"inside an object-literal method body",
       [] {
         return module_of_stmts(
             expr_stmt(object(method(key("m"), stmts(expr_stmt(await_(loc("x"))))))));
       },
       false},
      {"an object-literal property value evaluated at top level",
       [] {
         // Unlike a method body, a property value is evaluated as soon as the literal is, here
         // while the module runs.
         return module_of_stmts(var1(VarDeclKind::Const, "o", object(kv("a", await_(loc("x"))))));
       },
       true},
      {"an object-literal computed key",
       [] {
         return module_of_stmts(
             var1(VarDeclKind::Const, "o", object(kv(computed_key(await_(loc("k"))), num(1)))));
       },
       true},
      {"for await",
       [] {
         // This tree has no AwaitExpr in it. The filled await_token is the only sign of waiting,
         // so the visitor has to look at the loop itself.
         return module_of_stmts(Stmt(ForOfStmt{.span = sp(),
                                               .await_token = sp(),
                                               .left = VarDeclOrPat(bx(bind("x"))),
                                               .right = bx(loc("y")),
                                               .body = bx(block_stmt())}));
       },
       true},
      {"nested in a block and an if",
       [] {
         return module_of_stmts(if_stmt(loc("c"), block_stmt(stmts(expr_stmt(await_(loc("x")))))));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(awaits(c.make()), c.awaits);
  }
}

TEST(LiteralCost, ByShape) {
  struct Case {
    const char* name;
    std::function<Expr()> make;
    bool literal;
    size_t cost;  // checked only for literals
  };
  // Some answers are easy to guess wrong: -1 is not a literal, while (1), this and a spread
  // literal array are. A spread makes an object fail even when it spreads an empty object.
  // Literals outside an object cost 0 in these rows, and {a: 1, b: 'x'} and {a: {b: 1}} both cost
  // 8, so nesting two one-letter keys costs the same as listing them side by side.
  const Case cases[] = {
      {"{a: 1, b: 'x'}", [] { return object(kv("a", num(1)), kv("b", str("x"))); }, true, 8},
      {"{a: 1, 1.5: 2}", [] { return object(kv("a", num(1)), kv(num_key(1.5), num(2))); }, false,
       0},
      {"{1: 1}", [] { return object(kv(num_key(1), num(1))); }, true, 6},
      {"{'ab': null}", [] { return object(kv(str_key("ab"), null())); }, true, 5},
      {"{a: x}", [] { return object(kv("a", loc("x"))); }, false, 0},
      {"{[k]: 1}", [] { return object(kv(computed_key(str("k")), num(1))); }, false, 0},
      {"{1n: 1}", [] { return object(kv(bigint_key(1), num(1))); }, false, 0},
      {"{a}", [] { return object(shorthand("a")); }, false, 0},
      {"{m() {}}", [] { return object(method(key("m"))); }, false, 0},
      {"{...o}", [] { return object(obj_spread(object())); }, false, 0},
      {"{a: {b: 1}}", [] { return object(kv("a", object(kv("b", num(1))))); }, true, 8},
      {"[1, 'a', null, , true]",
       [] { return array(el(num(1)), el(str("a")), el(null()), hole(), el(boolean(true))); }, true,
       0},
      {"[x]", [] { return array(el(loc("x"))); }, false, 0},
      {"[...[1]]", [] { return array(spread_el(array(el(num(1))))); }, true, 0},
      {"regex", [] { return regex(); }, false, 0},
      {"template without expressions", [] { return tpl({}); }, true, 0},
      {"template with an expression", [] { return tpl(boxes(num(1))); }, false, 0},
      {"-1", [] { return unary(UnaryOp::Minus, num(1)); }, false, 0},
      {"(1)", [] { return paren(num(1)); }, true, 0},
      {"this", [] { return this_(); }, true, 0},
      {"invalid", [] { return invalid(); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expr e = c.make();
    auto [lit, cost] = kuv_utils::calc_literal_cost(e, false);
    EXPECT_EQ(lit, c.literal);
    // For a non-literal the cost has no defined meaning here, and the 0 in those rows is only a
    // filler.
    if (c.literal) {
      EXPECT_EQ(cost, c.cost);
    }
  }
}

TEST(LiteralCost, NonJsonNumbersAndOneAnswerForms) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  Expr inf_key = object(kv(num_key(inf), num(1)));
  // Infinity as a key is refused with either value of the second argument. In the table above,
  // with false, a key of 1 is accepted and 1.5 is not.
  EXPECT_FALSE(kuv_utils::calc_literal_cost(inf_key, false).first);
  EXPECT_FALSE(kuv_utils::calc_literal_cost(inf_key, true).first);

  // These overloads return a single bool with no cost. An absent expression counts as literal,
  // like the present literal on the next line.
  EXPECT_TRUE(kuv_utils::calc_literal_cost(std::optional<Box<Expr>>()));
  EXPECT_TRUE(kuv_utils::calc_literal_cost(std::optional<Box<Expr>>(bx(num(1)))));
  EXPECT_FALSE(kuv_utils::calc_literal_cost(std::optional<Box<Expr>>(bx(loc("x")))));

  std::vector<PropOrSpread> props;
  props.push_back(kv("a", num(1)));
  EXPECT_TRUE(kuv_utils::calc_literal_cost(props));
  // One property that is not literal changes the answer for the whole list, though props[0] on its
  // own still passes below.
  props.push_back(obj_spread(loc("x")));
  EXPECT_FALSE(kuv_utils::calc_literal_cost(props));
  EXPECT_TRUE(kuv_utils::calc_literal_cost(props[0]));
  EXPECT_FALSE(kuv_utils::calc_literal_cost(props[1]));
}

// Records every span a read-only walk reaches.
class SpanRecorder : public kuv_visit::Visit<SpanRecorder> {
 public:
  // Kept in visiting order. The test below pairs the entries of two walks by index, which works
  // because both walks go over a tree of the same shape.
  std::vector<SourceSpan> spans;
  void visit_span(const SourceSpan& s) { spans.push_back(s); }
};

TEST(DropSpan, ClearsEveryPosition) {
  // DropSpan edits the tree in place, so each round of the loop needs a newly built one.
  auto make = [] {
    std::vector<Param> ps;
    // The spread argument, and the await token in the loop below, bring in spans held in optional
    // fields, which are easy for a walk to miss.
    ps.push_back(param(with_default(bind("a"), call(glob("f"), args(spread(loc("xs")))))));
    Stmt s =
        fn_decl("g", std::move(ps),
                stmts(expr_stmt(object(kv("k", array(el(num(1)), hole())), obj_spread(loc("o")))),
                      Stmt(ForOfStmt{.span = sp(5, 6),
                                     .await_token = sp(7, 8),
                                     .left = VarDeclOrPat(bx(bind("x"))),
                                     .right = bx(loc("y")),
                                     .body = bx(block_stmt())})));
    return Module{.span = sp(1, 99), .body = {ModuleItem(std::move(s))}, .package = std::nullopt};
  };
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keeping contexts" : "clearing contexts");
    Module m = make();
    // Must be filled before the mutating walk, as it is the only record of the original contexts.
    SpanRecorder before;
    kuv_visit::visit_with(m, before);
    // Guards against a walk that reaches almost nothing, in which case the checks in the loop
    // would pass without testing much.
    ASSERT_GT(before.spans.size(), 20u);
    kuv_utils::DropSpan drop(keep);
    kuv_visit::visit_mut_with(m, drop);
    SpanRecorder after;
    kuv_visit::visit_with(m, after);
    // Clearing may change spans but must not add or remove any. ASSERT is needed because the loop
    // uses one index for both vectors.
    ASSERT_EQ(after.spans.size(), before.spans.size());
    for (size_t i = 0; i < after.spans.size(); ++i) {
      EXPECT_EQ(after.spans[i].lo.value, 0u);
      EXPECT_EQ(after.spans[i].hi.value, 0u);
      // Positions go to zero in both rounds; only the context depends on the flag, staying as
      // recorded when keep is true and falling back to the default otherwise.
      EXPECT_EQ(after.spans[i].ctxt, keep ? before.spans[i].ctxt : HygieneContext());
    }
    // Some spans carried a context, so keeping them is observable.
    EXPECT_TRUE(std::any_of(before.spans.begin(), before.spans.end(),
                            [](const SourceSpan& s) { return s.ctxt != HygieneContext(); }));
  }
}

}  // namespace
}  // namespace kuv_utils_test
