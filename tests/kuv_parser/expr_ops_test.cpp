// Operator expressions, assignments, conditionals, yield and await: grouping,
// the recorded and fatal errors of each rule, the expression-start test, and
// inputs long or deep enough to show that nothing recurses per operator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr_test_util.hpp"

namespace kuv_parser::test {
namespace expr_ops {
namespace {

// Checks the operator grammar by parsing small texts and comparing three strings: the tree as
// printed by shape(), the fatal error and the recorded errors. Tables of cases feed parameterized
// tests, which look at the tree when the parse succeeded. Tests that need more than those strings
// build a Source and a Parser themselves and query the error object or the expression-start
// answer. The last part generates long and deep inputs; there the chain tests step through the
// tree by pointer or look at its top, and the depth tests ask for success or for the nesting
// error.
struct ShapeCase {
  const char* text;
  const char* shape;
};

class Grouping : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Grouping, BuildsTheExpectedTree) {
  const ShapeCase& c = GetParam();
  ExprRun run = run_expr(c.text);
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(shape(*run.expr), c.shape) << c.text;
  // A recoverable error still yields a tree, so a matching shape alone would not show that the
  // text was accepted without complaint.
  EXPECT_EQ(run.recorded, "") << c.text;
}

// A wrong precedence moves a parenthesis: `a == b < c` must give `(== a (< b c))`, not `(< (== a
// b) c)`. Repeating one operator shows its direction: `-` groups to the left, `**` to the right.
// The last row expects just `x` and no error, so an expression may end before the text does.
INSTANTIATE_TEST_SUITE_P(Operators, Grouping,
                         ::testing::Values(ShapeCase{"a - b - c", "(- (- a b) c)"},
                                           ShapeCase{"a ** b ** c", "(** a (** b c))"},
                                           ShapeCase{"a + b * c", "(+ a (* b c))"},
                                           ShapeCase{"a * b + c * d", "(+ (* a b) (* c d))"},
                                           ShapeCase{"a || b && c", "(|| a (&& b c))"},
                                           ShapeCase{"a | b ^ c & d", "(| a (^ b (& c d)))"},
                                           ShapeCase{"a == b < c", "(== a (< b c))"},
                                           ShapeCase{"a << b + c", "(<< a (+ b c))"},
                                           ShapeCase{"a ** -b", "(** a (- b))"},
                                           ShapeCase{"a < b > c", "(> (< a b) c)"},
                                           ShapeCase{"a instanceof B", "(instanceof a B)"},
                                           ShapeCase{"!a + b", "(+ (! a) b)"},
                                           ShapeCase{"typeof a === 'x'", "(=== (typeof a) 'x')"},
                                           ShapeCase{"x++ + ++y", "(+ (x++ x) (++x y))"},
                                           ShapeCase{"void 0 ?? - - a", "(?? (void 0) (- (- a)))"},
                                           // A line break ends the operand before `++`.
                                           ShapeCase{"x\n++y", "x"}));

INSTANTIATE_TEST_SUITE_P(AssignmentConditionalSequence, Grouping,
                         ::testing::Values(ShapeCase{"a ? b : c ? d : e", "(? a b (? c d e))"},
                                           ShapeCase{"a ? b = 1 : c", "(? a (= b 1) c)"},
                                           ShapeCase{"a, b, c", "(, a b c)"},
                                           ShapeCase{"a,\nb", "(, a b)"},
                                           ShapeCase{"a += b", "(+= a b)"},
                                           ShapeCase{"a ?\?= b", "(?\?= a b)"},
                                           ShapeCase{"a.b **= c", "(**= (. a b) c)"},
                                           ShapeCase{"a = b = c", "(= a (= b c))"},
                                           ShapeCase{"a = b ? c : d", "(= a (? b c d))"},
                                           ShapeCase{"x /= 2", "(/= x 2)"}));

// Errors: the fatal error (or none), the recorded errors, and the tree where
// the parse succeeds.
struct ErrorCase {
  const char* text;
  // Empty in rows with a fatal error, where there is no tree to compare.
  const char* shape;
  // One message followed by its span, with no line end. Spans are half-open offsets into the text:
  // in `-a ** b` the operator sits at 3 and 4, hence `@3..5`.
  const char* fatal;
  // One line per recorded error, each with its line end, so two errors on the same span show up as
  // two lines.
  const char* recorded;
};

class OperatorErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OperatorErrors, ReportsExactly) {
  const ErrorCase& c = GetParam();
  ExprRun run = run_expr(c.text);
  // Both error strings are compared whether or not the parse succeeded. An unexpected failure
  // shows here as a non-empty fatal text, so skipping the tree check below does not hide it.
  EXPECT_EQ(run.fatal, c.fatal) << c.text;
  EXPECT_EQ(run.recorded, c.recorded) << c.text;
  if (run.ok) {
    EXPECT_EQ(shape(*run.expr), c.shape) << c.text;
  }
}

// These texts are macros so that adjacent string literals can join them with a span at compile
// time. In this one `?\?)` avoids the trigraph for `]`.
#define KUV_NULLISH_MIX \
  "Nullish coalescing operator(?\?) requires parens when mixing with logical operators"
#define KUV_BAD_TARGET \
  "The left-hand side of an assignment expression must be a variable or a property access."
#define KUV_UNARY_EXP "'**' cannot be applied to unary/await expression."

INSTANTIATE_TEST_SUITE_P(
    TypeScript, OperatorErrors,
    ::testing::Values(
        // `??` beside `||`/`&&`: recorded once, on the offending expression.
        ErrorCase{"a ?? b || c", "(|| (?? a b) c)", "", KUV_NULLISH_MIX " @0..11\n"},
        ErrorCase{"a || b ?? c", "(?? (|| a b) c)", "", KUV_NULLISH_MIX " @0..6\n"},
        ErrorCase{"a ?? b && c", "(?? a (&& b c))", "", KUV_NULLISH_MIX " @5..11\n"},
        ErrorCase{"a ?? b ?? c", "(?? (?? a b) c)", "", ""},
        // `**` after a unary or await operand.
        ErrorCase{"-a ** b", "", KUV_UNARY_EXP " @3..5", ""},
        ErrorCase{"typeof a ** b", "", KUV_UNARY_EXP " @9..11", ""},
        ErrorCase{"await a ** b", "", KUV_UNARY_EXP " @8..10", ""},
        // Compound assignment and update targets.
        ErrorCase{"1 += 2", "(+= 1 2)", "", KUV_BAD_TARGET " @0..1\n"},
        ErrorCase{"f()++", "(x++ (call f))", "", KUV_BAD_TARGET " @0..3\n"},
        ErrorCase{"this++", "(x++ this)", "", KUV_BAD_TARGET " @0..4\n" KUV_BAD_TARGET " @0..4\n"},
        ErrorCase{"--a.b", "(--x (. a b))", "", ""},
        ErrorCase{"f() = 1", "(= (call f) 1)", "",
                  KUV_BAD_TARGET " @0..3\n" KUV_BAD_TARGET " @0..3\n"},
        ErrorCase{"a.b = c", "(= (. a b) c)", "", ""},
        // A missing operand: after a unary operator, or before a binary
        // operator, it is recorded and replaced; elsewhere it fails.
        ErrorCase{"!)", "(! <invalid>)", "", "Expression expected @1..2\n"},
        ErrorCase{"* a", "(* <invalid> a)", "", "Expression expected @0..1\n"},
        ErrorCase{")", "", "Expression expected @0..1", ""},
        ErrorCase{"", "", "Unexpected eof @0..0", ""},
        ErrorCase{"a +", "", "Expression expected @2..3", ""},
        ErrorCase{"a ? b", "", "Expected ':', got '<eof>' @4..5", ""},
        // `delete` of something other than a property reference.
        ErrorCase{"delete a.b", "(delete (. a b))", "", ""},
        ErrorCase{"delete a?.b", "(delete (?. (. a b)))", "", ""},
        ErrorCase{"delete a()", "(delete (call a))", "",
                  "The operand of a delete operator must be a property reference. @7..10\n"},
        // Outside async code, `await` with nothing after it is an identifier.
        ErrorCase{"await", "await", "", ""}, ErrorCase{"f(await, 1)", "(call f await 1)", "", ""},
        ErrorCase{"await x", "(await x)", "", ""},
        // `await *` fails on the `*`; being a binary operator, the `*` then
        // takes the failed operand's place as an operator.
        ErrorCase{"await * x", "(* <invalid> x)", "", "Expression expected @6..7\n"}));

TEST(OperatorErrors, CompoundTargetUnderEcmaScriptIsNotSimpleAssign) {
  ExprRun run = run_expr("1 += 2", Syntax::ecma_script());
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(shape(*run.expr), "(+= 1 2)");
  EXPECT_EQ(run.recorded, "Cannot assign to this @0..1\n");
}

// Default-built spans will do, because just the message text is compared. A reworded message fails
// here too, which tells a text change from a change in the parser.
TEST(OperatorErrors, ExpectedTextsAreTheCatalogueMessages) {
  // Keeps the tables above honest if the catalogue changes.
  EXPECT_EQ(Error(SourceSpan(), SyntaxError::NullishCoalescingWithLogicalOp).msg().str(),
            KUV_NULLISH_MIX);
  EXPECT_EQ(Error(SourceSpan(), SyntaxError::TS2406).msg().str(), KUV_BAD_TARGET);
  EXPECT_EQ(Error(SourceSpan(), SyntaxError::UnaryInExp).msg().str(), KUV_UNARY_EXP);
}

TEST(ParenthesizedOperands, ParenthesesSeparateMixedAndUnaryOperands) {
  struct Case {
    const char* text;
    const char* shape;
  };
  for (const Case& c : {Case{"(a ?? b) || c", "(|| (paren (?? a b)) c)"},
                        Case{"a ?? (b || c)", "(?? a (paren (|| b c)))"},
                        Case{"(-a) ** b", "(** (paren (- a)) b)"}}) {
    ExprRun run = run_expr(c.text);
    ASSERT_TRUE(run.ok) << c.text << ": " << run.fatal;
    EXPECT_EQ(shape(*run.expr), c.shape) << c.text;
    EXPECT_EQ(run.recorded, "") << c.text;
  }
}

// Context-dependent rules, through a parser with the context installed.
struct ContextCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* name;
  const char* text;
  Context ctx;
  Syntax syntax;
  const char* shape;
  const char* fatal;
  const char* recorded;
};

