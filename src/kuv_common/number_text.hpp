// The shortest decimal digits of a double: the fewest digits that read back
// to the same 64-bit value (std::to_chars' shortest round trip). Every text
// form of a number starts from them; how the digits are laid out (positional,
// exponent, ".0" suffix, the spelling of zero and of non-finite values) is
// each caller's own: the tree's JSON, the options reader's messages, a
// numeric literal's display text and folded string conversions all differ.
#pragma once

#include <cstdint>

namespace kuv_common {

// The value is (negative ? -1 : 1) * 0.d1 d2 ... dn * 10^point, with d1 != 0
// and no trailing zeros in the digits. Zero (of either sign) has the single
// digit "0" and point 1.
struct ShortestDigits {
  char digits[20];  // not NUL-terminated; `count` of them are used
  uint8_t count = 0;
  int16_t point = 0;
  bool negative = false;
};

// Digits of a finite value; NaN and infinities give count 0 (with
// `negative` unset), so each caller spells them itself.
ShortestDigits shortest_digits(double value);

}  // namespace kuv_common
