// The global inliner on parsed modules: each case runs the pass with tables
// written as source text and compares the result with an expected source,
// tree against tree (spans, string raw texts and grouping parentheses
// aside). Covers the four kinds of entry, names the module declares, type
// syntax, and tables whose replacements refer to themselves or to each
// other, which expand each entry once and never recurse without end.
#include "kuv_transforms_optimization/inline_globals.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_common/shared_str.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_visit/combinators.hpp"
#include "kuv_visit/visit.hpp"
#include "parsed_source.hpp"
#include "print_util.hpp"
#include "stack_thread.hpp"
#include "tree_normalize.hpp"

namespace kuv_transforms_optimization_test {
namespace {

using namespace kuv_ast;
using kuv_common::InternedStr;
using kuv_transforms_optimization::ExprReplacements;
using kuv_transforms_optimization::InlineGlobals;
using kuv_transforms_optimization::TypeofMap;
using kuv_transforms_optimization::ValueMap;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The tables of one case, expressions as source text.
struct Tables {
  Pairs env = {};
  Pairs globals = {};
  Pairs patterns = {};
  Pairs typeofs = {};  // name -> the text `typeof name` becomes
};

Expr parse_expr(const std::string& text) {
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   kuv_common::BytePosition(1));
  std::vector<kuv_parser::Error> recovered;
  auto parsed = kuv_parser::parse_file_as_expr(file, kuv_parser::Syntax::type_script(),
                                               EsVersion::latest(), nullptr, recovered);
  if (!parsed || !recovered.empty()) {
    ADD_FAILURE() << "table expression does not parse: " << text;
    return Expr();
  }
  return std::move(**parsed);
}

std::shared_ptr<const ValueMap> value_map(const Pairs& rows) {
  auto map = std::make_shared<ValueMap>();
  for (const auto& [name, value] : rows) map->emplace(InternedStr(name), parse_expr(value));
  return map;
}

InlineGlobals make_pass(const Tables& t) {
  auto patterns = std::make_shared<ExprReplacements>();
  for (const auto& [pattern, value] : t.patterns) {
    patterns->emplace_back(parse_expr(pattern), parse_expr(value));
  }
  auto typeofs = std::make_shared<TypeofMap>();
  for (const auto& [name, text] : t.typeofs) typeofs->emplace(InternedStr(name), InternedStr(text));
  return kuv_transforms_optimization::inline_globals2(value_map(t.env), value_map(t.globals),
                                                      std::move(patterns), std::move(typeofs));
}

using kuv_transforms_optimization_test_support::Normalize;
using kuv_transforms_optimization_test_support::printed;

// Runs a copy of the pass over `source` (after `edit`) and compares the
// result with `expected`.
void expect_inlined(const InlineGlobals& prototype, std::string_view source,
                    std::string_view expected, const std::function<void(Module&)>& edit = {}) {
  SCOPED_TRACE(std::string("source: ") + std::string(source));
  kuv_test::Parsed actual = kuv_test::parse_source(source);
  kuv_test::Parsed wanted = kuv_test::parse_source(expected);
  ASSERT_TRUE(actual.module.has_value()) << actual.err;
  ASSERT_TRUE(wanted.module.has_value()) << "expected: " << expected;
  if (edit) edit(*actual.module);
  InlineGlobals pass = prototype;
  ASSERT_TRUE(kuv_visit::run_mut(pass, *actual.module).has_value());
  Normalize normalize;
  normalize.visit_mut_module(*actual.module);
  normalize.visit_mut_module(*wanted.module);
  bool equal = false;
  {
    // The pass never changes a context; the edits of some cases do.
    EqIgnoreCtxtScope by_text;
    equal = actual.module->eq_ignore_span(*wanted.module);
  }
  EXPECT_TRUE(equal) << "got:\n" << printed(actual) << "expected:\n" << printed(wanted);
}

// An edit of the parsed source: runs a fresh visitor of type V over it.
template <class V>
void run(Module& m) {
  V visitor;
  visitor.visit_mut_module(m);
}

struct Case {
  std::string_view source;
  std::string_view expected;  // empty: the source is left as it is
};

void expect_cases(const Tables& tables, const std::vector<Case>& cases) {
  const InlineGlobals pass = make_pass(tables);
  for (const Case& c : cases) {
    expect_inlined(pass, c.source, c.expected.empty() ? c.source : c.expected);
  }
}

TEST(InlineGlobalsEnv, ReplacesTheConfiguredMembersOfProcessEnv) {
  expect_cases(
      {.env = {{"NODE_ENV", "'production'"}}},
      {
          {"process.env.NODE_ENV;", "'production';"},
          {"process.env['NODE_ENV'];", "'production';"},
          {"f(process.env.NODE_ENV === 'x');", "f('production' === 'x');"},
          {"process.env.OTHER;", ""},
          {"process.env[key];", ""},
          {"process.env[`NODE_ENV`];", ""},
          {"process['env'].NODE_ENV;", ""},
          {"other.env.NODE_ENV;", ""},
          {"process.NODE_ENV;", ""},
          {"process.env;", ""},
          // The name `process` counts whatever binds it.
          {"const process = g(); process.env.NODE_ENV;", "const process = g(); 'production';"},
      });
}

TEST(InlineGlobalsEnv, AnEnvironmentValueIsNotSearchedForFurtherGlobals) {
  expect_cases({.env = {{"MODE", "DEBUG"}}, .globals = {{"DEBUG", "false"}}},
               {{"process.env.MODE;", "DEBUG;"}, {"DEBUG;", "false;"}});
}

TEST(InlineGlobalsGlobals, ReplacesFreeIdentifiers) {
  expect_cases({.globals = {{"DEBUG", "false"}, {"VERSION", "'1.2'"}}},
               {
                   {"if (DEBUG) f();", "if (false) f();"},
                   {"let v = VERSION + DEBUG;", "let v = '1.2' + false;"},
                   {"({ DEBUG });", "({ DEBUG: false });"},
                   {"({ DEBUG: DEBUG, [DEBUG]: 1 });", "({ DEBUG: false, [false]: 1 });"},
                   {"o.DEBUG;", ""},
                   {"o[DEBUG];", "o[false];"},
                   {"class C { DEBUG = DEBUG; }", "class C { DEBUG = false; }"},
                   {"() => DEBUG;", "() => false;"},
                   {"let other = 1; other;", ""},
               });
}

TEST(InlineGlobalsGlobals, NamesTheModuleDeclaresAreNotGlobals) {
  // Declared anywhere in the module, in any scope, a name is left alone
  // everywhere.
  expect_cases({.globals = {{"DEBUG", "false"}}},
               {
                   {"let DEBUG = 1; if (DEBUG) f();", ""},
                   {"if (DEBUG) f(); var DEBUG = 1;", ""},
                   {"function g(DEBUG: boolean) {} ({ DEBUG });", ""},
                   {"function DEBUG() {} DEBUG();", ""},
                   {"class DEBUG {} new DEBUG();", ""},
                   {"const { a: [DEBUG] } = o; DEBUG;", ""},
                   {"import { DEBUG } from './config'; DEBUG;", ""},
                   {"export const DEBUG = true; f(DEBUG);", ""},
               });
}

TEST(InlineGlobalsGlobals, ADeclarationInAnotherContextDoesNotHideTheGlobal) {
  const InlineGlobals pass = make_pass({.globals = {{"DEBUG", "false"}}});
  // The declaration is another binding than the use: only a declaration
  // with the use's own context makes the name local.
  struct Rebind : kuv_visit::VisitMut<Rebind> {
    void visit_mut_binding_ident(BindingIdent& b) {
      b.id.span = b.id.span.with_ctxt(kuv_common::HygieneContext(7));
    }
  };
  expect_inlined(pass, "let DEBUG = 1; f(DEBUG);", "let DEBUG = 1; f(false);", run<Rebind>);
}

TEST(InlineGlobalsGlobals, ThePassCollectsTheBindingsOfEachModuleAfresh) {
  InlineGlobals pass = make_pass({.globals = {{"DEBUG", "false"}}});
  kuv_test::Parsed first = kuv_test::parse_source("let DEBUG = 1; DEBUG;");
  kuv_test::Parsed second = kuv_test::parse_source("DEBUG;");
  kuv_test::Parsed second_expected = kuv_test::parse_source("false;");
  ASSERT_TRUE(first.module && second.module && second_expected.module);
  pass.visit_mut_module(*first.module);
  EXPECT_TRUE(pass.declared_names().contains(IdentKey(InternedStr("DEBUG"), {})));
  pass.visit_mut_module(*second.module);
  EXPECT_TRUE(pass.declared_names().empty());
  EXPECT_TRUE(second.module->eq_ignore_span(*second_expected.module)) << printed(second);
}

TEST(InlineGlobalsTypeof, ReplacesTypeofOfFreeIdentifiers) {
  expect_cases({.typeofs = {{"window", "undefined"}}},
               {
                   {"typeof window;", "'undefined';"},
                   {"if (typeof window === 'object') f();", "if ('undefined' === 'object') f();"},
                   {"let window = 1; typeof window;", ""},
                   {"typeof window.document;", ""},
                   {"typeof other;", ""},
                   {"window;", ""},
                   {"type T = typeof window; let w: typeof window = x;", ""},
               });
}

TEST(InlineGlobalsTypeof, TheStringHasTheSpanOfTypeofAndNoRawText) {
  InlineGlobals pass = make_pass({.typeofs = {{"window", "undefined"}}});
  kuv_test::Parsed parsed = kuv_test::parse_source("f(typeof window);");
  ASSERT_TRUE(parsed.module);
  auto& call = std::get<CallExpr>(
      std::get<ExprStmt>(std::get<Stmt>(parsed.module->body[0].base()).base()).expr->base());
  const kuv_common::SourceSpan typeof_span = call.args[0].expr->span();
  pass.visit_mut_module(*parsed.module);
  const auto* lit = std::get_if<Lit>(&call.args[0].expr->base());
  ASSERT_NE(lit, nullptr) << printed(parsed);
  const auto* str = std::get_if<Str>(&lit->base());
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(str->value.view(), "undefined");
  EXPECT_FALSE(str->raw.has_value());
  EXPECT_EQ(str->span, typeof_span);
}

TEST(InlineGlobalsPatterns, ReplacesExpressionsEqualToAPattern) {
  expect_cases({.patterns = {{"foo(1)", "bar"}, {"cfg.debug", "false"}, {"x", "1"}}},
               {
                   {"foo(1);", "bar;"},
                   {"g(foo(1), foo(2));", "g(bar, foo(2));"},
                   {"if (cfg.debug) f();", "if (false) f();"},
                   {"cfg['debug'];", ""},
                   {"cfg.debug.x;", "false.x;"},
                   {"x + y;", "1 + y;"},
                   // A pattern that is a name the module declares is a local.
                   {"let x = 0; x + y;", ""},
               });
}

TEST(InlineGlobalsPatterns, TheFirstEqualPatternDecides) {
  expect_cases({.patterns = {{"a", "1"}, {"a", "2"}, {"b", "3"}}}, {{"a + b;", "1 + 3;"}});
  // Also inside the first pair's own copy, where it does not apply: a later
  // pair with the same pattern does not take over there.
  expect_cases({.patterns = {{"a", "f(a)"}, {"a", "2"}}}, {{"a;", "f(a);"}});
}

TEST(InlineGlobalsPatterns, AMatchReplacesTheWholeExpressionBeforeItsParts) {
  // The matched expression's parts are not visited: its `a` stays.
  expect_cases({.globals = {{"a", "q"}}, .patterns = {{"a.b", "z"}}},
               {{"a.b;", "z;"}, {"a.c;", "q.c;"}});
}

TEST(InlineGlobalsPatterns, PatternsMatchWhateverTheHygieneContextsOfNames) {
  const InlineGlobals pass = make_pass({.patterns = {{"cfg.debug", "false"}}});
  struct Mark : kuv_visit::VisitMut<Mark> {
    void visit_mut_ident(Ident& id) { id.span = id.span.with_ctxt(kuv_common::HygieneContext(3)); }
  };
  expect_inlined(pass, "cfg.debug;", "false;", run<Mark>);
}

TEST(InlineGlobalsPatterns, TheHygieneSwitchIsOnOnlyForTheComparison) {
  InlineGlobals pass = make_pass({.patterns = {{"cfg.debug", "false"}}});
  kuv_test::Parsed parsed = kuv_test::parse_source("cfg.debug; other;");
  ASSERT_TRUE(parsed.module);
  pass.visit_mut_module(*parsed.module);
  EXPECT_FALSE(EQ_IGNORE_SPAN_IGNORE_CTXT());
}

TEST(InlineGlobalsTypes, TypeSyntaxIsNotEntered) {
  expect_cases(
      {.globals = {{"DEBUG", "false"}}, .patterns = {{"Cfg", "1"}}},
      {
          {"let a: DEBUG = DEBUG;", "let a: DEBUG = false;"},
          {"function f(p: DEBUG): Cfg { return Cfg; }", "function f(p: DEBUG): Cfg { return 1; }"},
          {"interface I { DEBUG: DEBUG; m(a: Cfg): void }", ""},
          {"type T = DEBUG | Cfg;", ""},
          {"g<DEBUG>(DEBUG);", "g<DEBUG>(false);"},
          {"class K<DEBUG> { [k: string]: DEBUG; }", ""},
          {"let c = DEBUG as DEBUG;", "let c = false as DEBUG;"},
      });
}

// Replacements that refer to themselves or to each other: each copy is
// visited once, and its own entry does not apply inside it.
TEST(InlineGlobalsNesting, AReplacementRefersToItsOwnEntry) {
  expect_cases({.globals = {{"X", "X + 1"}, {"O", "{ O }"}}}, {
                                                                  {"X;", "X + 1;"},
                                                                  {"f(X, X);", "f(X + 1, X + 1);"},
                                                                  {"({ X });", "({ X: X + 1 });"},
                                                                  {"O;", "({ O });"},
                                                                  {"({ O });", "({ O: { O } });"},
                                                              });
  expect_cases({.patterns = {{"a.b", "a.b.c"}, {"f(x)", "g(f(x))"}}},
               {
                   {"a.b;", "a.b.c;"},
                   {"a.b.c;", "a.b.c.c;"},
                   {"f(x);", "g(f(x));"},
                   {"f(f(x));", "f(g(f(x)));"},
               });
}

TEST(InlineGlobalsNesting, EntriesThatReferToEachOtherExpandOnceEach) {
  // X -> Y and Y -> X: `X` becomes `Y`, whose copy turns back into `X`, in
  // which neither applies again.
  expect_cases({.globals = {{"X", "Y"}, {"Y", "X"}}},
               {{"X;", "X;"}, {"Y;", "Y;"}, {"({ X });", "({ X: X });"}});
  // The same with every step visible.
  expect_cases({.globals = {{"X", "f(Y)"}, {"Y", "g(X)"}}},
               {{"X;", "f(g(X));"}, {"Y;", "g(f(Y));"}, {"X + Y;", "f(g(X)) + g(f(Y));"}});
  expect_cases({.globals = {{"X", "Y + 1"}, {"Y", "Z + 2"}, {"Z", "X + 3"}}},
               {{"X;", "X + 3 + 2 + 1;"}, {"Z;", "Z + 2 + 1 + 3;"}});
  // A pattern and a global in a cycle.
  expect_cases({.globals = {{"X", "g(a.b)"}}, .patterns = {{"a.b", "f(X)"}}},
               {{"a.b;", "f(g(a.b));"}, {"X;", "g(f(X));"}});
  // Two patterns in a cycle.
  expect_cases({.patterns = {{"p.q", "h(r.s)"}, {"r.s", "k(p.q)"}}},
               {{"p.q;", "h(k(p.q));"}, {"r.s;", "k(h(r.s));"}});
}

TEST(InlineGlobalsNesting, EveryEntryOfALongChainOpensOnce) {
  // X0 -> X1 -> ... -> Xn, then the same closed into a cycle: the deepest
  // nesting uses every entry once, the most that the tables allow.
  constexpr int kEntries = 2000;
  Tables chain;
  Tables cycle;
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "X" + std::to_string(i);
    chain.globals.emplace_back(name, "X" + std::to_string(i + 1));
    cycle.globals.emplace_back(name, "X" + std::to_string((i + 1) % kEntries));
  }
  Tables patterns;
  for (int i = 0; i < kEntries; ++i) {
    patterns.patterns.emplace_back("o.p" + std::to_string(i),
                                   "o.p" + std::to_string((i + 1) % kEntries));
  }
  const bool ran = kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
    const std::string last = "X" + std::to_string(kEntries);
    expect_inlined(make_pass(chain), "X0;", last + ";");
    expect_inlined(make_pass(chain), "X1999;", last + ";");
    expect_inlined(make_pass(cycle), "X0;", "X0;");
    expect_inlined(make_pass(cycle), "X5;", "X5;");
    expect_inlined(make_pass(patterns), "o.p7;", "o.p7;");
  });
  EXPECT_TRUE(ran);
}

