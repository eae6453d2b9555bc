// Speculative attempts, the bracket cut and the nesting limit.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core_harness.hpp"

namespace kuv_parser::test {
namespace {

// The answer of an attempt that is expected not to meet the nesting limit
// (which would end the parse with its error).
template <class T>
T answer(PResult<T> result) {
  EXPECT_TRUE(result.has_value()) << result.error().debug();
  return result ? std::move(*result) : T();
}

// Everything about a parser that a failed attempt must leave as it was.
struct Snapshot {
  std::string cur;
  bool has_peeked;
  BytePosition last_pos;
  Context ctx;
  std::vector<TokenContext> token_contexts;
  OpenBrackets brackets;
  std::vector<InternedStr> labels;
  std::optional<BytePosition> potential_arrow_start;
  size_t trailing_commas;
  std::string errors;
  size_t module_errors;
  uint32_t depth;

  static Snapshot of(Parser& p) {
    Lexer& lx = p.input().iter();
    return Snapshot{p.input().dump_cur(),
                    p.input().has_peeked(),
                    p.last_pos(),
                    p.ctx(),
                    lx.token_context().entries(),
                    lx.open_brackets(),
                    p.state().labels,
                    p.state().potential_arrow_start,
                    p.state().trailing_commas.size(),
                    errors_text(lx.recorded_errors().errors()),
                    lx.recorded_errors().module_errors().size(),
                    p.nesting_depth()};
  }
  bool operator==(const Snapshot&) const = default;
};

// An attempt that changes everything it can, then gives `outcome`.
enum class Outcome { Fail, None, Value };

PResult<std::optional<int>> busy_attempt(Parser& p, Outcome outcome, BytePosition comma_key) {
  Context ctx = p.ctx();
  ctx.in_type = true;
  ctx.ignore_errors = true;
  p.set_ctx(ctx);
  ctx.ignore_errors = false;
  p.set_ctx(ctx);
  p.state().labels.push_back(InternedStr("lbl"));
  p.state().potential_arrow_start = p.cur_pos();
  p.state().trailing_commas.insert(comma_key, SourceSpan(comma_key, comma_key + 1));
  p.emit_err(p.input().cur_span(), SyntaxError::TS1005);
  p.emit_strict_mode_err(p.input().cur_span(), SyntaxError::LegacyOctal);
  p.bump();
  p.bump();
  p.input().peek();
  switch (outcome) {
    case Outcome::Fail:
      return fail(SourceSpan(), SyntaxError::Eof);
    case Outcome::None:
      return std::optional<int>();
    case Outcome::Value:
      return std::optional<int>(7);
  }
  return std::optional<int>();
}

TEST(CoreSpeculation, FailedOrEmptyAttemptLeavesTheParserExactlyAsItWas) {
  for (Outcome outcome : {Outcome::Fail, Outcome::None}) {
    SCOPED_TRACE(outcome == Outcome::Fail ? "failure" : "no value");
    // The attempt's lookahead opens a brace the parser must not see open.
    Source src("a ( b { c");
    Parser p = src.parser(Syntax::type_script());
    p.bump();
    p.state().trailing_commas.insert(src.pos(50), SourceSpan(src.pos(50), src.pos(51)));
    const Snapshot before = Snapshot::of(p);
    auto r =
        answer(p.try_parse_ts([&](Parser& q) { return busy_attempt(q, outcome, src.pos(50)); }));
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(Snapshot::of(p), before);
    // The overwritten trailing comma has its old span back.
    EXPECT_EQ(p.state().trailing_commas.get(src.pos(50)), SourceSpan(src.pos(50), src.pos(51)));
    // The parser reads on from where it was.
    EXPECT_TRUE(p.eat(TokenKind::LParen));
    EXPECT_TRUE(p.is_ident_spelled("b"));
  }
}

TEST(CoreSpeculation, KeptAttemptKeepsItsEffectsAndErrors) {
  Source src("a ( b c");
  Context start;
  start.ignore_errors = false;
  Parser p = src.parser(Syntax::type_script(), start);
  auto r = answer(
      p.try_parse_ts([&](Parser& q) { return busy_attempt(q, Outcome::Value, src.pos(60)); }));
  ASSERT_EQ(r, std::optional<int>(7));
  EXPECT_TRUE(p.is_ident_spelled("b"));
  EXPECT_TRUE(p.ctx().in_type);
  EXPECT_FALSE(p.ctx().ignore_errors);
  ASSERT_EQ(p.state().labels.size(), 1u);
  EXPECT_TRUE(p.state().trailing_commas.contains(src.pos(60)));
  // The attempt's recorded error is the parser's now; its strict-mode error
  // waits in the parser's queue (script code).
  EXPECT_EQ(errors_text(p.input().iter().recorded_errors().errors()), "TS1005 @0..1\n");
  EXPECT_EQ(p.input().iter().recorded_errors().module_errors().size(), 1u);
}

// Context guards release queued module-mode errors only when they turn
// module code on, which holds only while nothing stays queued in module code:
// a kept attempt that entered module code must leave no queue behind, also
// for errors the parser had queued before the attempt began.
TEST(CoreSpeculation, KeptAttemptThatEntersModuleCodeLeavesNothingQueued) {
  Source src("a b");
  Parser p = src.parser(Syntax::type_script());
  p.emit_strict_mode_err(SourceSpan(src.pos(0), src.pos(1)), SyntaxError::LegacyOctal);
  auto r = answer(p.try_parse_ts([&](Parser& q) -> PResult<std::optional<int>> {
    q.emit_strict_mode_err(SourceSpan(src.pos(2), src.pos(3)), SyntaxError::LegacyOctal);
    Context ctx = q.ctx();
    ctx.module = true;
    q.set_ctx(ctx);
    return std::optional<int>(1);
  }));
  ASSERT_EQ(r, std::optional<int>(1));
  EXPECT_TRUE(p.ctx().module);
  EXPECT_TRUE(p.input().iter().recorded_errors().module_errors().empty());
  EXPECT_EQ(take_errors_text(p), "LegacyOctal @2..3\nLegacyOctal @0..1\n");
  // An error that counts only in module code is recorded at once now.
  p.emit_strict_mode_err(SourceSpan(src.pos(0), src.pos(1)), SyntaxError::LegacyOctal);
  EXPECT_EQ(take_errors_text(p), "LegacyOctal @0..1\n");
}

TEST(CoreSpeculation, IgnoreErrorsReturnsToItsEarlierValueOnCommit) {
  for (bool earlier : {false, true}) {
    Source src("a b");
    Context start;
    start.ignore_errors = earlier;
    Parser p = src.parser(Syntax::type_script(), start);
    auto r = answer(p.try_parse_ts([&](Parser& q) -> PResult<std::optional<int>> {
      Context ctx = q.ctx();
      ctx.ignore_errors = !earlier;
      q.set_ctx(ctx);
      q.bump();
      return std::optional<int>(1);
    }));
    ASSERT_TRUE(r);
    EXPECT_EQ(p.ctx().ignore_errors, earlier);
  }
}

TEST(CoreSpeculation, EcmaScriptRunsNoAttempt) {
  Source src("a b");
  Parser p = src.parser(Syntax::ecma_script());
  bool ran = false;
  auto r = answer(p.try_parse_ts([&](Parser&) -> PResult<std::optional<int>> {
    ran = true;
    return std::optional<int>(1);
  }));
  EXPECT_FALSE(r.has_value());
  EXPECT_FALSE(answer(p.try_parse_ts_bool([&](Parser&) -> PResult<std::optional<bool>> {
    ran = true;
    return std::optional<bool>(true);
  })));
  EXPECT_FALSE(ran);
  // The grammars' own inline speculation does not depend on the syntax.
  auto s = answer(p.speculate([](Parser& q) -> PResult<std::optional<int>> {
    q.bump();
    return std::optional<int>(2);
  }));
  EXPECT_EQ(s, std::optional<int>(2));
  EXPECT_TRUE(p.is_ident_spelled("b"));
}

TEST(CoreSpeculation, BoolAttemptKeepsOnlyAYes) {
  struct Case {
    const char* name;
    std::optional<bool> answer;
    bool fails;
    bool result;
  };
  const Case cases[] = {
      {"yes", true, false, true},
      {"no", false, false, false},
      {"no answer", std::nullopt, false, false},
      {"failure", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source src("public x");
    Parser p = src.parser(Syntax::type_script());
    bool got = answer(p.try_parse_ts_bool([&](Parser& q) -> PResult<std::optional<bool>> {
      q.bump();
      if (c.fails) return fail(SourceSpan(), SyntaxError::Eof);
      return c.answer;
    }));
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(p.input().dump_cur(), c.result ? "x" : "public");
  }
}

TEST(CoreSpeculation, AttemptStoppingOnALexingErrorLeavesNoTrace) {
  Source src("a /* oops");
  Parser p = src.parser(Syntax::type_script());
  auto r = answer(p.try_parse_ts([](Parser& q) -> PResult<std::optional<int>> {
    q.bump();
    auto t = q.cur_required();
    if (!t) return std::unexpected(std::move(t.error()));
    return std::optional<int>(1);
  }));
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(take_errors_text(p), "");
  p.bump();
  auto t = p.cur_required();
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().kind().kind(), SyntaxError::UnterminatedBlockComment);
}

TEST(CoreSpeculation, NestedAttemptsKeptInsideAnAbandonedOneLeaveNothing) {
  Source src("a b c d");
  Parser p = src.parser(Syntax::type_script());
  const Snapshot before = Snapshot::of(p);
  auto outer = answer(p.try_parse_ts([&](Parser& q) -> PResult<std::optional<int>> {
    auto inner = answer(q.try_parse_ts([&](Parser& r) -> PResult<std::optional<int>> {
      r.emit_err(r.input().cur_span(), SyntaxError::TS1009);
      r.state().trailing_commas.insert(src.pos(70), SourceSpan());
      r.bump();
      return std::optional<int>(1);
    }));
    EXPECT_EQ(inner, std::optional<int>(1));
    // The kept inner attempt's error reached the outer copy's own list only.
    EXPECT_EQ(q.input().iter().recorded_errors().errors().size(), 1u);
    q.bump();
    return fail(SourceSpan(), SyntaxError::Eof);
  }));
  EXPECT_FALSE(outer.has_value());
  EXPECT_EQ(Snapshot::of(p), before);
  EXPECT_FALSE(p.state().trailing_commas.contains(src.pos(70)));
}

TEST(CoreSpeculation, NestedKeptAttemptsKeepErrorsInOrder) {
  Source src("a b c");
  Parser p = src.parser(Syntax::type_script());
  p.emit_err(SourceSpan(src.pos(0), src.pos(1)), SyntaxError::TS1003);
  auto outer = answer(p.try_parse_ts([&](Parser& q) -> PResult<std::optional<int>> {
    q.emit_err(SourceSpan(src.pos(2), src.pos(3)), SyntaxError::TS1005);
    auto inner = answer(q.try_parse_ts([&](Parser& r) -> PResult<std::optional<int>> {
      r.emit_err(SourceSpan(src.pos(4), src.pos(5)), SyntaxError::TS1009);
      return std::optional<int>(1);
    }));
    EXPECT_TRUE(inner);
    return std::optional<int>(2);
  }));
  EXPECT_TRUE(outer);
  EXPECT_EQ(take_errors_text(p), "TS1003 @0..1\nTS1005 @2..3\nTS1009 @4..5\n");
}

// An attempt that enters module code releases the module-mode errors queued
// so far. Those queued inside it keep their place among its errors; those the
// parser had queued before it come after everything the attempt recorded.
TEST(CoreSpeculation, EnteringModuleCodeKeepsTheOrderOfErrors) {
  struct Case {
    const char* name;
    bool queued_before;
    bool keep;
    const char* errors;
  };
  const Case cases[] = {
      {"kept", false, true, "LegacyOctal @2..3\nTS1005 @4..5\n"},
      {"kept after a queued error", true, true,
       "LegacyOctal @2..3\nTS1005 @4..5\nLegacyOctal @0..1\n"},
      {"abandoned", false, false, ""},
      {"abandoned after a queued error", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source src("a b c d");
    Parser p = src.parser(Syntax::type_script());
    if (c.queued_before)
      p.emit_strict_mode_err(SourceSpan(src.pos(0), src.pos(1)), SyntaxError::LegacyOctal);
    auto r = answer(p.try_parse_ts([&](Parser& q) -> PResult<std::optional<int>> {
      q.emit_strict_mode_err(SourceSpan(src.pos(2), src.pos(3)), SyntaxError::LegacyOctal);
      Context ctx = q.ctx();
      ctx.module = true;
      q.set_ctx(ctx);
      q.emit_err(SourceSpan(src.pos(4), src.pos(5)), SyntaxError::TS1005);
      if (!c.keep) return std::optional<int>();
      return std::optional<int>(1);
    }));
    EXPECT_EQ(r.has_value(), c.keep);
    EXPECT_EQ(p.ctx().module, c.keep);
    const RecordedErrors& errors = p.input().iter().recorded_errors();
    EXPECT_EQ(errors_text(errors.errors()), c.errors);
    EXPECT_EQ(errors.module_errors().size(), !c.keep && c.queued_before ? 1u : 0u);
  }
}

// Comments reach the store once, from the parser that reads to the end for
// good: never from an abandoned copy.
size_t comments_in(const kuv_common::CommentStore& store, BytePosition lo, BytePosition hi) {
  size_t n = 0;
  for (uint32_t pos = lo.value; pos <= hi.value; ++pos) {
    n += store.get_leading(BytePosition(pos)).size() + store.get_trailing(BytePosition(pos)).size();
  }
  return n;
}

PResult<std::optional<int>> read_to_end(Parser& q, bool keep) {
  while (q.input().cur_token()) q.bump();
  if (!keep) return fail(SourceSpan(), SyntaxError::Eof);
  return std::optional<int>(1);
}

TEST(CoreSpeculation, AbandonedCopyNeverDeliversComments) {
  Source src("a /* one */ b // two\n");
  kuv_common::CommentStore store;
  Parser p = src.parser(Syntax::type_script(), {}, &store);
  EXPECT_FALSE(answer(p.try_parse_ts([](Parser& q) { return read_to_end(q, false); })));
  EXPECT_EQ(comments_in(store, src.pos(0), src.pos(30)), 0u);
  while (p.input().cur_token()) p.bump();
  EXPECT_EQ(comments_in(store, src.pos(0), src.pos(30)), 2u);
  // Asking again at the end delivers nothing more.
  p.input().cur_token();
  p.input().iter().flush_comments();
  EXPECT_EQ(comments_in(store, src.pos(0), src.pos(30)), 2u);
}

TEST(CoreSpeculation, KeptCopyThatReachedTheEndDeliversOnce) {
  Source src("a /* one */ b // two\n");
  kuv_common::CommentStore store;
  Parser p = src.parser(Syntax::type_script(), {}, &store);
  EXPECT_TRUE(answer(p.try_parse_ts([](Parser& q) { return read_to_end(q, true); })));
  // The copy reached the end while speculative; the comments are still held.
  EXPECT_EQ(comments_in(store, src.pos(0), src.pos(30)), 0u);
  p.input().iter().flush_comments();
  EXPECT_EQ(comments_in(store, src.pos(0), src.pos(30)), 2u);
  p.input().cur_token();
  p.input().iter().flush_comments();
  EXPECT_EQ(comments_in(store, src.pos(0), src.pos(30)), 2u);
}

TEST(CoreSpeculation, BracketCutIsUndoneWhateverTheOutcome) {
  for (bool jsx : {false, true}) {
    for (bool succeed : {true, false}) {
      SCOPED_TRACE(std::string(jsx ? "jsx " : "") + (succeed ? "success" : "failure"));
      Source src("( { a ( b");
      Parser p = src.parser(Syntax::type_script({.jsx = jsx}));
      p.bump();
      p.bump();
      const OpenBrackets saved = p.input().iter().open_brackets();
      const auto saved_contexts = p.input().iter().token_context().entries();
      ASSERT_EQ(saved.size(), 2u);
      // The token contexts are kept under the jsx option only.
      ASSERT_EQ(saved_contexts.size(), jsx ? 3u : 0u);
      size_t seen = 1;
      size_t opened = 0;
      auto r = p.ts_in_no_context([&](Parser& q) -> PResult<int> {
        seen = q.input().iter().open_brackets().size();
        EXPECT_EQ(q.input().iter().token_context().len(), jsx ? 1u : 0u);
        q.bump();
        q.input().cur_token();  // reads the `(`
        opened = q.input().iter().open_brackets().size();
        q.input().iter().set_token_context(TokenContexts());
        if (!succeed) return fail(SourceSpan(), SyntaxError::Eof);
        return 3;
      });
      EXPECT_EQ(seen, 0u);
      EXPECT_EQ(opened, 1u);
      EXPECT_EQ(r.has_value(), succeed);
      EXPECT_EQ(p.input().iter().open_brackets(), saved);
      EXPECT_EQ(p.input().iter().token_context().entries(), saved_contexts);
    }
  }
}

// ---- Remembered failures ---------------------------------------------------------

// An abandoned attempt may close the brackets open where it began and open
// others in their place, a template among them; going back must give the
// levels below its start their kinds back, and the template its start, also
// when the attempt runs with the brackets hidden for a type.
TEST(CoreSpeculation, AbandonedAttemptGivesBackTheBracketsItClosed) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "brackets hidden" : "brackets shown");
    Source src("( ( a ) ) { `t${ b } u` }");
    Parser p = src.parser(Syntax::type_script());
    p.bump();
    p.bump();
    p.input().cur_token();  // reads `a`
    const OpenBrackets before = p.input().iter().open_brackets();
    ASSERT_EQ(before.size(), 2u);
    auto reopen = [](Parser& q) -> PResult<std::optional<int>> {
      for (int i = 0; i < 6; ++i) q.bump();  // a ) ) { ` t
      q.input().cur_token();                 // ${
      return std::optional<int>();
    };
    auto r = hidden ? p.ts_in_no_context([&](Parser& q) { return answer(q.try_parse_ts(reopen)); })
                    : answer(p.try_parse_ts(reopen));
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(p.input().iter().open_brackets(), before);
    ASSERT_EQ(p.input().iter().open_brackets().size(), 2u);
    EXPECT_EQ(p.input().iter().open_brackets().at(0), OpenBrackets::Paren);
    EXPECT_EQ(p.input().iter().open_brackets().at(1), OpenBrackets::Paren);
    // Reading on closes both parentheses and reads the template as before.
    std::string kinds;
    while (const Token* t = p.input().cur_token()) {
      kinds += t->debug_text() + " ";
      p.bump();
    }
    EXPECT_EQ(kinds, "a ) ) { ` template token (t) ${ b } template token ( u) ` } ");
  }
}

