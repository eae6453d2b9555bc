// Insertion behind the prologue, `void 0`, name tests, empty statements,
// directives and the processor count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "build_util.hpp"
#include "render.hpp"

namespace kuv_utils_test {
namespace {

// Expression statements are rendered in full so their position in a list can be recognised; other
// statements get only a coarse word, which is enough for the lists built here.
std::string label(const Stmt& s) {
  if (const auto* es = std::get_if<ExprStmt>(&s.base())) return render(*es->expr);
  if (s.kind() == Stmt::Kind::Decl) return "decl";
  return "stmt";
}
// Statements are passed on to the overload above, so a module list and a statement list give the
// same labels. Anything else is called "import", the only other kind of item these tests build.
std::string label(const ModuleItem& m) {
  if (const auto* s = std::get_if<Stmt>(&m.base())) return label(*s);
  return "import";
}
// Works for both list kinds by picking the matching label overload. Both overloads are declared
// before the template so that the call inside it can find them.
template <class T>
std::vector<std::string> labels(const std::vector<T>& list) {
  std::vector<std::string> out;
  for (const T& x : list) out.push_back(label(x));
  return out;
}

ModuleItem item(Stmt s) { return ModuleItem(std::move(s)); }
ModuleItem import_item() {
  return ModuleItem(ModuleDecl(ImportDecl{.span = sp(),
                                          .specifiers = {},
                                          .src = bx(str_node("m")),
                                          .type_only = false,
                                          .asserts = std::nullopt}));
}
// Two distinct names are used so that a reversed or split insertion would show up in the labels.
std::vector<ModuleItem> new_items() {
  std::vector<ModuleItem> out;
  out.push_back(item(expr_stmt(loc("X"))));
  out.push_back(item(expr_stmt(loc("Y"))));
  return out;
}

// Here the prologue covers more than strings: super() and import(...) calls are also passed over.
// It ends at the first statement of another kind, and strings after that point no longer matter,
// as the case with a leading import shows.
TEST(PrependStmts, InsertsAfterTheModulePrologue) {
  struct Case {
    const char* name;
    // The list is built by a function because the case table is const while prepend_stmts changes
    // the list it is given, so each run needs its own.
    std::function<std::vector<ModuleItem>()> make;
    std::vector<std::string> result;
  };
  const Case cases[] = {
      {"directive, super call, declaration",
       [] {
         std::vector<ModuleItem> l;
         l.push_back(item(expr_stmt(str("use strict"))));
         l.push_back(item(expr_stmt(super_call())));
         l.push_back(item(var1(VarDeclKind::Let, "a")));
         return l;
       },
       {"\"use strict\"", "super()", "X", "Y", "decl"}},
      {"empty list", [] { return std::vector<ModuleItem>{}; }, {"X", "Y"}},
      {"all prologue",
       [] {
         std::vector<ModuleItem> l;
         l.push_back(item(expr_stmt(str("a"))));
         l.push_back(item(expr_stmt(import_call(str("m")))));
         return l;
       },
       {"\"a\"", "import(\"m\")", "X", "Y"}},
      {"template ends the prologue",
       [] {
         // A template literal is not a string literal even when it has no substitutions, so X and
         // Y go in front of it.
         std::vector<ModuleItem> l;
         l.push_back(item(expr_stmt(tpl({}))));
         return l;
       },
       {"X", "Y", "`...`"}},
      {"parenthesized string ends it",
       [] {
         // The parentheses are not looked through, which leaves this statement outside the
         // prologue.
         std::vector<ModuleItem> l;
         l.push_back(item(expr_stmt(paren(str("a")))));
         return l;
       },
       {"X", "Y", "(\"a\")"}},
      {"number ends it",
       [] {
         std::vector<ModuleItem> l;
         l.push_back(item(expr_stmt(str("a"))));
         l.push_back(item(expr_stmt(num(1))));
         return l;
       },
       {"\"a\"", "X", "Y", "1"}},
      {"an import ends it",
       [] {
         std::vector<ModuleItem> l;
         l.push_back(import_item());
         l.push_back(item(expr_stmt(str("a"))));
         return l;
       },
       {"X", "Y", "import", "\"a\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ModuleItem> list = c.make();
    kuv_utils::prepend_stmts(list, new_items());
    EXPECT_EQ(labels(list), c.result);
  }
}

TEST(PrependStmts, AcceptsStatements) {
  std::vector<ModuleItem> list;
  list.push_back(item(expr_stmt(str("use strict"))));
  list.push_back(item(expr_stmt(loc("z"))));
  // The inserted values are plain statements while the target holds module items, so the
  // conversion happens inside prepend_stmts and callers need not wrap them first.
  kuv_utils::prepend_stmts(list, stmts(expr_stmt(loc("X"))));
  EXPECT_EQ(labels(list), (std::vector<std::string>{"\"use strict\"", "X", "z"}));
}

// The single-statement form has a narrower prologue than prepend_stmts and stops at super(). For
// "a", super(), z it inserts at index 1, where the list form would pass over the call and insert
// at index 2.
TEST(PrependStmt, InsertsAfterStringDirectivesOnly) {
  {
    std::vector<Stmt> list =
        stmts(expr_stmt(str("a")), expr_stmt(super_call()), expr_stmt(loc("z")));
    kuv_utils::prepend_stmt(list, expr_stmt(loc("X")));
    EXPECT_EQ(labels(list), (std::vector<std::string>{"\"a\"", "X", "super()", "z"}));
  }
  {
    std::vector<Stmt> list;
    kuv_utils::prepend_stmt(list, expr_stmt(loc("X")));
    EXPECT_EQ(labels(list), std::vector<std::string>{"X"});
  }
  {
    std::vector<Stmt> list = stmts(expr_stmt(str("a")), expr_stmt(str("b")));
    kuv_utils::prepend_stmt(list, expr_stmt(loc("X")));
    EXPECT_EQ(labels(list), (std::vector<std::string>{"\"a\"", "\"b\"", "X"}));
  }
}

TEST(Undefined, IsVoidZeroWithTheSpan) {
  // A span with a non-default context is used, so the comparisons below also notice a result that
  // keeps the positions but loses the context.
  SourceSpan span = sp(3, 9, kLocal);
  Box<Expr> u = kuv_utils::undefined(span);
  const auto* un = std::get_if<UnaryExpr>(&u->base());
  ASSERT_NE(un, nullptr);
  EXPECT_EQ(un->op, UnaryOp::Void);
  EXPECT_EQ(un->span, span);
  const auto* n = std::get_if<Number>(&std::get<Lit>(un->arg->base()).base());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value, 0.0);
  // The zero must carry no raw text, since it was made by code and has no source spelling.
  EXPECT_FALSE(n->raw.has_value());
  EXPECT_EQ(n->span, span);
  EXPECT_TRUE(kuv_utils::ExprExt(u).get_type(ctx()).is(kuv_utils::Type::Undefined));
}

// The accented case is UTF-8 bytes, so letters outside ASCII are accepted. Words reserved only in
// strict code, such as let and yield, are rejected along with the ordinary keywords, while
// undefined passes because it is an ordinary global name and not a keyword.
TEST(IsValidIdent, Table) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"", false},
      {"foo", true},
      {"_a$1", true},
      {"$", true},
      {"\xC3\xA9t\xC3\xA9", true},
      {"1a", false},
      {"a-b", false},
      {"a b", false},
      {"class", false},
      {"return", false},
      {"let", false},
      {"yield", false},
      {"undefined", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kuv_utils::is_valid_ident(InternedStr(c.text)), c.valid);
  }
}

