// The shapes of parsed statements: which statements a source becomes, the
// `else if` chain and its spans, recoveries that leave placeholders, and the
// limits on nesting (deep input fails cleanly, long chains do not nest).
#include <gtest/gtest.h>

#include <string>

#include "kuv_parser/parser/expr_util.hpp"
#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

using kuv_ast::Stmt;
using Kind = kuv_ast::Stmt::Kind;

// Lists the kinds of the top-level statements only, in source order; nothing nested is visited. A
// parse that failed gives an empty list, so callers check ok() first to see the real error rather
// than a list mismatch.
std::vector<Kind> kinds(const Parsed& parsed) {
  std::vector<Kind> out;
  for (const Stmt* stmt : parsed.stmts()) out.push_back(stmt->kind());
  return out;
}

// Offsets into the source text.
struct Rel {
  // Half-open range: `lo` is the first byte and `hi` is one past the last, so `if (a` at the start
  // of a text is 0..5.
  uint32_t lo;
  uint32_t hi;
  bool operator==(const Rel&) const = default;
};

// Spans count from kFileStart, while the expected values count from the start of the text. The
// subtraction is unsigned, so a position below kFileStart would wrap to a huge number and fail the
// comparison.
Rel rel(SourceSpan span) { return Rel{span.lo.value - kFileStart, span.hi.value - kFileStart}; }

// GoogleTest finds this by argument lookup and uses it in failure messages, which then show `0..5`
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rel& r) { return os << r.lo << ".." << r.hi; }

// Reads a statement as one exact alternative of its variant. T must be the type as stored: a `try`
// is held in a box, so it is read as `Box<TryStmt>`. The result refers into the tree, so the
// Parsed it came from must outlive it.
template <class T>
const T& as(const Stmt& stmt) {
  const T* node = std::get_if<T>(&stmt.base());
  EXPECT_NE(node, nullptr);
  return *node;
}

// ---- Which statements a source becomes -----------------------------------------------

struct KindsCase {
  const char* source;
  Mode mode;
  std::vector<Kind> expected;
};

// Rows may contain broken source. ok() only rules out a fatal error, so `if (a b` passes as long
// as the parser recovers, whatever it records on the way.
TEST(StmtShape, StatementKinds) {
  // Several rows turn on line breaks: `return\nx` splits in two because a line break ends the
  // `return`, and `async\nfunction f() {}` becomes an expression and a declaration, while `let\nx
  // = 1` stays one declaration. Others show recovery: `if (a b` gives an `if` and then `b` as a
  // statement of its own.
  const KindsCase cases[] = {
      {"a\nb", Mode::Module, {Kind::Expr, Kind::Expr}},
      {"do x; while (y) z", Mode::Module, {Kind::DoWhile, Kind::Expr}},
      {"await x y", Mode::Module, {Kind::Expr, Kind::Expr}},
      {"return\nx", Mode::Script, {Kind::Return, Kind::Expr}},
      {";;", Mode::Module, {Kind::Empty, Kind::Empty}},
      {"debugger\n{}", Mode::Module, {Kind::Debugger, Kind::Block}},
      {"if (a b", Mode::Module, {Kind::If, Kind::Expr}},
      {"catch (e) {} x;", Mode::Module, {Kind::Expr, Kind::Expr}},
      {"let [a] = b;", Mode::Module, {Kind::Decl}},
      {"for (;;) x;", Mode::Module, {Kind::For}},
      {"for (const [k, v] of map) {}", Mode::Module, {Kind::ForOf}},
      {"for (let in o) {}", Mode::Script, {Kind::ForIn}},
      {"try {} catch {} finally {}", Mode::Module, {Kind::Try}},
      {"a: b: c;", Mode::Module, {Kind::Labeled}},
      {"import.meta;\n{ import.meta }", Mode::Module, {Kind::Expr, Kind::Block}},
      // A word on the next line does not make `interface` a declaration.
      {"interface\nFoo", Mode::Script, {Kind::Expr, Kind::Expr}},
      // The contextual words that start declarations, and where they do not.
      {"interface I {}\nenum E {}\nconst enum F {}",
       Mode::Module,
       {Kind::Decl, Kind::Decl, Kind::Decl}},
      {"async function f() {}", Mode::Module, {Kind::Decl}},
      {"async\nfunction f() {}", Mode::Module, {Kind::Expr, Kind::Decl}},
      {"let\nx = 1", Mode::Script, {Kind::Decl}},
      {"const x = 1;", Mode::Module, {Kind::Decl}},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.source, c.mode);
    // Stops the whole test at the first fatal error, since there would be no statements to
    // compare.
    ASSERT_TRUE(parsed.ok()) << c.source << "\n" << parsed.errors();
    EXPECT_EQ(kinds(parsed), c.expected) << c.source;
  }
}