TEST(CoreSpeculation, FailedAttemptIsNotRunAgainInTheSameState) {
  using Site = parser::FailedAttempts::Site;
  Source src("a b c");
  Parser p = src.parser(Syntax::type_script());
  int runs = 0;
  auto failing = [&](Parser& q) -> PResult<std::optional<int>> {
    ++runs;
    q.bump();
    return std::optional<int>();
  };

  // The outer attempt fails too, yet what it learnt about the inner one
  // stays: the table is shared and never rolled back.
  auto outer = answer(p.speculate([&](Parser& q) -> PResult<std::optional<int>> {
    EXPECT_FALSE(answer(q.speculate_once(Site::GenericArrow, failing)).has_value());
    return std::optional<int>();
  }));
  EXPECT_FALSE(outer.has_value());
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(answer(p.speculate_once(Site::GenericArrow, failing)).has_value());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(p.state().failed_attempts.size(), 1u);
  // The parser is where it was.
  EXPECT_EQ(p.input().dump_cur(), "a");

  // Another site, another context or another token each run the attempt
  // again.
  EXPECT_FALSE(answer(p.speculate_once(Site::ArrowInConditional, failing)).has_value());
  EXPECT_EQ(runs, 2);
  {
    WithCtx guard = p.in_type();
    EXPECT_FALSE(answer(p.speculate_once(Site::GenericArrow, failing)).has_value());
  }
  EXPECT_EQ(runs, 3);
  p.bump();
  EXPECT_FALSE(answer(p.speculate_once(Site::GenericArrow, failing)).has_value());
  EXPECT_EQ(runs, 4);
}

