#include "kuv_ast/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace kuv_ast {

ShortestDigits shortest_digits(double value) {
  ShortestDigits out;
  if (!std::isfinite(value)) return out;
  out.negative = std::signbit(value);
  double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    out.digits[0] = '0';
    out.count = 1;
    out.point = 1;
    return out;
  }
  // The scientific form of the shortest round-trip conversion gives exactly
  // the digits we need: "d.ddde[+-]xx".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  if (res.ec != std::errc()) return out;  // cannot happen with a 64-byte buffer
  const char* p = buf;
  const char* end = res.ptr;
  int exponent = 0;
  bool exp_negative = false;
  for (; p != end && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && out.count < sizeof out.digits) out.digits[out.count++] = *p;
  }
  if (p != end) ++p;  // 'e'
  if (p != end && (*p == '+' || *p == '-')) exp_negative = *p++ == '-';
  for (; p != end; ++p) exponent = exponent * 10 + (*p - '0');
  if (exp_negative) exponent = -exponent;
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  out.point = static_cast<int16_t>(exponent + 1);
  return out;
}

void append_number_display(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
    return;
  }
  ShortestDigits d = shortest_digits(value);
  if (d.negative) out.push_back('-');
  const int n = d.count;
  const int point = d.point;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out.append(d.digits, static_cast<size_t>(n));
  } else if (point < n) {
    out.append(d.digits, static_cast<size_t>(point));
    out.push_back('.');
    out.append(d.digits + point, static_cast<size_t>(n - point));
  } else {
    out.append(d.digits, static_cast<size_t>(n));
    out.append(static_cast<size_t>(point - n), '0');
  }
}

std::string number_display(double value) {
  std::string out;
  append_number_display(out, value);
  return out;
}

}  // namespace kuv_ast
