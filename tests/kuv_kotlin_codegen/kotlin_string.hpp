// Reads a Kotlin string literal the way the Kotlin compiler would, giving
// its value as UTF-16 code units, so tests check printed strings by the
// value a Kotlin program sees rather than by their spelling.
//
// Escaped strings ("..."): the escapes \t \b \n \r \' \" \\ \$ and \uXXXX;
// any other escape, a raw line break or the end of the text is an error.
// Raw strings ("""..."""): no escapes; a run of three or more quotes ends the
// string, the quotes before its last three being part of the value.
// In both, "$" followed by a letter, "_" or "{" starts a template: a hole
// holding a character literal ('c', escapes allowed) or an escaped string
// literal adds that text; any other hole (`${x}`, `$x`) adds the marker
// U+FFFF.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "kuv_common/utf8.hpp"

namespace kuv_kotlin_codegen::test {

inline constexpr char16_t kHoleMarker = 0xFFFF;

struct KotlinString {
  std::u16string value;
  size_t length = 0;  // bytes of the literal in the text
};

class KotlinStringReader {
 public:
  explicit KotlinStringReader(std::string_view text) : text_(text) {}

  // The literal at the start of the text, or nullopt with `error` set.
  std::optional<KotlinString> read() {
    KotlinString out;
    bool ok = false;
    if (text_.substr(0, 3) == "\"\"\"") {
      pos_ = 3;
      ok = raw(out.value);
    } else if (text_.substr(0, 1) == "\"") {
      pos_ = 1;
      ok = escaped(out.value);
    } else {
      error = "no string literal";
    }
    if (!ok) return std::nullopt;
    out.length = pos_;
    return out;
  }

  std::string error;

 private:
  bool fail(std::string message) {
    error = message + " at byte " + std::to_string(pos_);
    return false;
  }

  static void append(std::u16string& out, char32_t c) {
    if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }

  bool next_char(char32_t& c) {
    if (pos_ >= text_.size()) return fail("unterminated literal");
    const auto ch = kuv_common::decode_utf8(text_, pos_);
    if (!ch.ok) return fail("ill-formed UTF-8");
    c = ch.c;
    pos_ += ch.len;
    return true;
  }

  // After a backslash: one escape, as a UTF-16 unit.
  bool escape(std::u16string& out) {
    char32_t c = 0;
    if (!next_char(c)) return false;
    switch (c) {
      case 't':
        out += u'\t';
        return true;
      case 'b':
        out += u'\b';
        return true;
      case 'n':
        out += u'\n';
        return true;
      case 'r':
        out += u'\r';
        return true;
      case '\'':
      case '"':
      case '\\':
      case '$':
        out += static_cast<char16_t>(c);
        return true;
      case 'u': {
        if (pos_ + 4 > text_.size()) return fail("short \\u escape");
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
          const char h = text_[pos_++];
          int d = -1;
          if (h >= '0' && h <= '9') d = h - '0';
          if (h >= 'a' && h <= 'f') d = h - 'a' + 10;
          if (h >= 'A' && h <= 'F') d = h - 'A' + 10;
          if (d < 0) return fail("bad \\u escape");
          v = v * 16 + static_cast<uint32_t>(d);
        }
        out += static_cast<char16_t>(v);
        return true;
      }
      default:
        return fail("illegal escape");
    }
  }

  // After "$": a template or a literal dollar sign.
  bool dollar(std::u16string& out) {
    if (pos_ >= text_.size()) {
      out += u'$';
      return true;
    }
    const char n = text_[pos_];
    const bool ident = n == '_' || (n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z');
    if (ident) {
      while (pos_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
        ++pos_;
      out += kHoleMarker;
      return true;
    }
    if (n != '{') {
      out += u'$';
      return true;
    }
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\'') {
      ++pos_;
      char32_t c = 0;
      if (!next_char(c)) return false;
      if (c == '\\') {
        if (!escape(out)) return false;
      } else {
        append(out, c);
      }
      if (text_.substr(pos_, 2) != "'}") return fail("bad character hole");
      pos_ += 2;
      return true;
    }
    if (pos_ < text_.size() && text_[pos_] == '"' && text_.substr(pos_, 3) != "\"\"\"") {
      ++pos_;
      if (!escaped(out)) return false;
      if (text_.substr(pos_, 1) != "}") return fail("bad string hole");
      ++pos_;
      return true;
    }
    const size_t close = text_.find('}', pos_);
    if (close == std::string_view::npos) return fail("unterminated hole");
    pos_ = close + 1;
    out += kHoleMarker;
    return true;
  }

  bool escaped(std::u16string& out) {
    while (true) {
      char32_t c = 0;
      if (!next_char(c)) return false;
      if (c == '"') return true;
      if (c == '\n' || c == '\r') return fail("line break in a string");
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (c == '$') {
        if (!dollar(out)) return false;
      } else {
        append(out, c);
      }
    }
  }

  bool raw(std::u16string& out) {
    while (true) {
      char32_t c = 0;
      if (!next_char(c)) return false;
      if (c == '"') {
        size_t run = 1;
        while (pos_ < text_.size() && text_[pos_] == '"') {
          ++run;
          ++pos_;
        }
        if (run >= 3) {
          out.append(run - 3, u'"');
          return true;
        }
        out.append(run, u'"');
      } else if (c == '$') {
        if (!dollar(out)) return false;
      } else {
        append(out, c);
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// Shows UTF-16 text in failure messages.
inline std::string debug_u16(std::u16string_view s) {
  std::string out;
  for (const char16_t u : s) {
    if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      char buf[12];
      std::snprintf(buf, sizeof buf, "<%04X>", static_cast<unsigned>(u));
      out += buf;
    }
  }
  return out;
}

}  // namespace kuv_kotlin_codegen::test
