// Text-to-number and ToInt32 conversions, exactly as ECMAScript defines them
// (StringToNumber and ToInt32), so that folded constants match what the
// program would compute at run time.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "kuv_common/white_space.hpp"
#include "kuv_utils/expr_ext.hpp"
#include "kuv_utils/node_access.hpp"

namespace kuv_utils {

namespace {

// The conversion ignores ECMAScript white space and line terminators around
// the number.
std::string_view trim(std::string_view s) {
  return kuv_common::trim_white_space(s, kuv_common::WhiteSpace::Numeric);
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Hexadecimal, octal or binary integer digits, rounded to the nearest float.
double parse_radix(std::string_view digits, int radix) {
  if (digits.empty()) return kNaN;
  for (char c : digits) {
    if (digit_value(c) >= radix) return kNaN;
  }
  std::string hex;
  std::string_view text = digits;
  if (radix != 16) {
    // Rewrite the digits in hexadecimal through their bits, so that the one
    // correctly rounding reader does the conversion.
    int bits_per_digit = radix == 8 ? 3 : 1;
    std::string bits;
    bits.reserve(digits.size() * bits_per_digit);
    for (char c : digits) {
      int v = digit_value(c);
      for (int b = bits_per_digit - 1; b >= 0; --b) bits.push_back(((v >> b) & 1) ? '1' : '0');
    }
    size_t pad = (4 - bits.size() % 4) % 4;
    bits.insert(0, pad, '0');
    hex.reserve(bits.size() / 4);
    for (size_t i = 0; i < bits.size(); i += 4) {
      int v = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
              (bits[i + 3] - '0');
      hex.push_back("0123456789abcdef"[v]);
    }
    text = hex;
  }
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::hex);
  if (r.ec == std::errc::result_out_of_range) return kInf;
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return kNaN;
  return v;
}

// A decimal literal without sign: digits with an optional point and fraction
// (at least one digit in all), then an optional exponent. None when the text
// is anything else.
std::optional<double> parse_decimal(std::string_view s) {
  size_t i = 0, n = s.size();
  size_t int_digits = 0, frac_digits = 0;
  // Decimal exponent of the first non-zero digit, for out-of-range results.
  int64_t lead_exp = 0;
  bool seen_nonzero = false;
  size_t int_start = i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  int_digits = i - int_start;
  for (size_t k = int_start; k < i; ++k) {
    if (s[k] != '0') {
      lead_exp = static_cast<int64_t>(i - k) - 1;
      seen_nonzero = true;
      break;
    }
  }
  if (i < n && s[i] == '.') {
    ++i;
    size_t frac_start = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    frac_digits = i - frac_start;
    if (!seen_nonzero) {
      for (size_t k = frac_start; k < i; ++k) {
        if (s[k] != '0') {
          lead_exp = -static_cast<int64_t>(k - frac_start) - 1;
          seen_nonzero = true;
          break;
        }
      }
    }
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  int64_t exp = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    size_t exp_start = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
      if (exp < 1'000'000'000) exp = exp * 10 + (s[i] - '0');
      ++i;
    }
    if (i == exp_start) return std::nullopt;
    if (neg) exp = -exp;
  }
  if (i != n) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + n, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a float: the magnitude decides which.
    return seen_nonzero && lead_exp + exp > 0 ? kInf : 0.0;
  }
  if (r.ec != std::errc() || r.ptr != s.data() + n) return std::nullopt;
  return v;
}

}  // namespace

NumValue num_from_str(std::string_view text) {
  if (text.find('\v') != std::string_view::npos) return NumValue::unknown();
  std::string_view s = trim(text);
  if (s.empty()) return NumValue::known(0.0);
  if (s.size() >= 2 && s[0] == '0') {
    switch (s[1]) {
      case 'x':
      case 'X':
        return NumValue::known(parse_radix(s.substr(2), 16));
      case 'o':
      case 'O':
        return NumValue::known(parse_radix(s.substr(2), 8));
      case 'b':
      case 'B':
        return NumValue::known(parse_radix(s.substr(2), 2));
      default:
        break;
    }
  }
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Only this spelling names infinity; "inf", "INF" and "infinity" do not.
  if (s == "Infinity") return NumValue::known(negative ? -kInf : kInf);
  std::optional<double> v = parse_decimal(s);
  if (!v) return NumValue::known(kNaN);
  return NumValue::known(negative ? -*v : *v);
}

int32_t to_int32(double x) {
  if (!std::isfinite(x)) return 0;
  double t = std::trunc(x);
  if (t >= -2147483648.0 && t <= 2147483647.0) return static_cast<int32_t>(t);
  double m = std::fmod(t, 4294967296.0);  // exact, keeps the sign of t
  if (m < 0) m += 4294967296.0;
  return static_cast<int32_t>(static_cast<uint32_t>(m));
}

}  // namespace kuv_utils
