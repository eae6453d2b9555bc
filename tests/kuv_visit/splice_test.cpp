// Splicing statements during an in-place walk: temporaries declared before
// the statement of an expression, statements queued after it, statements
// removed or expanded, in lists and in single-statement slots alike.
#include "kuv_visit/splice.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/deep.hpp"
#include "kuv_ast/node_region_stats.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_visit/skip.hpp"

// Counts the allocations of the calling thread through the replaceable global
// allocation functions (the test programs use the normal allocator) and the
// node regions (where nodes and node lists live), so a test can tell that a
// walk allocated nothing.
namespace {
thread_local size_t tl_allocations = 0;

void* counted_alloc(std::size_t n) {
  ++tl_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

size_t allocations() { return tl_allocations + kuv_ast::detail::region_allocations_on_thread(); }
}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kuv_visit_test {
namespace splice {
namespace {

using namespace kuv_ast;
using kuv_common::BytePosition;

std::optional<Module> parse(const std::string& text) {
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   BytePosition(1));
  std::vector<kuv_parser::Error> recovered;
  auto result = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                 EsVersion::latest(), nullptr, recovered);
  if (!result) {
    ADD_FAILURE() << "parse error in `" << text << "`: " << result.error().msg().str();
    return std::nullopt;
  }
  for (const auto& e : recovered)
    ADD_FAILURE() << "recovered error in `" << text << "`: " << e.msg().str();
  return std::move(*result);
}

// The call `name(...)` that `e` is, if it is one.
CallExpr* call_to(Expr& e, const char* name) {
  auto* call = std::get_if<CallExpr>(&e.base());
  if (call == nullptr) return nullptr;
  auto* callee = std::get_if<Box<Expr>>(&call->callee.base());
  if (callee == nullptr) return nullptr;
  const auto* id = std::get_if<Ident>(&(*callee)->base());
  return id != nullptr && id->sym.str() == name ? call : nullptr;
}

// Spans do not take part in the comparisons.
constexpr kuv_common::SourceSpan kNoSpan{};

Ident name_ident(const std::string& name) {
  return Ident{.span = kNoSpan, .sym = kuv_common::InternedStr(name)};
}
Expr ident(const std::string& name) { return name_ident(name); }

Stmt const_decl(const std::string& name, Expr init) {
  std::vector<VarDeclarator> decls;
  decls.push_back(
      VarDeclarator{.span = kNoSpan,
                    .name = BindingIdent{.id = name_ident(name), .type_ann = std::nullopt},
                    .init = Box<Expr>(std::move(init))});
  return Decl(VarDecl{.span = kNoSpan, .kind = VarDeclKind::Const, .decls = std::move(decls)});
}

Stmt expr_stmt(Expr e) { return ExprStmt{.span = kNoSpan, .expr = Box<Expr>(std::move(e))}; }

// The test pass. Expressions:
//   hoist(E)  becomes a fresh `_tN`, declared `const _tN = E;` before the statement;
//   after(E)  becomes E, and the statement `E;` is queued after the statement.
// Statements:
//   debugger;        is removed;
//   split(A, B...);  becomes the statements `A; B; ...` (its arguments walked first);
//   throw E; try...  get the statement `moved;` before them, as part of their replacement.
// Module items:
//   import "gone";   is removed;
//   import "twice";  becomes two such imports.
struct Marks : kuv_visit::SpliceMut<Marks> {
  int next = 0;
  bool could_splice_at_expr = true;

  void visit_mut_expr(Expr& e) {
    kuv_visit::visit_mut_expr(*this, e);
    could_splice_at_expr = can_splice();
    if (CallExpr* call = call_to(e, "hoist")) {
      const std::string name = "_t" + std::to_string(next++);
      insert_before(const_decl(name, std::move(*call->args.at(0).expr)));
      e = ident(name);
    } else if (CallExpr* call = call_to(e, "after")) {
      Expr arg = std::move(*call->args.at(0).expr);
      insert_after(expr_stmt(arg));
      e = std::move(arg);
    }
  }

  void splice_stmt(Stmt& s) {
    if (s.kind() == Stmt::Kind::Debugger) return remove_current();
    kuv_visit::visit_mut_stmt(*this, s);
    if (s.kind() == Stmt::Kind::Throw || s.kind() == Stmt::Kind::Try)
      return replace_current(expr_stmt(ident("moved")), std::move(s));
    auto* es = std::get_if<ExprStmt>(&s.base());
    CallExpr* call = es != nullptr ? call_to(*es->expr, "split") : nullptr;
    if (call == nullptr) return;
    std::vector<Stmt> parts;
    for (ExprOrSpread& arg : call->args) parts.push_back(expr_stmt(std::move(*arg.expr)));
    replace_current(std::move(parts));
  }

  void splice_module_item(ModuleItem& m) {
    const auto* decl = std::get_if<ModuleDecl>(&m.base());
    const auto* import = decl != nullptr ? std::get_if<ImportDecl>(&decl->base()) : nullptr;
    if (import != nullptr && import->src->value.str() == "gone") return remove_current();
    if (import != nullptr && import->src->value.str() == "twice") {
      std::vector<ModuleItem> two;
      two.push_back(m);
      two.push_back(std::move(m));
      return replace_current(std::move(two));
    }
    kuv_visit::visit_mut_module_item(*this, m);
  }
};

std::string json(const Module& m) {
  std::string out;
  serialize(m, out);
  return out;
}

// Runs the pass over `input` and compares with `expected`, both parsed.
void expect_spliced(const std::string& input, const std::string& expected) {
  SCOPED_TRACE(input);
  std::optional<Module> got = parse(input);
  std::optional<Module> want = parse(expected);
  ASSERT_TRUE(got && want);
  Marks pass;
  kuv_visit::visit_mut_with(*got, pass);
  EXPECT_TRUE(eq_ignore_span(*got, *want)) << "got:  " << json(*got) << "\nwant: " << json(*want);
}

struct Case {
  const char* input;
  const char* expected;
};

TEST(Splice, TemporariesLandBeforeTheEnclosingStatementOfTheInnermostList) {
  const Case cases[] = {
      // in a block, in order, each before its own statement
      {"{ a(hoist(1)); b(); c(hoist(2)); }",
       "{ const _t0 = 1; a(_t0); b(); const _t1 = 2; c(_t1); }"},
      // at module level, as statement items
      {"a(hoist(1)); b();", "const _t0 = 1; a(_t0); b();"},
      {"export const v = hoist(1);", "const _t0 = 1; export const v = _t0;"},
      {"export default hoist(1);", "const _t0 = 1; export default _t0;"},
      // a function body inside an expression keeps its own; the outer call's
      // argument goes before the outer statement
      {"f(function () { a(hoist(1)); }, hoist(2));",
       "const _t1 = 2; f(function () { const _t0 = 1; a(_t0); }, _t1);"},
      {"x = function (): number { return hoist(1); };",
       "x = function (): number { const _t0 = 1; return _t0; };"},
      {"class C { m(): number { return hoist(1); } }",
       "class C { m(): number { const _t0 = 1; return _t0; } }"},
      // an arrow's expression body becomes a block ending in the return
      {"f(() => hoist(1));", "f(() => { const _t0 = 1; return _t0; });"},
      {"f(() => g(after(1)));", "f(() => { return g(1); 1; });"},
      {"f(() => g());", "f(() => g());"},
      // nested requests come out innermost first
      {"a(hoist(hoist(1)));", "const _t0 = 1; const _t1 = _t0; a(_t1);"},
      // switch cases are lists of their own
      {"switch (x) { case 1: a(hoist(1)); }", "switch (x) { case 1: const _t0 = 1; a(_t0); }"},
      // queued after, with and beside queued before
      {"a(after(1)); b();", "a(1); 1; b();"},
      {"{ a(after(1), hoist(2), after(3)); }", "{ const _t0 = 2; a(1, _t0, 3); 1; 3; }"},
      // the test of a loop belongs to the loop: once, before it
      {"while (hoist(1)) a();", "const _t0 = 1; while (_t0) a();"},
  };
  for (const Case& c : cases) expect_spliced(c.input, c.expected);
}

TEST(Splice, SingleStatementSlotsBecomeBlocks) {
  const Case cases[] = {
      {"if (c) a(hoist(1)); else b(hoist(2));",
       "if (c) { const _t0 = 1; a(_t0); } else { const _t1 = 2; b(_t1); }"},
      {"if (a) b(); else if (hoist(1)) c();", "if (a) b(); else { const _t0 = 1; if (_t0) c(); }"},
      {"while (c) a(hoist(1));", "while (c) { const _t0 = 1; a(_t0); }"},
      {"do a(hoist(1)); while (c);", "do { const _t0 = 1; a(_t0); } while (c);"},
      {"for (;;) a(after(1));", "for (;;) { a(1); 1; }"},
      {"for (const x of xs) a(hoist(x));", "for (const x of xs) { const _t0 = x; a(_t0); }"},
      // around a labeled statement, not inside it, so the label stays on the loop
      {"L: for (const x of hoist(1)) continue L;",
       "const _t0 = 1; L: for (const x of _t0) continue L;"},
      {"if (c) L: M: for (const x of hoist(1)) {}",
       "if (c) { const _t0 = 1; L: M: for (const x of _t0) {} }"},
      {"L: while (c) a(hoist(1));", "L: while (c) { const _t0 = 1; a(_t0); }"},
      // untouched slots keep their statement as it was
      {"if (c) a(); else { b(); }", "if (c) a(); else { b(); }"},
  };
  for (const Case& c : cases) expect_spliced(c.input, c.expected);
}

TEST(Splice, StatementsAreRemovedOrExpanded) {
  const Case cases[] = {
      {"x(); debugger; y();", "x(); y();"},
      {"split(a, b); c();", "a; b; c();"},
      {"split(); c();", "c();"},
      {"function f() { debugger; split(a, b); return; }", "function f() { a; b; return; }"},
      {"f(() => { debugger; });", "f(() => {});"},
      // in a slot: nothing left is an empty statement, one is kept bare
      {"if (c) debugger; else split(a, b);", "if (c) ; else { a; b; }"},
      {"while (c) split(a);", "while (c) a;"},
      {"L: debugger;", "L: ;"},
      {"L: split(a, b);", "L: { a; b; }"},
      // queued statements go with the replacement; the replacement is not
      // walked again (the inner split stays as it is)
      {"split(split(a, b), hoist(1));", "const _t0 = 1; split(a, b); _t0;"},
      {"if (c) split(after(1), hoist(2));", "if (c) { const _t0 = 2; 1; _t0; 1; }"},
      // the statement itself moved into its replacement
      {"{ throw hoist(1); }", "{ const _t0 = 1; moved; throw _t0; }"},
      {"if (c) throw e;", "if (c) { moved; throw e; }"},
      {"if (c) try { a(); } finally { b(); }", "if (c) { moved; try { a(); } finally { b(); } }"},
      // module items
      {"import \"gone\"; a(); import \"twice\";", "a(); import \"twice\"; import \"twice\";"},
  };
  for (const Case& c : cases) expect_spliced(c.input, c.expected);
}

TEST(Splice, RootStatementIsASlotAndABareExpressionHasNoStatement) {
  std::optional<Module> m = parse("a(hoist(1)); debugger;");
  std::optional<Module> want = parse("{ const _t0 = 1; a(_t0); } ;");
  ASSERT_TRUE(m && want);
  Marks pass;
  for (ModuleItem& item : m->body) kuv_visit::visit_mut_with(std::get<Stmt>(item.base()), pass);
  EXPECT_TRUE(eq_ignore_span(*m, *want)) << json(*m);

  Expr bare = ident("x");
  Marks alone;
  kuv_visit::visit_mut_with(bare, alone);
  EXPECT_FALSE(alone.could_splice_at_expr);
  EXPECT_TRUE(pass.could_splice_at_expr);
}

// A walk that splices nothing leaves every list in its own storage.
TEST(Splice, ListsWithoutSplicesKeepTheirStorage) {
  std::optional<Module> m = parse("a(); { b(); c(); } d();");
  ASSERT_TRUE(m);
  const Module before = *m;
  const ModuleItem* items = m->body.data();
  const Stmt* inner = std::get<BlockStmt>(std::get<Stmt>(m->body[1].base()).base()).stmts.data();
  Marks pass;
  kuv_visit::visit_mut_with(*m, pass);
  EXPECT_EQ(m->body.data(), items);
  EXPECT_EQ(std::get<BlockStmt>(std::get<Stmt>(m->body[1].base()).base()).stmts.data(), inner);
  EXPECT_TRUE(*m == before);
}

// Walks every statement and expression, removes `debugger;` and allocates
// nothing of its own.
struct DropDebugger : kuv_visit::SpliceMut<DropDebugger> {
  size_t exprs = 0;
  void visit_mut_expr(Expr& e) {
    ++exprs;
    kuv_visit::visit_mut_expr(*this, e);
  }
  void splice_stmt(Stmt& s) {
    if (s.kind() == Stmt::Kind::Debugger) return remove_current();
    kuv_visit::visit_mut_stmt(*this, s);
  }
};

TEST(Splice, WalkWithoutSplicesAllocatesNothing) {
  const std::string source =
      "import { a } from \"m\";\n"
      "export const b = () => a + 1;\n"
      "function f(x: number): number {\n"
      "  L: for (let i = 0; i < x; i++) { if (i) continue L; else while (x) x--; }\n"
      "  switch (x) { case 1: { x = 2; } default: x = 3; }\n"
      "  try { g(() => { return x; }); } catch (e) { throw e; } finally { x = 0; }\n"
      "  return x;\n"
      "}\n"
      "class C { static { f(1); } m(): void { do f(2); while (f(3)); } }\n";
  std::optional<Module> m = parse(source);
  ASSERT_TRUE(m);
  const Module copy = *m;
  DropDebugger pass;
  const size_t before = allocations();
  kuv_visit::visit_mut_with(*m, pass);
  EXPECT_EQ(allocations() - before, 0u);
  EXPECT_GT(pass.exprs, 20u);
  EXPECT_TRUE(*m == copy);

  // The count is live: a splice rebuilds its list.
  std::optional<Module> spliced = parse("a(); debugger; b();");
  ASSERT_TRUE(spliced);
  const size_t at = allocations();
  kuv_visit::visit_mut_with(*spliced, pass);
  EXPECT_GT(allocations() - at, 0u);
  EXPECT_EQ(spliced->body.size(), 2u);
}

// The base sits on a skip set as well: the type parts are not walked, the
// rest splices as usual.
struct TypeBlindMarks : kuv_visit::SpliceMut<TypeBlindMarks, kuv_visit::VisitMutSkipAllTypes> {
  int idents = 0;
  void visit_mut_ident(Ident&) { ++idents; }
  void splice_stmt(Stmt& s) {
    if (s.kind() == Stmt::Kind::Debugger) return remove_current();
    kuv_visit::visit_mut_stmt(*this, s);
  }
};

TEST(Splice, CombinesWithASkipSet) {
  std::optional<Module> m = parse("let x: Foo = y; debugger;");
  std::optional<Module> want = parse("let x: Foo = y;");
  ASSERT_TRUE(m && want);
  TypeBlindMarks pass;
  kuv_visit::visit_mut_with(*m, pass);
  EXPECT_TRUE(eq_ignore_span(*m, *want)) << json(*m);
  EXPECT_EQ(pass.idents, 2);  // x and y, not Foo
}

}  // namespace
}  // namespace splice
}  // namespace kuv_visit_test
