// The hygiene pass over bundles: modules resolved one by one under a shared
// hygiene table and merged into one, as the bundle linker does, then renamed
// apart and stripped of their contexts. Results are compared with the
// expected source's tree.
#include "kuv_transforms_base/hygiene.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kuv_transforms_base/fixer.hpp"
#include "resolve_util.hpp"

namespace kuv_transforms_base_test::hygiene_cases {
namespace {

using kuv_ast::Ident;
using kuv_ast::Module;
using kuv_common::InternedStr;
using kuv_transforms_base::hygiene::HygieneRenamer;

// A bundle: each module is parsed and resolved with marks of its own, then
// its items are appended to the merged module.
class Bundle {
 public:
  Bundle() : scope_(globals_) { unresolved_ = HygieneMark::fresh(); }

  // Adds a module. An identifier spelled `outer_<name>` becomes a reference
  // to the top-level binding `<name>` of the module added first, as the
  // linker leaves a use of another module's binding.
  void add(std::string_view text, bool allow_recovered = false, bool handle_types = false) {
    auto parsed = parse_module(text, false, allow_recovered);
    if (!parsed) return;
    resolve(*parsed, handle_types);
    if (first_top_.empty()) first_top_ = IdentLogOf(*parsed);
    merge(*parsed);
  }

  // Adds the modules in their order, but resolves them, which makes their
  // marks and contexts, in `resolve_order`, with `spare` unrelated marks and
  // contexts made before each: the numbers then follow neither the modules'
  // order nor their spacing, as when modules load on several threads.
  void add_resolving_in_order(const std::vector<std::string>& texts,
                              const std::vector<size_t>& resolve_order, int spare) {
    std::vector<Module> parsed;
    for (const std::string& text : texts) {
      auto m = parse_module(text);
      if (!m) return;
      parsed.push_back(std::move(*m));
    }
    ASSERT_EQ(resolve_order.size(), parsed.size());
    for (size_t i : resolve_order) {
      for (int n = 0; n < spare; ++n)
        HygieneContext::empty().apply_mark(HygieneMark::fresh(unresolved_));
      resolve(parsed[i], false);
    }
    first_top_ = IdentLogOf(parsed[0]);
    for (Module& m : parsed) merge(m);
  }

  Module& module() { return merged_; }

  void resolve(Module& m, bool handle_types) {
    HygieneMark top = HygieneMark::fresh();
    auto pass = kuv_transforms_base::resolver::resolver(unresolved_, top, handle_types);
    pass.visit_mut_module(m);
  }

  void merge(Module& m) {
    Retarget retarget;
    retarget.first = &first_top_;
    retarget.visit_mut_module(m);
    for (auto& item : m.body) merged_.body.push_back(std::move(item));
  }

  void hygiene() {
    auto pass = kuv_transforms_base::hygiene::hygiene();
    pass.visit_mut_module(merged_);
  }

  void expect(const char* expected, bool allow_recovered = false) {
    auto want = parse_module(expected, false, allow_recovered);
    if (!want) return;
    kuv_ast::EqIgnoreCtxtScope by_text;
    EXPECT_TRUE(kuv_ast::eq_ignore_span(merged_, *want))
        << "got      " << kuv_ast::to_json(merged_) << "\nexpected " << expected;
  }

 private:
  using Contexts = std::vector<std::pair<std::string, HygieneContext>>;
  static Contexts IdentLogOf(const Module& m) {
    IdentLog log;
    kuv_visit::visit_with(m, log);
    Contexts out;
    for (const auto& e : log.entries) out.emplace_back(e.name, e.ctxt);
    return out;
  }
  struct Retarget : kuv_visit::VisitMut<Retarget> {
    const Contexts* first = nullptr;
    void visit_mut_ident(Ident& id) {
      std::string_view text = id.sym.view();
      if (!text.starts_with("outer_")) return;
      std::string name(text.substr(6));
      for (const auto& [n, ctxt] : *first) {
        if (n == name) {
          id.sym = InternedStr(name);
          id.span = id.span.with_ctxt(ctxt);
          return;
        }
      }
    }
  };