// The `)` is missing, so the `if` closes after `a` at offset 5 and gets a placeholder as its
// consequent. The placeholder statement and its Invalid expression carry the same span as the
// `if`, 0..5, and `b` at offset 6 lies outside all three.
TEST(StmtShape, IfRecoveryLeavesInvalidConsequent) {
  Parsed parsed = parse("if (a b");
  ASSERT_TRUE(parsed.ok());
  const auto& stmt = as<kuv_ast::IfStmt>(*parsed.stmts().at(0));
  EXPECT_EQ(rel(stmt.span), (Rel{0, 5}));
  EXPECT_FALSE(stmt.alt.has_value());
  const auto& cons = as<kuv_ast::ExprStmt>(*stmt.cons);
  EXPECT_EQ(rel(cons.span), (Rel{0, 5}));
  EXPECT_EQ(cons.expr->kind(), kuv_ast::Expr::Kind::Invalid);
  EXPECT_EQ(rel(cons.expr->span()), (Rel{0, 5}));
}

// The placeholder covers only the word `catch`, 0..5. The parameter, the block and the `finally`
// part are consumed but leave no statement behind, which is why the list holds just the
// placeholder and `x;`.
TEST(StmtShape, StrayCatchBecomesInvalidStatement) {
  Parsed parsed = parse("catch (e) { f(); } finally {}\nx;");
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  ASSERT_EQ(parsed.stmts().size(), 2u);
  const auto& stmt = as<kuv_ast::ExprStmt>(*parsed.stmts()[0]);
  EXPECT_EQ(rel(stmt.span), (Rel{0, 5}));
  EXPECT_EQ(stmt.expr->kind(), kuv_ast::Expr::Kind::Invalid);
  EXPECT_EQ(rel(stmt.expr->span()), (Rel{0, 5}));
}

// Here `of` is taken as the loop word and not as a variable name, so the declaration has no
// declarators. Code that walks a `for` head must therefore accept an empty `decls`. The
// declaration's span is just the word `let`, 5..8.
TEST(StmtShape, EmptyDeclarationBeforeOf) {
  Parsed parsed = parse("for (let of xs) {}");
  ASSERT_TRUE(parsed.ok());
  const auto& loop = as<kuv_ast::ForOfStmt>(*parsed.stmts().at(0));
  const auto* decl = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&loop.left.base());
  ASSERT_NE(decl, nullptr);
  EXPECT_TRUE((*decl)->decls.empty());
  EXPECT_EQ(rel((*decl)->span), (Rel{5, 8}));
  EXPECT_EQ((*decl)->kind, kuv_ast::VarDeclKind::Let);
}

// The presence of `await_token` is what tells the two loop forms apart. `await` follows `for ` and
// so lies at 4..9; the second loop shows that the token does not carry over to a later statement.
TEST(StmtShape, ForAwaitKeepsAwaitSpan) {
  Parsed parsed = parse("for await (const x of xs) {}\nfor (const y of ys) {}");
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  const auto& with_await = as<kuv_ast::ForOfStmt>(*parsed.stmts().at(0));
  ASSERT_TRUE(with_await.await_token.has_value());
  EXPECT_EQ(rel(*with_await.await_token), (Rel{4, 9}));
  EXPECT_FALSE(as<kuv_ast::ForOfStmt>(*parsed.stmts().at(1)).await_token.has_value());
}

