// The Swift pass chain: building it, its switched passes, the order its
// passes depend on, runs that leave nothing behind for the next, and input
// nested as deep as the parser accepts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pass_util.hpp"
#include "stack_thread.hpp"

namespace kuv_swift_transforms::test {
namespace {

// With the words of its own source the chain prints what the whole chain
// prints: the passes it leaves out had nothing to do. Given the words of a
// source without the name, each such pass is left out for real.
TEST(SwiftChain, SourceWordsLeaveOutOnlyPassesWithNothingToDo) {
  struct Case {
    const char* source;
    const char* without;  // a source lacking the word the case's pass needs
  };
  const Case cases[] = {
      {"let d = new Date();", "a();"},
      {"let b: Boolean = f();", "a();"},
      {"let n = Number(x);", "a();"},
      {"let e = new Error('x');", "a();"},
      {"let e: NSError | null = null;", "a();"},
      {"let s = new Set<number>();", "a();"},
      {"this.$watch('a', (n: number, o: number): void => { f(n, o); });", "a();"},
      {"async function f(): Promise<number> { return 1; }", "a();"},
      {"async function f(): Promise<number> { return 1; }", "async function g() {}"},
      {"class A { get x(): number { return 1; } }", "a();"},
      {"class A { get x(): number { return 1; } }", "let o = { get y() { return 1; } };"},
      {"for (let i = 0; i < 3; i++) { f(i); }", "xs.forEach(f); // for all"},
      {"for (const k in o) { f(k); }", "a();"},
      {"let $a = 1; f($a);", "let a$b = 1;"},
      {"a |= b;", "a();"},
      {"let n: number | null = f();", "a();"},
      {"let B\u006flean = 1; let d = new Date();", nullptr},
      {"let t = 'Set'; f(t);", nullptr},
  };
  for (const Case& c : cases) {
    SwiftTransformOptions own = single_file();
    own.words = kuv_visit::SourceWords::of(c.source, {}, chain_words());
    const Printed full = rewrite_and_print(c.source, chain());
    const Printed cut = rewrite_and_print(c.source, chain(own));
    EXPECT_EQ(full.err, "") << c.source;
    EXPECT_EQ(cut.err, full.err) << c.source;
    EXPECT_EQ(cut.swift, full.swift) << c.source;
    if (c.without == nullptr) continue;
    SwiftTransformOptions other = single_file();
    other.words = kuv_visit::SourceWords::of(c.without, {}, chain_words());
    EXPECT_NE(rewrite_and_print(c.source, chain(other)).swift, full.swift) << c.source;
  }
}

using kuv_test::repeat;

TEST(SwiftChain, MissingCallbackTypeNameIsAnErrorValue) {
  SwiftTransformOptions options = single_file();
  options.callback_type_name.reset();
  const auto built = swift_transforms(std::move(options));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message(),
            "failed to handle: the Swift pass chain needs a callback type name");
}

// The chain's passes by name, in the order they run; the switched ones keep
// their place whatever the options.
TEST(SwiftChain, NamesListThePassesInChainOrder) {
  const std::vector<std::string_view> order = {"import",
                                               "import_as",
                                               "date",
                                               "regexp",
                                               "boolean",
                                               "number",
                                               "error",
                                               "set",
                                               "for_in",
                                               "arrow_function",
                                               "watch_call_expr",
                                               "reassigned",
                                               "component_v1_dollar_wrapper",
                                               "function_decl",
                                               "json",
                                               "type_alias",
                                               "objc",
                                               "exports",
                                               "async_available",
                                               "arrow_fn",
                                               "remove_promise",
                                               "if_statement",
                                               "for",
                                               "label_bare_blocks",
                                               "class_property",
                                               "shorthand",
                                               "operator",
                                               "nullable"};
  SwiftTransformOptions all_on = plugin_options("Pkg");
  all_on.exports = true;
  SwiftTransformOptions all_off = single_file();
  all_off.package.reset();
  EXPECT_EQ(swift_chain(all_on).names(), order);
  EXPECT_EQ(swift_chain(all_off).names(), order);
}

// A subset runs in chain order, however the names are given: the
// declaration FunctionDecl makes needs the block body ArrowFunction gives.
TEST(SwiftChain, OnlyKeepsChainOrder) {
  auto cut = swift_chain(single_file()).only({"function_decl", "arrow_function"});
  ASSERT_TRUE(cut) << cut.error().render();
  EXPECT_EQ(cut->names(), (std::vector<std::string_view>{"arrow_function", "function_decl"}));
  const Printed p = rewrite_and_print("const f = (x: number) => x * 2;\n",
                                      chain_passes({"function_decl", "arrow_function"}));
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.swift, "func f(_ x: NSNumber) {\n    return x * 2;\n}\n");
}

