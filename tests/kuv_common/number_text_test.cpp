/*
 * Checks the decimal digits that shortest_digits picks for a double, first against a table of edge
 * values and then against random bit patterns. The digits are read as a fraction, 0.DIGITS times
 * ten to the power of point. The random test turns them back into a double to prove that they are
 * exact, then tries one digit fewer to prove that they are minimal.
 */
#include "kuv_common/number_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using kuv_common::shortest_digits;

// The value the digits stand for, read back by the standard reader.
double read_back(const kuv_common::ShortestDigits& d) {
  // For 1200 the digits are "12" and the point is 4, so the text is "0.12e4".
  std::string text =
      (d.negative ? "-0." : "0.") + std::string(d.digits, d.count) + "e" + std::to_string(d.point);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

TEST(ShortestDigits, BoundaryValues) {
  struct Case {
    const char* name;
    double value;
    const char* digits;
    int point;
    bool negative;
  };
  // For 1e-7 the digit "1" stands for 0.1, which needs a point of -6. Zero has one digit and point
  // 1, and keeps its sign.
  const Case cases[] = {
      {"zero", 0.0, "0", 1, false},
      {"negative zero", -0.0, "0", 1, true},
      {"one", 1.0, "1", 1, false},
      {"1e21", 1e21, "1", 22, false},
      {"1e-7", 1e-7, "1", -6, false},
      {"0.1 + 0.2", 0.1 + 0.2, "30000000000000004", 0, false},
      {"2^53 + 2", 9007199254740994.0, "9007199254740994", 16, false},
      {"2^64", 18446744073709551616.0, "18446744073709552", 20, false},
      {"smallest subnormal", 5e-324, "5", -323, false},
      {"negative smallest subnormal", -5e-324, "5", -323, true},
      {"smallest normal", std::numeric_limits<double>::min(), "22250738585072014", -307, false},
      {"largest", std::numeric_limits<double>::max(), "17976931348623157", 309, false},
      {"trailing zeros dropped", 1200.0, "12", 4, false},
  };
  for (const auto& c : cases) {
    const auto d = shortest_digits(c.value);
    EXPECT_EQ(std::string(d.digits, d.count), c.digits) << c.name;
    EXPECT_EQ(d.point, c.point) << c.name;
    EXPECT_EQ(d.negative, c.negative) << c.name;
  }
}

TEST(ShortestDigits, NonFiniteValuesHaveNoDigits) {
  // Each caller spells these itself (null, NaN, Infinity, ...).
  for (double v : {std::nan(""), -std::nan(""), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    const auto d = shortest_digits(v);
    // A count of 0 marks these values, as even zero has one digit. The sign is not reported
    // either, so a caller must look at the double itself for it.
    EXPECT_EQ(d.count, 0) << v;
    EXPECT_FALSE(d.negative) << v;
  }
}

TEST(ShortestDigits, ReadBackToTheSameBitsWithNoDigitToSpare) {
  std::mt19937_64 rng(20261212);
  for (int i = 0; i < 20000; ++i) {
    // Random bits, unlike random numbers from a range, spread over all exponents and both signs.
    // The fixed seed repeats the same values on each run.
    uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    const auto d = shortest_digits(v);
    ASSERT_GT(d.count, 0) << v;
    ASSERT_LE(d.count, 17) << v;
    if (v != 0) {
      EXPECT_NE(d.digits[0], '0') << v;
    }
    if (d.count > 1) {
      EXPECT_NE(d.digits[d.count - 1], '0') << v;
    }
    const double back = read_back(d);
    // Comparing bytes also tells -0.0 from 0.0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
    // One digit fewer (at the precision the standard library rounds to) no
    // longer reads back, so the digits are the shortest.
    if (d.count > 1) {
      char buf[64];
      // Scientific form has one digit before the point, so a precision of count - 2 prints count -
      // 1 digits: 17 digits become 16.
      auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, d.count - 2);
      double shorter = 0;
      std::from_chars(buf, r.ptr, shorter);
      EXPECT_NE(shorter, v) << v;
    }
  }
}

}  // namespace
