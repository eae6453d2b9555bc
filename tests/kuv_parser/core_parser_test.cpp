// The parser object: token tests and their error texts, error recording and
// its dropping rules, context guards, identifiers and names, literals, the
// reserved-word tests and the assignment-target test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_harness.hpp"

namespace kuv_parser::test {
namespace {

// "!" and the error's line: how the tables below write an expected failure.
std::string failed(const Error& e) {
  // A result column can hold either parsed text or a failure. The leading mark keeps them apart,
  // since no identifier's text starts with "!". For instance, a refused keyword of five letters
  // gives "!ExpectedIdent @0..5".
  std::string out("!");
  out.append(error_line(e));
  return out;
}

// ---- Token tests and their messages ------------------------------------------

TEST(CoreTokens, ExpectNamesTheTokenAndWhatWasFound) {
  // One row gives the input, the token asked for, and the exact message and span of the failure.
  // The span is relative to the start of the file.
  struct Case {
    const char* src;
    TokenKind expected;
    const char* message;
    const char* span;
  };
  // The last two rows hold no token at all. With nothing consumed yet, the error falls on the
  // empty span at the start, so even three blanks give 0..0 and not 3..3.
  const Case cases[] = {
      {"a", TokenKind::LParen, "Expected '(', got 'a'", "@0..1"},
      {"x ;", TokenKind::RParen, "Expected ')', got 'x'", "@0..1"},
      {"", TokenKind::Semi, "Expected ';', got '<eof>'", "@0..0"},
      {"   ", TokenKind::RBrace, "Expected '}', got '<eof>'", "@0..0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    Source src(c.src);
    Parser p = src.parser();
    auto r = p.expect(c.expected);
    // The failure has to be asserted, not just expected, because the next lines read the error out
    // of the result.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().msg().view(), c.message);
    EXPECT_EQ(rel_span(r.error().span()), c.span);
  }
}

TEST(CoreTokens, ExpectAtEndOfInputPointsAfterTheLastToken) {
  Source src("a b");
  Parser p = src.parser();
  // Two bumps consume a and b. The input is then at its end, and b, at 2..3, is the last token
  // consumed.
  p.bump();
  p.bump();
  auto r = p.expect(TokenKind::Comma);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().msg().view(), "Expected ',', got '<eof>'");
  // At the end of the input the current span is the last consumed token's.
  EXPECT_EQ(rel_span(r.error().span()), "@2..3");
}

TEST(CoreTokens, KeywordAndOperatorExpectations) {
  Source src("x");
  Parser p = src.parser();
  auto kw = p.expect_keyword(Keyword::While);
  ASSERT_FALSE(kw);
  EXPECT_EQ(kw.error().msg().view(), "Expected 'while', got 'x'");
  // This asks about the same x as the keyword test above. Had that failed test consumed the token,
  // the message here would name '<eof>' instead.
  auto op = p.expect_bin_op(BinOpToken::Gt);
  ASSERT_FALSE(op);
  EXPECT_EQ(op.error().msg().view(), "Expected '>', got 'x'");
  // Failed expectations consume nothing.
  EXPECT_TRUE(p.is_ident_spelled("x"));
}

// Each refused eat is followed by a matching one on the same token, so a refusal that moved the
// input forward would make the next line fail. The order of the calls therefore follows the order
// of the words in the source.
TEST(CoreTokens, EatConsumesOnlyAMatch) {
  Source src("( while > of");
  Parser p = src.parser();
  EXPECT_FALSE(p.eat(TokenKind::RParen));
  EXPECT_TRUE(p.eat(TokenKind::LParen));
  EXPECT_FALSE(p.eat_keyword(Keyword::Do));
  EXPECT_TRUE(p.eat_keyword(Keyword::While));
  EXPECT_FALSE(p.eat_bin_op(BinOpToken::Lt));
  EXPECT_TRUE(p.eat_bin_op(BinOpToken::Gt));
  // The comparison takes the whole word, so a mere prefix of the current identifier is no match.
  EXPECT_FALSE(p.is_ident_spelled("o"));
  EXPECT_FALSE(p.eat_ident_text("as"));
  EXPECT_TRUE(p.is_ident_spelled("of"));
  EXPECT_TRUE(p.eat_ident_text("of"));
  // End of input: every test is false.
  EXPECT_FALSE(p.is(TokenKind::Semi));
  EXPECT_FALSE(p.is_word());
  EXPECT_EQ(p.input().dump_cur(), "<eof>");
}

TEST(CoreTokens, RequiredTokenAtEndAndOnLexingError) {
  {
    // Asking for a token past the end fails with an empty span right behind the last token, 1..1
    // here. This differs from a failed expect at the end, whose error covers the last token
    // itself.
    Source src("a");
    Parser p = src.parser();
    p.bump();
    auto r = p.cur_required();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind().kind(), SyntaxError::Eof);
    EXPECT_EQ(rel_span(r.error().span()), "@1..1");
  }
  {
    // The comment is never closed, so the lexer has no ordinary token to hand over. The first
    // token the parser sees is one that carries the error.
    Source src("/* open");
    Parser p = src.parser();
    // Token tests do not match a lexing-error token...
    EXPECT_FALSE(p.is(TokenKind::Error));
    EXPECT_FALSE(p.is_word());
    // ...and requiring it consumes it and fails with the error it carries.
    auto r = p.cur_required();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind().kind(), SyntaxError::UnterminatedBlockComment);
    // The open comment runs to the end of the text, so once its error token is consumed no token
    // is left.
    EXPECT_EQ(p.input().cur_token(), nullptr);
  }
}

