// Speculative attempts of the expression grammar: the errors of a kept
// attempt, and the cost of attempts over nested input.
//
// An attempt may read a whole nested
// construct and, when it fails, the same text is read again another way. The
// nested attempts inside it must not run again on every reread, or each level
// of nesting doubles the work and a few hundred bytes stall the parser.
//
// Every text below nests 60 levels: read twice per level, that is 2^60
// passes. Each must parse in well under a second; the bound is generous so
// that a loaded machine does not fail the test, while work that doubles per
// level would never finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "expr_test_util.hpp"

namespace kuv_parser::test {
namespace {

std::string nest(std::string_view open, std::string_view inner, std::string_view close,
                 size_t levels) {
  std::string out;
  for (size_t i = 0; i < levels; ++i) out += open;
  out += inner;
  for (size_t i = 0; i < levels; ++i) out += close;
  return out;
}

struct NestedCase {
  const char* name;
  std::string text;
  kuv_ast::Expr::Kind top;
};

class NestedAttempts : public ::testing::TestWithParam<NestedCase> {};

TEST_P(NestedAttempts, ParseInTimeProportionalToTheInput) {
  const NestedCase& c = GetParam();
  const auto started = std::chrono::steady_clock::now();
  ExprRun run = run_expr(c.text);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(run.recorded, "");
  EXPECT_EQ(run.expr->kind(), c.top);
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

constexpr size_t kLevels = 60;
using K = kuv_ast::Expr::Kind;

INSTANTIATE_TEST_SUITE_P(
    Speculation, NestedAttempts,
    ::testing::Values(
        // Each `<T>(` is first tried as a generic arrow, then read as a type
        // assertion of a parenthesized expression.
        NestedCase{"generic_arrow_or_assertion", nest("<T>(", "a", ")", kLevels),
                   K::TsTypeAssertion},
        NestedCase{"generic_arrow_in_defaults", nest("<T>(a = ", "a", ")", kLevels),
                   K::TsTypeAssertion},
        NestedCase{"generic_arrow_in_objects", nest("({a: <T>(", "a", ")})", kLevels), K::Paren},
        // `async <T>(` is tried as a generic async arrow, then read as a call
        // with type arguments.
        NestedCase{"generic_async_arrow_or_call", nest("async <T>(a = ", "a", ")", kLevels),
                   K::Call},
        // `(x): T =>` in a conditional branch is tried as an annotated arrow,
        // which fails only at the end, where the branch's `:` is missing.
        NestedCase{"arrow_in_conditional", nest("c ? (x): T => ", "x", "", kLevels), K::Cond},
        NestedCase{"arrow_in_conditional_parenthesized", nest("c ? (x): T => (", "x", ")", kLevels),
                   K::Cond}),
    [](const auto& info) { return std::string(info.param.name); });

// Skipping a known failure must not change what is built: arrows found inside
// an attempt that is abandoned are found again on the reread.
TEST(NestedAttempts, ArrowsInsideAnAbandonedAttemptAreBuiltOnTheReread) {
  struct Case {
    const char* text;
    const char* shape;
  };
  const Case cases[] = {
      {"<T>(<U>(b) => b, c)", "(<> (paren (, (=> b b) c)))"},
      {"<T>(<U>(b) => b)", "(<> (paren (=> b b)))"},
      {"<T>(<U>(<V>(b)))", "(<> (paren (<> (paren (<> (paren b))))))"},
      {"c ? (x): T => (y): U => y : z", "(? c (=> x (=> y y)) z)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExprRun run = run_expr(c.text);
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(run.recorded, "");
    EXPECT_EQ(shape(*run.expr), c.shape);
  }
}

// A kept attempt keeps the errors recorded while it ran: an arrow, a call
// with type arguments or an annotated arrow in a conditional that holds an
// invalid piece is reported, not accepted silently.
TEST(KeptAttempts, ReportTheErrorsRecordedInside) {
  struct Case {
    const char* text;
    const char* shape;
    const char* recorded;
  };
  const char* const kNotAssignable =
      "The left-hand side of an assignment expression must be a variable or a property access.";
  const Case cases[] = {
      {"f<T>(/x/gg)", "(call<> f /x/gg)", "Duplicated regular expression flag 'g'. @5..10"},
      {"<T>(x) => /x/gg", "(=> x /x/gg)", "Duplicated regular expression flag 'g'. @10..15"},
      {"async <T>(x) => /x/gg", "(async=> x /x/gg)",
       "Duplicated regular expression flag 'g'. @16..21"},
      {"<T>(a + b) => 1", "(=> <pat> 1)", "Not a pattern @4..9"},
      {"<T>(a, <U>(b) => b) => 1", "(=> a <pat> 1)", "Not a pattern @7..18"},
      {"<T>(x) => 1 += 2", "(=> x (+= 1 2))", "@10..11"},
      {"async <T>(a) => { 1 += 2 }", "(async=> a)", "@18..19"},
      {"c ? (x): T => 1 += 2 : y", "(? c (=> x (+= 1 2)) y)", "@14..15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExprRun run = run_expr(c.text);
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(shape(*run.expr), c.shape);
    std::string want = c.recorded;
    if (want.starts_with("@")) want = std::string(kNotAssignable) + " " + want;
    EXPECT_EQ(run.recorded, want + "\n");
  }
}

// Type-argument lists that a failed attempt read inside a longer list are
// not read again from their own `<`: a chain of comparisons costs a small
// constant times what a chain of other operators of the same length costs,
// where rereading them would make it hundreds of times slower. Each source holds
// 60 chains of 400 `<`, within the nesting limit, so that every list fails on
// the text, not on the limit. Timed against the ordinary chain in the same
// process, the best of five runs each, taken in turns. Every `<` still opens
// one failed list and records it, so the comparison chain runs about 8 to 10
// times the `+` chain on a quiet machine; the bound leaves room for a loaded
// one and still sits an order of magnitude under the rereading.
struct ChainCase {
  const char* name;
  std::string_view piece;  // repeated; its `<` is the operator compared
  std::string_view tail;
  std::string_view close;  // repeated as often as `piece`
};

std::string chains(std::string_view piece, std::string_view tail, std::string_view close) {
  constexpr size_t kPerChain = 400;
  constexpr size_t kChains = 60;
  std::string out;
  for (size_t i = 0; i < kChains; ++i) {
    // Parenthesized, so that no list runs on into the next chain.
    out += '(';
    for (size_t j = 0; j < kPerChain; ++j) out += piece;
    out += tail;
    for (size_t j = 0; j < kPerChain; ++j) out += close;
    out += "),\n";
  }
  out += "z";
  return out;
}

double parse_seconds(const std::string& text) {
  const auto started = std::chrono::steady_clock::now();
  ExprRun parsed = run_expr(text);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(parsed.ok) << parsed.fatal;
  EXPECT_EQ(parsed.recorded, "");
  return took.count();
}

TEST(NestedAttempts, ComparisonChainsCostWhatOtherOperatorChainsCost) {
  const ChainCase cases[] = {
      {"comparisons", "a < ", "b", ""},
      {"closed_at_the_end", "a < ", "b > c", ""},
      {"in_arguments", "f(a < ", "b", ")"},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ordinary(c.piece);
    ordinary.replace(ordinary.find('<'), 1, "+");
    const std::string compared_text = chains(c.piece, c.tail, c.close);
    const std::string added_text = chains(ordinary, c.tail, c.close);
    // The two parses take turns, so that a stretch of load on the machine
    // slows both alike; the best run of each is compared.
    double compared = 1e9, added = 1e9;
    for (int run = 0; run < 5; ++run) {
      compared = std::min(compared, parse_seconds(compared_text));
      added = std::min(added, parse_seconds(added_text));
    }
    EXPECT_LT(compared, 30 * added) << compared << " s against " << added << " s";
  }
}

// ---- Attempts that meet the nesting limit ---------------------------------------
//
// An attempt that nests past the limit ends the parse with the limit's error,
// at the token where that reading nests too deep, as the same nesting read
// outright does; it is no failed attempt that another reading goes on from.

// "<message> @lo..hi" split into the message and `lo`.
struct Fatal {
  std::string message;
  size_t lo = 0;
};
Fatal split_fatal(const std::string& fatal) {
  const size_t at = fatal.rfind(" @");
  if (at == std::string::npos) return {fatal, 0};
  return {fatal.substr(0, at), std::stoul(fatal.substr(at + 2))};
}

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The best of three parses on one request's stack; `check` sees each
// outcome. The runs share the thread, so the best one is the parser's own
// work: the first run of a fresh thread also pays for faulting in the stack
// pages a deep reading touches (about 2 ms at the nesting limit), a cost the
// shallow `+` chain never meets.
template <class Check>
double best_seconds_on_request_stack(const std::string& text, Check check) {
  double best = 1e9;
  bool ran = run_on_large_stack([&] {
    for (int run = 0; run < 3; ++run) {
      const auto started = std::chrono::steady_clock::now();
      ExprRun parsed = run_expr(text);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
      best = std::min(best, took.count());
      check(parsed);
    }
  });
  EXPECT_TRUE(ran);
  return best;
}

// A chain of comparisons long enough for the type-argument reading of its
// `<` to nest past the limit is refused, inside the chain, in about the time
// the chain of `+` of the same length takes to parse, and not after each `<`
// has read on to the limit again (which took 44 ms for 4 KiB and 2.5 s for
// 128 KiB, 580 and 130 times the `+` chain). The bound is generous, for a
// loaded machine.
TEST(NestedAttempts, ComparisonChainsPastTheLimitFailAsSoonAsOtherChainsParse) {
  for (const size_t links : {1023u, 32767u}) {  // 4 and 128 KiB of `a < `
    SCOPED_TRACE(links);
    const std::string compared = repeat("a < ", links) + "b";
    const std::string added = repeat("a + ", links) + "b";
    const double refused = best_seconds_on_request_stack(compared, [&](const ExprRun& run) {
      ASSERT_FALSE(run.ok);
      const Fatal fatal = split_fatal(run.fatal);
      EXPECT_EQ(fatal.message, "Nesting is too deep") << run.fatal;
      EXPECT_GT(fatal.lo, 0u) << run.fatal;
      EXPECT_LT(fatal.lo, compared.size()) << run.fatal;
    });
    const double parsed = best_seconds_on_request_stack(
        added, [](const ExprRun& run) { EXPECT_TRUE(run.ok) << run.fatal; });
    EXPECT_LT(refused, 10 * parsed) << refused << " s against " << parsed << " s";
  }
}

// Readings that nest one level short of the limit, and one level past it.
// Short of it, every attempt that fails on the text is gone on from as
// before; past it, the attempt that meets the limit ends the parse there,
// where falling back would have read the text another way.
TEST(NestedAttempts, AttemptsAtTheLimitEndTheParseWithItsError) {
  struct Case {
    const char* name;
    std::string text;
    // The kind of the tree when the text is accepted, else the error.
    std::optional<K> top;
    const char* fatal;
  };
  const auto comparisons = [](size_t n) { return repeat("a < ", n) + "b"; };
  const auto open_call = [](size_t n) { return "f" + repeat("<a", n) + ">(x)"; };
  const auto closed_call = [](size_t n) { return "f" + repeat("<a", n) + repeat(">", n) + "(x)"; };
  const auto async_chain = [](size_t n) { return "async " + repeat("< a ", n); };
  const auto generic_arrows = [](size_t n) { return repeat("<T>(", n) + "a" + repeat(")", n); };
  const auto parenthesized = [](size_t n) { return repeat("a < (", n) + "b" + repeat(")", n); };
  const auto conditional_arrows = [](size_t n) { return repeat("c ? (x): T => ", n) + "x"; };
  const char* const past = "Nesting is too deep";
  const Case cases[] = {
      // Each `<` opens a type-argument list in the attempt at the first one:
      // two levels a `<`.
      {"comparisons_short", comparisons(511), K::Bin, ""},
      {"comparisons_past", comparisons(512), std::nullopt, "@2048..2049"},
      {"open_call_short", open_call(511), K::Bin, ""},
      {"open_call_past", open_call(512), std::nullopt, "@1024..1025"},
      // Closed, the lists are a call's type arguments: the same nesting read
      // outright.
      {"closed_call_short", closed_call(512), K::Call, ""},
      {"closed_call_past", closed_call(513), std::nullopt, "@1026..1027"},
      {"async_short", async_chain(511), K::Bin, ""},
      {"async_past", async_chain(512), std::nullopt, "@2052..2053"},
      {"generic_arrows_short", generic_arrows(512), K::TsTypeAssertion, ""},
      {"generic_arrows_past", generic_arrows(513), std::nullopt, "@2048..2049"},
      {"parenthesized_short", parenthesized(341), K::Bin, ""},
      {"parenthesized_past", parenthesized(342), std::nullopt, "@1709..1710"},
      {"conditional_arrows_short", conditional_arrows(341), K::Cond, ""},
      {"conditional_arrows_past", conditional_arrows(342), std::nullopt, "@4778..4779"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ran = run_on_large_stack([&] {
      ExprRun run = run_expr(c.text);
      if (c.top) {
        ASSERT_TRUE(run.ok) << run.fatal;
        EXPECT_EQ(run.expr->kind(), *c.top);
        EXPECT_EQ(run.recorded, "");
      } else {
        ASSERT_FALSE(run.ok);
        EXPECT_EQ(run.fatal, std::string(past) + " " + c.fatal);
      }
    });
    EXPECT_TRUE(ran);
  }
}

}  // namespace
}  // namespace kuv_parser::test
