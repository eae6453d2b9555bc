// Lexer state: the brackets open after a run of tokens and what they steer
// (template text, keywords read as names), the recording of errors by
// context, and lexer copies.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace {

// Runs the lexer over short sources and then inspects the state it is left in rather than the
// tokens alone. The bracket tests read to the end of the input and compare the open brackets,
// written as names from the outermost to the innermost. The error tests switch the context or the
// syntax options and see whether an error is dropped, recorded at once or held until module code
// is known. The copy tests advance one of two lexers and check what the other sees: errors are
// shared, while position and brackets are not.
std::string bracket_names(const OpenBrackets& brackets) {
  // Indexed by the bracket's enum value, so the names must stay in the order of the enumerators.
  static const char* const kNames[] = {"Brace", "Paren", "HeadParen", "Substitution", "Template"};
  std::string out;
  for (size_t i = 0; i < brackets.size(); ++i) {
    if (!out.empty()) out += " ";
    out += kNames[brackets.at(i)];
  }
  return out;
}

struct StateCase {
  const char* name;
  std::string input;
  std::string brackets;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Each row runs as a test of its own, under the name its first field gives.
class StateAfterTokens : public ::testing::TestWithParam<StateCase> {};

TEST_P(StateAfterTokens, OpenBrackets) {
  const StateCase& c = GetParam();
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput(c.input, BytePosition(0)), nullptr);
  // The limit ends the loop even if the lexer never reports the end of the input; the rows need
  // far fewer tokens.
  for (int i = 0; i < 1000 && lx.next(); ++i) {
  }
  EXPECT_EQ(bracket_names(lx.open_brackets()), c.brackets) << c.input;
}