TEST(StmtShape, ModuleTopLevelInEndsVarInitializer) {
  // Without `in` as an operator at the top of a module, the initializer ends
  // before `in`; a `let` reads it as part of its initializer.
  Parsed var_loop = parse("for (var x = 1 in o) {}", Mode::Script, es());
  ASSERT_TRUE(var_loop.ok());
  // `x = 1` is complete before `in`, so `o` is the object being looped over.
  EXPECT_EQ(var_loop.stmts().at(0)->kind(), Kind::ForIn);
  Parsed let_loop = parse("for (let x = a in b;;) {}", Mode::Script, es());
  ASSERT_TRUE(let_loop.ok()) << let_loop.errors();
  const auto& loop = as<kuv_ast::ForStmt>(*let_loop.stmts().at(0));
  const auto& init = std::get<kuv_ast::Box<kuv_ast::VarDecl>>(loop.init->base());
  ASSERT_EQ(init->decls.size(), 1u);
  // A Bin node shows that `a in b` was kept whole as the initializer of `x`. Had it ended before
  // `in`, the head would have become a for-in loop.
  EXPECT_EQ((*init->decls[0].init)->kind(), kuv_ast::Expr::Kind::Bin);
}

TEST(StmtShape, TypeAnnotationsLandOnThePatterns) {
  Parsed parsed = parse("let x: number;\nlet {a}: T = v;\ntry {} catch (e: Error) {}");
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  // Stricter than ok(): recorded errors count as failures here too.
  EXPECT_EQ(parsed.errors(), "");
  const auto& first =
      *std::get<kuv_ast::Box<kuv_ast::VarDecl>>(as<kuv_ast::Decl>(*parsed.stmts().at(0)).base());
  const auto& x = std::get<kuv_ast::BindingIdent>(first.decls.at(0).name.base());
  ASSERT_TRUE(x.type_ann.has_value());
  // `x` is at 4, the colon at 5, and `number` runs from 7 to 13, so the annotation's span includes
  // its colon.
  EXPECT_EQ(rel((*x.type_ann)->span), (Rel{5, 13}));
  const auto& second =
      *std::get<kuv_ast::Box<kuv_ast::VarDecl>>(as<kuv_ast::Decl>(*parsed.stmts().at(1)).base());
  // With destructuring the annotation belongs to the whole object pattern, not to the `a` inside
  // it or to the declarator.
  const auto& obj = std::get<kuv_ast::ObjectPat>(second.decls.at(0).name.base());
  EXPECT_TRUE(obj.type_ann.has_value());
  const auto& handler = as<kuv_ast::Box<kuv_ast::TryStmt>>(*parsed.stmts().at(2))->handler;
  ASSERT_TRUE(handler.has_value() && handler->param.has_value());
  const auto& e = std::get<kuv_ast::BindingIdent>(handler->param->base());
  ASSERT_TRUE(e.type_ann.has_value());
  // From the colon to the end of the type.
  const std::string text = "let x: number;\nlet {a}: T = v;\ntry {} catch (e: Error) {}";
  const auto colon = static_cast<uint32_t>(text.find(": Error"));
  // `: Error` is seven bytes long, colon and space included.
  EXPECT_EQ(rel((*e.type_ann)->span), (Rel{colon, colon + 7}));
}

// ---- else-if chains ------------------------------------------------------------------------

TEST(StmtShape, ElseIfChainNestsAlternatives) {
  const std::string text = "if (a) x; else if (b) y; else z;";
  Parsed parsed = parse(text);
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  const auto& outer = as<kuv_ast::IfStmt>(*parsed.stmts().at(0));
  // The text is 32 bytes, so the outer `if` spans 0..32, the inner one 15..24 and the last
  // statement 30..32. Only the outer span reaches over the final `else`.
  EXPECT_EQ(rel(outer.span), (Rel{0, static_cast<uint32_t>(text.size())}));
  ASSERT_TRUE(outer.alt.has_value());
  // Two dereferences: one for the optional, one for the box that owns the statement.
  const auto& inner = as<kuv_ast::IfStmt>(**outer.alt);
  // The inner `if` ends with its own consequent, not with the final `else`.
  const auto inner_start = static_cast<uint32_t>(text.find("if (b)"));
  const auto inner_end = static_cast<uint32_t>(text.find("y;") + 2);
  EXPECT_EQ(rel(inner.span), (Rel{inner_start, inner_end}));
  ASSERT_TRUE(inner.alt.has_value());
  const auto& last = as<kuv_ast::ExprStmt>(**inner.alt);
  const auto last_start = static_cast<uint32_t>(text.find("z;"));
  EXPECT_EQ(rel(last.span), (Rel{last_start, last_start + 2}));
}

