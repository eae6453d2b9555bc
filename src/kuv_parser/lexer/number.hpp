// Value conversions of numeric literals. The number reader itself is part of
// the lexer (`Lexer::read_number`, `read_token_zero`, `read_int_u32`,
// `ensure_not_ident`, `make_legacy_octal`, implemented in number.cpp): it
// checks the literal's form and assembles the texts, and these functions turn
// the assembled text into the nearest double, once per literal, so that long
// literals keep full precision.
#pragma once

#include <string_view>

namespace kuv_parser::lexer::number {

// Decimal text: digits, an optional `.` with optional digits, an optional
// exponent (`e` or `E`, an optional sign, digits); at least one digit before
// the exponent; no separators. The result is the exact value rounded to the
// nearest double, ties to even, for any number of digits; values beyond the
// double range give +infinity and values too small give 0. Text of any other
// form gives NaN.
double decimal_to_f64(std::string_view text);

// Digits of radix 2, 8, 10 or 16 (no prefix, no separators; hexadecimal
// digits in either case) read as an integer and rounded to the nearest
// double, ties to even; +infinity beyond the range. Empty text gives 0; a
// character that is not a digit of the radix, or another radix, gives NaN.
double radix_digits_to_f64(std::string_view digits, unsigned radix);

}  // namespace kuv_parser::lexer::number
