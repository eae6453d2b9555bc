// The Kotlin pass chain: building it, the order of its passes, the switched
// Run pass, runs that leave nothing behind for the next, and input nested as
// deep as the parser accepts.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "pass_util.hpp"
#include "stack_thread.hpp"

namespace kuv_kotlin_transforms::test {
namespace {

TEST(KotlinChain, MissingCallbackClassIsAnErrorValue) {
  KotlinTransformOptions options = single_file();
  options.callback_class.reset();
  const auto built = kotlin_transforms(std::move(options));
  ASSERT_FALSE(built);
  EXPECT_TRUE(built.error().message().starts_with("failed to handle: ")) << built.error().render();
}

// The chain's passes by name, in the order they run; the switched ones keep
// their place whatever the options.
TEST(KotlinChain, NamesListThePassesInChainOrder) {
  const std::vector<std::string_view> order = {"exports",
                                               "component_v1_import",
                                               "import",
                                               "interface",
                                               "sort",
                                               "run",
                                               "type_alias",
                                               "types",
                                               "enum",
                                               "inner_class",
                                               "for",
                                               "for_in",
                                               "try",
                                               "json",
                                               "promise",
                                               "arrow_function",
                                               "watch_call_expr",
                                               "reassigned",
                                               "shorthand_property",
                                               "constructor",
                                               "class_property",
                                               "companion",
                                               "switch",
                                               "label_bare_blocks",
                                               "conditional",
                                               "tilde",
                                               "operator",
                                               "nullable"};
  KotlinTransformOptions all_on = single_file(/*is_plugin=*/true);
  all_on.exports = true;
  KotlinTransformOptions all_off = single_file();
  all_off.run = false;
  EXPECT_EQ(kotlin_chain(all_on).names(), order);
  EXPECT_EQ(kotlin_chain(all_off).names(), order);
}

// A subset runs in chain order, however the names are given: Sort must see
// the import Import adds, and Run must group what Sort ordered.
TEST(KotlinChain, OnlyKeepsChainOrder) {
  const char* source = "a();\nimport { x } from \"m\";\nb();\n";
  KotlinTransformOptions options = single_file();
  options.imports = {kuv_common::InternedStr("kotlinx.coroutines.async")};
  auto cut = kotlin_chain(options).only({"run", "sort", "import"});
  ASSERT_TRUE(cut) << cut.error().render();
  EXPECT_EQ(cut->names(), (std::vector<std::string_view>{"import", "sort", "run"}));
  const Printed in_order =
      rewrite_and_print(source, chain_passes({"run", "sort", "import"}, options));
  EXPECT_EQ(in_order.err, "");
  EXPECT_EQ(in_order.kt,
            "import kotlinx.coroutines.async;\nimport m.x;\n{\n    a();\n    b();\n}\n");
}

TEST(KotlinChain, OnlyRefusesAnUnknownNameListingTheKnownOnes) {
  auto cut = kotlin_chain(single_file()).only({"sort", "block_run"});
  ASSERT_FALSE(cut);
  const std::string message = cut.error().message();
  EXPECT_TRUE(
      message.starts_with("unknown pass \"block_run\"; the chain's passes are: exports, "
                          "component_v1_import, import, "))
      << message;
  EXPECT_TRUE(message.ends_with(", operator, nullable")) << message;
}

// With the words of its own source the chain prints what the whole chain
// prints: the passes it leaves out had nothing to do. Given the words of a
// source without the construct, each such pass is left out for real.
TEST(KotlinChain, SourceWordsLeaveOutOnlyPassesWithNothingToDo) {
  struct Case {
    const char* source;
    const char* without;  // a source lacking the word the case's pass needs
  };
  const Case cases[] = {
      {"switch (k) { case 1: a(); case 2: b(); break; }", "a();"},
      {"try { a(); } catch (e) { b(e); }", "a();"},
      {"let y = ~x;", "a();"},
      {"enum E { A, B, C }", "a();"},
      {"this.$watch('a', (n: number, o: number): void => { f(n, o); });", "a();"},
      {"class A extends KUVComponent { }", "a();"},
      {"interface I { m(): void; }\nclass C implements I { m(): void {} }", "a();"},
      {"class A { b = class { }; }", "a();"},
      {"let p: Promise<number> = f();", "a();"},
      {"class B extends A { constructor() { super(); f(); } }", "a();"},
      {"class A { static n = 1; m(): void {} }", "a();"},
      {"let a: Array<number> = f();", "a();"},
      {"for (let i = 0; i < 3; i++) { f(i); }", "xs.forEach(f); // for all"},
      {"for (const k in o) { f(k); }", "a();"},
      {"class A { get x(): number { return 1; } }", "a();"},
      {"class A { get x(): number { return 1; } }", "let getter = 1; class B {}"},
      {"class A { set x(v: number) { f(v); } }", "m.set(1);"},
      {"let v = a ? b : c;", "a();"},
      {"a |= b;", "a();"},
      {"let n: number | null = f();", "a();"},
      {"let v = a?.b ?? c?.[0]; let w = d?.5:1;", nullptr},
      {"let s\u0077 = ~x; switch (s) { case 1: a(); }", nullptr},
      {"const m = { Date: 1 }; f(m);", nullptr},
  };
  for (const Case& c : cases) {
    KotlinTransformOptions own = single_file();
    own.words = kuv_visit::SourceWords::of(c.source, {}, chain_words());
    const Printed full = rewrite_and_print(c.source, chain());
    const Printed cut = rewrite_and_print(c.source, chain(own));
    EXPECT_EQ(full.err, "") << c.source;
    EXPECT_EQ(cut.err, full.err) << c.source;
    EXPECT_EQ(cut.kt, full.kt) << c.source;
    if (c.without == nullptr) continue;
    KotlinTransformOptions other = single_file();
    other.words = kuv_visit::SourceWords::of(c.without, {}, chain_words());
    EXPECT_NE(rewrite_and_print(c.source, chain(other)).kt, full.kt) << c.source;
  }
}

// Interface marks before Companion moves: a static method implementing an
// interface method keeps its mark in the companion.
TEST(KotlinChain, InterfaceMarksBeforeCompanionMoves) {
  Parsed parsed = parse_source(
      "interface I { make(): void; }\n"
      "class C implements I { static make(): void {} }\n");
  ASSERT_TRUE(parsed.module);
  ASSERT_EQ(chain()(*parsed.module), "");
  const auto& decl = std::get<kuv_ast::Decl>(std::get<kuv_ast::Stmt>(parsed.module->body[1]));
  const kuv_ast::Class& cls = *std::get<kuv_ast::ClassDecl>(decl).class_;
  EXPECT_TRUE(cls.body.empty());
  ASSERT_EQ(cls.companion.size(), 1u);
  EXPECT_TRUE(std::get<kuv_ast::ClassMethod>(cls.companion[0]).is_override);
}

TEST(KotlinChain, RunGroupsTopLevelStatementsOnlyWhenSwitchedOn) {
  const char* source = "a();\nb();\nconst x = 1;\nc();\n";
  KotlinTransformOptions off = single_file();
  off.run = false;
  const Printed without = rewrite_and_print(source, chain(off));
  EXPECT_EQ(without.err, "");
  EXPECT_EQ(without.kt, "a();\nb();\nval x = 1;\nc();\n");
  const Printed with = rewrite_and_print(source, chain());
  EXPECT_EQ(with.err, "");
  EXPECT_EQ(with.kt, "{\n    a();\n    b();\n}\nval x = 1;\n{\n    c();\n}\n");
}

// One chain run over two modules in turn gives each what a fresh chain gives:
// the interfaces of the first do not mark the classes of the second.
TEST(KotlinChain, NothingCarriesFromOneRunToTheNext) {
  const char* first = "interface I { m(): void; }\nclass A implements I { m(): void {} }\n";
  const char* second = "class B implements I { m(): void {} }\nswitch (x) { case 1: a(); }\n";
  Parsed a = parse_source(first);
  Parsed b = parse_source(second);
  Parsed fresh = parse_source(second);
  ASSERT_TRUE(a.module && b.module && fresh.module);
  auto built = kotlin_transforms(single_file());
  ASSERT_TRUE(built);
  ASSERT_TRUE(built->run(*a.module));
  ASSERT_TRUE(built->run(*b.module));
  ASSERT_EQ(chain()(*fresh.module), "");
  const Printed reused = print_parsed(b);
  EXPECT_EQ(reused.err, "");
  EXPECT_EQ(reused.kt, print_parsed(fresh).kt);
  EXPECT_EQ(reused.kt.find("override"), std::string::npos) << reused.kt;
  EXPECT_NE(print_parsed(a).kt.find("override fun m"), std::string::npos);
}

std::string repeat(std::string_view text, size_t n) {
  std::string out;
  out.reserve(text.size() * n);
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

// The deepest n up to `cap` for which `make(n)` parses.
size_t deepest(const std::function<std::string(size_t)>& make, size_t cap) {
  auto parses = [&](size_t n) { return parse_source(make(n)).module.has_value(); };
  if (parses(cap)) return cap;
  size_t lo = 1;
  size_t hi = cap;
  while (lo + 1 < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    (parses(mid) ? lo : hi) = mid;
  }
  return lo;
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer instrumentation makes each level's frames about ten times larger.
constexpr size_t kChainCap = 20'000;
#else
constexpr size_t kChainCap = 200'000;
#endif

// Every shape nests to the parser's limit (or, for the chains the parser
// reads in a loop, far beyond it); the whole chain runs on a request's stack
// and the result prints.
TEST(KotlinChain, DeepestAcceptedNestingPassesTheChain) {
  struct Shape {
    std::string_view name;
    std::function<std::string(size_t)> make;
    size_t cap;
  };
  const std::vector<Shape> shapes = {
      {"blocks", [](size_t n) { return repeat("{", n) + "a();" + repeat("}", n); }, 4000},
      {"conditionals", [](size_t n) { return "x = " + repeat("a ? b : ", n) + "c;"; }, 4000},
      {"tildes", [](size_t n) { return "x = " + repeat("~", n) + "a;"; }, 4000},
      {"parenthesized tildes",
       [](size_t n) { return "x = " + repeat("~(", n) + "a" + repeat(")", n) + ";"; }, 4000},
      {"arrows", [](size_t n) { return "f = " + repeat("() => ", n) + "(a ? b : ~c);"; }, 4000},
      {"unary minus", [](size_t n) { return "x = ~" + repeat("- ", n) + "a;"; }, 4000},
      {"switches",
       [](size_t n) {
         return repeat("switch (x) { case 1: a(); break; case 2: b(); break; default: ", n) +
                repeat("}", n);
       },
       4000},
      {"tries", [](size_t n) { return repeat("try { ", n) + repeat("} catch (e) {}", n); }, 4000},
      {"classes",
       [](size_t n) {
         return repeat("class C implements I { static m(): void { ", n) + repeat("} }", n);
       },
       4000},
      {"binary chain", [](size_t n) { return "a" + repeat(" + ~a", n) + ";"; }, kChainCap},
      {"else-if chain", [](size_t n) { return "if (a) ;" + repeat(" else if (a ? b : c) ;", n); },
       kChainCap},
  };
  for (const Shape& shape : shapes) {
    bool ran = false;
    Printed p;
    size_t n = 0;
    ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
      n = deepest(shape.make, shape.cap);
      Parsed parsed = parse_source(shape.make(n));
      if (!parsed.module) return;
      const std::string err = chain()(*parsed.module);
      ran = err.empty();
      EXPECT_EQ(err, "") << shape.name;
      p = print_parsed(parsed);
    }));
    EXPECT_TRUE(ran) << shape.name << " at " << n;
    EXPECT_GT(n, 100u) << shape.name;
    EXPECT_EQ(p.err, "") << shape.name << " at " << n;
    EXPECT_FALSE(p.kt.empty()) << shape.name;
  }
}

// Each level of switches nested in a case that falls through doubles the
// copied code: the chain stops with an error value instead of growing the
// module without bound, and the same shape a few levels deep compiles.
TEST(KotlinChain, FallThroughThatCopiesWithoutBoundIsAnErrorValue) {
  auto nested = [](size_t n) {
    return repeat("switch (x) { case 1: a(); case 2: ", n) + "b();" + repeat("}", n);
  };
  std::string err;
  ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
    Parsed parsed = parse_source(nested(200));
    ASSERT_TRUE(parsed.module);
    err = chain()(*parsed.module);
  }));
  EXPECT_EQ(err,
            "failed to handle: switch cases falling through would copy more than 1000000 syntax "
            "nodes");
  const Printed shallow = rewrite_and_print(nested(3), chain());
  EXPECT_EQ(shallow.err, "");
  // Case 1 of each level runs a() and a copy of case 2's switch.
  auto occurrences = [&](std::string_view what) {
    size_t n = 0;
    for (size_t at = shallow.kt.find(what); at != std::string::npos;
         at = shallow.kt.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(occurrences("b();"), 8u) << shallow.kt;
  EXPECT_EQ(occurrences("a();"), 7u) << shallow.kt;
}

// A pass that refuses a tree fails the chain with the request's "failed to
// handle: " in front of its message once, whichever pass it is.
TEST(KotlinChain, ARefusalCarriesTheFailurePrefixOnce) {
  struct Row {
    const char* source;
    // Makes the parsed tree one that the parser never gives, when set.
    void (*spoil)(kuv_ast::Module&);
    std::string_view message;
  };
  const Row rows[] = {
      {"enum Big { A = 2147483647, B }", nullptr,
       "failed to handle: enum Big: member B would be numbered past 2147483647"},
      {"x |= 1;",
       [](kuv_ast::Module& m) {
         using namespace kuv_ast;
         auto& stmt = std::get<ExprStmt>(std::get<Stmt>(m.body[0].base()).base());
         std::get<AssignExpr>(stmt.expr->base()).left = PatOrExpr(Box<Pat>(Pat(ArrayPat{})));
       },
       "failed to handle: the target of a `|=` assignment is not an expression"},
  };
  for (const Row& row : rows) {
    Parsed parsed = parse_source(row.source);
    ASSERT_TRUE(parsed.module) << row.source;
    if (row.spoil != nullptr) row.spoil(*parsed.module);
    EXPECT_EQ(chain()(*parsed.module), row.message) << row.source;
  }
}

}  // namespace
}  // namespace kuv_kotlin_transforms::test
