/*
 * Reads JSON text from front to back, with each step moving the shared position `pos_`.
 * `read_head` recognises the next value: it consumes scalars whole and leaves `pos_` on the
 * bracket of an array or object, which the caller then steps over. The `read_field` overloads
 * check the kind found and store the result, while `skip_value` walks past a value nobody wants. A
 * failure travels up as a message with a count of consumed bytes, and `locate` turns that count
 * into a line and column.
 */
#include "kuv_common/json_record.hpp"

#include <charconv>
#include <cmath>

#include "kuv_common/json_string.hpp"
#include "kuv_common/number_text.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_common/white_space.hpp"

namespace kuv_common::json_record_detail {
namespace {

std::string quote_json(std::string_view s) {
  std::string out;
  kuv_common::append_json_string(out, s);
  return out;
}

// The shortest digits that read back to the same double, written in plain
// decimal notation (1e20 is 100000000000000000000.0, 1.5e-7 is 0.00000015,
// 2^64 is 18446744073709552000.0), always with a fraction so that it reads
// as a floating-point number.
std::string float_text(double v) {
  // Only finite values reach here; anything else reads as a zero of its sign.
  if (!std::isfinite(v)) return std::signbit(v) ? "-0.0" : "0.0";
  // The digits are read as 0.DIGITS times ten to the power `point`, so 1.5e-7 arrives as "15" with
  // point -6.
  const kuv_common::ShortestDigits d = kuv_common::shortest_digits(v);
  const std::string_view digits(d.digits, d.count);
  std::string out;
  if (d.negative) out += '-';
  // Digits before the decimal point.
  const long point = d.point;
  // A point of -6 with "15" writes "0.", six zeros and "15"; a point of 21 with "1" pads twenty
  // zeros before ".0"; a point of 1 with "125" splits into "1.25".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
  return out;
}

}  // namespace

void Reader::skip_ws() {
  while (pos_ < t_.size()) {
    const auto c = static_cast<unsigned char>(t_[pos_]);
    if (!kuv_common::is_white_space(c, kuv_common::WhiteSpace::Json)) break;
    ++pos_;
  }
}

// `consumed` comes from the caller, so the error can point elsewhere than `pos_`. Strings are
// quoted with JSON escapes, which keeps quotes and control characters in them readable in the
// message.
std::unexpected<Fail> Reader::mismatch(const Head& found, std::string_view wanted,
                                       size_t consumed) const {
  std::string msg = "invalid type: ";
  switch (found.kind) {
    case Head::Null:
      msg += "null";
      break;
    case Head::Bool:
      msg += found.boolean ? "boolean `true`" : "boolean `false`";
      break;
    case Head::Integer:
      msg += "integer `" + found.text + "`";
      break;
    case Head::Float:
      msg += "floating point `" + found.text + "`";
      break;
    case Head::String:
      msg += "string " + quote_json(found.text);
      break;
    case Head::Array:
      msg += "sequence";
      break;
    case Head::Object:
      msg += "map";
      break;
  }
  msg += ", expected ";
  msg += wanted;
  return std::unexpected(Fail{std::move(msg), consumed});
}

// For '[' and '{' nothing but leading white space is consumed, so a caller can still report a
// wrong kind or refuse the depth before going in. Numbers and strings are validated and decoded in
// full here, even if the caller drops them.
Read<Head> Reader::read_head() {
  skip_ws();
  int c = peek();
  switch (c) {
    case -1:
      return at_eof("EOF while parsing a value");
    case 'n':
      return read_ident("null", Head{Head::Null, false, {}});
    case 't':
      return read_ident("true", Head{Head::Bool, true, {}});
    case 'f':
      return read_ident("false", Head{Head::Bool, false, {}});
    case '"': {
      ++pos_;
      Head h{Head::String, false, {}};
      if (auto r = read_string_body(h.text); !r) return std::unexpected(r.error());
      return h;
    }
    case '[':
      return Head{Head::Array, false, {}};
    case '{':
      return Head{Head::Object, false, {}};
    default:
      if (c == '-' || (c >= '0' && c <= '9')) return read_number();
      return at_byte("expected value");
  }
}

// The caller has already matched the first letter, so comparison starts at the second. On "nulx"
// the error is raised with `pos_` on the "x"; what follows a complete word is left to the caller.
Read<Head> Reader::read_ident(std::string_view word, Head value) {
  ++pos_;
  for (size_t i = 1; i < word.size(); ++i) {
    int c = peek();
    if (c == -1) return at_eof("EOF while parsing a value");
    if (c != word[i]) return at_byte("expected ident");
    ++pos_;
  }
  return value;
}

// The grammar is checked by hand before any conversion: "01", "-x" and "1.x" are refused here, and
// text that ends after "-", "." or "e" is reported as an early end.
Read<Head> Reader::read_number() {
  size_t start = pos_;
  bool negative = false;
  if (peek() == '-') {
    negative = true;
    ++pos_;
    if (peek() == -1) return at_eof("EOF while parsing a value");
    if (!digit_here()) return at_byte("invalid number");
  }
  if (peek() == '0') {
    ++pos_;
    if (digit_here()) return at_byte("invalid number");
  } else {
    while (digit_here()) ++pos_;
  }
  bool integral = true;
  if (peek() == '.') {
    integral = false;
    ++pos_;
    if (peek() == -1) return at_eof("EOF while parsing a value");
    if (!digit_here()) return at_byte("invalid number");
    while (digit_here()) ++pos_;
  }
  long exponent_sign = 1;
  if (peek() == 'e' || peek() == 'E') {
    integral = false;
    ++pos_;
    if (peek() == '+' || peek() == '-') {
      if (peek() == '-') exponent_sign = -1;
      ++pos_;
    }
    if (peek() == -1) return at_eof("EOF while parsing a value");
    if (!digit_here()) return at_byte("invalid number");
    while (digit_here()) ++pos_;
  }
  std::string_view text = t_.substr(start, pos_ - start);
  if (integral) {
    // The sign picks the type, so integers from -2^63 up to 2^64 - 1 stay exact. One below that
    // range, -9223372036854775809, fails the conversion, falls through to the double and reads as
    // -9223372036854776000.0.
    if (negative) {
      int64_t v;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec == std::errc() && p == text.data() + text.size())
        return Head{Head::Integer, false, std::to_string(v)};
    } else {
      uint64_t v;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec == std::errc() && p == text.data() + text.size())
        return Head{Head::Integer, false, std::to_string(v)};
    }
    // Too large for a 64-bit integer: read as a floating-point number.
  }
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow from the decimal exponent.
    size_t digits_start = negative ? 1 : 0;
    size_t int_end = text.find_first_of(".eE", digits_start);
    if (int_end == std::string_view::npos) int_end = text.size();
    // This is the power of ten of the first digit, before the written exponent is added. For 1e400
    // it ends at 0 + 400 and the number is refused; for 123e-400 it ends at 2 - 400 = -398 and the
    // value becomes 0.0.
    long magnitude = static_cast<long>(int_end - digits_start) - 1;
    size_t e = text.find_first_of("eE");
    if (e != std::string_view::npos) {
      std::string_view exp_digits = text.substr(e + 1);
      if (!exp_digits.empty() && (exp_digits[0] == '+' || exp_digits[0] == '-'))
        exp_digits.remove_prefix(1);
      long ev = 0;
      // Capping after each digit stops a very long exponent from overflowing a 64-bit `ev`, while
      // its size still decides the sign of `magnitude`.
      for (char ch : exp_digits) ev = std::min<long>(ev * 10 + (ch - '0'), 1L << 40);
      magnitude += exponent_sign * ev;
    }
    if (text[digits_start] == '0' || magnitude < 0) {
      v = negative ? -0.0 : 0.0;
    } else {
      return std::unexpected(Fail{"number out of range", pos_});
    }
  }
  return Head{Head::Float, false, float_text(v)};
}

