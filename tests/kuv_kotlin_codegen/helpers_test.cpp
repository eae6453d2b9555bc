// Tests of the printer's pure helpers. String results are checked by the
// value a Kotlin compiler would read from them (decoded here by a small
// reader of Kotlin string and raw-string literals), not only by their text.
#include "kuv_kotlin_codegen/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_ast/es_version.hpp"
#include "kuv_common/utf8.hpp"

namespace kuv_kotlin_codegen {
namespace {

using U16 = std::u16string;
using namespace std::string_view_literals;

void append_units(U16& out, char32_t c) {
  if (c > 0xFFFF) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

U16 units(std::string_view utf8) {
  U16 out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto ch = kuv_common::decode_utf8(utf8, i);
    append_units(out, ch.c);
    i += ch.len;
  }
  return out;
}

bool starts_template(std::string_view rest) {
  return !rest.empty() &&
         (rest[0] == '{' || rest[0] == '_' || std::isalpha(static_cast<unsigned char>(rest[0])));
}

// The value of a Kotlin "..." literal starting at text[i]; advances i past
// it. Nothing: not a valid literal without templates.
std::optional<U16> read_kotlin_string(std::string_view text, size_t& i) {
  if (i >= text.size() || text[i] != '"') return std::nullopt;
  ++i;
  U16 out;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (c == '\n' || c == '\r') return std::nullopt;
    if (c == '$' && starts_template(text.substr(i + 1))) return std::nullopt;
    if (c != '\\') {
      const auto ch = kuv_common::decode_utf8(text, i);
      append_units(out, ch.c);
      i += ch.len;
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    const char e = text[i + 1];
    i += 2;
    switch (e) {
      case 't':
        out += u'\t';
        break;
      case 'b':
        out += u'\b';
        break;
      case 'n':
        out += u'\n';
        break;
      case 'r':
        out += u'\r';
        break;
      case '\'':
        out += u'\'';
        break;
      case '"':
        out += u'"';
        break;
      case '\\':
        out += u'\\';
        break;
      case '$':
        out += u'$';
        break;
      case 'u': {
        if (i + 4 > text.size()) return std::nullopt;
        char16_t v = 0;
        for (int k = 0; k < 4; ++k) {
          const char h = text[i + k];
          if (!std::isxdigit(static_cast<unsigned char>(h))) return std::nullopt;
          v = static_cast<char16_t>(v * 16 + (std::isdigit(static_cast<unsigned char>(h))
                                                  ? h - '0'
                                                  : (std::tolower(h) - 'a' + 10)));
        }
        out += v;
        i += 4;
        break;
      }
      default:
        return std::nullopt;  // Kotlin knows no other escape
    }
  }
  return std::nullopt;
}

std::optional<U16> kotlin_string_value(std::string_view literal) {
  size_t i = 0;
  auto value = read_kotlin_string(literal, i);
  if (!value || i != literal.size()) return std::nullopt;
  return value;
}

// The value of the text between the quotes of a Kotlin """...""" literal,
// where the only templates allowed are ${'c'} and ${"..."}.
std::optional<U16> raw_string_value(std::string_view body) {
  if (body.find("\"\"\"") != std::string_view::npos) return std::nullopt;
  U16 out;
  size_t i = 0;
  while (i < body.size()) {
    if (body[i] == '$' && starts_template(body.substr(i + 1))) {
      if (body.substr(i, 2) != "${") return std::nullopt;
      i += 2;
      if (body[i] == '\'' && i + 3 < body.size() && body[i + 2] == '\'' && body[i + 3] == '}') {
        out += static_cast<char16_t>(body[i + 1]);
        i += 4;
        continue;
      }
      auto inner = read_kotlin_string(body, i);
      if (!inner || i >= body.size() || body[i] != '}') return std::nullopt;
      ++i;
      out += *inner;
      continue;
    }
    if (body[i] == '\r') return std::nullopt;  // not kept as itself by a raw string
    const auto ch = kuv_common::decode_utf8(body, i);
    append_units(out, ch.c);
    i += ch.len;
  }
  return out;
}

struct QuoteRow {
  std::string_view value;  // the string's value as the tree holds it
  U16 expected;            // the value Kotlin must read
};

TEST(GetQuotedUtf16, KotlinReadsTheSourceValue) {
  const std::vector<QuoteRow> rows = {
      {"plain", u"plain"},
      // Text that would end the literal and run as code if a backslash stayed single.
      {"\\\"; evil(); //", u"\\\"; evil(); //"},
      {"$name ${x} $", u"$name ${x} $"},
      {"tab\there\nline\rcr\bbs", u"tab\there\nline\rcr\bbs"},
      {"nul\0vt\v ff\f esc\x1b del\x7f"sv, U16(u"nul\0vt\v ff\f esc\x1b del\x7f"sv)},
      {"'single' \"double\"", u"'single' \"double\""},
      {"\u00e9\u4e2d\U0001F600\u2028\uFEFF", u"\u00e9\u4e2d\U0001F600\u2028\uFEFF"},
      // The lexer's kept escapes of lone surrogates.
      {"a\\uD800b\\u{DC00}c", U16(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00) + u"c"},
      // A backslash before other text stays a backslash.
      {"\\u0041 \\x41 \\d", u"\\u0041 \\x41 \\d"},
  };
  for (const auto& row : rows) {
    const std::string quoted = get_quoted_utf16(row.value, kuv_ast::EsVersion::latest());
    EXPECT_EQ(kotlin_string_value(quoted), row.expected) << quoted;
  }
}

TEST(GetQuotedUtf16, EscapesOnlyWhatKotlinNeeds) {
  EXPECT_EQ(get_quoted_utf16("\t\n\u00e9\\\"$", kuv_ast::EsVersion::latest()),
            "\"\\t\\n\u00e9\\\\\\\"\\$\"");
  EXPECT_EQ(get_quoted_utf16(std::string_view("\0\x1f", 2), kuv_ast::EsVersion::Es5),
            "\"\\u0000\\u001F\"");
}

TEST(GetDoubleQuoted, KotlinReadsTheText) {
  for (const std::string_view text : {"a\"b$c", "\\", "\\uD800", "x\ny\u2029"}) {
    EXPECT_EQ(kotlin_string_value(get_double_quoted(text)), units(text)) << text;
  }
  EXPECT_EQ(get_double_quoted("say \"$x\""), "\"say \\\"\\$x\\\"\"");
}

struct TemplateRow {
  std::string_view raw;  // the element as written between the backquotes
  U16 expected;          // the template's value
};

TEST(GetTemplateElementFromRaw, KotlinRawStringReadsTheTemplateValue) {
  const std::vector<TemplateRow> rows = {
      {"plain text", u"plain text"},
      {"$x ${y} $", u"$x ${y} $"},
      {"\\${x}", u"${x}"},
      {"\\n\\t\\r\\b\\f\\v\\0", U16(u"\n\t\r\b\f\v\0"sv)},
      {"\\x41\\u0042\\u{1F600}\\uD83D\\uDE00", u"AB\U0001F600\U0001F600"},
      {"\\uD800!", U16(1, char16_t(0xD800)) + u"!"},
      {"\\\\ \\` \\' \\\" \\$", u"\\ ` ' \" $"},
      {"a\\\nb", u"ab"},
      {"line\r\nnext\rlast", u"line\nnext\nlast"},
      {"\"\"\" and \"\"\"\"\"\"", u"\"\"\" and \"\"\"\"\"\""},
      {"\u00e9\U0001F600", u"\u00e9\U0001F600"},
      {"ends with \\", u"ends with \\"},
  };
  for (const auto& row : rows) {
    const std::string text = get_template_element_from_raw(row.raw, false);
    EXPECT_EQ(raw_string_value(text), row.expected) << row.raw << " -> " << text;
  }
}

TEST(GetTemplateElementFromRaw, AsciiOnlyEscapesTheRest) {
  const std::string text = get_template_element_from_raw("\u00e9\U0001F600", true);
  EXPECT_TRUE(kuv_common::is_ascii(text)) << text;
  EXPECT_EQ(raw_string_value(text), U16(u"\u00e9\U0001F600"));
}

TEST(MinifyNumber, ShortestTextReadsBack) {
  EXPECT_EQ(minify_number(0.5), ".5");
  EXPECT_EQ(minify_number(-0.25), "-.25");
  EXPECT_EQ(minify_number(1000), "1e3");
  EXPECT_EQ(minify_number(255), "255");
  EXPECT_EQ(minify_number(1099511627775.0), "0xffffffffff");
  EXPECT_EQ(minify_number(-4294967296.0), "-4294967296");
  // Out of the 64-bit range: never cast, still read back.
  for (const double v : {1e300, -1e300, 9.3e18, 1.5}) {
    const std::string text = minify_number(v);
    EXPECT_EQ(std::stod(text.starts_with(".") ? "0" + text : text), v) << text;
  }
}

TEST(KotlinHardKeyword, KnowsTheReservedWords) {
  for (const std::string_view w :
       {"fun", "val", "var", "when", "is", "in", "object", "typealias", "as", "typeof"})
    EXPECT_TRUE(is_kotlin_hard_keyword(w)) << w;
  for (const std::string_view w : {"value", "data", "open", "it", "suspend", ""})
    EXPECT_FALSE(is_kotlin_hard_keyword(w)) << w;
}

}  // namespace
}  // namespace kuv_kotlin_codegen
