#include "kuv/options.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "kuv_common/json_string.hpp"
#include "kuv_common/number_text.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_common/white_space.hpp"

namespace kuv {
namespace {

using kuv_common::append_utf8;

// A failure before the position is known in line/column form: `consumed` is
// the number of bytes of the text read when the failure was found, the
// offending byte included.
struct Fail {
  std::string message;
  size_t consumed;
};

template <typename T>
using Read = std::expected<T, Fail>;

// What stands at the start of a value. Scalars are read whole; arrays and
// objects are only looked at, so that a caller can read them its own way.
struct Head {
  enum Kind { Null, Bool, Integer, Float, String, Array, Object } kind;
  bool boolean = false;
  std::string text;  // the decoded string, or the number's display text
};

template <typename T>
    struct IsRecord : std::bool_constant < requires {
  T::fields();
} > {};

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
  const kuv_common::ShortestDigits d = kuv_common::shortest_digits(v);
  const std::string_view digits(d.digits, d.count);
  std::string out;
  if (d.negative) out += '-';
  // Digits before the decimal point.
  const long point = d.point;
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

class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}

  template <typename R>
  Read<R> read_top() {
    R record;
    if (auto r = read_record(record, 0); !r) return std::unexpected(r.error());
    // Whatever follows the top-level value is not examined.
    return record;
  }

 private:
  int peek() const { return pos_ < t_.size() ? static_cast<unsigned char>(t_[pos_]) : -1; }

  void skip_ws() {
    while (pos_ < t_.size()) {
      const auto c = static_cast<unsigned char>(t_[pos_]);
      if (!kuv_common::is_white_space(c, kuv_common::WhiteSpace::Json)) break;
      ++pos_;
    }
  }

  // A failure at the byte under the cursor (consumed with it).
  std::unexpected<Fail> at_byte(std::string msg) const {
    return std::unexpected(Fail{std::move(msg), pos_ + 1});
  }
  std::unexpected<Fail> at_eof(std::string msg) const {
    return std::unexpected(Fail{std::move(msg), t_.size()});
  }

