// The JSX readers of the lexer: text between tags with its character
// references and line breaks, attribute strings, names, the recoverable and
// fatal errors they raise, the named-reference table, and the token contexts
// around tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kuv_parser/lexer/jsx.hpp"
#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace {

using namespace std::string_literals;

LexOptions jsx_options() {
  LexOptions o;
  o.syntax = Syntax::type_script({.jsx = true});
  return o;
}

// The payloads of the JSX text tokens of `src`, each in brackets, then the
// lexing errors and the recorded errors as "<message> @lo..hi".
std::string jsx_texts(std::string_view src) {
  Lexer lx(Syntax::ecma_script({.jsx = true}), kuv_ast::EsVersion::latest(),
           SourceInput(src, BytePosition(0)), nullptr);
  std::string out;
  for (size_t budget = src.size() + 2; budget > 0; --budget) {
    auto t = lx.next();
    if (!t) break;
    if (const auto* text = t->token.get_if<tok::JSXText>()) out += "[" + text->raw.str() + "]";
    if (const auto* e = t->token.get_if<tok::LexError>()) {
      out += " fatal: " + e->error.msg().str() + " " + span_text(e->error.span());
    }
  }
  for (const auto& e : lx.take_errors()) out += " ! " + e.msg().str() + " " + span_text(e.span());
  return out;
}