// The parentheses of `if`, `with` and `for` are HeadParen, while that of `switch` is a plain
// Paren. Closing brackets are popped, so "`a${ {x: 1} }" first drops the Brace, then the
// Substitution, and leaves Template. A closing bracket with nothing open is ignored: ") } (" ends
// with one Paren.
INSTANTIATE_TEST_SUITE_P(
    State, StateAfterTokens,
    ::testing::Values(StateCase{"initial", "", ""}, StateCase{"if_paren_open", "if (", "HeadParen"},
                      StateCase{"while_paren_open", "while (a) f(", "Paren"},
                      StateCase{"with_paren_open", "with (", "HeadParen"},
                      StateCase{"switch_paren_open", "switch (", "Paren"},
                      // What counts is the word before the parenthesis, a property name too.
                      StateCase{"member_if_paren_open", "a.if (", "HeadParen"},
                      StateCase{"if_block", "if (x) {", "Brace"},
                      StateCase{"call_close", "f(x)", ""},
                      StateCase{"for_of_after_ident", "for (a of", "HeadParen"},
                      StateCase{"for_of_after_const", "for (const of", "HeadParen"},
                      StateCase{"for_of_after_in", "for (a in of", "HeadParen"},
                      StateCase{"return_brace_same_line", "return {", "Brace"},
                      StateCase{"return_brace_next_line", "return\n{", "Brace"},
                      StateCase{"arrow_body", "x => {", "Brace"},
                      StateCase{"paren_object", "({", "Paren Brace"},
                      StateCase{"assign_object", "x = {", "Brace"},
                      StateCase{"labelled_block", "{ a: {", "Brace Brace"},
                      StateCase{"property_value_object", "x = { a: {", "Brace Brace"},
                      StateCase{"function_expression_body", "x = function () {", "Brace"},
                      StateCase{"function_expression_end", "x = function () {}", ""},
                      StateCase{"function_declaration", "function f() {", "Brace"},
                      StateCase{"class_expression", "x = class {", "Brace"},
                      StateCase{"keyword_property_name", "x = { function: 1", "Brace"},
                      StateCase{"class_property_name", "x = { class:", "Brace"},
                      StateCase{"member_keyword", "a.function", ""},
                      StateCase{"template_substitution", "`a${b", "Template Substitution"},
                      StateCase{"template_after_substitution", "`a${b}", "Template"},
                      StateCase{"template_closed", "`a${b}`", ""},
                      StateCase{"template_in_substitution", "f(`a${ {x: `b${c",
                                "Paren Template Substitution Brace Template Substitution"},
                      StateCase{"template_brace_in_substitution", "`a${ {x: 1} }", "Template"},
                      StateCase{"let_after_line_break", "y;\nlet x", ""},
                      StateCase{"postfix", "a ++", ""}, StateCase{"unbalanced_close", ") }", ""},
                      StateCase{"unbalanced_close_then_open", ") } (", "Paren"},
                      StateCase{"generic_class_body", "class C<T> {", "Brace"},
                      StateCase{"literal_then_slash", "1 /", ""}, StateCase{"literal", "'s'", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Deeper than the levels held inline: every level comes back in order, and a
// template deep inside still reads its text.
TEST(OpenBrackets, DeepNestingKeepsEveryLevel) {
  std::string src;
  std::string expected;
  // Even steps open a call and odd ones a brace, which makes 40 levels; the template and its
  // substitution bring the depth to 42.
  for (int i = 0; i < 40; ++i) {
    src += i % 2 ? "{" : "f(";
    expected += i % 2 ? "Brace " : "Paren ";
  }
  src += "`a${";
  expected += "Template Substitution";
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(0)),
           nullptr);
  while (lx.next()) {
  }
  EXPECT_EQ(bracket_names(lx.open_brackets()), expected);
  // The first `}` ends the substitution and the backquote the template. The rest must then close
  // from the inside out, hence the loop down from 39, whose bracket is a brace.
  std::string closed = src + "x} b`";
  for (int i = 39; i >= 0; --i) closed += i % 2 ? "}" : ")";
  Lexer again(Syntax::type_script(), kuv_ast::EsVersion::latest(),
              SourceInput(closed, BytePosition(0)), nullptr);
  std::optional<TokenAndSpan> t;
  std::string kinds;
  while ((t = again.next())) {
    if (t->token.is(TokenKind::Template)) kinds += "tpl ";
  }
  // The two chunks are "a" and " b". The second is read as template text only if the `}` before it
  // was matched to the substitution, 40 levels down.
  EXPECT_EQ(kinds, "tpl tpl ");
  EXPECT_EQ(bracket_names(again.open_brackets()), "");
}

// A keyword followed by `=` reads as a name only where the innermost open
// bracket is a parenthesis around an expression.
TEST(OpenBrackets, KeywordBecomesANameInsideExpressionParentheses) {
  struct Case {
    const char* src;
    bool name;
  };
  // Square brackets aren't tracked, so in "f([default = 1])" the innermost open bracket is still
  // the call's parenthesis and the keyword becomes a name. A brace, a substitution, the head of an
  // `if` or no bracket at all leaves it a keyword.
  const Case cases[] = {
      {"f(default = 1)", true},    {"(a, (b), default = 1)", true}, {"f([default = 1])", true},
      {"if (default = 1)", false}, {"f({default = 1})", false},     {"f(`${default = 1}`)", false},
      {"default = 1", false},
  };
  for (const Case& c : cases) {
    const std::string out = dump(c.src);
    // The dump marks a word read as a name with "(ident)", so finding that text tells the two
    // readings apart.
    EXPECT_EQ(out.find("default (ident)") != std::string::npos, c.name) << c.src << "\n" << out;
  }
}

// The context is set before the first token is read. The text must outlive the lexer and its
// tokens, since a string token's raw text is a slice of it.
Lexer make(std::string_view src, Context ctx = {}, Syntax syntax = Syntax::type_script()) {
  Lexer lx(syntax, kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(0)), nullptr);
  lx.set_ctx(ctx);
  return lx;
}

// The unterminated string still comes back as a token; only its error is lost.
TEST(LexerErrors, IgnoreErrorsDropsRecoverableErrors) {
  Context ctx;
  ctx.ignore_errors = true;
  Lexer lx = make("'abc", ctx);
  ASSERT_TRUE(lx.next());
  EXPECT_TRUE(lx.take_errors().empty());
}

