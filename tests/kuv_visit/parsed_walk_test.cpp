// Default walks over trees the parser builds from source: every span reached
// exactly once, the three interfaces in one order, and the do-nothing passes
// leaving the tree equal to its copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_visit/skip.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_visit_test {
namespace parsed_walk {
namespace {

using namespace kuv_ast;
using kuv_common::BytePosition;
using kuv_common::SourceSpan;

// Positions given to renumbered spans start here, far past any source text.
constexpr uint32_t kMarkBase = 50'000'000;

// Gives every span it reaches a position of its own, counting from kMarkBase.
struct Renumber : kuv_visit::VisitMut<Renumber> {
  uint32_t next = kMarkBase;
  void visit_mut_span(SourceSpan& s) {
    s.lo = BytePosition(next);
    s.hi = BytePosition(next);
    ++next;
  }
};
struct SpanLog : kuv_visit::Visit<SpanLog> {
  std::vector<uint32_t> spans;
  void visit_span(const SourceSpan& s) { spans.push_back(s.lo.value); }
};
struct SpanLogFold : kuv_visit::Fold<SpanLogFold> {
  std::vector<uint32_t> spans;
  SourceSpan fold_span(SourceSpan s) {
    spans.push_back(s.lo.value);
    return s;
  }
};
struct NothingMut : kuv_visit::VisitMut<NothingMut> {};
struct NothingFold : kuv_visit::Fold<NothingFold> {};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The module, or nothing (with a test failure naming the error) when the
// text does not parse cleanly.
std::optional<Module> parse_module(const std::string& text, kuv_parser::Syntax syntax) {
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   BytePosition(1));
  std::vector<kuv_parser::Error> recovered;
  auto result =
      kuv_parser::parse_file_as_module(file, syntax, EsVersion::latest(), nullptr, recovered);
  if (!result) {
    ADD_FAILURE() << "parse error: " << result.error().msg().str() << " at "
                  << result.error().span().lo.value;
    return std::nullopt;
  }
  for (const auto& e : recovered) ADD_FAILURE() << "recovered error: " << e.msg().str();
  return std::move(*result);
}

// The "start" position of every span the tree's JSON form writes.
std::vector<uint32_t> json_span_starts(const Module& m) {
  std::string json;
  serialize(m, json);
  std::vector<uint32_t> out;
  const std::string key = "{\"start\":";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    out.push_back(static_cast<uint32_t>(std::stoul(json.substr(at + key.size(), 12))));
  }
  return out;
}

struct SourceCase {
  const char* what;
  std::string text;
  kuv_parser::Syntax syntax;
};

std::vector<SourceCase> cases() {
  const std::string corpus = std::string(KUV_TEST_DIR) + "/../kuv_parser/corpus/";
  std::vector<SourceCase> out;
  for (const char* name : {"statements.ts", "modules.ts", "types.ts", "defaults.ts"}) {
    out.push_back({name, read_file(corpus + name), kuv_parser::Syntax::type_script()});
  }
  out.push_back({"classes, constructors and accessors",
                 "class A<T> extends B<T> implements I, J<number> {\n"
                 "  static #count = 0;\n"
                 "  private readonly x: number = 1;\n"
                 "  constructor(public a: string, b?: T) { super(a); this.y = b; }\n"
                 "  get v(): number { return this.x; }\n"
                 "  set v(n) { this.#count += n; }\n"
                 "  static { A.#count = 2; }\n"
                 "  m<U>(...rest: U[]): void { for (const [k, , v = 2] of rest) {} }\n"
                 "}\n",
                 kuv_parser::Syntax::type_script()});
  out.push_back(
      {"expressions",
       "let o = { a, b: 1, [c]: d, ...e, get g(): number { return 1; }, set s(v: number) {}, m(): "
       "void {} };\n"
       "x = a?.b?.[c]?.(d, ...e) ?? (f as any)!;\n"
       "y = `a${b}c${d}` + `e${f}`;\n"
       "z = async (p: number = 1, { q, r: [s] }: Q): Promise<number> => await new C(p)?.q;\n"
       "w = function* g(): Iterator<number> { yield* h(); } || class extends D {};\n"
       "v = typeof u === 'x' ? [1, , ...t] : -((--k) ** 2);\n"
       "label: for (let i = 0; i < 3; i++) { if (i) continue label; else break; }\n"
       "switch (x) { case 1: try { throw e; } catch ({ m }) {} finally {} default: }\n",
       kuv_parser::Syntax::type_script()});
  out.push_back({"JSX", "const el = <A.B x=\"1\" {...p} y={<c />}>text {v} <></></A.B>;\n",
                 kuv_parser::Syntax::type_script(kuv_parser::TypeScriptFlags{.jsx = true})});
  return out;
}

TEST(ParsedTrees, EverySpanIsReachedOnceInTheSameOrderByAllInterfaces) {
  for (const SourceCase& c : cases()) {
    SCOPED_TRACE(c.what);
    std::optional<Module> parsed = parse_module(c.text, c.syntax);
    ASSERT_TRUE(parsed.has_value());

    Module m = *parsed;
    Renumber renumber;
    kuv_visit::visit_mut_with(m, renumber);
    const uint32_t reached = renumber.next - kMarkBase;
    ASSERT_GT(reached, 5u);

    // Every span the JSON form writes was given a position of its own, so the
    // in-place walk reached each one, and reached it once.
    std::vector<uint32_t> starts = json_span_starts(m);
    for (uint32_t s : starts) EXPECT_GE(s, kMarkBase) << "a span the walk never reached";
    std::set<uint32_t> distinct(starts.begin(), starts.end());
    EXPECT_EQ(distinct.size(), starts.size());
    EXPECT_EQ(starts.size(), reached);

    // The read-only and by-value walks see the same spans in the same order.
    std::vector<uint32_t> in_order(reached);
    for (uint32_t i = 0; i < reached; ++i) in_order[i] = kMarkBase + i;
    SpanLog read;
    kuv_visit::visit_with(m, read);
    EXPECT_EQ(read.spans, in_order);
    SpanLogFold fold;
    Module folded = kuv_visit::fold_with(Module(m), fold);
    EXPECT_EQ(fold.spans, in_order);
  }
}