// Trees nested as deep as the parser allows, on a request's stack: the
// walk reaches the innermost global and the replacement lands there.
TEST(InlineGlobalsNesting, TheDeepestModulesThatParse) {
  using kuv_test::repeat;
  // head + open * n + "@" + close * n + tail, each "@" standing for the name.
  struct Shape {
    std::string_view name;
    std::string_view head, open, close, tail;
    size_t cap;
    std::string make(size_t n, std::string_view x) const {
      const std::string text =
          std::string(head) + repeat(open, n) + "@" + repeat(close, n) + std::string(tail);
      std::string out;
      for (char c : text) {
        if (c == '@') {
          out += x;
        } else {
          out += c;
        }
      }
      return out;
    }
  };
  const std::vector<Shape> shapes = {
      {"parentheses", "f(", "(", ")", ");", 4000},
      {"arrays", "f(", "[", "]", ");", 4000},
      {"objects", "f(", "{ a: ", " }", ");", 4000},
      {"arrows", "", "const g = () => { h(@); ", "};", ";", 4000},
      {"binary chain", "", "", " + @", ";", 20'000},
  };
  // A replacement that adds no nesting of its own, so that the expected
  // source parses at the same depth.
  const InlineGlobals pass = make_pass({.globals = {{"X", "Y"}}});
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::string(shape.name));
    size_t n = 0;
    ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
      n = kuv_test::deepest_parsed([&](size_t depth) { return shape.make(depth, "X"); }, shape.cap);
      expect_inlined(pass, shape.make(n, "X"), shape.make(n, "Y"));
    }));
    EXPECT_GT(n, 100u);
  }
}