PResult<int> nest(Parser& p, uint32_t levels);

// A failure shared with another site answers that site's attempts at the
// same token and in the same state only, and as deep as the failure went.
TEST(CoreSpeculation, SharedFailureAnswersTheOtherSiteHereOnly) {
  using Site = parser::FailedAttempts::Site;
  Source src("a b c");
  Parser p = src.parser(Syntax::type_script());
  auto failing = [](Parser& q) -> PResult<std::optional<int>> {
    auto n = nest(q, 3);
    if (!n) return std::unexpected(std::move(n.error()));
    q.bump();
    return std::optional<int>();
  };
  EXPECT_FALSE(p.known_to_fail(Site::TypeArgs));
  EXPECT_FALSE(answer(p.speculate_once(Site::CallTypeArgs, failing)).has_value());
  p.share_failure(Site::CallTypeArgs, Site::TypeArgs);
  EXPECT_TRUE(p.known_to_fail(Site::TypeArgs));
  EXPECT_FALSE(p.known_to_fail(Site::InstantiationTypeArgs));
  // An answer counts as a run for the depth an enclosing attempt reached.
  p.state().failed_attempts.set_deepest(0);
  EXPECT_TRUE(p.known_to_fail(Site::TypeArgs));
  EXPECT_EQ(p.state().failed_attempts.deepest(), 3u);
  {
    Context other = p.ctx();
    other.in_async = !other.in_async;
    WithCtx guard = p.with_ctx(other);
    EXPECT_FALSE(p.known_to_fail(Site::TypeArgs));
  }
  {
    // A type-argument list is read in a type context whatever the context
    // at its `<`: that flag does not decide its outcome.
    WithCtx guard = p.in_type();
    EXPECT_TRUE(p.known_to_fail(Site::TypeArgs));
  }
  p.bump();
  EXPECT_FALSE(p.known_to_fail(Site::TypeArgs));
  // Sharing what did not fail here shares nothing.
  p.share_failure(Site::CallTypeArgs, Site::MemberTypeArgs);
  EXPECT_FALSE(p.known_to_fail(Site::MemberTypeArgs));
}

