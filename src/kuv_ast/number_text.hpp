// Text forms of a numeric literal's value.
//
// All of them start from the same digits: the shortest decimal digit string
// that reads back to the same 64-bit value. How those digits are laid out
// (positional, exponent, ".0" suffix) differs per consumer, so the digit
// extraction is exposed on its own.
#pragma once

#include <cstdint>
#include <string>

namespace kuv_ast {

// The value is (negative ? -1 : 1) * 0.d1 d2 ... dn * 10^point, with d1 != 0
// and no trailing zeros in the digits. Zero has the single digit "0" and
// point 1. Only meaningful for finite values.
struct ShortestDigits {
  char digits[20];  // not NUL-terminated; `count` of them are used
  uint8_t count = 0;
  int16_t point = 0;
  bool negative = false;
};

// Digits of a finite value (NaN and infinities give count 0).
ShortestDigits shortest_digits(double value);

// The display text of a number: "NaN", "Infinity", "-Infinity", otherwise the
// shortest digits in positional notation without an exponent and without a
// fractional part when there is none: 5, 0.5, -0, 1e21 as a 1 followed by 21
// zeros, 1e-7 as 0.0000001.
std::string number_display(double value);
// Appends the display text to `out` (no temporary string).
void append_number_display(std::string& out, double value);

}  // namespace kuv_ast