// A module of most kinds of node, with names that the tables below would
// replace if the tables held anything.
constexpr std::string_view kVariedSource = R"(
import def, { a as b, c } from './m';
import * as ns from './n';
export { b as d };
export * from './o';
export default function main(p: number, { q, r = DEBUG }: Opts, ...rest: string[]): void {
  if (typeof window === 'undefined' && process.env.NODE_ENV !== 'production') {
    console.log(`t ${DEBUG}`, { DEBUG }, [1, , ...rest]);
  }
  for (let i = 0; i < 3; i++) { label: while (p--) { continue label; } }
  for (const k in ns) {}
  for (const v of rest) { switch (v) { case 'a': break; default: throw new Error(v); } }
  try { f?.(q!, r as any); } catch (e) { void e; } finally { delete o[p]; }
  do { p = p ** 2 } while (p < 10);
}
export class K<T> extends Base implements I {
  static s = 1;
  #hidden = 2;
  private readonly t: T | null = null;
  constructor(public v: number) { super(); }
  get g(): number { return this.#hidden; }
  set g(x: number) {}
  async *m(): AsyncGenerator<number> { yield await this.v; }
}
interface I { x?: string; [k: string]: unknown }
type Opts = { q: number; r?: boolean };
enum E { A = 1, B = A << 1 }
const arrow = async <U,>(u: U): Promise<U> => u;
let obj = { a: 1, 'b': 2, [c]: 3, get h(): number { return 1 }, m() {}, ...def };
x ||= y ?? z;
)";

