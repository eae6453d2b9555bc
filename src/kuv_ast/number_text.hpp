// Text forms of a numeric literal's value.
//
// They lay out the shortest round-trip digits (kuv_common::shortest_digits)
// in the display form that literal names and messages use.
#pragma once

#include <cstdint>
#include <string>

#include "kuv_common/number_text.hpp"

namespace kuv_ast {

// The digits come from the shared routine.
using kuv_common::shortest_digits;
using kuv_common::ShortestDigits;

// The display text of a number: "NaN", "Infinity", "-Infinity", otherwise the
// shortest digits in positional notation without an exponent and without a
// fractional part when there is none: 5, 0.5, -0, 1e21 as a 1 followed by 21
// zeros, 1e-7 as 0.0000001.
std::string number_display(double value);
// Appends the display text to `out` (no temporary string).
void append_number_display(std::string& out, double value);

}  // namespace kuv_ast
