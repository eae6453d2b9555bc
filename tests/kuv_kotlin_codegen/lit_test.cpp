// Table tests of the Kotlin printer: identifiers and literals. Every printed
// string is read back as Kotlin would read it and compared with the value
// the source stands for.
#include <array>

#include "kotlin_string.hpp"
#include "node_print.hpp"
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

using namespace std::literals;

// Reads the Kotlin literal at the start of `text`; `rest` is what follows it.
std::u16string read_literal(std::string_view text, std::string_view* rest = nullptr) {
  KotlinStringReader reader(text);
  const auto lit = reader.read();
  // A failed read adds a test failure without ending the test, leaves `rest` untouched and returns
  // a marker text, so the caller's own comparison normally fails as well.
  if (!lit) {
    ADD_FAILURE() << "not a Kotlin string literal (" << reader.error << "): " << text;
    return u"<unreadable>";
  }
  // `rest` is a view into the same storage as `text`, so the printed string must outlive every use
  // of it.
  if (rest != nullptr) *rest = text.substr(lit->length);
  return lit->value;
}

bool all_ascii(std::string_view text) {
  for (const char c : text) {
    // The cast is needed where `char` is signed: a UTF-8 byte such as 0xC3 would be negative there
    // and would pass as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// One source expression, without its semicolon, and the UTF-16 text it stands for. UTF-16 lets a
// row state a lone surrogate. A value holding a NUL needs the `sv` suffix, because a view made
// from a plain pointer stops at the first NUL.
struct ValueRow {
  std::string_view source;  // one expression
  std::u16string_view value;
};

// Prints `row.source;` in the default, ASCII-only and minified forms and
// reads the literal back; each form must hold the source's value and be
// followed only by ";" and a line break.
void expect_values(const std::vector<ValueRow>& rows) {
  for (const ValueRow& row : rows) {
    // Form 0 is the default, 1 is ASCII-only and 2 is minified; the two options are never on
    // together.
    for (int form = 0; form < 3; ++form) {
      PrintOptions options;
      options.config.ascii_only = form == 1;
      options.config.minify = form == 2;
      const Printed p = print_source(std::string(row.source) + ";", options);
      // A fatal assertion only returns from this helper: the remaining rows are skipped, but the
      // calling test runs on.
      ASSERT_EQ(p.err, "") << row.source;
      std::string_view rest;
      const std::u16string value = read_literal(p.kt, &rest);
      EXPECT_EQ(debug_u16(value), debug_u16(row.value))
          << "source: " << row.source << "\nprinted: " << p.kt << "form " << form;
      // Minifying drops the line break after the statement but keeps the semicolon.
      EXPECT_EQ(rest, form == 2 ? ";" : ";\n") << p.kt;
      if (form == 1) {
        EXPECT_TRUE(all_ascii(p.kt)) << p.kt;
      }
    }
  }
}

TEST(LitPrint, SourceStringsKeepTheirValue) {
  expect_values({
      {R"('\\"; evil(); //')", u"\\\"; evil(); //"},
      {R"("it's")", u"it's"},
      {R"('it\'s')", u"it's"},
      {R"('a"b$c')", u"a\"b$c"},
      {R"('$x ${y} $')", u"$x ${y} $"},
      {R"('\x41\v\f\0\x7f\x1b')", u"A\v\f\0\x7f\x1b"sv},
      {R"('\b\t\n\r')", u"\b\t\n\r"},
      {R"('\\')", u"\\"},
      {R"('\u{1F600}')", u"\U0001F600"},
      {R"('\uD83D\uDE00')", u"\U0001F600"},
      {R"('\uD800')", u"\xD800"},
      {R"('a\uDC00b')",
       u"a\xDC00"
       u"b"},
      {R"('\\uD800')", u"\\uD800"},
      {R"('\u2028\u00a0')", u"\u2028\u00A0"},
      {"'line\\\ncont'", u"linecont"},
      {R"('use strict')", u"use strict"},
      {R"('use\x20strict')", u"use strict"},
      {R"("é ü 😀")", u"é ü 😀"},
  });
}

TEST(LitPrint, TemplatesKeepTheirValue) {
  // Line breaks inside a template are normalized, so both CR LF and a lone CR must read back as
  // one LF, while a backslash before a line break removes the break. Dollars and runs of quotes
  // are the delicate cases, since both have a meaning in a Kotlin string: `$${x}` must stay a
  // literal dollar followed by a hole.
  expect_values({
      {"`plain`", u"plain"},
      {"``", u""},
      {"`a$b $ $$`", u"a$b $ $$"},
      {"`\\${x}`", u"${x}"},
      {"`q\"\"\"q`", u"q\"\"\"q"},
      {"`\"\"\"\"\"\"`", u"\"\"\"\"\"\""},
      {"`\"`", u"\""},
      {"`ends \"\"`", u"ends \"\""},
      {"`\"starts`", u"\"starts"},
      {"`\\r\\n\\x01\\u0000 \\t`", u"\r\n\x01\0 \t"sv},
      {"`\\v\\f\\0\\b`", u"\v\f\0\b"sv},
      {"`\\u{1F600}\\uD83D\\uDE00`", u"\U0001F600\U0001F600"},
      {"`a\\`b`", u"a`b"},
      {"`\\\\ \\' \\\"`", u"\\ ' \""},
      {"`line1\r\nline2\rline3`", u"line1\nline2\nline3"},
      {"`a\\\nb`", u"ab"},
      {"`é ü 😀`", u"é ü 😀"},
      // Holes stay holes (read as the marker); the text around them keeps
      // its value, quotes next to the closing delimiter included.
      {"`a${x}\"`", u"a\xFFFF\""},
      {"`\"\"${x}\"\"`", u"\"\"\xFFFF\"\""},
      {"`$${x}`", u"$\xFFFF"},
  });
}

// Strings made by passes carry no raw text: the lexer's lone-surrogate
// escape text in the value stands for the surrogate.
TEST(LitPrint, PassMadeStringsKeepTheirValue) {
  const std::vector<std::pair<std::string_view, std::u16string_view>> rows = {
      {"a\"b$c\\d", u"a\"b$c\\d"},   {"\\uD800x", u"\xD800x"}, {"\\u{DC00}", u"\xDC00"},
      {"\x01\x7f\t", u"\x01\x7f\t"}, {"${'$'}", u"${'$'}"},
  };
  for (const auto& [value, expected] : rows) {
    const std::string text = print_node(build::str(value));
    EXPECT_EQ(debug_u16(read_literal(text)), debug_u16(expected)) << text;
  }
}

TEST(LitPrint, RegexPatternsKeepTheirText) {
  struct Row {
    std::string_view source;
    std::u16string_view pattern;
    std::string_view call;  // the text after the quoted pattern
  };
  const std::vector<Row> rows = {
      {R"(/\d+\$/)", u"\\d+\\$", ".toRegex();\n"},
      {R"(/"q"/)", u"\"q\"", ".toRegex();\n"},
      {R"(/\uD800\u{1F600}/u)", u"\\uD800\\u{1F600}", ".toRegex();\n"},
      {R"(/ab+c/gi)", u"ab+c", ".toRegex(mutableSetOf(RegexOption.IGNORE_CASE));\n"},
      {R"(/x/iu)", u"x", ".toRegex(mutableSetOf(RegexOption.IGNORE_CASE));\n"},
      {R"(/x/mus)", u"x",
       ".toRegex(mutableSetOf(RegexOption.MULTILINE, RegexOption.DOT_MATCHES_ALL));\n"},
      {R"(/x/gimsuy)", u"x",
       ".toRegex(mutableSetOf(RegexOption.IGNORE_CASE, RegexOption.MULTILINE, "
       "RegexOption.DOT_MATCHES_ALL));\n"},
  };
  for (const Row& row : rows) {
    const Printed p = print_source(std::string(row.source) + ";");
    ASSERT_EQ(p.err, "") << row.source;
    std::string_view rest;
    EXPECT_EQ(debug_u16(read_literal(p.kt, &rest)), debug_u16(row.pattern)) << p.kt;
    EXPECT_EQ(rest, row.call) << p.kt;
  }
}

// Every Kotlin hard keyword written as a name: as an identifier where the
// source allows it, as a property and as an object key always.
TEST(LitPrint, KotlinKeywordsAsNamesAreInBackticks) {
  // The size must match the list: with fewer words than 28 the last entries would be empty names,
  // and the loop would print sources such as `a.;`.
  constexpr std::array<std::string_view, 28> kWords = {
      "as",     "break",     "class",  "continue", "do",        "else",  "false",
      "for",    "fun",       "if",     "in",       "interface", "is",    "null",
      "object", "package",   "return", "super",    "this",      "throw", "true",
      "try",    "typealias", "typeof", "val",      "var",       "when",  "while"};
  for (const std::string_view w : kWords) {
    const std::string word(w);
    const std::string quoted = "`" + word + "`";
    Printed p = print_source("a." + word + ";");
    EXPECT_EQ(p.kt, "a." + quoted + ";\n");
    // The bare key and the quoted key are the same name, so both must give the same declaration in
    // backticks.
    p = print_source("x = { " + word + ": 1, \"" + word + "\": 2 };");
    EXPECT_EQ(p.kt, "x = object : KUVJSONObject() {\n    var " + quoted + " = 1\n    var " +
                        quoted + " = 2\n};\n");
  }
  // Only whole names count as keywords: `fun` is quoted and `fun$` is not. A dollar at the start,
  // as in `$el`, does bring backticks.
  expect_rows({
      {"fun;", "`fun`;\n"},
      {"let when = is + object;", "var `when` = `is` + `object`;\n"},
      {"typealias(as);", "`typealias`(`as`);\n"},
      {"$el;", "`$el`;\n"},
      {"x = { $a: 1, \"$b\": 2, \"a-$\": 3 };",
       "x = object : KUVJSONObject() {\n    var `$a` = 1\n    var `$b` = 2\n    var `a-$` = "
       "3\n};\n"},
      {"fun$;", "fun$;\n"},
  });
}

TEST(LitPrint, NumbersMadeByPasses) {
  // These nodes carry only a double, so the printer has to produce the digits itself. Large and
  // small values are written out without an exponent, and negative zero keeps its sign.
  const std::vector<std::pair<double, std::string_view>> rows = {
      {3, "3"},
      {0.1, "0.1"},
      {100, "100"},
      {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"},
      {-2.5, "-2.5"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(print_node(build::num(value)), text) << value;

  // Minified output picks shorter spellings: `1e3` has three characters against four for `1000`,
  // and `.5` loses its zero.
  NodePrint minified;
  minified.config.minify = true;
  EXPECT_EQ(print_node(build::num(1000), minified), "1e3");
  EXPECT_EQ(print_node(build::num(0.5), minified), ".5");
}

TEST(LitPrint, BigIntsMadeByPasses) {
  // The parse result is dereferenced unchecked, so `digits` must be a valid decimal number without
  // a sign; `negative` is applied afterwards. With no raw text, the printer must spell the number
  // from its value.
  auto big = [](std::string_view digits, bool negative) {
    auto v = *kuv_common::BigIntValue::parse(digits, 10);
    if (negative) v = v.negated();
    return kuv_ast::Expr(kuv_ast::Lit(
        kuv_ast::BigInt{.span = SourceSpan(), .value = std::move(v), .raw = std::nullopt}));
  };
  EXPECT_EQ(print_node(big("5", false)), "5n");
  NodePrint minified;
  minified.config.minify = true;
  EXPECT_EQ(print_node(big("5", true), minified), "-5n");
  // Ten to the sixteenth takes 17 decimal digits but 16 characters in hex, prefix included, so hex
  // wins. In the next row the magnitude is two to the 64th, one more than 64 bits can hold, and
  // the minus sign goes before `0x`.
  EXPECT_EQ(print_node(big("10000000000000000", false), minified), "0x2386f26fc10000n");
  EXPECT_EQ(print_node(big("18446744073709551616", true), minified), "-0x10000000000000000n");
}

TEST(LitPrint, Forms) {
  // Numbers from source keep their spelling: the hex form, the underscore and the missing leading
  // zero all survive.
  expect_rows({
      {"true; false; null;", "true;\nfalse;\nnull;\n"},
      {"0xff; 1_000; .5; 10n;", "0xff;\n1_000;\n.5;\n10n;\n"},
  });
  PrintOptions ascii;
  ascii.config.ascii_only = true;
  // The emoji lies above U+FFFF and is escaped as a surrogate pair. A Kotlin raw string does not
  // process backslash escapes, so in the template each such character moves into a hole that holds
  // an ordinary quoted string.
  expect_rows({{"\"é😀\";", "\"\\u00E9\\uD83D\\uDE00\";\n"},
               {"`é😀`;", "\"\"\"${\"\\u00E9\"}${\"\\uD83D\\uDE00\"}\"\"\";\n"}},
              ascii);
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