// Consumes exactly four digits of either case: "00e9" gives 14 * 16 + 9 = 233. On a bad digit
// `pos_` stays on it.
Read<uint32_t> Reader::read_hex4() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    int c = peek();
    if (c == -1) return at_eof("EOF while parsing a string");
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return at_byte("invalid escape");
    v = v * 16 + static_cast<uint32_t>(d);
    ++pos_;
  }
  return v;
}

// Expects `pos_` just after the opening quote and leaves it just after the closing one. Text is
// appended to `out`, which holds the part decoded so far if the read fails.
Read<bool> Reader::read_string_body(std::string& out) {
  for (;;) {
    // Copy a run of plain bytes at once.
    size_t run = pos_;
    while (run < t_.size()) {
      // Without the unsigned type, bytes of 0x80 and above could compare as negative, and UTF-8
      // text would be taken for control characters.
      unsigned char c = static_cast<unsigned char>(t_[run]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++run;
    }
    out.append(t_.substr(pos_, run - pos_));
    pos_ = run;
    int c = peek();
    if (c == -1) return at_eof("EOF while parsing a string");
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c < 0x20)
      return at_byte("control character (\\u0000-\\u001F) found while parsing a string");
    ++pos_;  // the backslash
    int e = peek();
    if (e == -1) return at_eof("EOF while parsing a string");
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        ++pos_;
        auto cp = read_hex4();
        if (!cp) return std::unexpected(cp.error());
        uint32_t code = *cp;
        if (code >= 0xDC00 && code <= 0xDFFF)
          return std::unexpected(Fail{"lone leading surrogate in hex escape", pos_});
        if (code >= 0xD800 && code <= 0xDBFF) {
          // The end is tested before the byte after the backslash is looked at, since the text may
          // stop there.
          if (peek() != '\\' || pos_ + 1 >= t_.size() || t_[pos_ + 1] != 'u') {
            if (peek() == -1) return at_eof("unexpected end of hex escape");
            return at_byte("unexpected end of hex escape");
          }
          pos_ += 2;
          auto low = read_hex4();
          if (!low) return std::unexpected(low.error());
          if (*low < 0xDC00 || *low > 0xDFFF)
            return std::unexpected(Fail{"lone leading surrogate in hex escape", pos_});
          // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        }
        append_utf8(out, code);
        // `read_hex4` has already passed the last digit, so the shared step below would swallow
        // the next character.
        continue;
      }
      default:
        return at_byte("invalid escape");
    }
    ++pos_;
  }
}

