// Constant propagation on parsed modules: each case parses a module,
// resolves it with fresh marks, applies the edit the row names (a
// declaration made to look pass-made, or every hygiene context cleared),
// runs one pass over the module's items one after another as finalizing
// does, and compares the result with the parsed expected source, tree
// against tree (spans, hygiene contexts, string raw texts and grouping
// parentheses aside). Tables: literal constants and the positions that are
// no reads; aliases made by passes and the export lists they reach; the
// scopes that functions open and the ones other constructs do not.
#include "kuv_transforms_optimization/simplify/const_propagation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_transforms_optimization/catalogue.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_visit/visit.hpp"
#include "parsed_source.hpp"
#include "tree_normalize.hpp"

namespace kuv_const_propagation_test {

using namespace kuv_ast;
namespace opt = kuv_transforms_optimization;
using kuv_common::BytePosition;
using kuv_common::HygieneContext;
using kuv_common::SourceSpan;
using kuv_transforms_optimization_test_support::printed;
using kuv_transforms_optimization_test_support::same_module;

constexpr std::string_view kSame = "<same>";

using Edit = std::function<void(Module&)>;

struct Case {
  std::string_view source;
  std::string_view expected;  // kSame: left as it is
};

// Which node of a declaration carries the position-less span that marks it
// as made by a pass.
enum class Part { Declaration, Name, Initializer };
// The two kinds of position-less span: both ends at 0, or a start in the
// reserved range.
enum class Dummy { Zero, Reserved };

SourceSpan dummy_like(SourceSpan s, Dummy kind) {
  if (kind == Dummy::Zero) return SourceSpan(BytePosition(0), BytePosition(0), s.ctxt);
  const BytePosition reserved(BytePosition::kReservedStart);
  return SourceSpan(reserved, reserved + 1, s.ctxt);
}

// Gives the `const` declarations of the named bindings a position-less span
// on one of their parts, keeping every hygiene context, as the linker makes
// its aliases.
struct MakePassMade : kuv_visit::VisitMut<MakePassMade> {
  std::vector<std::string_view> names;
  Part part = Part::Declaration;
  Dummy kind = Dummy::Zero;

  void visit_mut_var_decl(VarDecl& n) {
    kuv_visit::visit_mut_var_decl(*this, n);
    for (VarDeclarator& d : n.decls) {
      const auto* name = std::get_if<BindingIdent>(&d.name.base());
      if (name == nullptr || !is_named(name->id.sym.view())) continue;
      switch (part) {
        case Part::Declaration:
          n.span = dummy_like(n.span, kind);
          break;
        case Part::Name:
          std::get<BindingIdent>(d.name.base()).id.span = dummy_like(name->id.span, kind);
          break;
        case Part::Initializer:
          if (d.init) {
            if (auto* init = std::get_if<Ident>(&(*d.init)->base())) {
              init->span = dummy_like(init->span, kind);
            }
          }
          break;
      }
    }
  }
  bool is_named(std::string_view text) const {
    for (std::string_view n : names) {
      if (n == text) return true;
    }
    return false;
  }
};

Edit pass_made(std::initializer_list<std::string_view> names, Part part = Part::Declaration,
               Dummy kind = Dummy::Zero) {
  return [names = std::vector<std::string_view>(names), part, kind](Module& m) {
    MakePassMade edit;
    edit.names = names;
    edit.part = part;
    edit.kind = kind;
    edit.visit_mut_module(m);
  };
}

// Every span's hygiene context set to the empty one, so that one name is
// one key in every scope: what lets a scope's records be told from its
// parent's by the scopes alone, not by the resolver's contexts.
struct ClearContexts : kuv_visit::VisitMut<ClearContexts> {
  void visit_mut_span(SourceSpan& s) { s.ctxt = HygieneContext::empty(); }
};

void clear_contexts(Module& m) {
  ClearContexts clear;
  clear.visit_mut_module(m);
}

struct ClearExportedContexts : kuv_visit::VisitMut<ClearExportedContexts> {
  void visit_mut_export_named_specifier(ExportNamedSpecifier& n) {
    if (!n.exported) return;
    if (auto* id = std::get_if<Ident>(&n.exported->base())) id->span.ctxt = HygieneContext::empty();
  }
};

void exported_names_in_the_empty_context(Module& m) {
  ClearExportedContexts clear;
  clear.visit_mut_module(m);
}

class ConstPropagationTest : public testing::Test {
 protected:
  // Parses and resolves `source`, applies `edit`, then runs one pass over
  // the module's items in order.
  kuv_test::Parsed propagate(std::string_view source, const Edit& edit = {}) {
    kuv_test::Parsed parsed = kuv_test::parse_source(source);
    if (!parsed.module) {
      ADD_FAILURE() << "does not parse: " << source;
      return parsed;
    }
    kuv_transforms_base::resolver::resolver(kuv_common::HygieneMark::fresh(),
                                            kuv_common::HygieneMark::fresh(), false)
        .visit_mut_module(*parsed.module);
    if (edit) edit(*parsed.module);
    // As finalizing does: the bindings the module assigns are known first.
    const opt::AssignedIds assigned = kuv_utils::find_assigned_ids(*parsed.module);
    opt::ConstPropagation pass = opt::constant_propagation(&assigned);
    for (ModuleItem& item : parsed.module->body) kuv_visit::visit_mut_with(item, pass);
    return parsed;
  }

