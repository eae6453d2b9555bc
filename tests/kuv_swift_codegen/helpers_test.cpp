// Tests of the printer's pure helpers. String results are checked by the
// value a Swift compiler would read from them (decoded by a small reader of
// Swift string literals), not only by their text.
#include "kuv_swift_codegen/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "kuv_common/utf8.hpp"
#include "swift_string.hpp"

namespace kuv_swift_codegen::test {
namespace {

std::u32string scalars(std::string_view utf8) {
  std::u32string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto ch = kuv_common::decode_utf8(utf8, i);
    out.push_back(ch.c);
    i += ch.len;
  }
  return out;
}

std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20) {
      out += "<" + std::to_string(b) + ">";
    } else {
      out += c;
    }
  }
  return out;
}

// Values whose every character a Swift string holds, each printed and read
// back by the rules of Swift.
const std::vector<std::string> kValues = {
    "",
    "plain",
    "It's \"x\"",
    "back\\slash",
    std::string("nul\0one\x01", 8),
    "tab\tline\ncr\rff\fvt\v",
    "\x7F del",
    "caf\xC3\xA9",                   // é
    "\xE4\xB8\xAD",                  // a CJK character
    "\xF0\x9F\x98\x80",              // U+1F600
    "\xE2\x80\xA8\xE2\x80\xA9",      // U+2028 U+2029
    "\xEF\xBB\xBF",                  // U+FEFF
    "\\u{} \\x41 $(x) \\(x) \"\"\"", // text that looks like escapes or holes
};

TEST(SwiftStrings, QuotedValuesReadBackAsTheValue) {
  for (const std::string& value : kValues) {
    for (const bool ascii_only : {false, true}) {
      for (const std::string& quoted :
           {get_quoted_utf16(value, kuv_ast::EsVersion::latest(), ascii_only),
            get_double_quoted(value, ascii_only)}) {
        std::string error;
        const auto read = swift_value(quoted, &error);
        ASSERT_TRUE(read) << printable(quoted) << ": " << error;
        EXPECT_EQ(*read, scalars(value)) << printable(quoted);
        if (ascii_only) {
          for (const char c : quoted) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << quoted;
        }
      }
    }
  }
}

TEST(SwiftStrings, EscapeSpellings) {
  const auto latest = kuv_ast::EsVersion::latest();
  EXPECT_EQ(get_quoted_utf16("a\"b\\c", latest), R"("a\"b\\c")");
  EXPECT_EQ(get_quoted_utf16(std::string("\0\t\n\r\x01\x1F", 6), latest),
            R"("\0\t\n\r\u{1}\u{1F}")");
  EXPECT_EQ(get_quoted_utf16("\xE2\x80\xA8", latest), R"("\u{2028}")");
  // Other characters stay themselves, unless only ASCII is wanted.
  EXPECT_EQ(get_quoted_utf16("\xC3\xA9\xF0\x9F\x98\x80", latest), "\"\xC3\xA9\xF0\x9F\x98\x80\"");
  EXPECT_EQ(get_quoted_utf16("\xC3\xA9\xF0\x9F\x98\x80", latest, true), R"("\u{E9}\u{1F600}")");
}

TEST(SwiftStrings, LoneSurrogateMarkersBecomeTheReplacementCharacter) {
  const auto latest = kuv_ast::EsVersion::latest();
  // The lexer keeps a lone surrogate escape as its text.
  EXPECT_EQ(get_quoted_utf16("a\\uD800b", latest), R"("a\u{FFFD}b")");
  EXPECT_EQ(get_quoted_utf16("\\u{dc00}", latest), R"("\u{FFFD}")");
  // Not a surrogate, or fewer than three hex digits after the d: an escaped
  // backslash, and the u goes on as an ordinary character.
  EXPECT_EQ(get_quoted_utf16("\\u0041", latest), R"("\\u0041")");
  EXPECT_EQ(get_quoted_utf16("\\ud8", latest), R"("\\ud8")");
  EXPECT_EQ(get_quoted_utf16("\\u{d1}x", latest), R"("\\u{d1}x")");
  EXPECT_EQ(get_quoted_utf16("end\\", latest), R"("end\\")");
  // As plain text every backslash is a character.
  EXPECT_EQ(get_double_quoted("\\uD800"), R"("\\uD800")");
}

struct TemplateRow {
  std::string_view raw;    // the source text of one template piece
  std::u32string cooked;   // the value JavaScript gives it
};

TEST(SwiftStrings, TemplatePiecesReadBackAsTheTemplateValue) {
  const std::vector<TemplateRow> rows = {
      {"plain", U"plain"},
      {"a\\nb", U"a\nb"},
      {"real\nbreak", U"real\nbreak"},
      {"cr\r\nlf", U"cr\nlf"},
      {"\\r\\0\\t", std::u32string(U"\r\0\t", 3)},
      {"\\`\\'\\\"", U"`'\""},
      {"\\x41\\x005", std::u32string(U"A\0" U"5", 3)},
      {"$\\{a} \\${b} {c}", U"${a} ${b} {c}"},
      {"q\"\"\"q\"\"\"\"", U"q\"\"\"q\"\"\"\""},
      {"\\u{1F600}\\uD83D\\uDE00", U"\U0001F600\U0001F600"},
      {"\\u2028\\u00e9", U"\u2028\u00e9"},
      {"line\\\ncontinued", U"linecontinued"},
      {"back\\\\slash", U"back\\slash"},
      {"\\uD800", U"\uFFFD"},
      {"end\"", U"end\""},
  };
  for (const TemplateRow& row : rows) {
    for (const bool ascii_only : {false, true}) {
      const std::string text = get_template_element_from_raw(row.raw, ascii_only);
      const std::string literal = "\"\"\"\n" + text + "\n\"\"\"";
      std::string error;
      const auto read = swift_value(literal, &error);
      ASSERT_TRUE(read) << printable(literal) << ": " << error;
      EXPECT_EQ(*read, row.cooked) << printable(literal);
    }
  }
  // A backquote and braces are plain characters there.
  EXPECT_EQ(get_template_element_from_raw("\\`{x}", false), "`{x}");
}

TEST(MinifyNumber, ShortestForms) {
  const std::vector<std::pair<double, std::string_view>> rows = {
      {0.5, ".5"},
      {-0.5, "-.5"},
      {1000000, "1e6"},
      {0.00001, "1e-5"},
      {0.000123, "123e-6"},
      {255, "255"},
      {std::ldexp(1.0, 53), "9007199254740992"},
      {std::ldexp(1.0, 60), "0x1000000000000000"},
      {-std::ldexp(1.0, 60), "-0x1000000000000000"},
      {1.5, "1.5"},
      {0, "0"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(minify_number(value), text) << value;
}

TEST(SwiftKeywords, DeclarationStatementAndExpressionWords) {
  for (const char* word : {"default", "init", "extension", "protocol", "where", "in", "func",
                           "let", "repeat", "fallthrough", "inout", "associatedtype"}) {
    EXPECT_TRUE(is_swift_keyword(word)) << word;
  }
  // Contextual words and names Swift takes as they are.
  for (const char* word : {"get", "set", "async", "some", "any", "willSet", "Type", "value"}) {
    EXPECT_FALSE(is_swift_keyword(word)) << word;
  }
}

}  // namespace
}  // namespace kuv_swift_codegen::test