// The depth matters only through the nesting limit: a failure found at one
// depth holds at another unless one of the two runs would meet the limit.
TEST(CoreSpeculation, RememberedFailureDependsOnTheDepthOnlyNearTheLimit) {
  using Site = parser::FailedAttempts::Site;
  Source src("a b c");
  Parser p = src.parser(Syntax::type_script());
  int runs = 0;
  // Nests five levels below its start, then fails.
  auto nesting = [&](Parser& q) -> PResult<std::optional<int>> {
    ++runs;
    auto n = nest(q, 5);
    if (!n) return std::unexpected(std::move(n.error()));
    return std::optional<int>();
  };
  EXPECT_FALSE(answer(p.speculate_once(Site::GenericArrow, nesting)).has_value());
  EXPECT_EQ(runs, 1);
  {
    // Ten levels deeper, still far from the limit: the same failure.
    std::vector<DepthGuard> levels;
    for (int i = 0; i < 10; ++i) levels.push_back(*p.enter_nesting());
    EXPECT_FALSE(answer(p.speculate_once(Site::GenericArrow, nesting)).has_value());
    EXPECT_EQ(runs, 1);
  }
  {
    // Three levels below the limit the attempt would meet it: it runs, and
    // meets it, which is the limit's error and no failure to remember.
    std::vector<DepthGuard> levels;
    for (uint32_t i = 0; i + 3 < kMaxNestingDepth; ++i) levels.push_back(*p.enter_nesting());
    for (int again = 2; again <= 3; ++again) {
      auto r = p.speculate_once(Site::GenericArrow, nesting);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(error_line(r.error()), "NestingTooDeep @0..1");
      EXPECT_EQ(runs, again);
    }
  }
  EXPECT_EQ(p.nesting_depth(), 0u);
}