  void expect(const Case& c, const Edit& edit = {}) {
    SCOPED_TRACE(std::string("source: ") + std::string(c.source));
    kuv_test::Parsed actual = propagate(c.source, edit);
    const std::string_view expected = c.expected == kSame ? c.source : c.expected;
    kuv_test::Parsed wanted = kuv_test::parse_source(expected);
    ASSERT_TRUE(actual.module.has_value());
    ASSERT_TRUE(wanted.module.has_value()) << "expected does not parse: " << expected;
    EXPECT_TRUE(same_module(actual, wanted)) << "got:\n"
                                             << printed(actual) << "expected:\n"
                                             << printed(wanted);
  }

  void expect_all(const std::vector<Case>& cases, const Edit& edit = {}) {
    for (const Case& c : cases) expect(c, edit);
  }

  kuv_common::HygieneGlobals globals_;
  kuv_common::HygieneScope scope_{globals_};
};

// ---- Literal constants ----

TEST_F(ConstPropagationTest, BooleanNullAndNumberConstantsReplaceTheirReads) {
  expect_all({
      {"const a = 1; f(a, a + 2);", "const a = 1; f(1, 1 + 2);"},
      {"const t = true; if (t) {}", "const t = true; if (true) {}"},
      {"const n = null; g(n);", "const n = null; g(null);"},
      {"const a = 2.5, b = false; g(b, a);", "const a = 2.5, b = false; g(false, 2.5);"},
      // A read replaced in an initializer makes that constant a literal too.
      {"const a = 1; const b = a; g(b);", "const a = 1; const b = 1; g(1);"},
      // Operands of unary operators are reads like any other.
      {"const a = 1; g(-a, typeof a, !a, void a);", "const a = 1; g(-1, typeof 1, !1, void 1);"},
      {"const a = 1; export default a;", "const a = 1; export default 1;"},
      {"const a = 1; g(`${a}`, [a], { k: a }, c ? a : 0);",
       "const a = 1; g(`${1}`, [1], { k: 1 }, c ? 1 : 0);"},
  });
}

TEST_F(ConstPropagationTest, OtherInitializersAndBindingsRecordNothing) {
  expect_all({
      // Strings, big integers, patterns, templates and computed values.
      {"const s = 'x'; f(s);", kSame},
      {"const b = 10n, r = /x/, t = `x`; f(b, r, t);", kSame},
      {"const m = -1, p = (1), q = 1 + 1; f(m, p, q);", kSame},
      {"let a = 1; f(a);", kSame},
      {"var a = 1; f(a);", kSame},
      {"const { a } = { a: 1 }, [b] = [1]; f(a, b);", kSame},
      // Written in source, an alias keeps its name.
      {"let x = g(); const b = x; f(b); export { b };", kSame},
      // Every declarator is walked before any is recorded.
      {"const a = 1, b = a; f(a, b);", "const a = 1, b = a; f(1, b);"},
  });
}

TEST_F(ConstPropagationTest, WritesPropertyNamesAndTypesAreNoReads) {
  expect_all({
      {"const a = 1; a = 2;", kSame},
      // Neither side of an assignment is entered.
      {"const a = 1; let x = 0; x = a; x += a; o[a] = a;", kSame},
      {"const a = 1; g(o.a, o[a], o?.a, o?.[a]);", "const a = 1; g(o.a, o[1], o?.a, o?.[1]);"},
      {"const a = 1; class C extends B { m(): number { return super.a + super[a]; } }",
       "const a = 1; class C extends B { m(): number { return super.a + super[1]; } }"},
  });
  // Names in types resolve apart from values; with the contexts cleared a
  // computed key in a type would be a read of `a` if types were entered.
  expect_all(
      {
          {"const a = 1; let v: typeof a;", kSame},
          {"const a = 1; let v: { [a]: number };", kSame},
          {"const a = 1; interface I { [a]: number }", kSame},
          {"const a = 1; type T = { [a]: string };", kSame},
          {"const a = 1; f(a as { [a]: number });", "const a = 1; f(1 as { [a]: number });"},
      },
      clear_contexts);
}

TEST_F(ConstPropagationTest, ShorthandPropertiesGainTheirValue) {
  expect_all({
      {"const a = 1; ({ a });", "const a = 1; ({ a: 1 });"},
      {"const a = 1; ({ a, b: a, [a]: 2, a() {} });",
       "const a = 1; ({ a: 1, b: 1, [1]: 2, a() {} });"},
      {"let a = 1; ({ a });", kSame},
      // A shorthand in a pattern binds; it is no read.
      {"const a = 1; let b; ({ a: b } = o); const { a: c } = o;", kSame},
  });
}

TEST_F(ConstPropagationTest, ReadsBeforeTheDeclarationKeepTheirName) {
  expect_all({
      {"f(a); const a = 1; f(a);", "f(a); const a = 1; f(1);"},
      {"function g(): number { return a; } const a = 1; g();", kSame},
      {"const h = () => a; const a = 1; h(a);", "const h = () => a; const a = 1; h(1);"},
  });
}

TEST_F(ConstPropagationTest, ModuleConstantsReachEveryNestedFunction) {
  expect_all({
      {"const a = 1; function g(p: number = a): number { return a; }",
       "const a = 1; function g(p: number = 1): number { return 1; }"},
      {"const a = 1; const h = () => a, k = function (): any { return () => a; };",
       "const a = 1; const h = () => 1, k = function (): any { return () => 1; };"},
      {"const a = 1; class C { [a] = a; constructor() { g(a); } m(): number { return a; } "
       "get p(): number { return a; } set p(v: number) { g(a); } static { g(a); } }",
       "const a = 1; class C { [1] = 1; constructor() { g(1); } m(): number { return 1; } "
       "get p(): number { return 1; } set p(v: number) { g(1); } static { g(1); } }"},
      {"const a = 1; ({ m(): number { return a; }, get p(): number { return a; }, set p(v: number) "
       "{ g(a); } });",
       "const a = 1; ({ m(): number { return 1; }, get p(): number { return 1; }, set p(v: number) "
       "{ g(1); } });"},
  });
}

TEST_F(ConstPropagationTest, ExportListsDropAnExportedNameEqualToTheLocal) {
  expect_all({
      // A literal cannot stand in an export list.
      {"const a = 1; export { a };", kSame},
      {"const a = 1; export { a as b };", kSame},
      {"let x = 1; export { x as x };", "let x = 1; export { x };"},
      {"const x = 1; export { x as x, x as y };", "const x = 1; export { x, x as y };"},
  });
  // The same text in another context is another name.
  expect({"let x = 1; export { x as x };", kSame}, exported_names_in_the_empty_context);
}

// ---- Aliases made by passes ----

// A declaration without position is made by a pass, with either kind of
// position-less span. A name or an initializer without one proves nothing:
// the bundle's alias inliner gives one to every name it rewrites, in
// declarations a user wrote too (`const before = counter`, `counter`
// imported), whose name the output must keep.
TEST_F(ConstPropagationTest, OnlyADeclarationWithoutPositionIsAnAliasMadeByAPass) {
  const Case through{
      "let a = g(); const b = a; f(b, { b }); export { b }; export { b as c };",
      "let a = g(); const b = a; f(a, { b: a }); export { a as b }; export { a as c };"};
  for (Dummy kind : {Dummy::Zero, Dummy::Reserved}) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind));
    expect(through, pass_made({"b"}, Part::Declaration, kind));
    for (Part part : {Part::Name, Part::Initializer}) {
      SCOPED_TRACE(testing::Message() << "part " << static_cast<int>(part));
      expect({through.source, kSame}, pass_made({"b"}, part, kind));
    }
  }
}