// An `else` joins the nearest `if` that has none yet, so the outer `if` ends up without an
// alternative even though the `else` comes last in its text.
TEST(StmtShape, DanglingElseBelongsToInnermostIf) {
  Parsed parsed = parse("if (a) if (b) x; else y;");
  ASSERT_TRUE(parsed.ok());
  const auto& outer = as<kuv_ast::IfStmt>(*parsed.stmts().at(0));
  EXPECT_FALSE(outer.alt.has_value());
  const auto& inner = as<kuv_ast::IfStmt>(*outer.cons);
  EXPECT_TRUE(inner.alt.has_value());

  // Inside an `else if`, a nested `if` in the consequent keeps its own else.
  Parsed chained = parse("if (a) x; else if (b) if (c) y; else z;");
  ASSERT_TRUE(chained.ok());
  const auto& top = as<kuv_ast::IfStmt>(*chained.stmts().at(0));
  const auto& second = as<kuv_ast::IfStmt>(**top.alt);
  // The final `else` goes to `if (c)`, which is the consequent of `second`. A parser that gathers
  // the chain in a loop must not take that `else` for the chain itself.
  EXPECT_FALSE(second.alt.has_value());
  EXPECT_TRUE(as<kuv_ast::IfStmt>(*second.cons).alt.has_value());
}

// A chain as long as the nesting limit allows.
TEST(StmtShape, ThousandBranchElseIfChain) {
  // Counts the `if`s, not the `else`s. The first is written before the loop, which is why the loop
  // starts at 1 and the conditions run from c0 to c999.
  constexpr int kBranches = 1000;
  std::string text = "if (c0) x0;";
  for (int i = 1; i < kBranches; ++i)
    text += " else if (c" + std::to_string(i) + ") x" + std::to_string(i) + ";";
  // Gives the last `if` an alternative as well, so the walk below can demand one from every `if`
  // and still end on a plain statement.
  text += " else last;";

  Parsed parsed = parse(text);
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  ASSERT_EQ(parsed.stmts().size(), 1u);

  // Walk the chain without recursion: every branch is the alternative of the
  // one before, and each `if` after the first ends with its own consequent.
  const Stmt* cur = parsed.stmts()[0];
  int ifs = 0;
  bool spans_ok = true;
  // Stops at the first node that is not an `if`, which must be `last;`.
  while (const auto* stmt = std::get_if<kuv_ast::IfStmt>(&cur->base())) {
    // The first `if` is left out because its span covers the whole chain. Results are gathered in
    // one flag so that a span mistake gives one failure instead of hundreds.
    if (ifs > 0) spans_ok = spans_ok && stmt->span.hi == stmt->cons->span().hi;
    ++ifs;
    // Must come before the next line, which reads the alternative.
    ASSERT_TRUE(stmt->alt.has_value()) << "branch " << ifs;
    cur = stmt->alt->get();
  }
  EXPECT_EQ(ifs, kBranches);
  EXPECT_TRUE(spans_ok);
  EXPECT_EQ(cur->kind(), Kind::Expr);
  EXPECT_EQ(rel(as<kuv_ast::IfStmt>(*parsed.stmts()[0]).span).hi, text.size());

  // The deep tree can be written and copied; the copy and the original are
  // destroyed at the end of the test.
  const std::string json = parsed.json();
  size_t count = 0;
  // Counts the node name together with its quotes. Each search resumes one byte after the last
  // hit, so no hit is counted twice.
  for (size_t at = json.find("\"IfStatement\""); at != std::string::npos;
       at = json.find("\"IfStatement\"", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, static_cast<size_t>(kBranches));
  // The module is present because parse() defaults to Mode::Module and ok() was asserted above.
  kuv_ast::Module copy = *parsed.module;
  EXPECT_TRUE(copy == *parsed.module);
}

// ---- Nesting limits ------------------------------------------------------------------------

struct DeepCase {
  const char* name;
  // Both nesting tests build their text as `open` repeated, then `x;`, then `close` repeated.
  // `close` is empty for constructs with no closing text.
  std::string open;
  std::string close;
};

// Bodies end as lists of exactly their statements, in source order, however
// they were collected: short blocks keep no spare room (a file of many small
// blocks would otherwise hold a kilobyte per block), and a body longer than
// the collector's first chunk keeps every statement.
TEST(StmtShape, BodiesAreExactlySized) {
  // Makes four top-level statements: a block of one, an empty block, an `if` with a block of two,
  // and a block of one hundred.
  std::string text = "{ a; } { } if (x) { b; c; }\n{";
  for (int i = 0; i < 100; ++i) text += "s" + std::to_string(i) + ";";
  text += "}";
  Parsed parsed = parse(text);
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  const auto stmts = parsed.stmts();
  ASSERT_EQ(stmts.size(), 4u);
  const auto& one = as<kuv_ast::BlockStmt>(*stmts[0]).stmts;
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one.capacity(), 1u);
  // An empty body must not allocate at all.
  EXPECT_EQ(as<kuv_ast::BlockStmt>(*stmts[1]).stmts.capacity(), 0u);
  const auto& cons = as<kuv_ast::BlockStmt>(*as<kuv_ast::IfStmt>(*stmts[2]).cons).stmts;
  EXPECT_EQ(cons.size(), 2u);
  EXPECT_EQ(cons.capacity(), 2u);
  const auto& long_body = as<kuv_ast::BlockStmt>(*stmts[3]).stmts;
  ASSERT_EQ(long_body.size(), 100u);
  EXPECT_EQ(long_body.capacity(), 100u);
  for (size_t i = 0; i < long_body.size(); ++i) {
    const auto& expr = as<kuv_ast::ExprStmt>(long_body[i]).expr;
    // Names run from s0 to s99 in source order, so a statement that was lost, doubled or swapped
    // while the list was collected shows up at its index.
    EXPECT_TRUE(parser::expr_detail::is_ident_named(*expr, "s" + std::to_string(i))) << i;
  }
}

