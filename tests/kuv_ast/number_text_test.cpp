/*
 * Checks how doubles are turned into text, both as finished display strings and as the bare
 * shortest digits with a decimal position. The display tests compare against exact strings, then
 * parse results back to confirm that nothing was lost. Display text is positional at every
 * magnitude tested, so no expected string has an exponent.
 */
#include "kuv_ast/number_text.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kuv_ast {
namespace {

struct DisplayCase {
  const char* name;
  double value;
  std::string text;
};

// Digits are the fewest that still identify the double, not its exact binary expansion. The double
// for 1e23 is really 99999999999999991611392, yet a 1 with 23 zeros reads back to it, so that is
// what is expected.
TEST(NumberDisplayTest, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<DisplayCase> cases = {
      {"zero", 0.0, "0"},
      {"negative zero keeps its sign", -0.0, "-0"},
      {"one has no fraction", 1.0, "1"},
      {"integer", 100.0, "100"},
      {"negative integer", -42.0, "-42"},
      {"half", 0.5, "0.5"},
      {"mixed", 12.34, "12.34"},
      {"negative mixed", -1.5, "-1.5"},
      {"one tenth", 0.1, "0.1"},
      {"inexact sum shows all needed digits", 0.1 + 0.2, "0.30000000000000004"},
      {"third", 1.0 / 3.0, "0.3333333333333333"},
      {"two to the 53", 9007199254740992.0, "9007199254740992"},
      {"ten to the 21 has no exponent", 1e21, "1000000000000000000000"},
      {"ten to the 23 is not the exact binary value", 1e23, "100000000000000000000000"},
      {"large non-power", 1.2345678901234568e20, "123456789012345680000"},
      {"1e-7 written out", 1e-7, "0.0000001"},
      {"1.5e-7 written out", 1.5e-7, "0.00000015"},
      {"small fraction", 0.001234, "0.001234"},
      {"NaN", std::nan(""), "NaN"},
      {"infinity", inf, "Infinity"},
      {"negative infinity", -inf, "-Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_display(c.value), c.text) << c.name;
  }
}

TEST(NumberDisplayTest, ExtremesAreFullyPositional) {
  std::string max = number_display(DBL_MAX);
  // The shortest form is 1.7976931348623157e308: 17 digits, then 292 zeros to fill the 309 integer
  // places.
  EXPECT_EQ(max, "17976931348623157" + std::string(292, '0'));

  std::string tiny = number_display(std::numeric_limits<double>::denorm_min());
  // The smallest subnormal shortens to 5e-324, so 323 zeros stand between the point and the 5.
  EXPECT_EQ(tiny, "0." + std::string(323, '0') + "5");

  std::string neg_tiny = number_display(-DBL_MIN);
  EXPECT_EQ(neg_tiny, "-0." + std::string(307, '0') + "22250738585072014");
}

TEST(NumberDisplayTest, TextReadsBackToSameValue) {
  const std::vector<double> values = {0.1,  2.5e-5, 123.456, 9.999999999999999e22,
                                      4.35, 1e-10,  7e15,    3.14159};
  for (double v : values) {
    std::string text = number_display(v);
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    // The comparison is exact, with no tolerance, because the text must parse to the identical
    // double.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

TEST(NumberDisplayTest, AppendDoesNotClobber) {
  std::string out = "x=";
  append_number_display(out, 2.5);
  EXPECT_EQ(out, "x=2.5");
}

// The value equals 0.DIGITS times ten to the power of point: 12.34 is 0.1234 * 10^2, and 1e-6 is
// 0.1 * 10^-5. Trailing zeros are dropped, so 100 is "1" with point 3. Zero is the digit "0" with
// point 1, and its sign is kept in negative.
TEST(ShortestDigitsTest, DigitsAndPoint) {
  struct Case {
    double value;
    std::string digits;
    int point;
    bool negative;
  };
  const std::vector<Case> cases = {
      {1.0, "1", 1, false},   {1e16, "1", 17, false},    {1.234e33, "1234", 34, false},
      {1e-6, "1", -5, false}, {-1.5e-7, "15", -6, true}, {12.34, "1234", 2, false},
      {0.0, "0", 1, false},   {-0.0, "0", 1, true},      {100.0, "1", 3, false},
  };
  for (const auto& c : cases) {
    ShortestDigits d = shortest_digits(c.value);
    // The string is built from count, so the check does not rely on a terminator after the digits.
    EXPECT_EQ(std::string(d.digits, d.count), c.digits) << c.value;
    EXPECT_EQ(d.point, c.point) << c.value;
    EXPECT_EQ(d.negative, c.negative) << c.value;
  }
  // A count of 0 marks values without digits, NaN and the infinities; zero itself has count 1.
  EXPECT_EQ(shortest_digits(std::nan("")).count, 0);
  EXPECT_EQ(shortest_digits(-std::numeric_limits<double>::infinity()).count, 0);
}

}  // namespace
}  // namespace kuv_ast