// Several rows hold the text fixed and change the context. `await x` gives no error in an async
// function, one on the operand at 6..7 in a plain function, and one on the word itself at 0..5 in
// async parameters. For `delete x` in module code TypeScript expects two errors and ECMAScript
// one.
std::vector<ContextCase> context_cases() {
  // All defaults, which leaves include_in off: `a in b` then stops after `a` without an error.
  const Context none;
  const Context module = module_ctx();
  const Context async_fn{.in_async = true, .in_function = true};
  const Context plain_fn{.in_function = true};
  const Context generator{.in_generator = true, .in_function = true};
  const Context gen_params{.in_generator = true, .in_parameters = true};
  const Context async_params{.in_async = true, .in_parameters = true};
  const Context with_in{.include_in = true};
  const Syntax ts = Syntax::type_script();
  const Syntax es = Syntax::ecma_script();
  return {
      {"InIsAnOperatorWithIncludeIn", "a in b", with_in, ts, "(in a b)", "", ""},
      {"InEndsTheExpressionWithoutIncludeIn", "a in b", none, ts, "a", "", ""},
      {"DeleteIdentifierInModuleCode", "delete x", module, ts, "(delete x)", "",
       "'delete' cannot be called on an identifier in strict mode @7..8\n"
       "The operand of a delete operator must be a property reference. @7..8\n"},
      {"DeleteIdentifierUnderEcmaScriptModule", "delete x", module, es, "(delete x)", "",
       "'delete' cannot be called on an identifier in strict mode @7..8\n"},
      {"DeleteIdentifierInScriptCodeWaitsForModuleCode", "delete x", none, es, "(delete x)", "",
       ""},
      {"AwaitAsIdentifierInModuleCode", "await", module, ts, "await", "",
       "`await` cannot be used as an identifier in an async context @0..5\n"},
      {"AwaitInNonAsyncFunction", "await x", plain_fn, ts, "(await x)", "",
       "await isn't allowed in non-async function @6..7\n"},
      {"AwaitInAsyncFunction", "await x", async_fn, ts, "(await x)", "", ""},
      {"AwaitBeforeSemicolonInAsyncCodeNeedsAnOperand", "await;", async_fn, ts, "",
       "Expression expected @5..6", ""},
      {"AwaitInAsyncParameters", "await x", async_params, ts, "(await x)", "",
       "`await` expressions cannot be used in a parameter initializer. @0..5\n"},
      {"YieldWithoutArgument", "yield", generator, ts, "(yield)", "", ""},
      {"YieldBeforeSemicolon", "yield;", generator, ts, "(yield)", "", ""},
      {"YieldBeforeLineBreak", "yield\na", generator, ts, "(yield)", "", ""},
      {"YieldBeforeParenthesisHasNoArgument", "yield)", generator, ts, "(yield)", "", ""},
      {"YieldDelegates", "yield* g()", generator, ts, "(yield* (call g))", "", ""},
      {"YieldReadsARegularExpression", "yield /re/g", generator, ts, "(yield /re/g)", "", ""},
      {"YieldGroupsLooserThanOperators", "yield a + b", generator, ts, "(yield (+ a b))", "", ""},
      {"YieldInGeneratorParameters", "yield a", gen_params, ts, "",
       "'yield' cannot be used as a parameter within generator @0..5", ""},
      {"YieldArgumentFailureKeepsTheInnerMessage", "yield * )", generator, ts, "",
       "Expression expected @8..9", ""},
      {"YieldIsAnIdentifierOutsideGenerators", "yield", none, ts, "yield", "", ""},
  };
}