// The lower side of the nesting limit: a thousand levels of each construct must still parse. Only
// a fatal error fails a row; recorded errors do not. EXPECT lets the remaining rows run after a
// failure.
TEST(StmtShape, ThousandLevelsParse) {
  const DeepCase cases[] = {
      {"blocks", "{", "}"},  {"ifs", "if (a) ", ""},    {"whiles", "while (a) ", ""},
      {"labels", "l: ", ""}, {"fors", "for (;;) ", ""},
  };
  for (const auto& c : cases) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += c.open;
    text += "x;";
    for (int i = 0; i < 1000; ++i) text += c.close;
    Parsed parsed = parse(text);
    EXPECT_TRUE(parsed.ok()) << c.name << ": " << parsed.errors();
  }
}

// The upper side of the limit: at 100000 levels the parser has to give up with its own error
// rather than exhaust the call stack. Script mode matters for the `with` row, since module code is
// strict and strict code forbids `with`.
TEST(StmtShape, OverDeepNestingFailsCleanly) {
  const DeepCase cases[] = {
      {"blocks", "{", "}"},
      {"ifs", "if (a) ", ""},
      {"dos", "do ", ""},
      {"labels", "l: ", ""},
      {"switches", "switch (a) { case 1: ", "}"},
      {"withs", "with (a) ", ""},
      {"tries", "try {", "} finally {}"},
  };
  // The `do` row never supplies its `while` parts. The expected error is still the nesting one, so
  // the limit has to be reported while the openers are being read.
  for (const auto& c : cases) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += c.open;
    text += "x;";
    for (int i = 0; i < 100000; ++i) text += c.close;
    Parsed parsed = parse(text, Mode::Script, es());
    // Guards the read of `fatal` on the next line.
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.fatal->kind().kind(), SyntaxError::NestingTooDeep) << c.name;
  }
}