// Only identifier keys, string keys and a computed key holding a bare string literal can match.
// Numeric keys do not match "1", although a script would turn them into that property name, and a
// computed identifier is rejected because its value is not its name.
TEST(PropNameEq, Table) {
  struct Case {
    const char* name;
    std::function<PropName()> make;
    const char* text;
    bool eq;
  };
  const Case cases[] = {
      {"ident a", [] { return key("a"); }, "a", true},
      {"ident a vs b", [] { return key("a"); }, "b", false},
      {"string a", [] { return str_key("a"); }, "a", true},
      {"computed 'a'", [] { return computed_key(str("a")); }, "a", true},
      {"computed ('a')", [] { return computed_key(paren(str("a"))); }, "a", false},
      {"computed identifier a", [] { return computed_key(loc("a")); }, "a", false},
      {"number 1", [] { return num_key(1); }, "1", false},
      {"big integer 1", [] { return bigint_key(1); }, "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kuv_utils::prop_name_eq(c.make(), c.text), c.eq);
  }
}

TEST(IsEmpty, Table) {
  EXPECT_TRUE(kuv_utils::is_empty(empty_stmt()));
  EXPECT_TRUE(kuv_utils::is_empty(block_stmt()));
  EXPECT_TRUE(kuv_utils::IsEmpty::is_empty(block()));
  // The check is shallow: a block counts as empty only when it has no statements at all, so one
  // holding just an empty statement or an empty block does not.
  EXPECT_FALSE(kuv_utils::is_empty(block_stmt(stmts(empty_stmt()))));
  EXPECT_FALSE(kuv_utils::is_empty(block_stmt(stmts(block_stmt()))));
  EXPECT_FALSE(kuv_utils::is_empty(block(stmts(empty_stmt()))));
  EXPECT_FALSE(kuv_utils::is_empty(expr_stmt(num(0))));
}

TEST(IsUseStrictDirective, NeedsTheExactRawText) {
  // The string's value is "use strict" for every case built here and only the raw text differs,
  // which shows that the decision rests on the raw text alone.
  auto directive = [](std::optional<std::string_view> raw) {
    Str s = str_node("use strict");
    if (raw) {
      s.raw = NodeText(*raw);
    } else {
      // Clears whatever raw text str_node may have set, so that this case really has none.
      s.raw.reset();
    }
    return expr_stmt(Expr(Lit(std::move(s))));
  };
  struct Case {
    const char* name;
    std::function<Stmt()> make;
    bool strict;
  };
  const Case cases[] = {
      {"double quotes", [=] { return directive("\"use strict\""); }, true},
      {"single quotes", [=] { return directive("'use strict'"); }, true},
      {"no raw text", [=] { return directive(std::nullopt); }, false},
      {"escaped", [=] { return directive("\"use\\x20strict\""); }, false},
      {"spaced", [=] { return directive("\"use  strict\""); }, false},
      {"another string", [] { return expr_stmt(str("use loose")); }, false},
      {"parenthesized", [] { return expr_stmt(paren(str("use strict"))); }, false},
      {"not an expression statement", [] { return empty_stmt(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stmt s = c.make();
    EXPECT_EQ(kuv_utils::is_use_strict_directive(s), c.strict);
    // The statement is moved into the module item here, so the check on the plain statement has to
    // come first. Both forms must give the same answer.
    EXPECT_EQ(kuv_utils::is_use_strict_directive(ModuleItem(std::move(s))), c.strict);
  }
  EXPECT_FALSE(kuv_utils::is_use_strict_directive(import_item()));
}

TEST(StmtLike, ViewsAndBuildsBothListKinds) {
  using SL = kuv_utils::StmtLike<ModuleItem>;
  ModuleItem m = SL::from_stmt(expr_stmt(loc("a")));
  ASSERT_NE(SL::as_stmt(m), nullptr);
  EXPECT_EQ(label(*SL::as_stmt(m)), "a");
  EXPECT_EQ(SL::as_stmt(import_item()), nullptr);
  Stmt s = kuv_utils::StmtLike<Stmt>::from_stmt(empty_stmt());
  // For a statement list the view is the element itself, not a copy, so the addresses are
  // compared.
  EXPECT_EQ(kuv_utils::StmtLike<Stmt>::as_stmt(s), &s);
}

TEST(CpuCount, PositiveAndStableAcrossThreads) {
  unsigned first = kuv_utils::parallel::cpu_count();
  EXPECT_GE(first, 1u);
  // The results are sized up front so that each thread writes its own slot. No lock is needed, and
  // the storage never moves while the threads run.
  std::vector<unsigned> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = kuv_utils::parallel::cpu_count(); });
  }
  // Joining before the comparison makes each thread's write visible here, and it is also required
  // because destroying a joinable thread ends the program.
  for (auto& t : threads) t.join();
  for (unsigned n : seen) EXPECT_EQ(n, first);
}

}  // namespace
}  // namespace kuv_utils_test
