#include "kuv_common/big_int.hpp"

#include <gtest/gtest.h>

#include <utility>

using kuv_common::BigIntValue;

TEST(BigIntValue, ParsesEachRadixAndSplitsIntoU32Digits) {
  struct Case {
    std::string_view digits;
    unsigned radix;
    std::string decimal;
    std::vector<uint32_t> u32;
  } cases[] = {
      {"0", 10, "0", {}},
      {"ff", 16, "255", {255}},
      {"100000000", 16, "4294967296", {0, 1}},
      {"777", 8, "511", {511}},
      {"1010", 2, "10", {10}},
      {"123456789012345678901234567890",
       10,
       "123456789012345678901234567890",
       {0x4E3F0AD2u, 0xC373E0EEu, 0x8EE90FF6u, 0x1u}},
  };
  for (const auto& c : cases) {
    auto v = BigIntValue::parse(c.digits, c.radix);
    ASSERT_TRUE(v) << c.digits;
    EXPECT_EQ(v->to_string(), c.decimal);
    EXPECT_EQ(v->to_u32_digits(), c.u32) << c.digits;
  }
  EXPECT_FALSE(BigIntValue::parse("12a", 10));
  EXPECT_FALSE(BigIntValue::parse("8", 8));
}

TEST(BigIntValue, SignCopyAndCompare) {
  auto v = *BigIntValue::parse("42", 10);
  BigIntValue n = v.negated();
  EXPECT_TRUE(n.is_negative());
  EXPECT_EQ(n.to_string(), "-42");
  EXPECT_EQ(n.to_u32_digits(), std::vector<uint32_t>{42});
  BigIntValue copy = n;
  EXPECT_EQ(copy, n);
  EXPECT_LT(n.compare(v), 0);
  EXPECT_EQ(BigIntValue(7).to_double(), 7.0);
}

TEST(BigIntValue, MovedFromValueReadsAsZeroAndStillCopies) {
  auto source = *BigIntValue::parse("123456789012345678901234567890", 10);
  BigIntValue taken = std::move(source);
  EXPECT_EQ(taken.to_string(), "123456789012345678901234567890");

  // Everything a tree does with a literal's value must survive the husk
  // left behind by the move: copy, copy-assign, negate, compare, print.
  BigIntValue copy(source);
  EXPECT_TRUE(copy.is_zero());
  EXPECT_EQ(copy.to_string(), "0");
  BigIntValue assigned(5);
  assigned = source;
  EXPECT_TRUE(assigned.is_zero());
  EXPECT_EQ(source.negated().to_string(), "0");
  EXPECT_EQ(source, BigIntValue());
  EXPECT_TRUE(source.to_u32_digits().empty());
  EXPECT_EQ(source.to_double(), 0.0);

  // A copy of the husk is an ordinary value again.
  copy = copy.negated();
  EXPECT_FALSE(copy.is_negative());
  BigIntValue grown = *BigIntValue::parse("7", 10);
  copy = grown;
  EXPECT_EQ(copy.to_string(), "7");
}