// ---- Robustness --------------------------------------------------------------------------

TEST(StmtShape, EveryPrefixOfASampleEndsWithinTheText) {
  const std::string sample =
      "'use strict';\n"
      "label: for (let i = 0, j; i < n; i++) { if (i) continue label; else break; }\n"
      "for (const [k, v] of m) x += k;\n"
      "for (var p in o) { with (p) y; }\n"
      "switch (a) { case 1: let z = 2; break; default: ; }\n"
      "try { throw e } catch ({ message }) { } finally { debugger }\n"
      "do { a-- } while (a > 0)\n"
      "if (a) b; else if (c) d; else { e }\n"
      "let [q = 1] = r, s: number = 2;\n"
      "const t = (u) => { return u };\n"
      "await v;\n";
  for (Mode mode : {Mode::Module, Mode::Script}) {
    // Runs from the empty text up to and including the full sample, cutting at every byte, so
    // words, strings and brackets are all left half finished at some point.
    for (size_t len = 0; len <= sample.size(); ++len) {
      Parsed parsed = parse(std::string_view(sample).substr(0, len), mode);
      // A prefix may parse or fail; neither outcome is required. Only the place an error points to
      // is checked.
      if (!parsed.ok()) {
        EXPECT_LE(parsed.fatal->span().lo.value, parsed.fatal->span().hi.value) << len;
        // Equality is allowed because an error about the end of the input may end exactly there.
        EXPECT_LE(parsed.fatal->span().hi.value, kFileStart + len) << len;
      }
      for (const Error& e : parsed.recorded) EXPECT_LE(e.span().hi.value, kFileStart + len) << len;
    }
  }
}

// Random statement-shaped token soup: every parse ends (no loop in the
// recoveries spins without consuming), and every error points into the text.
TEST(StmtShape, RandomTokenSoupEndsWithinTheText) {
  // The line break is an entry of its own so that rules depending on line ends are reached. `lbl:`
  // and `'use strict'` are single entries, so a label or directive does not depend on a lucky run
  // of words.
  static const char* const kVocabulary[] = {
      "if",       "else",     "for",       "await",   "(",
      ")",        "{",        "}",         ";",       "let",
      "const",    "var",      "x",         "y",       "=",
      "1",        ",",        "of",        "in",      "while",
      "do",       "switch",   "case",      "default", ":",
      "try",      "catch",    "finally",   "throw",   "return",
      "break",    "continue", "lbl:",      "with",    "[",
      "]",        "\n",       "debugger",  "!",       "+",
      "function", "f",        "class",     "C",       "'use strict'",
      "import",   "export",   "interface", "enum",    "async",
  };
  constexpr size_t kWords = sizeof(kVocabulary) / sizeof(kVocabulary[0]);
  // A fixed seed makes every run produce the same texts, so a failure can be repeated. It must not
  // be zero: the shifts and xors below would then return zero forever.
  uint64_t seed = 0x9e3779b97f4a7c15ull;
  // A xorshift generator. It captures the seed by reference, so each call moves the shared state
  // on; adding or removing a call changes all texts after it.
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Between 1 and 40 words, so the text is never empty.
    const size_t length = 1 + next() % 40;
    for (size_t i = 0; i < length; ++i) {
      text += kVocabulary[next() % kWords];
      // Keeps neighbouring words apart; without it `let` and `x` would fuse into the single name
      // `letx`.
      text += ' ';
    }
    for (Mode mode : {Mode::Module, Mode::Script}) {
      Parsed parsed = parse(text, mode);
      // Includes the trailing space, so an error at the very end of the text is still in range.
      const uint32_t end = kFileStart + static_cast<uint32_t>(text.size());
      if (!parsed.ok()) {
        EXPECT_LE(parsed.fatal->span().lo.value, parsed.fatal->span().hi.value) << text;
        EXPECT_LE(parsed.fatal->span().hi.value, end) << text;
      }
      for (const Error& e : parsed.recorded) EXPECT_LE(e.span().hi.value, end) << text;
    }
  }
}

}  // namespace
}  // namespace kuv_parser::stmt_test