// An alias of a binding that is assigned anywhere holds the value the
// binding had when the alias was declared: a copy, whose reads the
// binding's later reads would not give.
TEST_F(ConstPropagationTest, AnAliasOfAnAssignedBindingIsACopyAndStays) {
  expect_all(
      {
          {"let a = 0; const b = a; bump(); f(b); function bump() { a = a + 1; }", kSame},
          {"let a = 0; const b = a; f(b); a++;", kSame},
          {"let a = 0; const b = a; f(b); [a] = [1];", kSame},
          {"let a = 0; const b = a; f(b); ({ a } = { a: 1 });", kSame},
          {"let a = 0; const b = a; f(b); for (a of [1]) {}", kSame},
          {"let a = 0; const b = a; f(b); function h() { (a as number) += 1; }", kSame},
          // Only its own binding counts: a member or a shadowing name is another.
          {"let a = g(); const b = a; f(b); a.x = 1; function h(a: number) { a = 1; }",
           "let a = g(); const b = a; f(a); a.x = 1; function h(a: number) { a = 1; }"},
      },
      pass_made({"b"}));
}

TEST_F(ConstPropagationTest, AliasesMadeByPasses) {
  expect_all(
      {
          // An exported name written already stays.
          {"let a = g(); const b = a; f(b); export { b as b };",
           "let a = g(); const b = a; f(a); export { a as b };"},
          // The value of a target recorded in the same declaration.
          {"const a = 1, b = a; f(a, b);", "const a = 1, b = a; f(1, 1);"},
          {"let x = g(); const a = x, b = a; f(a, b);",
           "let x = g(); const a = x, b = a; f(x, x);"},
          // A chain: the second alias's initializer already reads the target.
          {"let x = g(); const a = x; const b = a; f(b); export { b };",
           "let x = g(); const a = x; const b = x; f(x); export { x as b };"},
          // The target's value is looked up in the current scope alone: a
          // record further out stays unread.
          {"const a = x; const x = 1; function h(): number { const b = a; return b; }",
           "const a = x; const x = 1; function h(): number { const b = x; return x; }"},
          // A `let` alias is no constant.
          {"let x = g(); let b = x; f(b);", kSame},
      },
      pass_made({"a", "b"}));
}