class ContextRules : public ::testing::TestWithParam<ContextCase> {};

TEST_P(ContextRules, FollowTheContext) {
  const ContextCase& c = GetParam();
  ExprRun run = run_expr_in(c.text, c.ctx, c.syntax);
  EXPECT_EQ(run.fatal, c.fatal);
  EXPECT_EQ(run.recorded, c.recorded);
  if (run.ok) {
    EXPECT_EQ(shape(*run.expr), c.shape);
  }
}

INSTANTIATE_TEST_SUITE_P(Expressions, ContextRules, ::testing::ValuesIn(context_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The flattened fatal text used by the tables holds just the inner message and span, so the error
// object is taken apart here. The outer kind is WithLabel, and the original TS1109 sits inside its
// label.
TEST(YieldArgumentFailure, CarriesTheYieldAsALabel) {
  Source src("yield * )");
  Context ctx;
  ctx.in_generator = true;
  ctx.in_function = true;
  Parser parser = src.parser(Syntax::type_script(), ctx);
  auto result = parser.parse_expr();
  ASSERT_FALSE(result);
  const SyntaxError& kind = result.error().kind();
  ASSERT_EQ(kind.kind(), SyntaxError::WithLabel);
  ASSERT_NE(kind.label(), nullptr);
  // In `yield * )` the word covers 0..5 and the star 6..7, so the label spans both and stops
  // before the `)` at 8.
  EXPECT_EQ(rel_span(kind.label()->span), "@0..7");
  EXPECT_EQ(kind.label()->note, "Tried to parse an argument of yield");
  EXPECT_EQ(kind.label()->inner.kind().kind(), SyntaxError::TS1109);
}

// ---- The expression-start test ------------------------------------------------

struct StartCase {
  const char* text;
  bool strict;
  bool starts;
};

class StartOfExpr : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartOfExpr, AnswersForTheCurrentToken) {
  const StartCase& c = GetParam();
  Source src(c.text);
  Context ctx;
  ctx.strict = c.strict;
  Parser parser = src.parser(Syntax::type_script(), ctx);
  // The result has two layers: the outer one says whether there is an answer at all, the inner
  // bool is the answer. Testing the outer one first keeps a lexing error from being taken for
  // `false`.
  auto answer = parser.is_start_of_expr();
  ASSERT_TRUE(answer.has_value()) << c.text;
  EXPECT_EQ(*answer, c.starts) << c.text;
}

// `public` and `let` start an expression in sloppy code but not in strict code. `import` depends
// on what follows: `(` or `.` makes it a start, `{` or the end of the text does not. `*` answers
// false, although parsing `* a` recovers with a placeholder operand.
INSTANTIATE_TEST_SUITE_P(
    Tokens, StartOfExpr,
    ::testing::Values(
        StartCase{"this", false, true}, StartCase{"null", false, true},
        StartCase{"42", false, true}, StartCase{"'s'", false, true}, StartCase{"`t`", false, true},
        StartCase{"(", false, true}, StartCase{"[", false, true}, StartCase{"{", false, true},
        StartCase{"x", false, true}, StartCase{"static", false, true}, StartCase{"of", false, true},
        StartCase{"enum", false, false}, StartCase{"public", true, false},
        StartCase{"public", false, true}, StartCase{"let", true, false},
        StartCase{"let", false, true}, StartCase{"yield", true, true},
        StartCase{"await", false, true}, StartCase{"typeof", false, true},
        StartCase{"import(", false, true}, StartCase{"import.meta", false, true},
        StartCase{"import {", false, false}, StartCase{"import", false, false},
        StartCase{"throw", false, false}, StartCase{"in", false, false},
        StartCase{"#x", false, true}, StartCase{"# 1", false, false}, StartCase{"+", false, true},
        StartCase{"<", false, true}, StartCase{"*", false, false}, StartCase{"!", false, true},
        StartCase{"++", false, true}, StartCase{"=>", false, false}, StartCase{"...", false, false},
        StartCase{")", false, false}, StartCase{";", false, false}, StartCase{"?", false, false},
        StartCase{"=", false, false}, StartCase{"@", false, false}, StartCase{"", false, false}));

TEST(StartOfExpr, ALexingErrorIsTheFailure) {
  Source src("0x");
  Parser parser = src.parser();
  auto answer = parser.is_start_of_expr();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind().kind(), SyntaxError::ExpectedDigit);
}

