#include "kuv_kotlin_codegen/helpers.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "kuv_common/number_text.hpp"
#include "kuv_common/utf8.hpp"

namespace kuv_kotlin_codegen {

namespace {

using namespace kuv_ast;

void append_u_escape(std::string& out, uint32_t unit) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", unit & 0xFFFF);
  out += buf;
}

// What a Kotlin string literal ("...") writes as an escape.
constexpr kuv_codegen::CharEscape kEscapes[] = {{'\\', "\\\\"}, {'"', "\\\""}, {'$', "\\$"},
                                                {'\n', "\\n"},   {'\r', "\\r"},  {'\t', "\\t"},
                                                {'\b', "\\b"}};

// Appends `c` the way a Kotlin string literal holds it.
void append_escaped(std::string& out, char32_t c) {
  if (c < 0x80 && kuv_codegen::append_listed_escape(out, c, kEscapes)) return;
  if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
    append_u_escape(out, c);
  } else {
    kuv_common::append_utf8(out, c);
  }
}

std::string quote(std::string_view text, bool surrogate_markers) {
  return kuv_codegen::quote_string(
      text, surrogate_markers, [](std::string& out, char32_t c) { append_escaped(out, c); },
      [](std::string& out, uint32_t surrogate) { append_u_escape(out, surrogate); });
}

// A Kotlin raw string cannot hold these as themselves: they go into a
// `${"..."}` hole.
bool needs_hole(char32_t c) {
  return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF);
}

// Appends one character of a template's value to raw-string text.
struct RawStringText {
  std::string& out;
  bool ascii_only;
  int quote_run = 0;  // quotes written as themselves just before

  void hole(char32_t c) {
    out += "${\"";
    if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      append_u_escape(out, 0xD800 + (v >> 10));
      append_u_escape(out, 0xDC00 + (v & 0x3FF));
    } else if (c >= 0x80) {
      append_u_escape(out, c);
    } else {
      append_escaped(out, c);
    }
    out += "\"}";
    quote_run = 0;
  }

  void put(char32_t c) {
    if (c == '$') {
      out += "${'$'}";
      quote_run = 0;
    } else if (c == '"') {
      // A third quote in a row would end the raw string.
      if (quote_run == 2) {
        out += "${'\"'}";
        quote_run = 0;
      } else {
        out += '"';
        ++quote_run;
      }
    } else if (needs_hole(c) || (ascii_only && c >= 0x80)) {
      hole(c);
    } else {
      kuv_common::append_utf8(out, c);
      quote_run = 0;
    }
  }
};

}  // namespace

std::string get_quoted_utf16(std::string_view text, kuv_ast::EsVersion /*target*/) {
  return quote(text, true);
}

std::string get_double_quoted(std::string_view text) { return quote(text, false); }

std::string get_template_element_from_raw(std::string_view raw, bool ascii_only) {
  std::string out;
  out.reserve(raw.size());
  RawStringText sink{.out = out, .ascii_only = ascii_only};
  for (const char32_t c : kuv_codegen::cooked_template(raw)) sink.put(c);
  return out;
}

std::string minify_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::array<char, 64> buf;
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  std::string text(buf.data(), end);
  // Integral values within the 64-bit range: hexadecimal when shorter. The
  // bound is checked before the cast, which is undefined out of range.
  if (std::trunc(value) == value && std::fabs(value) < 9223372036854775808.0) {
    const auto magnitude = static_cast<uint64_t>(std::fabs(value));
    char hex[32];
    std::snprintf(hex, sizeof hex, "%s0x%llx", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude));
    if (std::string_view(hex).size() < text.size()) text = hex;
  }
  if (text.starts_with("0.")) {
    text.erase(0, 1);
  } else if (text.starts_with("-0.")) {
    text.erase(1, 1);
  }
  size_t zeros = 0;
  while (zeros < text.size() && text[text.size() - 1 - zeros] == '0') ++zeros;
  if (zeros >= 3 && text.find_first_of(".ex") == std::string::npos) {
    text.resize(text.size() - zeros);
    text += "e" + std::to_string(zeros);
  }
  return text;
}

bool is_kotlin_hard_keyword(std::string_view name) {
  static constexpr std::array<std::string_view, 28> kWords = {
      "as",     "break",     "class",  "continue", "do",        "else",  "false",
      "for",    "fun",       "if",     "in",       "interface", "is",    "null",
      "object", "package",   "return", "super",    "this",      "throw", "true",
      "try",    "typealias", "typeof", "val",      "var",       "when",  "while"};
  for (const std::string_view w : kWords) {
    if (w == name) return true;
  }
  return false;
}

// A quoted Kotlin string with every character outside ASCII as `\uXXXX`
// (a pair of them above U+FFFF); the escapes already present stay.
std::string ascii_only_escapes(std::string_view quoted) {
  std::string out;
  out.reserve(quoted.size());
  size_t i = 0;
  while (i < quoted.size()) {
    const auto b = static_cast<unsigned char>(quoted[i]);
    if (b < 0x80) {
      out += quoted[i++];
      continue;
    }
    const auto ch = kuv_common::decode_utf8(quoted, i);
    const char32_t c = ch.ok ? ch.c : kuv_common::kReplacementChar;
    i += ch.len;
    if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      append_u_escape(out, 0xD800 + (v >> 10));
      append_u_escape(out, 0xDC00 + (v & 0x3FF));
    } else {
      append_u_escape(out, c);
    }
  }
  return out;
}

}  // namespace kuv_kotlin_codegen
