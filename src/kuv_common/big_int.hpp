// Arbitrary-precision signed integers: the values of big-integer literals.
// Backed by Boost.Multiprecision, whose storage goes through operator new.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv_common {

class BigIntValue {
 public:
  BigIntValue();
  explicit BigIntValue(int64_t value);
  BigIntValue(const BigIntValue& other);
  BigIntValue(BigIntValue&& other) noexcept;
  BigIntValue& operator=(const BigIntValue& other);
  BigIntValue& operator=(BigIntValue&& other) noexcept;
  ~BigIntValue();

  // Digits in the given radix (2, 8, 10 or 16), no sign, no prefix, no
  // separators. Returns none when a character is not a digit of the radix.
  static std::optional<BigIntValue> parse(std::string_view digits, unsigned radix);

  bool is_negative() const;
  bool is_zero() const;
  BigIntValue negated() const;
  // Magnitude as 32-bit digits, least significant first; empty for zero.
  std::vector<uint32_t> to_u32_digits() const;
  // Decimal text with a leading '-' when negative.
  std::string to_string() const;
  // The nearest double (ties to even), infinite when too large.
  double to_double() const;

  bool operator==(const BigIntValue& other) const;
  int compare(const BigIntValue& other) const;

  // How many values holding digits of their own the calling thread has made:
  // a tree's owner can tell from it whether the tree may hold any.
  static uint64_t made_on_thread() noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kuv_common