// ---- Size and depth ---------------------------------------------------------------

std::string repeat_joined(std::string_view item, std::string_view sep, size_t n) {
  std::string out;
  out.reserve((item.size() + sep.size()) * n);
  for (size_t i = 0; i < n; ++i) {
    // The separator goes before each item but the first: three `a` joined by `+` make `a+a+a`,
    // five characters.
    if (i > 0) out += sep;
    out += item;
  }
  return out;
}

TEST(LongChains, FiftyThousandTermsNestToTheLeftWithoutRecursion) {
  constexpr size_t kTerms = 50000;
  ExprRun run = run_expr(repeat_joined("a", "+", kTerms));
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(run.recorded, "");
  // Walk the left spine: every right operand is one identifier and every link
  // starts at the first term.
  size_t ops = 0;
  // A pointer steps down the left operands because shape() calls itself per level and would need
  // about 50,000 nested calls on this tree. The loop ends at the first node that is not binary,
  // which is the first term.
  const kuv_ast::Expr* cur = &*run.expr;
  while (const auto* bin = std::get_if<kuv_ast::BinExpr>(&cur->base())) {
    ASSERT_EQ(bin->op, kuv_ast::BinaryOp::Add);
    ASSERT_EQ(bin->right->kind(), kuv_ast::Expr::Kind::Ident);
    ASSERT_EQ(bin->span.lo.value, kFileStart);
    cur = &*bin->left;
    ++ops;
  }
  EXPECT_EQ(ops, kTerms - 1);
  // 50,000 one-character terms and 49,999 plus signs make 99,999 characters, which is 2 * 50,000 -
  // 1.
  EXPECT_EQ(rel_span(run.expr->span()), "@0.." + std::to_string(2 * kTerms - 1));
}

