#include "kuv_common/number_text.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kuv_common {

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

}  // namespace kuv_common
