/*
 * Spells a double in positional notation by placing the decimal point among its shortest digits;
 * NaN and the infinities return early because they have no digits to place.
 */
#include "kuv_ast/number_text.hpp"

#include <cmath>

namespace kuv_ast {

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
  // For 1e-7 the digits are `1` and the point is -6, so six zeros follow `0.`.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out.append(d.digits, static_cast<size_t>(n));
  } else if (point < n) {
    out.append(d.digits, static_cast<size_t>(point));
    out.push_back('.');
    out.append(d.digits + point, static_cast<size_t>(n - point));
  } else {
    // For 1e21, one digit and point 22 give 21 zeros.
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