TEST(InlineGlobalsEmptyTables, LeaveEveryModuleUnchanged) {
  for (std::string_view source :
       {kVariedSource, std::string_view("X; a.b; typeof window; process.env.NODE_ENV; ({ X });"),
        std::string_view("")}) {
    SCOPED_TRACE(std::string(source));
    kuv_test::Parsed parsed = kuv_test::parse_source(source);
    ASSERT_TRUE(parsed.module.has_value()) << parsed.err;
    const Module before = *parsed.module;
    auto pass = kuv_transforms_optimization::inline_globals(nullptr, nullptr, nullptr);
    ASSERT_TRUE(kuv_visit::run_mut(pass, *parsed.module).has_value());
    // Exact equality: spans and contexts included.
    EXPECT_TRUE(*parsed.module == before) << printed(parsed);
  }
}

// A caller may leave the pass unrun when it replaces nothing: that must hold
// exactly when no table has an entry, whichever table it is.
TEST(InlineGlobalsEmptyTables, ReplaceNothingOnlyWhenEveryTableIsEmpty) {
  const struct {
    const char* name;
    Tables tables;
    bool replaces_nothing;
  } rows[] = {
      {"no entry", {}, true},
      {"an environment value", {.env = {{"NODE_ENV", "'production'"}}}, false},
      {"a global", {.globals = {{"DEBUG", "false"}}}, false},
      {"a pattern", {.patterns = {{"a.b", "c"}}}, false},
      {"a typeof entry", {.typeofs = {{"window", "undefined"}}}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(make_pass(row.tables).replaces_nothing(), row.replaces_nothing) << row.name;
  }
  // Absent tables count as empty ones.
  EXPECT_TRUE(kuv_transforms_optimization::inline_globals(nullptr, nullptr, nullptr)
                  .replaces_nothing());
}

TEST(InlineGlobalsEmptyTables, StillCollectTheModulesBindings) {
  kuv_test::Parsed parsed = kuv_test::parse_source(kVariedSource);
  ASSERT_TRUE(parsed.module.has_value()) << parsed.err;
  auto pass = kuv_transforms_optimization::inline_globals(
      std::make_shared<ValueMap>(), std::make_shared<ValueMap>(), std::make_shared<TypeofMap>());
  pass.visit_mut_module(*parsed.module);
  for (std::string_view name : {"def", "b", "c", "ns", "p", "q", "r", "rest", "i", "k", "v", "K",
                                "x", "arrow", "u", "obj"}) {
    EXPECT_TRUE(pass.declared_names().contains(IdentKey(InternedStr(name), {}))) << name;
  }
  for (std::string_view name : {"a", "DEBUG", "window", "process", "y", "z", "Base"}) {
    EXPECT_FALSE(pass.declared_names().contains(IdentKey(InternedStr(name), {}))) << name;
  }
}

}  // namespace
}  // namespace kuv_transforms_optimization_test