TEST(ParsedTrees, DoNothingPassesLeaveTheTreeEqualToItsCopy) {
  for (const SourceCase& c : cases()) {
    SCOPED_TRACE(c.what);
    std::optional<Module> parsed = parse_module(c.text, c.syntax);
    ASSERT_TRUE(parsed.has_value());
    const Module original = *parsed;

    NothingMut mut;
    kuv_visit::visit_mut_with(*parsed, mut);
    EXPECT_TRUE(*parsed == original);

    NothingFold fold;
    Module folded = kuv_visit::fold_with(std::move(*parsed), fold);
    EXPECT_TRUE(folded == original);
  }
}

// Renames identifier expressions; its expression and statement-list
// operations take their nodes by value.
struct RenameFold : kuv_visit::Fold<RenameFold> {
  Expr fold_expr(Expr e) {
    e = kuv_visit::fold_expr(*this, std::move(e));
    if (auto* id = std::get_if<Ident>(&e.base()))
      id->sym = kuv_common::InternedStr(id->sym.str() + "2");
    return e;
  }
  std::vector<Stmt> fold_stmts(std::vector<Stmt> stmts) {
    return kuv_visit::fold_stmts(*this, std::move(stmts));
  }
};

// Folding moves nodes and never reallocates: lists keep their storage and an
// optional boxed child keeps its box, even where the folder's operations take
// their nodes by value.
TEST(ParsedTrees, FoldingKeepsListStorageAndOptionalBoxes) {
  std::optional<Module> parsed = parse_module("function f(): void { a; b; c; }\nlet x = y;\n",
                                              kuv_parser::Syntax::type_script());
  ASSERT_TRUE(parsed.has_value());
  auto fn_body = [](Module& m) -> std::vector<Stmt>& {
    auto& fn = std::get<FnDecl>(std::get<Decl>(std::get<Stmt>(m.body.at(0).base()).base()).base());
    return fn.function->body->stmts;
  };
  auto init = [](Module& m) -> Box<Expr>& {
    auto& var =
        std::get<Box<VarDecl>>(std::get<Decl>(std::get<Stmt>(m.body.at(1).base()).base()).base());
    return *var->decls.at(0).init;
  };
  const ModuleItem* items = parsed->body.data();
  const Stmt* body = fn_body(*parsed).data();
  const Expr* init_box = init(*parsed).get();

  RenameFold fold;
  Module folded = kuv_visit::fold_with(std::move(*parsed), fold);
  EXPECT_EQ(folded.body.data(), items);
  EXPECT_EQ(fn_body(folded).data(), body);
  EXPECT_EQ(init(folded).get(), init_box);
  EXPECT_EQ(std::get<Ident>(init(folded)->base()).sym.view(), "y2");
  const auto& last = std::get<ExprStmt>(fn_body(folded).at(2).base());
  EXPECT_EQ(std::get<Ident>(last.expr->base()).sym.view(), "c2");
}

template <template <class> class Base>
struct SkipNames : Base<SkipNames<Base>> {
  std::vector<std::string> names;
  void visit_ident(const Ident& i) { names.push_back(i.sym.str()); }
};

// On a parsed module, passes taking either skip set see no name written in a
// type position (all spelled T_...), but every expression beside the types.
TEST(ParsedTrees, SkipSetsLeaveEveryTypePositionUnvisited) {
  std::optional<Module> m = parse_module(
      "interface T_I { a: T_a; m(p: T_p): T_r; }\n"
      "type T_Alias<T_P> = T_x | T_y[] | { k: T_k };\n"
      "enum E { A = init1, B = init2 + 1 }\n"
      "function f<T_F extends T_c = T_d>(p: T_pt, ...r: T_rt[]): T_ret { return (val as T_as)!; }\n"
      "class C<T_CP> extends Base<T_sa> implements Impl<T_ia> {\n"
      "  [k: string]: T_idx;\n"
      "  prop: T_pp = pinit;\n"
      "  constructor(private cp: T_cp) { super(); }\n"
      "}\n"
      "let s: T_s = sat satisfies T_sat;\n"
      "let g = gen<T_g>(arg) as const;\n"
      "let h = <T_angle>angle;\n",
      kuv_parser::Syntax::type_script());
  ASSERT_TRUE(m.has_value());
  const std::vector<std::string> beside_types{"init1", "init2", "val", "Base", "Impl",
                                              "pinit", "sat",   "gen", "arg"};
  auto check = [&](const std::vector<std::string>& names) {
    for (const std::string& n : names)
      EXPECT_NE(n.rfind("T_", 0), 0u) << n << " is in a type position";
    for (const std::string& n : beside_types) {
      EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n << " was not visited";
    }
  };
  SkipNames<kuv_visit::VisitSkipTypeEntries> entries;
  kuv_visit::visit_with(*m, entries);
  check(entries.names);
  SkipNames<kuv_visit::VisitSkipAllTypes> all;
  kuv_visit::visit_with(*m, all);
  check(all.names);
  EXPECT_EQ(entries.names, all.names);
}

}  // namespace
}  // namespace parsed_walk
}  // namespace kuv_visit_test
