/*
 * Turns string values, template pieces and numbers into Swift source text and tests names against
 * a keyword table. Both quoting functions go through `quote`, while the template function decodes
 * its raw text and walks it itself; all of them hand single characters to `append_escaped`, so a
 * rule changed there can reach every kind of literal. `minify_number` builds several spellings of
 * one value and keeps the shortest. Nothing here holds state between calls.
 */
#include "kuv_swift_codegen/helpers.hpp"

#include <array>
#include <cmath>
#include <cstdio>

#include "kuv_common/utf8.hpp"

namespace kuv_swift_codegen {

namespace {

void append_u_escape(std::string& out, char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(c));
  out += buf;
}

// What a one-line Swift string literal ("...") writes as an escape.
constexpr kuv_codegen::CharEscape kOneLineEscapes[] = {
    {'\\', "\\\\"}, {'"', "\\\""}, {'\0', "\\0"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}};
// What a multi-line one writes as an escape: tabs and line breaks stand as
// themselves, but a raw CR would read as a line break (LF).
constexpr kuv_codegen::CharEscape kMultiLineEscapes[] = {
    {'\\', "\\\\"}, {'"', "\\\""}, {'\0', "\\0"}, {'\t', "\t"}, {'\n', "\n"}, {'\r', "\\r"}};

// Appends `c` the way a Swift string literal holds it: in a one-line
// literal and in a multi-line one alike, since every double quote is
// escaped and line breaks are escaped where the literal needs it.
void append_escaped(std::string& out, char32_t c, bool ascii_only, bool multi_line) {
  if (c < 0x80 &&
      kuv_codegen::append_listed_escape(out, c, multi_line ? kMultiLineEscapes : kOneLineEscapes)) {
    return;
  }
  // Must come before the UTF-8 branch, since a surrogate code point has no valid UTF-8 form.
  if (c >= 0xD800 && c <= 0xDFFF) {
    // A Swift string holds no lone surrogate.
    out += "\\u{FFFD}";
  } else if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029 || (ascii_only && c >= 0x80)) {
    append_u_escape(out, c);
  } else {
    kuv_common::append_utf8(out, c);
  }
}

std::string quote(std::string_view text, bool surrogate_markers, bool ascii_only) {
  return kuv_codegen::quote_string(
      text, surrogate_markers,
      [ascii_only](std::string& out, char32_t c) { append_escaped(out, c, ascii_only, false); },
      [](std::string& out, uint32_t /*surrogate*/) { out += "\\u{FFFD}"; });
}

}  // namespace

// The result depends on `text` and `ascii_only` alone; the Swift escapes are the same for every
// target.
std::string get_quoted_utf16(std::string_view text, kuv_ast::EsVersion /*target*/,
                             bool ascii_only) {
  return quote(text, true, ascii_only);
}

std::string get_double_quoted(std::string_view text, bool ascii_only) {
  return quote(text, false, ascii_only);
}

std::string get_template_element_from_raw(std::string_view raw, bool ascii_only) {
  std::string out;
  out.reserve(raw.size());
  // Decoding comes before escaping, so a source escape is not escaped twice: a raw backslash and
  // `n` become one real line break. A backslash left in the decoded text is doubled, so a `\(` in
  // the value cannot start an interpolation.
  for (const char32_t c : kuv_codegen::cooked_template(raw)) {
    append_escaped(out, c, ascii_only, true);
  }
  return out;
}

// A later spelling replaces an earlier one only when strictly shorter. So 1000 becomes `1e3`,
// while 1000000000001 becomes `0xe8d4a51001`, 12 characters against 13.
std::string minify_number(double value) {
  const std::string plain = kuv_codegen::plain_decimal(value);
  std::string best = plain;
  // The range test guards the cast below, as converting a double that the integer type cannot hold
  // is undefined.
  if (std::isfinite(value) && std::trunc(value) == value &&
      std::fabs(value) <= 9223372036854775808.0) {
    // 2^63 itself has no signed 64-bit form: its magnitude goes unsigned.
    const auto magnitude = static_cast<unsigned long long>(std::fabs(value));
    // The sign is written apart because `%llx` takes an unsigned value. Sign, `0x`, 16 digits and
    // NUL need at most 20 bytes.
    char hex[32];
    std::snprintf(hex, sizeof hex, "%s0x%llx", std::signbit(value) ? "-" : "", magnitude);
    if (std::string_view(hex).size() < plain.size()) best = hex;
  }
  std::string t = plain;
  if (t.starts_with("0.")) {
    t.erase(0, 1);
  } else if (t.starts_with("-0.")) {
    t.erase(1, 1);
  }
  // 0.00012 arrives here as `.00012`: three zeros and the digits `12` give `12e-5`, the exponent
  // counting all places after the point. A negative number starts with `-` and does not enter this
  // branch.
  if (t.size() >= 4 && t.starts_with(".000")) {
    size_t zeros = 0;
    while (1 + zeros < t.size() && t[1 + zeros] == '0') ++zeros;
    const std::string digits = t.substr(1 + zeros);
    t = digits + "e-" + std::to_string(digits.size() + zeros);
  } else if (t.size() >= 3 && t.ends_with("000")) {
    // 12000 keeps `12` and gains `e3`. Fewer than three zeros would save nothing: `1e2` is as long
    // as `100`.
    size_t zeros = 0;
    while (zeros < t.size() && t[t.size() - 1 - zeros] == '0') ++zeros;
    t.resize(t.size() - zeros);
    t += "e" + std::to_string(zeros);
  }
  return t.size() < best.size() ? t : best;
}

bool is_swift_keyword(std::string_view name) {
  // The count must match the list: a larger one would leave empty entries, and an empty name would
  // then test as a keyword. Words such as `self` and `nil` are not listed and test false.
  static constexpr std::array<std::string_view, 47> kWords = {"associatedtype",
                                                              "as",
                                                              "await",
                                                              "break",
                                                              "case",
                                                              "catch",
                                                              "class",
                                                              "continue",
                                                              "default",
                                                              "defer",
                                                              "deinit",
                                                              "do",
                                                              "else",
                                                              "enum",
                                                              "extension",
                                                              "fallthrough",
                                                              "fileprivate",
                                                              "for",
                                                              "func",
                                                              "guard",
                                                              "if",
                                                              "import",
                                                              "in",
                                                              "init",
                                                              "inout",
                                                              "internal",
                                                              "is",
                                                              "let",
                                                              "operator",
                                                              "precedencegroup",
                                                              "private",
                                                              "protocol",
                                                              "public",
                                                              "repeat",
                                                              "rethrows",
                                                              "return",
                                                              "static",
                                                              "struct",
                                                              "subscript",
                                                              "switch",
                                                              "throw",
                                                              "throws",
                                                              "try",
                                                              "typealias",
                                                              "var",
                                                              "where",
                                                              "while"};
  for (const std::string_view w : kWords) {
    if (w == name) return true;
  }
  return false;
}

}  // namespace kuv_swift_codegen
