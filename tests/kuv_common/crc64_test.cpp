#include "kuv_common/crc64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace crc64_test {

using kuv_common::Crc64;
using kuv_common::to_base36;

// The checksum one bit at a time, straight from its definition, to check the
// table-driven computation against.
uint64_t bitwise(std::string_view bytes) {
  uint64_t crc = 0;
  for (const char c : bytes) {
    crc ^= uint64_t{static_cast<unsigned char>(c)} << 56;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 63) != 0 ? (crc << 1) ^ kuv_common::kCrc64Polynomial : crc << 1;
    }
  }
  return crc;
}

TEST(Crc64, KnownValues) {
  const struct {
    std::string_view input;
    uint64_t crc;
  } cases[] = {
      // The catalogued check value of these parameters.
      {"123456789", 0x6C40DF5F0B497347ULL},
      // Nothing fed: the initial value, with no final XOR to change it.
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Crc64::of(c.input), c.crc);
  }
}

TEST(Crc64, AgreesWithTheBitwiseDefinition) {
  // Every byte value once (each table entry used), high bytes that a signed
  // char would sign-extend, a zero byte, and a long text.
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  const std::string inputs[] = {
      all_bytes,
      std::string("\xff\x80\x7f", 3),
      std::string("\0", 1),
      "a",
      std::string(1000, 'x') + "package lib;\nval a = 1;\n",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.size());
    EXPECT_EQ(Crc64::of(input), bitwise(input));
  }
}

TEST(Crc64, FeedingInPiecesEqualsFeedingAtOnce) {
  const std::string_view text = "val runBlock1 = run {\nlog(a shl 2);\n}\n";
  for (size_t split = 0; split <= text.size(); ++split) {
    Crc64 crc;
    crc.update(text.substr(0, split));
    crc.update("");
    crc.update(text.substr(split));
    EXPECT_EQ(crc.value(), Crc64::of(text)) << "split at " << split;
  }
}

TEST(Crc64, OrderAndContentMatter) {
  EXPECT_NE(Crc64::of("ab"), Crc64::of("ba"));
  EXPECT_NE(Crc64::of("a"), Crc64::of("a "));
}

TEST(Base36, Digits) {
  const struct {
    uint64_t value;
    std::string_view text;
  } cases[] = {
      {0, "0"},
      {9, "9"},
      {10, "a"},
      {35, "z"},
      {36, "10"},
      {36 * 36 - 1, "zz"},
      {0x6C40DF5F0B497347ULL, "1n9infs1krps7"},
      // The largest value takes the most digits, 13.
      {UINT64_MAX, "3w5e11264sgsf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(to_base36(c.value), c.text);
  }
}

}  // namespace crc64_test