  std::unexpected<Fail> mismatch(const Head& found, std::string_view wanted,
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

  // Reads a scalar whole, or stops in front of `[` or `{`.
  Read<Head> read_head() {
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

  Read<Head> read_ident(std::string_view word, Head value) {
    ++pos_;
    for (size_t i = 1; i < word.size(); ++i) {
      int c = peek();
      if (c == -1) return at_eof("EOF while parsing a value");
      if (c != word[i]) return at_byte("expected ident");
      ++pos_;
    }
    return value;
  }

  bool digit_here() const {
    int c = peek();
    return c >= '0' && c <= '9';
  }

  Read<Head> read_number() {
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
      long magnitude = static_cast<long>(int_end - digits_start) - 1;
      size_t e = text.find_first_of("eE");
      if (e != std::string_view::npos) {
        std::string_view exp_digits = text.substr(e + 1);
        if (!exp_digits.empty() && (exp_digits[0] == '+' || exp_digits[0] == '-'))
          exp_digits.remove_prefix(1);
        long ev = 0;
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

  Read<uint32_t> read_hex4() {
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

  // After the opening quote; leaves the cursor after the closing quote.
  Read<bool> read_string_body(std::string& out) {
    for (;;) {
      // Copy a run of plain bytes at once.
      size_t run = pos_;
      while (run < t_.size()) {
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
            if (peek() != '\\' || pos_ + 1 >= t_.size() || t_[pos_ + 1] != 'u') {
              if (peek() == -1) return at_eof("unexpected end of hex escape");
              return at_byte("unexpected end of hex escape");
            }
            pos_ += 2;
            auto low = read_hex4();
            if (!low) return std::unexpected(low.error());
            if (*low < 0xDC00 || *low > 0xDFFF)
              return std::unexpected(Fail{"lone leading surrogate in hex escape", pos_});
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_utf8(out, code);
          continue;
        }
        default:
          return at_byte("invalid escape");
      }
      ++pos_;
    }
  }

  Read<bool> enter(int depth) const {
    if (depth >= kMaxOptionsDepth) return at_byte("recursion limit exceeded");
    return true;
  }

  // Reads and discards any value, as for an unrecognised key.
  Read<bool> skip_value(int depth) {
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
      return read_members(depth, [&](const std::string&, size_t) { return skip_value(depth + 1); });
    }
    return true;
  }

  // The elements of an array after its `[`; `element` reads one. `full`
  // answers, after a comma, whether the array has had all the elements it
  // may hold (a record's positional form holds one per field).
  template <typename F, typename Full>
  Read<bool> read_list(F&& element, Full&& full) {
    skip_ws();
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    if (peek() == -1) return at_eof("EOF while parsing a list");
    for (;;) {
      if (auto r = element(); !r) return r;
      skip_ws();
      int c = peek();
      if (c == -1) return at_eof("EOF while parsing a list");
      if (c == ']') {
        ++pos_;
        return true;
      }
      if (c != ',') return at_byte("expected `,` or `]`");
      ++pos_;
      skip_ws();
      if (peek() == ']') return at_byte("trailing comma");
      if (peek() == -1) return at_eof("EOF while parsing a value");
      if (full()) return at_byte("trailing characters");
    }
  }

  template <typename F>
  Read<bool> read_list(F&& element) {
    return read_list(std::forward<F>(element), [] { return false; });
  }

  // The members of an object after its `{`; `member` reads the value of the
  // member whose decoded key and key end it is given.
  template <typename F>
  Read<bool> read_members(int, F&& member) {
    skip_ws();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      int c = peek();
      if (c == -1) return at_eof("EOF while parsing an object");
      if (c != '"') return at_byte("key must be a string");
      ++pos_;
      std::string key;
      if (auto r = read_string_body(key); !r) return r;
      size_t key_end = pos_;
      skip_ws();
      c = peek();
      if (c == -1) return at_eof("EOF while parsing an object");
      if (c != ':') return at_byte("expected `:`");
      ++pos_;
      if (auto r = member(key, key_end); !r) return r;
      skip_ws();
      c = peek();
      if (c == -1) return at_eof("EOF while parsing an object");
      if (c == '}') {
        ++pos_;
        return true;
      }
      if (c != ',') return at_byte("expected `,` or `}`");
      ++pos_;
      skip_ws();
      if (peek() == '}') return at_byte("trailing comma");
      if (peek() == -1) return at_eof("EOF while parsing a value");
    }
  }

  Read<bool> read_field(bool& out, int) {
    auto head = read_head();
    if (!head) return std::unexpected(head.error());
    if (head->kind != Head::Bool) return mismatch_here(*head, "a boolean");
    out = head->boolean;
    return true;
  }

  Read<bool> read_field(std::string& out, int) {
    auto head = read_head();
    if (!head) return std::unexpected(head.error());
    if (head->kind != Head::String) return mismatch_here(*head, "a string");
    out = std::move(head->text);
    return true;
  }

  Read<bool> read_field(std::optional<std::string>& out, int) {
    auto head = read_head();
    if (!head) return std::unexpected(head.error());
    if (head->kind == Head::Null) {
      out.reset();
      return true;
    }
    if (head->kind != Head::String) return mismatch_here(*head, "a string");
    out = std::move(head->text);
    return true;
  }

  Read<bool> read_field(std::vector<kuv_common::InternedStr>& out, int depth) {
    auto head = read_head();
    if (!head) return std::unexpected(head.error());
    if (head->kind != Head::Array) return mismatch_here(*head, "a sequence");
    if (auto r = enter(depth); !r) return r;
    ++pos_;
    out.clear();
    return read_list([&]() -> Read<bool> {
      auto item = read_head();
      if (!item) return std::unexpected(item.error());
      if (item->kind != Head::String) return mismatch_here(*item, "an Atom");
      out.emplace_back(item->text);
      return true;
    });
  }

  template <typename R>
  requires IsRecord<R>::value Read<bool> read_field(R& out, int depth) {
    return read_record(out, depth + 1);
  }

  // A mismatch for the head just read: a scalar is positioned at its last
  // byte, an array or object at the byte before its bracket.
  std::unexpected<Fail> mismatch_here(const Head& head, std::string_view wanted) const {
    return mismatch(head, wanted, pos_);
  }

  template <typename R>
  Read<bool> read_record(R& out, int depth) {
    auto head = read_head();
    if (!head) return std::unexpected(head.error());
    if (head->kind != Head::Array && head->kind != Head::Object)
      return mismatch_here(*head, R::kName);
    if (auto r = enter(depth); !r) return r;
    ++pos_;
    constexpr auto fields = R::fields();
    constexpr size_t count = std::tuple_size_v<decltype(fields)>;

    if (head->kind == Head::Object) {
      std::array<bool, count> seen{};
      return read_members(depth, [&](const std::string& key, size_t key_end) -> Read<bool> {
        std::optional<Read<bool>> result;
        size_t index = 0;
        std::apply(
            [&](auto... field) {
              (
                  [&] {
                    if (!result && key == field.key) {
                      if (seen[index]) {
                        result = std::unexpected(Fail{"duplicate field `" + key + "`", key_end});
                      } else {
                        seen[index] = true;
                        result = read_member_value(out, field, depth);
                      }
                    }
                    ++index;
                  }(),
                  ...);
            },
            fields);
        if (!result) return skip_value(depth + 1);
        return *result;
      });
    }

    // Positional form: elements fill the fields in declared order.
    size_t index = 0;
    return read_list(
        [&] {
          std::optional<Read<bool>> result;
          size_t i = 0;
          std::apply(
              [&](auto... field) {
                (
                    [&] {
                      if (i++ == index) result = read_member_value(out, field, depth);
                    }(),
                    ...);
              },
              fields);
          ++index;
          return *result;
        },
        [&] { return index == count; });
  }

  template <typename R, auto Member>
  Read<bool> read_member_value(R& out, OptionField<Member>, int depth) {
    return read_field(out.*Member, depth);
  }

  std::string_view t_;
  size_t pos_ = 0;
};

OptionsError locate(std::string_view text, const Fail& fail) {
  size_t consumed = std::min(fail.consumed, text.size());
  size_t line = 1, line_start = 0;
  for (size_t i = 0; i < consumed; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return OptionsError{fail.message + " at line " + std::to_string(line) + " column " +
                      std::to_string(consumed - line_start)};
}

template <typename R>
std::expected<R, OptionsError> read_options(std::string_view text) {
  Reader reader(text);
  auto result = reader.read_top<R>();
  if (!result) return std::unexpected(locate(text, result.error()));
  return std::move(*result);
}

}  // namespace

std::expected<ParseOptions, OptionsError> read_parse_options(std::string_view text) {
  return read_options<ParseOptions>(text);
}

std::expected<KotlinOptions, OptionsError> read_kotlin_options(std::string_view text) {
  return read_options<KotlinOptions>(text);
}

std::expected<SwiftOptions, OptionsError> read_swift_options(std::string_view text) {
  return read_options<SwiftOptions>(text);
}

}  // namespace kuv