TEST(CoreSpeculation, SucceedingAttemptIsNotRemembered) {
  using Site = parser::FailedAttempts::Site;
  Source src("a b c");
  Parser p = src.parser(Syntax::type_script());
  auto r =
      answer(p.speculate_once(Site::GenericArrow, [](Parser& q) -> PResult<std::optional<int>> {
        q.bump();
        return std::optional<int>(3);
      }));
  EXPECT_EQ(r, std::optional<int>(3));
  EXPECT_EQ(p.input().dump_cur(), "b");
  EXPECT_EQ(p.state().failed_attempts.size(), 0u);
  // A fatal error is a failure like no value.
  auto f =
      answer(p.speculate_once(Site::GenericArrow, [](Parser& q) -> PResult<std::optional<int>> {
        q.bump();
        return fail(SourceSpan(), SyntaxError::Eof);
      }));
  EXPECT_FALSE(f.has_value());
  EXPECT_EQ(p.input().dump_cur(), "b");
  EXPECT_EQ(p.state().failed_attempts.size(), 1u);
}

// ---- Nesting limit -------------------------------------------------------------

PResult<int> nest(Parser& p, uint32_t levels) {
  if (levels == 0) return 0;
  auto guard = p.enter_nesting();
  if (!guard) return std::unexpected(std::move(guard.error()));
  return nest(p, levels - 1);
}