// Unlike ignore_errors in the context, this syntax option leaves the lexer's own recording as it
// is.
TEST(LexerErrors, SkipRecoverableErrorsDoesNotSilenceTheLexer) {
  Lexer lx = make("'abc", {}, Syntax::type_script({.skip_recoverable_errors = true}));
  ASSERT_TRUE(lx.next());
  auto errors = lx.take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind().kind(), SyntaxError::UnterminatedStrLit);
}

// An octal escape is an error only in strict code, which isn't known yet when the string is read.
// The error is kept apart in module_errors, and setting a module context moves it to the ordinary
// errors.
TEST(LexerErrors, StrictModeErrorWaitsForModuleCode) {
  Lexer lx = make("'\\1'");
  ASSERT_TRUE(lx.next());
  EXPECT_TRUE(lx.recorded_errors().errors().empty());
  ASSERT_EQ(lx.recorded_errors().module_errors().size(), 1u);
  Context module;
  module.module = true;
  lx.set_ctx(module);
  EXPECT_TRUE(lx.recorded_errors().module_errors().empty());
  auto errors = lx.take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind().kind(), SyntaxError::LegacyOctal);
  // The span covers the escape alone, the backslash at 1 and the digit at 2, without the quotes.
  EXPECT_EQ(errors[0].span(), SourceSpan(BytePosition(1), BytePosition(3)));
  // The first call took the errors out, so a second finds none.
  EXPECT_TRUE(lx.take_errors().empty());
}

// The strict flag is enough by itself: module stays false here, and the error still skips the
// waiting list.
TEST(LexerErrors, StrictCodeRecordsAtOnceEvenIgnoringNothingElse) {
  Context ctx;
  ctx.strict = true;
  Lexer lx = make("'\\01'", ctx);
  ASSERT_TRUE(lx.next());
  EXPECT_EQ(lx.recorded_errors().errors().size(), 1u);
  EXPECT_TRUE(lx.recorded_errors().module_errors().empty());
}

TEST(LexerCopy, CopySharesErrorsButNotPosition) {
  Lexer lx = make("a 'b\nc d");
  ASSERT_TRUE(lx.next());  // a
  Lexer copy = lx;
  auto s = copy.next();  // the unterminated string records an error
  ASSERT_TRUE(s);
  EXPECT_EQ(s->token.kind(), TokenKind::Str);
  // Asked of the original, which hasn't read the string: the error reached it through the storage
  // both lexers share.
  EXPECT_EQ(lx.recorded_errors().errors().size(), 1u);
  // The original is still after `a` and reads the same tokens.
  auto again = lx.next();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->token, s->token);
  EXPECT_EQ(again->span, s->span);
}

TEST(LexerCopy, CopyHasItsOwnOpenBrackets) {
  Lexer lx = make("f(`a${");
  // Only `f` is read before the copy is made, so the original has no bracket open and must stay
  // that way while the copy runs to the end.
  ASSERT_TRUE(lx.next());
  Lexer copy = lx;
  while (copy.next()) {
  }
  EXPECT_EQ(bracket_names(copy.open_brackets()), "Paren Template Substitution");
  EXPECT_EQ(bracket_names(lx.open_brackets()), "");
}

TEST(LexerInterning, EqualTextsShareOneString) {
  Lexer lx = make("'x' 'x' foo foo");
  // Declarators in one declaration are evaluated from left to right, so the four tokens arrive in
  // source order.
  auto a = lx.next(), b = lx.next(), c = lx.next(), d = lx.next();
  ASSERT_TRUE(a && b && c && d);
  const auto* sa = a->token.get_if<tok::Str>();
  const auto* sb = b->token.get_if<tok::Str>();
  ASSERT_TRUE(sa && sb);
  // The raw texts are the literals' own slices of the input; the values
  // and the words are one interned string each.
  EXPECT_EQ(sa->raw, "'x'");
  // The second literal starts four bytes after the first: three for 'x' with its quotes and one
  // for the space.
  EXPECT_EQ(sb->raw.data(), sa->raw.data() + 4);
  EXPECT_EQ(sa->value, sb->value);
  // Compares addresses, not characters, as equal text in two separate strings would not prove
  // sharing.
  EXPECT_EQ(c->token.word()->cow().data(), d->token.word()->cow().data());
}

}  // namespace
}  // namespace kuv_parser::test