TEST(CoreTokens, PeekAndLineBreaks) {
  Source src("a\nb c");
  Parser p = src.parser();
  // Peeking looks one token past the current one and consumes nothing: a is still current while b
  // is inspected.
  const Token* next = p.input().peek();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->debug_text(), "b");
  // The same line break is seen from both sides. Before the bump it lies between a and the peeked
  // b, and after the bump it lies before the current b.
  EXPECT_TRUE(p.input().has_linebreak_between_cur_and_peeked());
  p.bump();
  EXPECT_TRUE(p.input().had_line_break_before_cur());
  EXPECT_FALSE(p.input().has_linebreak_between_cur_and_peeked());
  p.bump();
  // Nothing follows the last token.
  EXPECT_EQ(p.input().peek(), nullptr);
  // With no token to peek at, the answer is true: the end of the input counts as a line break.
  // Code that asks this question must not take true as proof that another token follows.
  EXPECT_TRUE(p.input().has_linebreak_between_cur_and_peeked());
}

TEST(CoreTokens, PositionsAndNodeSpans) {
  // The first word covers 0..2 and the second 4..6. The two blanks between them make the end of
  // the last token differ from the start of the current one.
  Source src("ab  cd");
  Parser p = src.parser();
  EXPECT_EQ(p.cur_pos(), src.pos(0));
  p.bump();
  EXPECT_EQ(p.last_pos(), src.pos(2));
  EXPECT_EQ(p.cur_pos(), src.pos(4));
  // A node's span ends at the last consumed token, not at the current one. Here that is 2, so the
  // blanks before the next word stay outside the node.
  EXPECT_EQ(rel_span(p.span(src.pos(0))), "@0..2");
  p.bump();
  // At the end of the input the current position is the last token's end.
  EXPECT_EQ(p.cur_pos(), src.pos(6));
  // A start after the last position gives an ordered span.
  EXPECT_EQ(rel_span(p.span(src.pos(9))), "@6..9");
}

// ---- Recording errors ----------------------------------------------------------