TEST(SwiftChain, OnlyRefusesAnUnknownNameListingTheKnownOnes) {
  auto cut = swift_chain(single_file()).only({"block_do"});
  ASSERT_FALSE(cut);
  const std::string message = cut.error().message();
  EXPECT_TRUE(message.starts_with(
      "unknown pass \"block_do\"; the chain's passes are: import, import_as, date, "))
      << message;
  EXPECT_TRUE(message.ends_with(", operator, nullable")) << message;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Objective-C exposure runs only for a plugin with a package (an empty one
// counts); the request's options without a package, or any options without
// the plugin flag, leave classes as they are.
TEST(SwiftChain, ObjcRunsOnlyForAPluginWithAPackage) {
  const char* source = "class foo {}\nexport { foo };\n";
  struct Row {
    std::string_view what;
    std::optional<std::string> package;
    bool is_plugin;
    std::string_view attributes;  // empty: none
  };
  const std::vector<Row> rows = {
      {"not a plugin", "Pkg", false, ""},
      {"no package", std::nullopt, true, ""},
      {"empty package", "", true, "@objc(Foo)\n@objcMembers\n"},
      {"package", "Pkg", true, "@objc(PkgFoo)\n@objcMembers\n"},
  };
  for (const Row& row : rows) {
    SwiftTransformOptions options = single_file();
    options.package = row.package;
    options.is_plugin = row.is_plugin;
    const Printed p = rewrite_and_print(source, chain(options));
    EXPECT_EQ(p.err, "") << row.what;
    EXPECT_EQ(contains(p.swift, "@objc"), !row.attributes.empty()) << row.what << ":\n" << p.swift;
    EXPECT_EQ(contains(p.swift, "NSObject"), !row.attributes.empty()) << row.what << ":\n"
                                                                      << p.swift;
    if (!row.attributes.empty()) {
      EXPECT_TRUE(contains(p.swift, row.attributes)) << p.swift;
    }
  }
}

// Export items reach the printer unless the options drop them (bundles).
TEST(SwiftChain, ExportsAreDroppedOnlyWhenSwitchedOn) {
  const char* source = "export class A {}\nclass B {}\nexport { B };\nexport default 1;\n";
  const Printed kept = rewrite_and_print(source, chain());
  EXPECT_EQ(kept.err, "");
  EXPECT_TRUE(contains(kept.swift, "{ B }")) << kept.swift;
  SwiftTransformOptions bundle = single_file();
  bundle.exports = true;
  const Printed dropped = rewrite_and_print(source, chain(bundle));
  EXPECT_EQ(dropped.err, "");
  EXPECT_EQ(dropped.swift, "class B {\n}\n");
}

// The configured imports come first; ImportAs then treats them like the
// module's own: an alias goes after all of them, and a configured name the
// module imports already is not repeated.
TEST(SwiftChain, ConfiguredImportsPrecedeTheAliases) {
  SwiftTransformOptions options = single_file();
  options.imports = {kuv_common::InternedStr("Foundation"), kuv_common::InternedStr("m")};
  const Printed p = rewrite_and_print("import { a as b } from \"m\";\nlet x: b;\n", chain(options));
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.swift, "import Foundation;\nimport m;\ntypealias b = a;\nvar x: b;\n");
}

// Only a plugin's object type aliases become classes.
TEST(SwiftChain, TypeAliasesBecomeClassesOnlyInPlugins) {
  const char* source = "type Options = { size: number };\n";
  const Printed plain = rewrite_and_print(source, chain());
  EXPECT_EQ(plain.err, "");
  EXPECT_TRUE(plain.swift.starts_with("typealias Options")) << plain.swift;
  SwiftTransformOptions no_package = plugin_options();
  no_package.package.reset();
  const Printed plugin = rewrite_and_print(source, chain(no_package));
  EXPECT_EQ(plugin.err, "");
  EXPECT_TRUE(contains(plugin.swift, "class Options : NSObject")) << plugin.swift;
  EXPECT_FALSE(contains(plugin.swift, "@objc")) << plugin.swift;
}

// An async function expression passed as an argument is marked, then made
// an arrow function (which has no decorators), and keeps its `Promise<T>`:
// the return type is unwrapped for functions only.
TEST(SwiftChain, AsyncFunctionArgumentBecomesAnArrowKeepingItsPromise) {
  Parsed parsed = parse_source("call(async function (): Promise<number> { return 1; });\n");
  ASSERT_TRUE(parsed.module);
  ASSERT_EQ(chain()(*parsed.module), "");
  const auto& call = std::get<kuv_ast::CallExpr>(
      *std::get<kuv_ast::ExprStmt>(std::get<kuv_ast::Stmt>(parsed.module->body[0])).expr);
  const auto& arrow = kuv_ast::get_node<kuv_ast::ArrowExpr>(*call.args.at(0).expr);
  EXPECT_TRUE(arrow.is_async);
  ASSERT_TRUE(arrow.return_type);
  const auto& ref = std::get<kuv_ast::TsTypeRef>(*(*arrow.return_type)->type_ann);
  EXPECT_EQ(std::get<kuv_ast::Ident>(ref.type_name).sym.view(), "Promise");
  ASSERT_TRUE(ref.type_params);
  EXPECT_EQ((*ref.type_params)->params.size(), 1u);
}

// Without a JSON class name the JSON pass still runs, with an empty name.
TEST(SwiftChain, AbsentJsonTypeNameIsNoFailure) {
  const char* source = "function f() { return { a: 1 }; }\n";
  SwiftTransformOptions without = single_file();
  without.json_type_name.reset();
  Parsed parsed = parse_source(source);
  ASSERT_TRUE(parsed.module);
  ASSERT_EQ(chain(without)(*parsed.module), "");
  const auto& fn = std::get<kuv_ast::FnDecl>(
      std::get<kuv_ast::Decl>(std::get<kuv_ast::Stmt>(parsed.module->body[0])));
  ASSERT_TRUE(fn.function->return_type);
  const auto& ref = std::get<kuv_ast::TsTypeRef>(*(*fn.function->return_type)->type_ann);
  EXPECT_EQ(std::get<kuv_ast::Ident>(ref.type_name).sym.view(), "");

  const Printed named = rewrite_and_print(source, chain());
  EXPECT_EQ(named.err, "");
  EXPECT_TRUE(contains(named.swift, "KUVJSONObject")) << named.swift;
}

// One chain run over two modules in turn gives each what a fresh chain
// gives: the sources and exposed names of the first play no part in the
// second.
TEST(SwiftChain, NothingCarriesFromOneRunToTheNext) {
  const char* first =
      "import { a as b } from \"m\";\nclass Foo {}\nexport { Foo };\nfunction f(): void {}\n";
  const char* second = "import { c } from \"m\";\nclass Foo {}\n";
  Parsed a = parse_source(first);
  Parsed b = parse_source(second);
  Parsed fresh = parse_source(second);
  ASSERT_TRUE(a.module && b.module && fresh.module);
  auto built = swift_transforms(plugin_options("Pkg"));
  ASSERT_TRUE(built);
  ASSERT_TRUE(built->run(*a.module));
  ASSERT_TRUE(built->run(*b.module));
  ASSERT_EQ(chain(plugin_options("Pkg"))(*fresh.module), "");
  const Printed reused = print_parsed(b);
  EXPECT_EQ(reused.err, "");
  EXPECT_EQ(reused.swift, print_parsed(fresh).swift);
  EXPECT_TRUE(contains(reused.swift, "import m")) << reused.swift;
  EXPECT_FALSE(contains(reused.swift, "PkgFoo")) << reused.swift;
  EXPECT_FALSE(contains(reused.swift, "IndexSwift")) << reused.swift;
  EXPECT_TRUE(contains(print_parsed(a).swift, "@objc(PkgFoo)"));
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer instrumentation makes each level's frames about ten times larger.
constexpr size_t kChainCap = 20'000;
#else
constexpr size_t kChainCap = 200'000;
#endif

// Every shape nests to the parser's limit (or, for the chains the parser
// reads in a loop, far beyond it); the whole chain runs on a request's stack
// and the result prints. An `else if` chain is only rewritten: each link
// becomes a block nested in the one before, so its Swift text grows with the
// square of its length.
TEST(SwiftChain, DeepestAcceptedNestingPassesTheChain) {
  struct Shape {
    std::string_view name;
    std::function<std::string(size_t)> make;
    size_t cap;
    bool print = true;
  };
  const std::vector<Shape> shapes = {
      {"blocks", [](size_t n) { return repeat("{", n) + "a();" + repeat("}", n); }, 4000},
      {"ifs without blocks", [](size_t n) { return repeat("if (a) ", n) + "b();"; }, 4000},
      {"loops", [](size_t n) { return repeat("for (let i = 0; i < n; i++) ", n) + "continue;"; },
       4000},
      {"arrow constants",
       [](size_t n) { return repeat("const f = () => { ", n) + repeat("};", n); }, 4000},
      {"function arguments",
       [](size_t n) { return repeat("g(function () { ", n) + repeat("});", n); }, 4000},
      {"object methods",
       [](size_t n) {
         return "x = " + repeat("{ m(): object { return ", n) + "{ a }" + repeat("; } }", n) + ";";
       },
       4000},
      {"async functions",
       [](size_t n) {
         return repeat("async function f(): Promise<Set<Boolean>> { ", n) + repeat("}", n);
       },
       4000},
      {"regular expressions",
       [](size_t n) { return "x = " + repeat("[/a/g, ", n) + repeat("]", n) + ";"; }, 4000},
      {"binary chain", [](size_t n) { return "a" + repeat(" + new Date()", n) + ";"; }, kChainCap},
      {"else-if chain", [](size_t n) { return "if (a) b();" + repeat(" else if (a) b();", n); },
       kChainCap, false},
  };
  for (const Shape& shape : shapes) {
    bool ran = false;
    Printed p;
    size_t n = 0;
    ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
      n = kuv_test::deepest_parsed(shape.make, shape.cap);
      Parsed parsed = parse_source(shape.make(n));
      if (!parsed.module) return;
      const std::string err = chain(plugin_options("Pkg"))(*parsed.module);
      ran = err.empty();
      EXPECT_EQ(err, "") << shape.name;
      if (shape.print) p = print_parsed(parsed);
    }));
    EXPECT_TRUE(ran) << shape.name << " at " << n;
    EXPECT_GT(n, 100u) << shape.name;
    EXPECT_EQ(p.err, "") << shape.name << " at " << n;
    EXPECT_EQ(p.swift.empty(), !shape.print) << shape.name;
  }
}

// A pass that refuses a tree fails the chain with the request's "failed to
// handle: " in front of its message once. The parser never gives a compound
// assignment whose target is no expression: the tree is made so by hand.
TEST(SwiftChain, ARefusalCarriesTheFailurePrefixOnce) {
  Parsed parsed = parse_source("x |= 1;");
  ASSERT_TRUE(parsed.module);
  using namespace kuv_ast;
  auto& stmt = std::get<ExprStmt>(std::get<Stmt>(parsed.module->body[0].base()).base());
  std::get<AssignExpr>(stmt.expr->base()).left = PatOrExpr(Box<Pat>(Pat(ArrayPat{})));
  EXPECT_EQ(chain()(*parsed.module),
            "failed to handle: the target of a `|=` assignment is not an expression");
}

}  // namespace
}  // namespace kuv_swift_transforms::test