TEST(CoreNesting, LimitIsReportedAtTheCurrentToken) {
  Source src("x y");
  Parser p = src.parser();
  p.bump();
  ASSERT_TRUE(nest(p, kMaxNestingDepth));
  EXPECT_EQ(p.nesting_depth(), 0u);
  auto r = nest(p, kMaxNestingDepth + 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(error_line(r.error()), "NestingTooDeep @2..3");
  EXPECT_EQ(r.error().msg().view(), "Nesting is too deep");
  // Every level was released on the way out.
  EXPECT_EQ(p.nesting_depth(), 0u);
}

TEST(CoreNesting, AtLeastAThousandLevelsParse) {
  EXPECT_GE(kMaxNestingDepth, 1000u);
  // Every level of the limit is usable, also from inside an attempt that is
  // kept, on a thread with the stack a parse runs on.
  bool ran = false;
  ASSERT_TRUE(run_on_large_stack([&] {
    Source src("x");
    Parser p = src.parser(Syntax::type_script());
    auto r = answer(p.try_parse_ts([](Parser& q) -> PResult<std::optional<int>> {
      auto n = nest(q, kMaxNestingDepth);
      if (!n) return std::unexpected(std::move(n.error()));
      return std::optional<int>(*n);
    }));
    EXPECT_EQ(r, std::optional<int>(0));
    ran = true;
  }));
  EXPECT_TRUE(ran);
}

TEST(CoreNesting, DepthCarriesIntoAndOutOfAttempts) {
  Source src("x");
  Parser p = src.parser(Syntax::type_script());
  auto outer = p.enter_nesting();
  ASSERT_TRUE(outer);
  uint32_t depth_after_limit = 0;
  auto r = p.try_parse_ts([&](Parser& q) -> PResult<std::optional<uint32_t>> {
    auto deep = nest(q, kMaxNestingDepth);
    depth_after_limit = q.nesting_depth();
    if (deep) return std::optional<uint32_t>(99);
    return std::optional<uint32_t>(q.nesting_depth());
  });
  // One level was already in use, so the attempt hits the limit; it went on
  // and made a value, but an attempt that met the limit ends the parse with
  // the limit's error all the same.
  EXPECT_EQ(depth_after_limit, 1u);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(error_line(r.error()), "NestingTooDeep @0..1");
  EXPECT_EQ(p.nesting_depth(), 1u);
  // Handed over, the error is no longer kept: the parser's next attempt is
  // judged on its own.
  auto next = p.try_parse_ts(
      [](Parser&) -> PResult<std::optional<uint32_t>> { return std::optional<uint32_t>(5); });
  EXPECT_EQ(answer(std::move(next)), std::optional<uint32_t>(5u));
}

// An attempt nested in another that meets the limit ends the outer one with
// the limit's error, also when the outer grammar would have gone on from
// the inner attempt's failure to another reading and succeeded.
TEST(CoreNesting, LimitMetInANestedAttemptEndsEveryAttemptAroundIt) {
  Source src("x y");
  Parser p = src.parser(Syntax::type_script());
  p.bump();
  bool inner_failed = false;
  auto r = p.try_parse_ts([&](Parser& q) -> PResult<std::optional<int>> {
    auto inner = q.try_parse_ts([](Parser& s) -> PResult<std::optional<int>> {
      auto deep = nest(s, kMaxNestingDepth + 1);
      if (!deep) return std::unexpected(std::move(deep.error()));
      return std::optional<int>(1);
    });
    inner_failed = !inner.has_value();
    return std::optional<int>(2);
  });
  EXPECT_TRUE(inner_failed);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(error_line(r.error()), "NestingTooDeep @2..3");
  EXPECT_EQ(p.input().dump_cur(), "y");
  EXPECT_EQ(p.nesting_depth(), 0u);
  // An ordinary failure inside is still a failure that is gone on from.
  auto ordinary = p.try_parse_ts([](Parser& q) -> PResult<std::optional<int>> {
    auto inner = q.try_parse_ts([](Parser& s) -> PResult<std::optional<int>> {
      return fail(s.input().cur_span(), SyntaxError::Eof);
    });
    if (!inner) return std::unexpected(std::move(inner.error()));
    return std::optional<int>(inner->has_value() ? 1 : 2);
  });
  EXPECT_EQ(answer(std::move(ordinary)), std::optional<int>(2));
}

}  // namespace
}  // namespace kuv_parser::test