TEST(CoreErrors, DroppingRules) {
  // The three entry points for reporting an error: from a span and a kind, from a finished Error,
  // and through the strict-mode path, which has dropping rules of its own.
  enum class Via { EmitErr, EmitError, StrictMode };
  struct Case {
    const char* name;
    Syntax syntax;
    bool ignore_errors;
    bool module;
    Via via;
    bool kept;
  };
  // The skip option drops errors from both plain entry points but not from the strict-mode one, as
  // the rows using it show.
  const Syntax skip = Syntax::type_script({.skip_recoverable_errors = true});
  // All rows but the last run in module code, where a strict-mode error is recorded at once. The
  // last row turns module off, so its error stays in the queue and does not show up among the
  // recorded ones.
  const Case cases[] = {
      {"plain emit_err", Syntax::type_script(), false, true, Via::EmitErr, true},
      {"plain emit_error", Syntax::ecma_script(), false, true, Via::EmitError, true},
      {"emit_err under ignore_errors", Syntax::type_script(), true, true, Via::EmitErr, false},
      {"emit_error under ignore_errors", Syntax::type_script(), true, true, Via::EmitError, false},
      {"emit_err with skip option", skip, false, true, Via::EmitErr, false},
      {"emit_error with skip option", skip, false, true, Via::EmitError, false},
      {"strict-mode error with skip option", skip, false, true, Via::StrictMode, true},
      {"strict-mode error under ignore_errors", Syntax::type_script(), true, true, Via::StrictMode,
       false},
      {"strict-mode error outside module code waits", Syntax::type_script(), false, false,
       Via::StrictMode, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source src("x");
    Context ctx;
    ctx.ignore_errors = c.ignore_errors;
    ctx.module = c.module;
    Parser p = src.parser(c.syntax, ctx);
    const SourceSpan at(src.pos(0), src.pos(1));
    // The same span and error kind go through whichever entry point the row names. A difference in
    // outcome thus comes from the path, the syntax or the context, never from the error itself.
    switch (c.via) {
      case Via::EmitErr:
        p.emit_err(at, SyntaxError::TS1005);
        break;
      case Via::EmitError:
        p.emit_error(Error(at, SyntaxError::TS1005));
        break;
      case Via::StrictMode:
        p.emit_strict_mode_err(at, SyntaxError::TS1005);
        break;
    }
    // A kept error must appear exactly once. A dropped or waiting one must leave the list empty.
    EXPECT_EQ(take_errors_text(p), c.kept ? "TS1005 @0..1\n" : "");
  }
}

TEST(CoreErrors, ModuleModeQueueIsReleasedWhenModuleCodeIsEntered) {
  Source src("x");
  Parser p = src.parser(Syntax::ecma_script());
  // Script code may still turn out to be a module, so the strict-mode error is held back, while
  // the ordinary error on the next line is recorded immediately.
  p.emit_strict_mode_err(SourceSpan(src.pos(0), src.pos(1)), SyntaxError::LegacyOctal);
  p.emit_err(SourceSpan(src.pos(0), src.pos(1)), SyntaxError::TS1005);
  // This looks at the recorded errors without taking them, so the final check can still see the
  // same entry along with the released one.
  EXPECT_EQ(errors_text(p.input().iter().recorded_errors().errors()), "TS1005 @0..1\n");
  {
    // Entering module code (here through a guard) releases the queue; leaving
    // it does not take the errors back.
    Context ctx = p.ctx();
    ctx.module = true;
    // The guard must be a named variable. An unnamed temporary would be destroyed at the end of
    // its own statement and not at the closing brace.
    WithCtx guard = p.with_ctx(ctx);
  }
  EXPECT_FALSE(p.ctx().module);
  // Released errors are appended behind those already recorded. LegacyOctal was reported first but
  // comes out second, so the list follows the order of recording, not of reporting.
  EXPECT_EQ(take_errors_text(p), "TS1005 @0..1\nLegacyOctal @0..1\n");
}

// ---- Context guards ------------------------------------------------------------

PResult<void> fail_inside_type_context(Parser& p, bool& saw_in_type) {
  // The guard puts the old context back in its destructor, which also runs when the function
  // leaves through the failure below. No call to restore it is needed on any path.
  WithCtx guard = p.in_type();
  // The flag has to be copied out while the guard is alive, because the caller sees only the
  // restored context.
  saw_in_type = p.ctx().in_type;
  return fail(SourceSpan(), SyntaxError::Eof);
}

TEST(CoreContext, GuardsRestoreOnEveryExitPath) {
  Source src("x");
  Context start;
  // Strict is set so that the starting context differs from a default one. A guard that reset the
  // context to defaults instead of restoring it would be caught.
  start.strict = true;
  Parser p = src.parser(Syntax::type_script(), start);
  bool saw = false;
  EXPECT_FALSE(fail_inside_type_context(p, saw));
  EXPECT_TRUE(saw);
  EXPECT_EQ(p.ctx(), start);
  {
    WithCtx outer = p.include_in_expr(true);
    EXPECT_TRUE(p.ctx().include_in);
    {
      // Guards nest. The inner one turns the flag off for its own block and on leaving brings back
      // the outer guard's value, true, not the value from before both guards.
      WithCtx inner = p.include_in_expr(false);
      EXPECT_FALSE(p.ctx().include_in);
      // A guard changes its own flag and leaves the others as they were, so strict is still on
      // inside two of them.
      EXPECT_TRUE(p.ctx().strict);
    }
    EXPECT_TRUE(p.ctx().include_in);
  }
  EXPECT_EQ(p.ctx(), start);
}

TEST(CoreContext, DeclarationFileStartsInAmbientCode) {
  Source src("x");
  // The parser is built directly from a lexer, with no context passed in. The ambient flag can
  // therefore only come from the declaration_file option.
  Parser ts =
      Parser::new_from(Lexer(Syntax::type_script({.declaration_file = true}),
                             kuv_ast::EsVersion::latest(), SourceInput(*src.file), nullptr));
  EXPECT_TRUE(ts.ctx().in_declare);
  Parser es = Parser::new_from(
      Lexer(Syntax::ecma_script(), kuv_ast::EsVersion::latest(), SourceInput(*src.file), nullptr));
  EXPECT_EQ(es.ctx(), Context{});
  // No token is read by construction.
  EXPECT_EQ(es.last_pos(), src.pos(0));
}

// ---- Syntax questions -------------------------------------------------------------

TEST(CoreSyntax, OptionsThatExistInOneKindOnly) {
  // The options are set by position, one value per option, so that every question below meets a
  // syntax with all of its kind's options on.
  const Syntax es_all = Syntax::ecma_script({true, true, true, true, true, true, true, true});
  const Syntax ts_all = Syntax::type_script({true, true, true, true, true});
  // A default Syntax is ECMAScript with its options off, which makes it the counterpart to the
  // fully enabled one above.
  const Syntax es_none;
  const Syntax ts_none = Syntax::type_script();

  EXPECT_FALSE(es_none.typescript());
  EXPECT_TRUE(ts_none.typescript());
  // Several questions share one check here and below, so a failure shows that one of them is wrong
  // but not which one.
  EXPECT_TRUE(es_all.jsx() && es_all.decorators() && ts_all.jsx() && ts_all.decorators());
  EXPECT_FALSE(es_none.jsx() || es_none.decorators() || ts_none.jsx() || ts_none.decorators());
  // TypeScript-only options are off under ECMAScript.
  EXPECT_FALSE(es_all.declaration_file() || es_all.skip_recoverable_errors());
  EXPECT_TRUE(ts_all.declaration_file() && ts_all.skip_recoverable_errors());
  // ECMAScript-only options: three are off under TypeScript, two always on.
  EXPECT_FALSE(ts_all.function_bind() || ts_all.export_default_from() ||
               ts_all.allow_return_outside_function());
  EXPECT_TRUE(es_all.function_bind() && es_all.export_default_from() &&
              es_all.allow_return_outside_function());
  EXPECT_TRUE(ts_none.import_assertions() && ts_none.allow_super_outside_method());
  EXPECT_FALSE(es_none.import_assertions() || es_none.allow_super_outside_method());
}

// ---- Reserved words ---------------------------------------------------------------

TEST(CoreReserved, ReservedWordDependsOnContext) {
  // Each context has at most one flag set, so a row shows the effect of that flag alone. In
  // particular, the module context does not have strict set.
  Context none;
  Context strict;
  strict.strict = true;
  Context async;
  async.in_async = true;
  Context gen;
  gen.in_generator = true;
  Context module;
  module.module = true;
  struct Case {
    const char* word;
    Context ctx;
    bool reserved;
  };
  // The rows pair each conditional word with contexts that do and do not reserve it. For example,
  // yield is reserved in generators and in strict code but not in async code, while await is
  // reserved in async and module code but not by strict alone. The words static, eval and
  // arguments are not reserved even in strict code, and the last rows show that case and whole
  // length count.
  const Case cases[] = {
      {"break", none, true},     {"enum", none, true},         {"null", none, true},
      {"this", none, true},      {"with", none, true},         {"let", none, false},
      {"let", strict, true},     {"yield", none, false},       {"yield", gen, true},
      {"yield", strict, true},   {"await", none, false},       {"await", async, true},
      {"await", module, true},   {"await", strict, false},     {"static", strict, false},
      {"public", none, false},   {"public", strict, true},     {"interface", strict, true},
      {"of", strict, false},     {"as", none, false},          {"", none, false},
      {"package", strict, true}, {"protected", none, false},   {"yield", async, false},
      {"await", gen, false},     {"arguments", strict, false}, {"eval", strict, false},
      {"awaits", module, false}, {"Break", none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.ctx.is_reserved_word(c.word), c.reserved);
  }
}

// The class lookup goes by the address of a name's interned entry, through
// a bit filter and a slot table: every known word must come back with the
// class of its place in the list, and names that only resemble one with none.
TEST(CoreReserved, EveryKnownWordHasItsClassByHandle) {
  using namespace known_words_detail;
  for (size_t i = 0; i < kCount; ++i) {
    const std::string_view text = kTexts[i];
    SCOPED_TRACE(std::string(text));
    // None is the expectation for each word that no branch below claims, which includes the
    // keyword type names that are not reserved.
    ReservedClass expected = ReservedClass::None;
    // The word list is ordered by class: first the words that are always reserved, then, up to
    // kStrictEnd, those reserved in strict code. Moving a word across one of these bounds changes
    // the class expected here. The three words with rules of their own come later and are matched
    // by text.
    if (i < kAlwaysEnd) {
      expected = ReservedClass::Always;
    } else if (i < kStrictEnd) {
      expected = ReservedClass::Strict;
    } else if (text == "let") {
      expected = ReservedClass::Let;
    } else if (text == "yield") {
      expected = ReservedClass::Yield;
    } else if (text == "await") {
      expected = ReservedClass::Await;
    }
    // Interned again from a fresh copy of the text: the same entry.
    EXPECT_EQ(reserved_class(InternedStr(std::string(text))), expected);
  }
  // These names differ from known words by case, by a letter too many or too few, or have nothing
  // in common with them. An entry that hits the filter or a slot by chance must still be told
  // apart.
  for (const char* name : {"Public", "lets", "awai", "yield_", "x", "", "withs", "implementsx"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(reserved_class(InternedStr(name)), ReservedClass::None);
  }
}

// Keyword types are found by the handle of their interned entry through a
// slot table of their own: each of them must come back with its own place in
// the known words, every other known word and names that only resemble a
// keyword type with none.
TEST(CoreReserved, KeywordTypesAreFoundByHandle) {
  using namespace known_words_detail;
  for (size_t i = 0; i < kCount; ++i) {
    const std::string_view text = kTexts[i];
    SCOPED_TRACE(std::string(text));
    // Keyword types fill the tail of the word list, from kTypesBegin on. The lookup returns the
    // index in the whole list, not one counted from the start of the tail, and -1 for all earlier
    // words.
    const int expected = i >= kTypesBegin ? static_cast<int>(i) : -1;
    EXPECT_EQ(keyword_type_index(InternedStr(std::string(text))), expected);
  }
  for (const char* name : {"String", "strings", "nul", "Any", "", "undefine", "intrinsics", "T"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(keyword_type_index(InternedStr(name)), -1);
  }
}

// The test on a token and the test on plain text differ for await. As text it is reserved in
// module code but not by strict alone; as a keyword token it is the other way round. Async code
// reserves it in both, so the two tests cannot replace each other.
TEST(CoreReserved, ReservedWordTokensFollowStrictForAwait) {
  Context none;
  Context strict;
  strict.strict = true;
  Context module;
  module.module = true;
  Context async;
  async.in_async = true;
  struct Case {
    Word word;
    Context ctx;
    bool reserved;
  };
  // A word that arrives as a plain identifier is still judged by its text: enum is reserved
  // everywhere, and private only in strict code.
  const Case cases[] = {
      {Word::null(), none, true},
      {Word::true_(), none, true},
      {Word::keyword(Keyword::Class), none, true},
      {Word::keyword(Keyword::Let), none, false},
      {Word::keyword(Keyword::Let), strict, true},
      {Word::keyword(Keyword::Await), module, false},
      {Word::keyword(Keyword::Await), strict, true},
      {Word::keyword(Keyword::Await), async, true},
      {Word::keyword(Keyword::Yield), strict, true},
      {Word::ident("enum"), none, true},
      {Word::ident("private"), none, false},
      {Word::ident("private"), strict, true},
      {Word::ident("static"), strict, false},
      {Word::ident("foo"), strict, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word.text());
    EXPECT_EQ(c.ctx.is_reserved(c.word), c.reserved);
  }
}

// ---- Identifiers --------------------------------------------------------------------

struct IdentCase {
  const char* name;
  const char* src;
  Syntax syntax;
  Context ctx;
  // These two say whether the caller accepts yield and await as names at this place. They do not
  // override module code, where await is refused even when accepted here.
  bool incl_yield;
  bool incl_await;
  // The identifier's text, or the fatal error's kind debug and span.
  const char* result;
  // Recorded errors are kept apart from the result because one call can produce both: yield in a
  // module records a strict-mode error and then fails as well.
  const char* recorded;
};

Context class_field_ctx() {
  Context c;
  c.in_class_field = true;
  return c;
}

// Module code that is also ambient. The ambient flag lifts the ban on await as a name, which plain
// module code enforces.
Context declare_module_ctx() {
  Context c = module_ctx();
  c.in_declare = true;
  return c;
}

TEST(CoreIdent, ParseIdentRules) {
  const Syntax ts = Syntax::type_script();
  const Syntax es = Syntax::ecma_script();
  // Most words that are merely reserved still come back as identifiers, with an error recorded
  // beside them, while keywords such as class end the parse. The word static is reported here
  // although the reserved-word test does not count it. Script rows for static expect no record
  // because the error waits in the queue, whereas enum is recorded even there.
  const IdentCase cases[] = {
      {"plain", "foo", ts, {}, false, false, "foo", ""},
      {"static in module", "static", ts, module_ctx(), false, false, "static",
       "InvalidIdentInStrict(\"static\") @0..6\n"},
      {"static in script waits in the queue", "static", ts, {}, false, false, "static", ""},
      {"let in module", "let", ts, module_ctx(), false, false, "let",
       "InvalidIdentInStrict(\"let\") @0..3\n"},
      {"enum counts everywhere",
       "enum",
       ts,
       {},
       false,
       false,
       "enum",
       "InvalidIdentInStrict(\"enum\") @0..4\n"},
      {"arguments in class field", "arguments", ts, class_field_ctx(), false, false, "arguments",
       "ArgumentsInClassField @0..9\n"},
      {"arguments elsewhere", "arguments", ts, {}, false, false, "arguments", ""},
      {"class keyword", "class", ts, {}, true, true, "!ExpectedIdent @0..5", ""},
      {"null", "null", ts, {}, true, true, "!ExpectedIdent @0..4", ""},
      {"await in module", "await", ts, module_ctx(), true, true, "!InvalidIdentInAsync @0..5", ""},
      {"await in declare", "await", ts, declare_module_ctx(), false, false, "await", ""},
      {"await in script allowed", "await", ts, {}, false, true, "await", ""},
      {"await in script refused", "await", ts, {}, false, false, "!ExpectedIdent @0..5", ""},
      {"yield allowed", "yield", ts, {}, true, false, "yield", ""},
      {"yield refused", "yield", ts, {}, false, false, "!ExpectedIdent @0..5", ""},
      {"yield in module records and fails", "yield", ts, module_ctx(), false, false,
       "!ExpectedIdent @0..5", "InvalidIdentInStrict(\"yield\") @0..5\n"},
      {"this under TypeScript", "this", ts, {}, false, false, "this", ""},
      {"this under ECMAScript", "this", es, {}, false, false, "!ExpectedIdent @0..4", ""},
      {"punctuation", "(", ts, {}, true, true, "!ExpectedIdent @0..1", ""},
      {"end of input", "", ts, {}, true, true, "!Eof @0..0", ""},
      {"lexing error", "/*", ts, {}, true, true, "!UnterminatedBlockComment @0..2", ""},
  };
  for (const IdentCase& c : cases) {
    SCOPED_TRACE(c.name);
    Source src(c.src);
    Parser p = src.parser(c.syntax, c.ctx);
    auto r = p.parse_ident(c.incl_yield, c.incl_await);
    std::string got = r ? std::string(r->sym.view()) : failed(r.error());
    EXPECT_EQ(got, c.result);
    if (r) {
      // Each source that succeeds is a single word starting at offset 0, so the identifier must
      // span the whole text.
      EXPECT_EQ(r->span, SourceSpan(src.pos(0), src.pos(std::string_view(c.src).size())));
    }
    // The recorded errors are compared for failing rows too, which shows that a fatal error is
    // returned and not also recorded.
    EXPECT_EQ(take_errors_text(p), c.recorded);
  }
}

TEST(CoreIdent, IdentNameAcceptsEveryWord) {
  struct Case {
    const char* src;
    const char* result;
  };
  const Case cases[] = {
      {"class", "class"}, {"null", "null"}, {"default", "default"},
      {"true", "true"},   {"of", "of"},     {"1", "!ExpectedIdent @0..1"},
      {"", "!Eof @0..0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    Source src(c.src);
    // Module code has the strictest rules for identifiers, yet a name position accepts class, null
    // and default there without recording anything.
    Parser p = src.parser(Syntax::type_script(), module_ctx());
    auto r = p.parse_ident_name();
    EXPECT_EQ(r ? std::string(r->sym.view()) : failed(r.error()), c.result);
    EXPECT_EQ(take_errors_text(p), "");
  }
}

TEST(CoreIdent, PrivateNames) {
  struct Case {
    const char* src;
    const char* result;
  };
  // The node's span includes the hash but its name does not, so #x gives x at 0..2. A gap after
  // the hash, be it a blank or a comment, is reported on the hash alone. When something other than
  // a word follows directly, the error points at that token, and when nothing follows, at the
  // empty place behind the hash.
  const Case cases[] = {
      {"#x", "x @0..2"},
      {"#class", "class @0..6"},
      {"# x", "!SpaceBetweenHashAndIdent @0..1"},
      {"#/*c*/x", "!SpaceBetweenHashAndIdent @0..1"},
      {"#", "!Eof @1..1"},
      {"#(", "!ExpectedIdent @1..2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    Source src(c.src);
    Parser p = src.parser();
    auto r = p.parse_private_name();
    std::string got =
        r ? std::string(r->id.sym.view()) + " " + rel_span(r->span) : failed(r.error());
    EXPECT_EQ(got, c.result);
  }
}

TEST(CoreIdent, ModuleExportNames) {
  struct Case {
    const char* src;
    const char* result;
  };
  const Case cases[] = {
      {"foo", "ident foo"},
      {"default", "ident default"},
      {"'a b'", "str a b"},
      {"1", "!Unexpected token `numeric literal (1, 1)`. Expected identifier or string"},
      {"", "!Unexpected token `<eof>`. Expected identifier or string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    Source src(c.src);
    Parser p = src.parser();
    auto r = p.parse_module_export_name();
    std::string got;
    // Failures are compared by message here, because the text names the token that was found and
    // what would have been accepted.
    if (!r) {
      got = "!";
      got.append(r.error().msg().view());
    } else if (const auto* id = std::get_if<kuv_ast::Ident>(&r->base())) {
      got = "ident " + std::string(id->sym.view());
    } else {
      // For a string name the value is shown without its quotes, so 'a b' gives a b. A name that
      // is neither an identifier nor a string would make std::get throw.
      got = "str " + std::string(std::get<kuv_ast::Str>(r->base()).value.view());
    }
    EXPECT_EQ(got, c.result);
  }
}

TEST(CoreIdent, ExportNameAtEndOfInputUsesTheLastTokenSpan) {
  Source src("a ");
  Parser p = src.parser();
  p.bump();
  auto r = p.parse_module_export_name();
  ASSERT_FALSE(r);
  // The trailing blank does not count: the error covers a at 0..1 and not the end of the text at
  // 2.
  EXPECT_EQ(rel_span(r.error().span()), "@0..1");
}

// ---- Literals ------------------------------------------------------------------------

TEST(CoreLit, LiteralNodes) {
  struct Case {
    const char* src;
    const char* json;
  };
  // Spans in the JSON are absolute, and the test file starts at position 100, so null covers 100
  // to 104. The value is the decoded one and raw keeps the spelling: 0x1F has the value 1 * 16 +
  // 15 = 31, and the escape \x41 becomes A while raw still shows it.
  const Case cases[] = {
      {"null", R"({"type":"NullLiteral","span":{"start":100,"end":104,"ctxt":0}})"},
      {"true", R"({"type":"BooleanLiteral","span":{"start":100,"end":104,"ctxt":0},"value":true})"},
      {"false",
       R"({"type":"BooleanLiteral","span":{"start":100,"end":105,"ctxt":0},"value":false})"},
      {"0x1F",
       R"({"type":"NumericLiteral","span":{"start":100,"end":104,"ctxt":0},"value":31.0,"raw":"0x1F"})"},
      {".5",
       R"({"type":"NumericLiteral","span":{"start":100,"end":102,"ctxt":0},"value":0.5,"raw":".5"})"},
      {"10n",
       R"({"type":"BigIntLiteral","span":{"start":100,"end":103,"ctxt":0},"value":[1,[10]],"raw":"10n"})"},
      {R"("a\x41")",
       R"({"type":"StringLiteral","span":{"start":100,"end":107,"ctxt":0},"value":"aA","raw":"\"a\\x41\""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    Source src(c.src);
    Parser p = src.parser();
    auto r = p.parse_lit();
    ASSERT_TRUE(r) << error_line(r.error());
    // The whole JSON text is compared, so the order of the keys and the number format count as
    // much as the values.
    EXPECT_EQ(json(*r), c.json);
    EXPECT_EQ(p.input().cur_token(), nullptr);
  }
}

TEST(CoreLit, LiteralFailures) {
  {
    Source src("");
    Parser p = src.parser();
    auto r = p.parse_lit();
    ASSERT_FALSE(r);
    EXPECT_EQ(error_line(r.error()), "Eof @0..0");
  }
  {
    // A malformed number reaches the parser as a lexing-error token.
    Source src("0x");
    Parser p = src.parser();
    auto r = p.parse_lit();
    ASSERT_FALSE(r);
    // The error sits at the empty place behind the prefix, offset 2, where the first hexadecimal
    // digit was due.
    EXPECT_EQ(error_line(r.error()), "ExpectedDigit { radix: 16 } @2..2");
  }
}

// ---- Assignment targets ------------------------------------------------------------------

kuv_ast::Expr ident_expr(const char* name) {
  // The trees for these tests are built by hand, so shapes can be checked without parsing them
  // first. Spans are not filled in because the target test is judged on the shape alone.
  kuv_ast::Ident id;
  id.sym = InternedStr(name);
  return kuv_ast::Expr(std::move(id));
}

kuv_ast::Expr member_of(kuv_ast::Expr obj) {
  kuv_ast::MemberExpr m;
  m.obj = kuv_ast::Box<kuv_ast::Expr>(std::move(obj));
  // The property has a fixed name, since the rows vary only in the object the member is taken
  // from.
  kuv_ast::Ident prop;
  prop.sym = InternedStr("p");
  m.prop = kuv_ast::MemberProp(std::move(prop));
  return kuv_ast::Expr(std::move(m));
}

kuv_ast::Expr paren_of(kuv_ast::Expr inner) {
  kuv_ast::ParenExpr p;
  // The operand is taken by value and moved into its box, so wrapping an expression does not copy
  // the tree below it.
  p.expr = kuv_ast::Box<kuv_ast::Expr>(std::move(inner));
  return kuv_ast::Expr(std::move(p));
}

kuv_ast::Expr non_null_of(kuv_ast::Expr inner) {
  kuv_ast::TsNonNullExpr n;
  n.expr = kuv_ast::Box<kuv_ast::Expr>(std::move(inner));
  return kuv_ast::Expr(std::move(n));
}

kuv_ast::Expr opt_chain() {
  // The node is left without content. Its kind alone is enough to rule it out as a target.
  kuv_ast::OptChainExpr o;
  return kuv_ast::Expr(std::move(o));
}

TEST(CoreAssignTarget, SimpleAssignmentTargets) {
  struct Case {
    const char* name;
    kuv_ast::Expr expr;
    bool strict;
    bool valid;
  };
  kuv_ast::Lit lit = kuv_ast::Null{};
  // Parentheses and non-null marks are looked through, so a wrapped eval is refused in strict code
  // just like a bare one. An optional chain anywhere down the object side spoils a member target,
  // even two members deep. Strictness matters for the names eval and arguments.
  const Case cases[] = {
      {"identifier", ident_expr("a"), true, true},
      {"eval in strict code", ident_expr("eval"), true, false},
      {"arguments in sloppy code", ident_expr("arguments"), false, true},
      {"member", member_of(ident_expr("a")), true, true},
      {"member of member", member_of(member_of(ident_expr("a"))), true, true},
      {"member of optional chain", member_of(opt_chain()), false, false},
      {"optional chain deep in the object chain", member_of(member_of(opt_chain())), false, false},
      {"parenthesized identifier", paren_of(ident_expr("a")), false, true},
      {"parenthesized eval in strict code", paren_of(ident_expr("eval")), true, false},
      {"non-null member", non_null_of(member_of(ident_expr("a"))), false, true},
      {"literal", kuv_ast::Expr(lit), false, false},
      {"parenthesized literal", paren_of(kuv_ast::Expr(lit)), false, false},
      {"optional chain", opt_chain(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExprExt::is_valid_simple_assignment_target(c.expr, c.strict), c.valid);
  }
}

TEST(CoreAssignTarget, DeepWrapperChainsDoNotRecurse) {
  kuv_ast::Expr e = ident_expr("a");
  // Each round moves the tree built so far into one more pair of parentheses, so the loop takes
  // linear time. At 200000 levels, a check that called itself once per level would risk running
  // out of stack, and the same holds for destroying the tree when the test ends.
  for (int i = 0; i < 200000; ++i) e = paren_of(std::move(e));
  EXPECT_TRUE(ExprExt::is_valid_simple_assignment_target(e, false));
}

}  // namespace
}  // namespace kuv_parser::test

namespace kuv_parser::test {
namespace {

// ---- Item lists ------------------------------------------------------------------

TEST(CoreBlockBody, EndTokenAndEndOfInput) {
  {
    // The end token closes the list and is consumed with it.
    Source src("} x");
    Parser p = src.parser();
    // The last argument is the token that closes the list. The closing brace comes first in the
    // source, so the list is empty and x becomes the current token.
    auto r = p.parse_block_body<kuv_ast::Stmt>(false, false, Token::punct(TokenKind::RBrace));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
    EXPECT_FALSE(p.is(TokenKind::RBrace));
    EXPECT_EQ(take_errors_text(p), "");
  }
  {
    // A missing end token is recorded, and what was read is returned.
    Source src("  ");
    Parser p = src.parser();
    auto r = p.parse_block_body<kuv_ast::Stmt>(false, false, Token::punct(TokenKind::RBrace));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
    // Taking the errors hands over the list, and its size is asserted before the first entry is
    // read. The call itself still succeeded, so this record is the only sign of the missing brace.
    auto errors = p.input().iter().take_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].msg().view(), "Expected '}', got '<eof>'");
  }
  {
    // A lexing error where an item would start fails the list.
    Source src("/*");
    Parser p = src.parser();
    // No closing token is given, as for a whole module. The error token is met when the first item
    // is due, and the failure is returned instead of an empty list.
    auto r = p.parse_block_body<kuv_ast::ModuleItem>(true, true, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind().kind(), SyntaxError::UnterminatedBlockComment);
  }
}

}  // namespace
}  // namespace kuv_parser::test