struct TextCase {
  const char* name;
  std::string children;  // placed between <a> and </a>
  std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class JsxText : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsxText, DecodesTheChildrenText) {
  const TextCase& c = GetParam();
  EXPECT_EQ(jsx_texts("<a>" + c.children + "</a>"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    References, JsxText,
    ::testing::Values(TextCase{"named_amp", "a &amp; b", "[a & b]"},
                      TextCase{"decimal_and_hex", "&#65;&#x41;", "[AA]"},
                      TextCase{"hex_digits_either_case", "&#x4a;&#x4A;", "[JJ]"},
                      TextCase{"capital_x_is_no_reference", "&#X41;", "[&#X41;]"},
                      TextCase{"rbrace_not_in_table", "&rbrace;", "[&rbrace;]"},
                      TextCase{"names_are_case_sensitive", "&AMP;&Lt;", "[&AMP;&Lt;]"},
                      TextCase{"nbsp", "&nbsp;", "[\u00A0]"},
                      TextCase{"lang_rang_old_values", "&lang;&rang;", "[\u2329\u232A]"},
                      TextCase{"longest_name", "&thetasym;", "[\u03D1]"},
                      TextCase{"quotes_and_symbols", "&apos;&quot;&hellip;&trade;&lt;&gt;",
                               "['\"\u2026\u2122<>]"},
                      // Nine characters between `&` and `;` still decode; ten do not, and
                      // the text after the `&` is read again as it is.
                      TextCase{"nine_character_name", "&#00000065;", "[A]"},
                      TextCase{"ten_character_name", "&#000000065;", "[&#000000065;]"},
                      TextCase{"no_semicolon", "&amp b", "[&amp b]"},
                      TextCase{"ampersand_then_space", "a & b", "[a & b]"},
                      TextCase{"ampersand_before_tag", "a&", "[a&]"},
                      TextCase{"reference_after_failed_one", "&x&amp;", "[&x&]"},
                      TextCase{"astral_hex", "&#x1F600;", "[\U0001F600]"},
                      TextCase{"largest_scalar", "&#x10FFFF;", "[\U0010FFFF]"}));

// References that name no Unicode scalar value, or no value at all, keep
// their text as written.
INSTANTIATE_TEST_SUITE_P(
    KeptAsWritten, JsxText,
    ::testing::Values(TextCase{"decimal_without_digits", "&#;", "[&#;]"},
                      TextCase{"hex_without_digits", "&#x;", "[&#x;]"},
                      TextCase{"above_the_last_scalar", "&#x110000;", "[&#x110000;]"},
                      TextCase{"decimal_above_the_last_scalar", "&#1114112;", "[&#1114112;]"},
                      TextCase{"high_surrogate", "&#xD800;", "[&#xD800;]"},
                      TextCase{"low_surrogate_decimal", "&#57343;", "[&#57343;]"},
                      TextCase{"non_digit_after_hash", "&#6a;", "[&#6a;]"},
                      TextCase{"non_hex_after_x", "&#xg1;", "[&#xg1;]"}));

INSTANTIATE_TEST_SUITE_P(LineBreaks, JsxText,
                         ::testing::Values(TextCase{"crlf_becomes_lf", "a\r\nb", "[a\nb]"},
                                           TextCase{"lone_cr_stays", "a\rb", "[a\rb]"},
                                           TextCase{"lone_lf_once", "a\nb", "[a\nb]"},
                                           TextCase{"two_crlf", "\r\n\r\n", "[\n\n]"},
                                           TextCase{"line_separator", "a\u2028b", "[a\u2028b]"}));

// `>` and `}` stay in the text and are reported once each, on the empty span
// at the character.
INSTANTIATE_TEST_SUITE_P(
    Suggestions, JsxText,
    ::testing::Values(TextCase{"greater_than", "a>b",
                               "[a>b] ! Unexpected token. Did you mean `{'>'}` or `&gt;`? @4..4"},
                      TextCase{
                          "closing_brace", "}",
                          "[}] ! Unexpected token. Did you mean `{'}'}` or `&rbrace;`? @3..3"}));

TEST(JsxText, TextEndsBeforeABrace) {
  EXPECT_EQ(dump("<a>x{y}z</a>", jsx_options()),
            "< (jsx tag start) @0..1 lb\n"
            "jsx name (a) @1..2\n"
            "> (jsx tag end) @2..3\n"
            "jsx text (x) @3..4\n"
            "{ @4..5\n"
            "y @5..6\n"
            "} @6..7\n"
            "jsx text (z) @7..8\n"
            "< (jsx tag start) @8..9\n"
            "/ @9..10\n"
            "jsx name (a) @10..11\n"
            "> (jsx tag end) @11..12\n"s);
}

TEST(JsxText, EndOfInputFailsTheToken) {
  EXPECT_EQ(jsx_texts("<a>abc"), " fatal: Unterminated JSX contents @3..6");
  EXPECT_EQ(jsx_texts("<a>a&amp"), " fatal: Unterminated JSX contents @3..8");
}

TEST(JsxText, LineBreaksAdvanceTheLineCounter) {
  const std::string src = "<a>x\r\ny\nz</a>";
  Lexer lx(Syntax::ecma_script({.jsx = true}), kuv_ast::EsVersion::latest(),
           SourceInput(src, BytePosition(0)), nullptr);
  while (auto t = lx.next()) {
    if (t->token.is(TokenKind::JSXText)) break;
  }
  EXPECT_EQ(lx.state.cur_line, 3u);
  EXPECT_EQ(lx.state.line_start.value, 8u);  // after the LF before `z`
}

TEST(JsxAttrString, ValueAndRaw) {
  struct Case {
    std::string src;
    std::string expected;
  };
  const Case cases[] = {
      // A reference is decoded in the value; the raw text is the source.
      {"<a b=\"a&quot;b\"/>", "string literal (a\"b, \"a&quot;b\") @5..15"},
      {"<a b='&lt;&#x41;'/>", "string literal (<A, '&lt;&#x41;') @5..17"},
      // A backslash escapes nothing: the string ends at the next quote.
      {"<a b=\"x\\\"/>", "string literal (x\\, \"x\\\") @5..9"},
      // A CR LF pair stays, once, in both texts.
      {"<a b=\"1\r\n2\"/>", "string literal (1\r\n2, \"1\r\n2\") @5..11"},
      {"<a b='&AMP;'/>", "string literal (&AMP;, '&AMP;') @5..12"},
  };
  for (const Case& c : cases) {
    const std::string out = dump(c.src, jsx_options());
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.src << "\n" << out;
    EXPECT_EQ(out.find("! "), std::string::npos) << c.src << "\n" << out;
  }
}

TEST(JsxAttrString, UnterminatedIsRecordedAndStillAToken) {
  EXPECT_EQ(dump("<a b=\"xy", jsx_options()),
            "< (jsx tag start) @0..1 lb\n"
            "jsx name (a) @1..2\n"
            "jsx name (b) @3..4\n"
            "= @4..5\n"
            "string literal (xy, \"xy\") @5..8\n"
            "! UnterminatedStrLit @5..8\n"s);
}

TEST(JsxName, DashesJoinAndCannotStart) {
  EXPECT_EQ(dump("<data-id aria-label x- $_\u00e9>", jsx_options()),
            "< (jsx tag start) @0..1 lb\n"
            "jsx name (data-id) @1..8\n"
            "jsx name (aria-label) @9..19\n"
            "jsx name (x-) @20..22\n"
            "jsx name ($_\u00e9) @23..27\n"
            "> (jsx tag end) @27..28\n"s);
  // `-` and digits are read by the ordinary reader.
  EXPECT_EQ(dump("<a -b 1>", jsx_options()),
            "< (jsx tag start) @0..1 lb\n"
            "jsx name (a) @1..2\n"
            "- @3..4\n"
            "jsx name (b) @4..5\n"
            "numeric literal (1, 1) @6..7\n"
            "> (jsx tag end) @7..8\n"s);
}

TEST(JsxEntities, TableHoldsTheXhtmlSet) {
  EXPECT_EQ(lexer::jsx::xhtml_size(), 253u);
  struct Row {
    const char* name;
    std::optional<char32_t> code_point;
  };
  const Row rows[] = {
      {"amp", 0x26},
      {"lt", 0x3C},
      {"gt", 0x3E},
      {"quot", 0x22},
      {"apos", 0x27},
      {"nbsp", 0xA0},
      {"hellip", 0x2026},
      {"trade", 0x2122},
      {"lang", 0x2329},
      {"rang", 0x232A},
      {"thetasym", 0x3D1},
      {"yuml", 0xFF},
      {"Yuml", 0x178},
      {"euro", 0x20AC},
      {"diams", 0x2666},
      {"AElig", 0xC6},
      {"Omega", 0x3A9},
      {"sigmaf", 0x3C2},
      {"alefsym", 0x2135},
      {"sdot", 0x22C5},
      {"AMP", std::nullopt},
      {"LT", std::nullopt},
      {"GT", std::nullopt},
      {"QUOT", std::nullopt},
      {"rbrace", std::nullopt},
      {"lbrace", std::nullopt},
      {"Tab", std::nullopt},
      {"NewLine", std::nullopt},
      {"", std::nullopt},
      {"am", std::nullopt},
      {"ampx", std::nullopt},
      {"thetasyms", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(lexer::jsx::xhtml(r.name), r.code_point) << r.name;
}

// The token-context stack around tags.
std::string contexts_after(std::string_view src) {
  Lexer lx(Syntax::ecma_script({.jsx = true}), kuv_ast::EsVersion::latest(),
           SourceInput(src, BytePosition(0)), nullptr);
  for (size_t budget = src.size() + 2; budget > 0 && lx.next(); --budget) {
  }
  std::string out = std::to_string(lx.token_context().len());
  for (const auto& c : lx.token_context().entries())
    out += " " + std::to_string(static_cast<int>(c.kind));
  out += lx.state.expr_allowed ? " allowed" : " not-allowed";
  return out;
}

TEST(JsxContexts, TagsLeaveTheStackAsTheyFoundIt) {
  // 0 is the bottom block entry; 10 the children entry, 8 the opening tag.
  EXPECT_EQ(contexts_after("<a></a>"), "1 0 not-allowed");
  EXPECT_EQ(contexts_after("<a/>"), "1 0 not-allowed");
  EXPECT_EQ(contexts_after("<a>"), "2 0 10 allowed");
  EXPECT_EQ(contexts_after("<a"), "3 0 10 8 not-allowed");
  EXPECT_EQ(contexts_after("<a b={1}>"), "2 0 10 allowed");
}

TEST(JsxContexts, ClosingTagWithNothingOpenKeepsTheBottomEntry) {
  EXPECT_EQ(contexts_after("</a>"), "1 0 not-allowed");
  // Later closers behave as with a one-entry stack.
  EXPECT_EQ(contexts_after("</a>)}"), "1 0 allowed");
  EXPECT_EQ(contexts_after("</a>{"), "2 0 0 allowed");
}

}  // namespace
}  // namespace kuv_parser::test
