// Reads a Swift string literal the way the Swift compiler would, giving its
// value as Unicode scalars, so tests check printed strings by the value a
// Swift program sees rather than by their spelling.
//
// One-line literals ("..."): the escapes \0 \\ \t \n \r \" \' and \u{n} (1
// to 8 hex digits, a scalar value); any other escape, a raw line break or
// the end of the text is an error. Multi-line literals ("""<LF>...<LF>"""):
// the same escapes, raw line feeds and tabs allowed, a raw CR an error (the
// reader expects the printer to escape it), the line breaks after the
// opening and before the closing delimiter not part of the value, and an
// unescaped run of three quotes ending the literal. In both, "\(" starts an
// interpolation, which adds the marker U+FFFF and ends at the matching ")".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kuv_common/utf8.hpp"

namespace kuv_swift_codegen::test {

inline constexpr char32_t kInterpolation = 0xFFFF;

class SwiftStringReader {
 public:
  explicit SwiftStringReader(std::string_view text) : text_(text) {}

  // The value of the literal that makes up the whole text, or nullopt with
  // `error` set.
  std::optional<std::u32string> read() {
    std::u32string value;
    bool ok = false;
    if (text_.starts_with("\"\"\"\n")) {
      pos_ = 4;
      ok = body(value, true);
    } else if (text_.starts_with("\"")) {
      pos_ = 1;
      ok = body(value, false);
    } else {
      fail("no string literal");
    }
    if (!ok) return std::nullopt;
    if (pos_ != text_.size()) {
      fail("text after the literal");
      return std::nullopt;
    }
    return value;
  }

  std::string error;

 private:
  bool fail(const std::string& message) {
    error = message + " at byte " + std::to_string(pos_);
    return false;
  }

  bool body(std::u32string& value, bool multi) {
    while (true) {
      if (pos_ >= text_.size()) return fail(("unterminated"));
      if (multi && text_.substr(pos_).starts_with("\n\"\"\"")) {
        pos_ += 4;
        return true;
      }
      if (multi && text_.substr(pos_).starts_with("\"\"\"")) {
        return fail(("closing delimiter not on its own line"));
      }
      const auto ch = kuv_common::decode_utf8(text_, pos_);
      if (!ch.ok) return fail(("bad UTF-8"));
      const char32_t c = ch.c;
      if (!multi && c == '"') {
        pos_ += 1;
        return true;
      }
      if (c == '\r' || (!multi && c == '\n')) return fail(("raw line break"));
      if (c != '\\') {
        value.push_back(c);
        pos_ += ch.len;
        continue;
      }
      ++pos_;
      if (!escape(value)) return false;
    }
  }

  bool escape(std::u32string& value) {
    if (pos_ >= text_.size()) return fail(("lone backslash"));
    const char e = text_[pos_++];
    switch (e) {
      case '0':
        value.push_back(0);
        return true;
      case '\\':
      case '"':
      case '\'':
        value.push_back(static_cast<char32_t>(e));
        return true;
      case 't':
        value.push_back('\t');
        return true;
      case 'n':
        value.push_back('\n');
        return true;
      case 'r':
        value.push_back('\r');
        return true;
      case 'u': {
        if (pos_ >= text_.size() || text_[pos_] != '{') return fail(("bad \\u"));
        const size_t close = text_.find('}', pos_);
        if (close == std::string_view::npos || close == pos_ + 1 || close - pos_ - 1 > 8) {
          return fail(("bad \\u{}"));
        }
        uint32_t v = 0;
        for (size_t k = pos_ + 1; k < close; ++k) {
          const char d = text_[k];
          const int digit = d >= '0' && d <= '9'   ? d - '0'
                            : d >= 'a' && d <= 'f' ? d - 'a' + 10
                            : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                   : -1;
          if (digit < 0) return fail(("bad hex digit"));
          v = v * 16 + static_cast<uint32_t>(digit);
        }
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
          return fail(("not a scalar value"));
        }
        value.push_back(v);
        pos_ = close + 1;
        return true;
      }
      case '(': {
        int depth = 1;
        while (pos_ < text_.size() && depth > 0) {
          if (text_[pos_] == '(') ++depth;
          if (text_[pos_] == ')') --depth;
          ++pos_;
        }
        if (depth != 0) return fail(("unclosed interpolation"));
        value.push_back(kInterpolation);
        return true;
      }
      default:
        --pos_;
        return fail(("invalid escape"));
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// The value of a whole Swift string literal, or nullopt.
inline std::optional<std::u32string> swift_value(std::string_view literal, std::string* error) {
  SwiftStringReader reader(literal);
  auto value = reader.read();
  if (!value && error != nullptr) *error = reader.error;
  return value;
}

}  // namespace kuv_swift_codegen::test