// Scalars are finished once `read_head` returns. Containers recurse with `depth + 1`, and `enter`
// is asked before each descent. Skipped text must still be well formed, so a bad escape in an
// ignored member fails the read.
Read<bool> Reader::skip_value(int depth) {
  auto head = read_head();
  if (!head) return std::unexpected(head.error());
  if (head->kind == Head::Array) {
    if (auto r = enter(depth); !r) return r;
    ++pos_;
    return read_list([&] { return skip_value(depth + 1); });
  }
  if (head->kind == Head::Object) {
    if (auto r = enter(depth); !r) return r;
    ++pos_;
    return read_members([&](const std::string&, size_t) { return skip_value(depth + 1); });
  }
  return true;
}

// The depth goes unused because a scalar does not nest. `out` keeps its old value on failure.
Read<bool> Reader::read_field(bool& out, int) {
  auto head = read_head();
  if (!head) return std::unexpected(head.error());
  if (head->kind != Head::Bool) return mismatch_here(*head, "a boolean");
  out = head->boolean;
  return true;
}

Read<bool> Reader::read_field(std::string& out, int) {
  auto head = read_head();
  if (!head) return std::unexpected(head.error());
  if (head->kind != Head::String) return mismatch_here(*head, "a string");
  out = std::move(head->text);
  return true;
}

Read<bool> Reader::read_field(std::vector<InternedStr>& out, int depth) {
  auto head = read_head();
  if (!head) return std::unexpected(head.error());
  if (head->kind != Head::Array) return mismatch_here(*head, "a sequence");
  if (auto r = enter(depth); !r) return r;
  ++pos_;
  // Earlier contents are dropped only once an array is found; if a later item fails, `out` holds
  // the items before it.
  out.clear();
  return read_list([&]() -> Read<bool> {
    auto item = read_head();
    if (!item) return std::unexpected(item.error());
    if (item->kind != Head::String) return mismatch_here(*item, "an Atom");
    // Interning copies new text into the table, so the handle does not depend on `item`. Inside a
    // request the name may be released after that request ends.
    out.emplace_back(item->text);
    return true;
  });
}

RecordError locate(std::string_view text, const Fail& fail) {
  // A count beyond the end is cut back so that the scan stays inside `text`.
  size_t consumed = std::min(fail.consumed, text.size());
  size_t line = 1, line_start = 0;
  for (size_t i = 0; i < consumed; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return RecordError{fail.message + " at line " + std::to_string(line) + " column " +
                     std::to_string(consumed - line_start)};
}

}  // namespace kuv_common::json_record_detail