// What a module holds after the pass, for checks of spans and contexts: the
// declarators and their initializers, the first call's arguments and the
// export specifiers, in tree order.
struct Collect : kuv_visit::Visit<Collect> {
  std::vector<const VarDeclarator*> declarators;
  std::vector<const Expr*> args;
  std::vector<const ExportNamedSpecifier*> specifiers;

  void visit_var_declarator(const VarDeclarator& n) {
    declarators.push_back(&n);
    kuv_visit::visit_var_declarator(*this, n);
  }
  void visit_call_expr(const CallExpr& n) {
    if (args.empty()) {
      for (const ExprOrSpread& a : n.args) args.push_back(a.expr.get());
    }
    kuv_visit::visit_call_expr(*this, n);
  }
  void visit_export_named_specifier(const ExportNamedSpecifier& n) { specifiers.push_back(&n); }
};

const Ident& binding_of(const VarDeclarator& d) { return std::get<BindingIdent>(d.name.base()).id; }

// The value put in place is a copy of what was recorded, with its own span
// and context; an export specifier keeps the exported name it had.
TEST_F(ConstPropagationTest, AReplacementKeepsTheRecordedValuesSpanAndContext) {
  {
    kuv_test::Parsed out = propagate("let a = g(); const b = a; f(b); export { b };",
                                     pass_made({"b"}, Part::Declaration));
    ASSERT_TRUE(out.module.has_value());
    Collect found;
    found.visit_module(*out.module);
    ASSERT_EQ(found.declarators.size(), 2u);
    ASSERT_EQ(found.args.size(), 1u);
    ASSERT_EQ(found.specifiers.size(), 1u);
    const IdentKey a = binding_of(*found.declarators[0]).to_id();
    const IdentKey b = binding_of(*found.declarators[1]).to_id();
    ASSERT_NE(a.ctxt, HygieneContext::empty());
    const Ident& target = std::get<Ident>((*found.declarators[1]->init)->base());

    const auto* read = std::get_if<Ident>(&found.args[0]->base());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->to_id(), a);
    EXPECT_EQ(read->span, target.span);

    const ExportNamedSpecifier& specifier = *found.specifiers[0];
    const auto* local = std::get_if<Ident>(&specifier.orig.base());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->to_id(), a);
    EXPECT_EQ(local->span, target.span);
    ASSERT_TRUE(specifier.exported.has_value());
    const auto* exported = std::get_if<Ident>(&specifier.exported->base());
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported->to_id(), b);
  }
  {
    kuv_test::Parsed out = propagate("const a = 1; f(a);");
    ASSERT_TRUE(out.module.has_value());
    Collect found;
    found.visit_module(*out.module);
    ASSERT_EQ(found.declarators.size(), 1u);
    ASSERT_EQ(found.args.size(), 1u);
    const Expr& init = **found.declarators[0]->init;
    EXPECT_TRUE(found.args[0]->eq_ignore_span(init));
    EXPECT_EQ(found.args[0]->span(), init.span());
  }
}