// The text is 20,000 products joined by `+`. With left grouping the top node is the last `+`, and
// its right operand is one product; printing just that side keeps shape() away from the deep left
// side.
TEST(LongChains, MixedPrecedenceChainsStayFlat) {
  ExprRun run = run_expr(repeat_joined("a*b", "+", 20000));
  ASSERT_TRUE(run.ok) << run.fatal;
  const auto* top = std::get_if<kuv_ast::BinExpr>(&run.expr->base());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->op, kuv_ast::BinaryOp::Add);
  EXPECT_EQ(shape(*top->right), "(* a b)");
}

TEST(LongChains, MemberAndCallChainsAreReadInALoop) {
  // As long as the nesting limit allows: each link counts.
  ExprRun run = run_expr("a" + repeat_joined(".b()", "", 500));
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(run.expr->kind(), kuv_ast::Expr::Kind::Call);
  // Each `.b()` is four characters and adds a member node and a call node, so 500 of them make
  // 1,000 links and the span ends at 1 + 4 * 500 = 2001.
  EXPECT_EQ(rel_span(run.expr->span()), "@0.." + std::to_string(1 + 4 * 500));
}

struct DepthCase {
  const char* name;
  std::string text;
  // False asks for the nesting error in particular, not for just any failure.
  bool parses;
};