  kuv_common::HygieneGlobals globals_;
  kuv_common::HygieneScope scope_;
  HygieneMark unresolved_;
  Contexts first_top_;
  Module merged_;
};

TEST(Hygiene, RenamerNumbersTheOwnText) {
  HygieneRenamer r;
  kuv_ast::IdentKey id(InternedStr("value"), HygieneContext::empty());
  size_t n = 0;
  std::vector<std::string> got;
  for (int i = 0; i < 12; ++i) got.push_back(r.new_name_for(id, n).str());
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(got[0], "value");
  EXPECT_EQ(got[1], "value1");
  EXPECT_EQ(got[2], "value2");
  EXPECT_EQ(got[10], "value10");
  EXPECT_EQ(got[11], "value11");
  // The unchanged text is the same interned string.
  size_t zero = 0;
  EXPECT_TRUE(r.new_name_for(id, zero) == id.sym);
}

TEST(Hygiene, MergedTopLevelBindingsAreRenamedApart) {
  Bundle b;
  b.add("let a = 1; a;");
  b.add("let a = 2; a;");
  b.add("let a = 3; a;");
  b.hygiene();
  b.expect("let a = 1; a; let a1 = 2; a1; let a2 = 3; a2;");
}

TEST(Hygiene, ExportedAndImportedNamesKeepTheirText) {
  Bundle b;
  b.add("let a = 1; let o = { a };");
  b.add("import { a } from \"m\"; let c = a; export { c as a };");
  b.add("let a = 3; export { a }; const { a: x } = { a }; export const d = a;");
  b.hygiene();
  b.expect(
      "let a1 = 1; let o = { a: a1 };"
      "import { a as a2 } from \"m\"; let c = a2; export { c as a };"
      "let a = 3; export { a }; const { a: x } = { a }; export const d = a;");
}

TEST(Hygiene, NamesUsedWithoutDeclarationAreAvoided) {
  Bundle b;
  b.add("function f(): number { let console = 1; return console; } console.log(f());");
  b.hygiene();
  b.expect("function f(): number { let console1 = 1; return console1; } console.log(f());");
}

TEST(Hygiene, InnerBindingKeepsItsTextUnlessTheOuterOneIsUsedThere) {
  Bundle b;
  b.add("let a = 1;");
  b.add(
      "function f(): number { let a = 2; return a; } function g(): number { let a = 3; return "
      "a + outer_a; }");
  b.hygiene();
  b.expect(
      "let a = 1; function f(): number { let a = 2; return a; }"
      "function g(): number { let a1 = 3; return a1 + a; }");
}

TEST(Hygiene, EvalAndWithSwitchToPerUnitRenaming) {
  {
    // Without eval the merged bindings are renamed at module level...
    Bundle b;
    b.add("let a = 1;");
    b.add("let a = 2; o.eval(a);");
    b.hygiene();
    b.expect("let a = 1; let a1 = 2; o.eval(a1);");
  }
  for (const char* trigger : {"eval(\"a\");", "with (o) {}"}) {
    SCOPED_TRACE(trigger);
    // ... with eval or with, nothing at top level is, but a function without
    // eval of its own is renamed as a unit of its own.
    Bundle b;
    b.add("let a = 1;");
    b.add(std::string("let a = 2; ") + trigger +
              " function g(): number { let a = 3; return a + outer_a; }",
          true);
    b.hygiene();
    b.expect((std::string("let a = 1; let a = 2; ") + trigger +
              " function g(): number { let a1 = 3; return a1 + a; }")
                 .c_str(),
             true);
  }
  {
    // A unit that holds eval keeps its names; an arrow inside it without
    // eval is still renamed, and so is a class method.
    Bundle b;
    b.add("let a = 1;");
    b.add(
        "function f(): void { let a = 2; eval(\"\"); const g = (): number => { let a = 3; return "
        "a + outer_a; }; }"
        "class K { m(): number { let a = 4; return a + outer_a; } }");
    b.hygiene();
    b.expect(
        "let a = 1; function f(): void { let a = 2; eval(\"\"); const g = (): number => { let a1 = "
        "3; return a1 + a; }; }"
        "class K { m(): number { let a1 = 4; return a1 + a; } }");
  }
}

TEST(Hygiene, UnitRenamingKeepsMemberNames) {
  // Object-literal and class-expression methods are units of their own; the
  // method names keep their text while the locals beside the outer `a` move.
  Bundle b;
  b.add("let a = 1;");
  b.add(
      "eval(\"\"); const o = { a(): number { let a = 2; return a + outer_a; } };"
      "const K = class { a(): number { let a = 3; return a + outer_a; } static get a(): number { "
      "let a = 4; return a + outer_a; } };");
  b.hygiene();
  b.expect(
      "let a = 1; eval(\"\"); const o = { a(): number { let a1 = 2; return a1 + a; } };"
      "const K = class { a(): number { let a1 = 3; return a1 + a; } static get a(): number { "
      "let a1 = 4; return a1 + a; } };");
}

// A name read in a class body keeps off the members the class inherits,
// wherever the superclass is found; one the module does not declare, or one
// of the same text out of reach, adds none.
TEST(Hygiene, ReadsInASubclassKeepOffInheritedMembers) {
  struct Case {
    const char* what;
    std::vector<std::string> modules;
    const char* expected;
  };
  const char* item = "class Item extends Base { m(): number { return title; } }";
  const Case cases[] = {
      {"a superclass of another module, through an alias in parentheses",
       {"class Root { title: number = 2; }",
        "const title = 1; const Base = (outer_Root); class Item extends (Base) { m(): number { "
        "return title; } }"},
       "class Root { title: number = 2; }"
       "const title1 = 1; const Base = (Root); class Item extends (Base) { m(): number { "
       "return title1; } }"},
      {"a variable holding a class expression, two levels up",
       {std::string("const title = 1; const Root = class { title(): number { return 2; } };"
                    "class Base extends Root {}") +
        item},
       "const title1 = 1; const Root = class { title(): number { return 2; } };"
       "class Base extends Root {}"
       "class Item extends Base { m(): number { return title1; } }"},
      {"classes in a function",
       {"const title = 1; function f(): any { class Base { title: number = 2; } return class "
        "extends Base { m(): number { return title; } }; }"},
       "const title1 = 1; function f(): any { class Base { title: number = 2; } return class "
       "extends Base { m(): number { return title1; } }; }"},
      {"a class of the same text in a function, out of reach",
       {std::string("const title = 1; function f(): number { class Base { title: number = 2; } "
                    "return 0; } class Base { other: number = 3; }") +
        item},
       "const title = 1; function f(): number { class Base { title: number = 2; } return 0; } "
       "class Base { other: number = 3; }"
       "class Item extends Base { m(): number { return title; } }"},
      {"a superclass declared nowhere, and classes that extend each other",
       {"const title = 1; class Item extends External { m(): number { return title; } }"
        "class A extends B { m(): number { return title; } } class B extends A {}"},
       "const title = 1; class Item extends External { m(): number { return title; } }"
       "class A extends B { m(): number { return title; } } class B extends A {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bundle b;
    for (const std::string& m : c.modules) b.add(m);
    b.hygiene();
    b.expect(c.expected);
  }
}

// Modules loaded in parallel have their marks numbered in another order on
// every run; which binding keeps its text and which suffix each other one
// takes follow the order of the source alone.
TEST(Hygiene, RenamingDoesNotFollowTheOrderMarksWereMadeIn) {
  struct Case {
    const char* what;
    std::vector<std::string> modules;
    const char* expected;
  };
  const Case cases[] = {
      {"top-level bindings",
       {"let a = 1; a;", "let a = 2; a;", "let a = 3; a;"},
       "let a = 1; a; let a1 = 2; a1; let a2 = 3; a2;"},
      {"nested scopes and a use of the first module's binding",
       {"let a = 1; let b = a;",
        "let a = 2; function f(a: number): number { let b = a; return b + outer_a; } a;",
        "let b = 3; { let a = 4; let b = a; b; } const g = (b: number): number => b + outer_a;"},
       "let a = 1; let b = a;"
       "let a1 = 2; function f(a1: number): number { let b = a1; return b + a; } a1;"
       "let b1 = 3; { let a = 4; let b = a; b; } const g = (b: number): number => b + a;"},
      {"suffixed names already taken",
       {"let a1 = 1; let a = a1;", "let a = 2; let a2 = a;",
        "var a = 3; function a3(): number { return a; }"},
       "let a1 = 1; let a = a1; let a2 = 2; let a21 = a2;"
       "var a3 = 3; function a31(): number { return a3; }"},
  };
  const std::vector<size_t> orders[] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
  for (const Case& c : cases) {
    for (const std::vector<size_t>& order : orders) {
      for (int spare : {0, 5}) {
        SCOPED_TRACE(std::string(c.what) + ", resolved in order " + std::to_string(order[0]) +
                     std::to_string(order[1]) + std::to_string(order[2]) + " with " +
                     std::to_string(spare) + " spare marks");
        Bundle b;
        b.add_resolving_in_order(c.modules, order, spare);
        b.hygiene();
        b.expect(c.expected);
      }
    }
  }
}

TEST(Hygiene, ContextsAreEmptiedOutsideTypes) {
  Bundle b;
  b.add("type T = number; let x: T = 1; function f(y: T): T { return y; }", false, true);
  b.add("let x = 2; l: for (;;) { break l; }");
  b.hygiene();
  IdentLog log;
  kuv_visit::visit_with(b.module(), log);
  size_t typed = 0;
  for (const auto& e : log.entries) {
    if (e.name == "T") {
      // The alias's own name is a declaration outside type nodes; its uses
      // in annotations keep their contexts.
      if (e.ctxt != HygieneContext::empty()) ++typed;
    } else {
      EXPECT_EQ(e.ctxt, HygieneContext::empty()) << e.name;
    }
  }
  EXPECT_GT(typed, 0u);
  b.expect(
      "type T = number; let x: T = 1; function f(y: T): T { return y; }"
      "let x1 = 2; l: for (;;) { break l; }");
}

// The deepest nesting the parser accepts goes through hygiene and the fixer
// on a stack the size of a request's.
TEST(HygieneDepth, DeepestAcceptedNestingIsRenamedAndFixed) {
  struct Shape {
    const char* what;
    std::function<std::string(int)> make;
  };
  const Shape shapes[] = {
      {"blocks",
       [](int n) { return "let x = 1; " + repeat("{ let x = 2; ", n) + "x;" + repeat(" }", n); }},
      {"functions",
       [](int n) {
         return "let x = 1; " + repeat("function f(): void { x; ", n) + "x;" + repeat(" }", n);
       }},
      {"arrows", [](int n) { return "let x = 1; const g = " + repeat("() => ", n) + "x;"; }},
      {"parentheses",
       [](int n) { return "let x = 1; x = " + repeat("(", n) + "x" + repeat(")", n) + ";"; }},
  };
  for (const Shape& shape : shapes) {
    int lo = 1;
    std::string sig;
    on_request_sized_stack([&] {
      lo = deepest_accepted(shape.make);
      Resolved r(shape.make(lo));
      if (!r.ok()) return;
      auto pass = kuv_transforms_base::hygiene::hygiene();
      pass.visit_mut_module(r.module());
      auto fixer = kuv_transforms_base::fixer::fixer();
      fixer.visit_mut_module(r.module());
      sig = r.sig("x");
    });
    // Every x lost its context and kept its text.
    EXPECT_FALSE(sig.empty()) << shape.what;
    EXPECT_EQ(sig, std::string(sig.size(), '_')) << shape.what << " nested " << lo << " deep";
  }
}

}  // namespace
}  // namespace kuv_transforms_base_test::hygiene_cases