// ---- Scopes ----

// With every context cleared a name is one key everywhere, so only the
// scopes decide whether a record is still known.
TEST_F(ConstPropagationTest, ArrowsBlocksAccessorsOfLiteralsAndConstructorsOpenNoScope) {
  expect_all(
      {
          {"const g = () => { const a = 1; }; f(a);", "const g = () => { const a = 1; }; f(1);"},
          {"{ const a = 1; } f(a);", "{ const a = 1; } f(1);"},
          {"if (c) { const a = 1; } f(a);", "if (c) { const a = 1; } f(1);"},
          {"for (const a = 1; ; ) {} f(a);", "for (const a = 1; ; ) {} f(1);"},
          {"({ get p(): number { const a = 1; return a; } }); f(a);",
           "({ get p(): number { const a = 1; return 1; } }); f(1);"},
          {"({ set p(v: number) { const a = 1; } }); f(a);",
           "({ set p(v: number) { const a = 1; } }); f(1);"},
          {"class C { constructor() { const a = 1; } } f(a);",
           "class C { constructor() { const a = 1; } } f(1);"},
          // A later record for the key replaces the earlier one.
          {"{ const a = 1; } f(a); { const a = 2; } f(a);",
           "{ const a = 1; } f(1); { const a = 2; } f(2);"},
      },
      clear_contexts);
}

TEST_F(ConstPropagationTest, EveryFunctionNodeOpensAScopeThatEndsWithIt) {
  expect_all(
      {
          {"function h() { const a = 1; g(a); } f(a);",
           "function h() { const a = 1; g(1); } f(a);"},
          {"const h = function () { const a = 1; }; f(a);", kSame},
          {"class C { m() { const a = 1; g(a); } } f(a);",
           "class C { m() { const a = 1; g(1); } } f(a);"},
          {"class C { get p(): number { const a = 1; return a; } } f(a);",
           "class C { get p(): number { const a = 1; return 1; } } f(a);"},
          {"class C { set p(v: number) { const a = 1; } } f(a);", kSame},
          {"class C { #m() { const a = 1; } } f(a);", kSame},
          {"({ m() { const a = 1; } }); f(a);", kSame},
          // A function's own record hides the enclosing one and goes with it.
          {"const a = 1; function h() { const a = 2; g(a); } g(a);",
           "const a = 1; function h() { const a = 2; g(2); } g(1);"},
          // An arrow inside a function records into the function's scope.
          {"function h() { (() => { const a = 1; })(); g(a); } f(a);",
           "function h() { (() => { const a = 1; })(); g(1); } f(a);"},
      },
      clear_contexts);
}

TEST(ConstPropagationScope, FindVarSearchesOutwardFromTheInnermostScope) {
  const IdentKey a(kuv_common::InternedStr("a"), HygieneContext(1));
  const IdentKey a_elsewhere(kuv_common::InternedStr("a"), HygieneContext(2));
  const IdentKey b(kuv_common::InternedStr("b"), HygieneContext(1));
  auto number = [](double v) { return Expr(Lit(Number{.span = {}, .value = v, .raw = {}})); };
  auto value_of = [](const Expr* e) {
    return std::get<Number>(std::get<Lit>(e->base()).base()).value;
  };

  opt::Scope module;
  module.vars.insert_or_assign(a, number(1));
  module.vars.insert_or_assign(b, number(2));
  opt::Scope function{.parent = &module, .vars = {}};
  function.vars.insert_or_assign(a, number(3));

  ASSERT_NE(function.find_var(a), nullptr);
  EXPECT_EQ(value_of(function.find_var(a)), 3);
  ASSERT_NE(function.find_var(b), nullptr);
  EXPECT_EQ(value_of(function.find_var(b)), 2);
  EXPECT_EQ(value_of(module.find_var(a)), 1);
  EXPECT_EQ(function.find_var(a_elsewhere), nullptr);
  EXPECT_EQ(opt::constant_propagation().scope().find_var(a), nullptr);
  EXPECT_EQ(opt::constant_propagation().scope().parent, nullptr);
}

TEST(ConstPropagationCatalogue, HasARowOfItsOwn) {
  EXPECT_EQ(kuv_visit::PassInfo<opt::ConstPropagation>::kName, "constant_propagation");
  EXPECT_FALSE(kuv_visit::PassInfo<opt::ConstPropagation>::kWhy.empty());
}

}  // namespace kuv_const_propagation_test