std::vector<DepthCase> depth_cases() {
  // Repeats open and close n times around the middle: with `f(`, an empty middle, `)` and 2 it
  // gives `f(f())`. An empty close builds prefix chains such as `!!a`.
  auto nest = [](std::string_view open, std::string_view middle, std::string_view close, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += open;
    out += middle;
    for (size_t i = 0; i < n; ++i) out += close;
    return out;
  };
  // The rows bracket the nesting limit without naming it: 1,000 levels must parse and 100,000 must
  // fail. Texts that look flat are deep too when the operator groups to the right: `a**a**a` nests
  // in the right operand, and two conditional pieces plus ` c` give `a ? b : a ? b : c`, nested in
  // the alternative.
  return {
      {"Unary1000", nest("!", "a", "", 1000), true},
      {"Unary100000", nest("-", "a", "", 100000), false},
      {"Exponent1000", repeat_joined("a", "**", 1000), true},
      {"Exponent100000", repeat_joined("a", "**", 100000), false},
      {"Array1000", nest("[", "", "]", 1000), true},
      {"Array100000", nest("[", "", "]", 100000), false},
      {"Conditional1000", repeat_joined("a ? b :", " ", 1000) + " c", true},
      {"Conditional100000", repeat_joined("a ? b :", " ", 100000) + " c", false},
      {"Assignment100000", repeat_joined("a", "+=", 100000), false},
      {"Arguments100000", nest("f(", "", ")", 100000), false},
      {"Computed100000", nest("a[", "0", "]", 100000), false},
      {"Template100000", nest("`${", "a", "}`", 100000), false},
      {"New100000", nest("new ", "C", "", 100000), false},
      {"Await100000", nest("await ", "x", "", 100000), false},
  };
}

class Depth : public ::testing::TestWithParam<DepthCase> {};

// A stack overflow would end the process, so reaching an assertion is already part of the check.
// The text is kept out of the messages because of its size.
TEST_P(Depth, DeepInputParsesOrFailsWithoutExhaustingTheStack) {
  const DepthCase& c = GetParam();
  ExprRun run = run_expr(c.text);
  if (c.parses) {
    EXPECT_TRUE(run.ok) << run.fatal;
  } else {
    ASSERT_FALSE(run.ok);
    EXPECT_NE(run.fatal.find("Nesting is too deep"), std::string::npos) << run.fatal;
  }
}

INSTANTIATE_TEST_SUITE_P(Nesting, Depth, ::testing::ValuesIn(depth_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace expr_ops
}  // namespace kuv_parser::test
