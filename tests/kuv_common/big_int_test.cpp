#include "kuv_common/big_int.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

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

TEST(BigIntValue, LongValuesReadAlikeInEveryRadix) {
  // Digit groups meet the 64-bit steps of a decimal read and the 32-bit
  // words of the others: values just below and at 10^19 and 2^64.
  struct Case {
    std::string_view digits;
    std::vector<uint32_t> u32;
  } decimal[] = {
      {"9999999999999999999", {0x89E7FFFFu, 0x8AC72304u}},
      {"10000000000000000000", {0x89E80000u, 0x8AC72304u}},
      {"18446744073709551616", {0u, 0u, 1u}},
      {"000000000000000000000000000000000000001", {1u}},
  };
  for (const auto& c : decimal) EXPECT_EQ(BigIntValue::parse(c.digits, 10)->to_u32_digits(), c.u32);

  // 5,003 random bits, written in binary, octal, hexadecimal and decimal.
  std::mt19937 rng(5003);
  std::string binary = "1";
  for (int i = 1; i < 5003; ++i) binary += static_cast<char>('0' + rng() % 2);
  // Groups of `bits` binary digits from the right, as digits of 2^bits.
  auto regroup = [&](unsigned bits) {
    std::string out;
    for (size_t end = binary.size(); end > 0;) {
      const size_t begin = end >= bits ? end - bits : 0;
      out.insert(out.begin(), "0123456789abcdef"[std::stoul(binary.substr(begin, end - begin), nullptr, 2)]);
      end = begin;
    }
    return out;
  };
  std::vector<uint32_t> words;
  for (size_t end = binary.size(); end > 0;) {
    const size_t begin = end >= 32 ? end - 32 : 0;
    words.push_back(static_cast<uint32_t>(std::stoul(binary.substr(begin, end - begin), nullptr, 2)));
    end = begin;
  }
  const BigIntValue value = *BigIntValue::parse(binary, 2);
  EXPECT_EQ(value.to_u32_digits(), words);
  EXPECT_EQ(*BigIntValue::parse(regroup(3), 8), value);
  EXPECT_EQ(*BigIntValue::parse(regroup(4), 16), value);
  const std::string text = value.to_string();
  // A number of 5,003 bits has 1,506 or 1,507 decimal digits.
  EXPECT_TRUE(text.size() == 1506u || text.size() == 1507u) << text.size();
  EXPECT_EQ(*BigIntValue::parse(text, 10), value);
  // Long enough for a decimal read to split several times over.
  std::string longer = "1";
  for (int i = 1; i < 70001; ++i) longer += static_cast<char>('0' + rng() % 2);
  const BigIntValue big = *BigIntValue::parse(longer, 2);
  EXPECT_EQ(*BigIntValue::parse(big.to_string(), 10), big);
  EXPECT_EQ(*BigIntValue::parse("0000" + big.to_string(), 10), big);
  // A bad digit anywhere still fails the read.
  EXPECT_FALSE(BigIntValue::parse(text.substr(0, 700) + "x" + text.substr(700), 10));
  EXPECT_FALSE(BigIntValue::parse(regroup(3) + "8", 8));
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
