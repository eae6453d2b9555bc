// Escape decoding in strings, templates and identifiers, with surrogate
// pairs: in strings and templates a high surrogate escape directly followed
// by a low surrogate escape is the one character the pair encodes; a lone
// surrogate escape is kept as the text of the escape. In identifiers every
// escape must be a character by itself, so surrogate escapes never pair.
#include <gtest/gtest.h>

#include <string>

#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace {

// Checks escape decoding from a table: each row names a reader function, a source text and the
// text the reader should return. The readers give a fresh TypeScript lexer the input, take the
// token they need and copy out its decoded text, or return a placeholder in angle brackets when
// the token has another kind. When the lexer returns nothing, first_token fails the expectation
// and hands back a semicolon, so the reader can still finish. The plain tests at the end look at
// what the table can't show, the errors recorded for identifiers and their spans.
TokenAndSpan first_token(std::string_view src) {
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(0)),
           nullptr);
  auto t = lx.next();
  EXPECT_TRUE(t);
  return t ? std::move(*t) : TokenAndSpan{Token(tok::Semi{}), false, {}};
}

// For any other token the result carries its debug text, so the failed comparison shows what the
// lexer read instead.
std::string string_value(std::string_view src) {
  auto t = first_token(src);
  const auto* s = t.token.get_if<tok::Str>();
  return s ? s->value.str() : "<not a string: " + t.token.debug_text() + ">";
}

// Reads just the first chunk of text, so an input with a substitution is compared up to its `${`
// only.
std::string template_cooked(std::string_view src) {
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(0)),
           nullptr);
  lx.next();  // the opening backquote
  auto t = lx.next();
  const auto* tpl = t ? t->token.get_if<tok::Template>() : nullptr;
  if (!tpl) return "<no chunk>";
  // The cooked value is a variant: without a NodeText the chunk's escapes were invalid, as for
  // `\1`, which the table expects as "<error>".
  const auto* cooked = std::get_if<NodeText>(&tpl->cooked);
  return cooked ? cooked->str() : "<error>";
}

std::string ident_text(std::string_view src) {
  auto t = first_token(src);
  const Word* w = t.token.word();
  return w ? std::string(w->text()) : "<not a word>";
}

// The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
const std::string kGrinning = "\xF0\x9F\x98\x80";  // U+1F600
const std::string kScriptA = "\xF0\x9D\x92\x9C";   // U+1D49C, an identifier start
const std::string kAstral = "\xF4\x8F\xBF\xBF";    // U+10FFFF

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct EscapeCase {
  const char* name;
  std::string (*read)(std::string_view);
  std::string input;
  std::string value;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class Escapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escapes, DecodeTo) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(c.read(c.input), c.value) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Lexer, Escapes,
    ::testing::Values(
        EscapeCase{"str_pair_four_digits", string_value, "'\\uD83D\\uDE00'", kGrinning},
        EscapeCase{"str_pair_braces", string_value, "'\\u{D83D}\\u{DE00}'", kGrinning},
        EscapeCase{"str_pair_mixed", string_value, "'\\u{d83d}\\ude00'", kGrinning},
        EscapeCase{"str_pair_then_text", string_value, "'a\\uD83D\\uDE00b'", "a" + kGrinning + "b"},
        EscapeCase{"str_astral_braces", string_value, "'\\u{10FFFF}'", kAstral},
        EscapeCase{"str_lone_high", string_value, "'\\uD83D'", "\\uD83D"},
        EscapeCase{"str_lone_low", string_value, "'\\uDE00'", "\\uDE00"},
        EscapeCase{"str_low_then_high", string_value, "'\\uDE00\\uD83D'", "\\uDE00\\uD83D"},
        EscapeCase{"str_high_then_text", string_value, "'\\uD83Dabcd'", "\\uD83Dabcd"},
        EscapeCase{"str_high_then_other_escape", string_value, "'\\uD83D\\n'", "\\uD83D\n"},
        EscapeCase{"str_high_braces_kept", string_value, "'\\u{D83D}'", "\\u{D83D}"},
        EscapeCase{"str_simple_escapes", string_value, "'\\b\\f\\n\\r\\t\\v\\\\\\'\\\"\\$\\`\\q'",
                   "\b\f\n\r\t\v\\'\"$`q"},
        EscapeCase{"tpl_pair", template_cooked, "`\\uD83D\\uDE00`", kGrinning},
        EscapeCase{"tpl_lone_high", template_cooked, "`\\uD83D`", "\\uD83D"},
        EscapeCase{"tpl_crlf_cooks_to_lf", template_cooked, "`a\r\nb`", "a\nb"},
        EscapeCase{"tpl_octal_is_error", template_cooked, "`\\1`", "<error>"},
        EscapeCase{"ident_pair_kept", ident_text, "a\\uD835\\uDC9C", "a\\uD835\\uDC9C"},
        EscapeCase{"ident_pair_start_kept", ident_text, "\\uD835\\uDC9Cb", "\\uD835\\uDC9Cb"},
        EscapeCase{"ident_astral_one_escape", ident_text, "\\u{1D49C}b", kScriptA + "b"},
        EscapeCase{"ident_plain_escape", ident_text, "\\u0061\\u{62}c", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lexer still returns a token here; the errors are recorded beside it. Each escape is six
// bytes long, so the two spans are 0 to 6 and 6 to 12, with no gap.
TEST(Escapes, SurrogatePairInAnIdentifierIsTwoInvalidCharacters) {
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput("\\uD835\\uDC9C", BytePosition(0)), nullptr);
  ASSERT_TRUE(lx.next());
  auto errors = lx.take_errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].kind().kind(), SyntaxError::InvalidIdentChar);
  EXPECT_EQ(errors[0].span(), SourceSpan(BytePosition(0), BytePosition(6)));
  EXPECT_EQ(errors[1].kind().kind(), SyntaxError::InvalidIdentChar);
  EXPECT_EQ(errors[1].span(), SourceSpan(BytePosition(6), BytePosition(12)));
}

TEST(Escapes, AstralCharacterAsOneEscapeInAnIdentifierIsNotAnError) {
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput("\\u{1D49C}", BytePosition(0)), nullptr);
  ASSERT_TRUE(lx.next());
  EXPECT_TRUE(lx.take_errors().empty());
}

// The escape follows a plain letter, so this covers a later position in the word, where the test
// of the pair above covers its start.
TEST(Escapes, LoneSurrogateInAnIdentifierIsAnInvalidCharacter) {
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput("a\\uD835", BytePosition(0)), nullptr);
  ASSERT_TRUE(lx.next());
  auto errors = lx.take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind().kind(), SyntaxError::InvalidIdentChar);
}

}  // namespace
}  // namespace kuv_parser::test
