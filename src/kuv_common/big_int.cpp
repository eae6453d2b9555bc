#include "kuv_common/big_int.hpp"

// g++ 12 reports a false -Wrestrict inside the library's string conversion
// once it is inlined at -O3; the warning is not ours to fix.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <bit>
#include <cstdint>
#include <iterator>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

namespace kuv_common {

namespace mp = boost::multiprecision;

struct BigIntValue::Impl {
  mp::cpp_int value;
};

namespace {

thread_local uint64_t tl_values_made = 0;

// A value's digits, just made: counted for made_on_thread.
template <class Digits>
Digits counted(Digits digits) {
  ++tl_values_made;
  return digits;
}

}  // namespace

uint64_t BigIntValue::made_on_thread() noexcept { return tl_values_made; }

BigIntValue::BigIntValue() : impl_(counted(std::make_unique<Impl>())) {}
BigIntValue::BigIntValue(int64_t value) : impl_(counted(std::make_unique<Impl>(Impl{value}))) {}
// A moved-from value has no Impl and reads as zero everywhere, copies
// included: a tree node whose value was moved out can still be copied.
BigIntValue::BigIntValue(const BigIntValue& other)
    : impl_(
          counted(other.impl_ ? std::make_unique<Impl>(*other.impl_) : std::make_unique<Impl>())) {}
BigIntValue::BigIntValue(BigIntValue&& other) noexcept : impl_(std::move(other.impl_)) {}
BigIntValue& BigIntValue::operator=(const BigIntValue& other) {
  if (this != &other)
    impl_ = counted(other.impl_ ? std::make_unique<Impl>(*other.impl_) : std::make_unique<Impl>());
  return *this;
}
BigIntValue& BigIntValue::operator=(BigIntValue&& other) noexcept {
  impl_ = std::move(other.impl_);
  return *this;
}
BigIntValue::~BigIntValue() = default;

namespace {

// The value of a digit character in any radix up to 36, or 36 for a
// character that is no digit.
unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
  return 36;
}

// The value of `digits`, every one a digit of `radix` (not a power of two),
// `group` of which fit in 64 bits; `powers[k]` is radix^(group * 2^k), made
// as needed. A long text is split in two at such a power and the halves
// joined with one multiplication, which the library does in less than
// quadratic time for long numbers; a short one folds a group of digits at a
// time into the value.
mp::cpp_int read_digits(std::string_view digits, unsigned radix, size_t group,
                        std::vector<mp::cpp_int>& powers) {
  constexpr size_t kGroupsFolded = 64;
  if (digits.size() <= group * kGroupsFolded) {
    mp::cpp_int v;
    uint64_t folded = 0, scale = 1;
    for (char c : digits) {
      if (scale > UINT64_MAX / radix) {
        v *= scale;
        v += folded;
        folded = 0;
        scale = 1;
      }
      folded = folded * radix + digit_value(c);
      scale *= radix;
    }
    v *= scale;
    v += folded;
    return v;
  }
  size_t k = 0, low_size = group;
  while (low_size * 2 < digits.size()) {
    low_size *= 2;
    ++k;
  }
  while (powers.size() <= k) {
    mp::cpp_int next;
    if (powers.empty()) {
      next = mp::pow(mp::cpp_int(radix), static_cast<unsigned>(group));
    } else {
      next = powers.back() * powers.back();
    }
    powers.push_back(std::move(next));
  }
  const size_t high_size = digits.size() - low_size;
  mp::cpp_int v = read_digits(digits.substr(0, high_size), radix, group, powers);
  v *= powers[k];
  v += read_digits(digits.substr(high_size), radix, group, powers);
  return v;
}

}  // namespace

// A literal of a million digits is read in a fraction of a second: a radix
// that is a power of two places its digits' bits directly, and any other is
// read by halves (see read_digits); a multiply-add a digit would make the
// read quadratic.
std::optional<BigIntValue> BigIntValue::parse(std::string_view digits, unsigned radix) {
  for (char c : digits) {
    if (digit_value(c) >= radix) return std::nullopt;
  }
  BigIntValue result;
  mp::cpp_int& v = result.impl_->value;
  if ((radix & (radix - 1)) == 0) {
    const unsigned bits = static_cast<unsigned>(std::countr_zero(radix));
    std::vector<uint32_t> words;  // least significant first
    words.reserve(digits.size() * bits / 32 + 1);
    uint64_t pending = 0;
    unsigned pending_bits = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      pending |= uint64_t{digit_value(*it)} << pending_bits;
      pending_bits += bits;
      if (pending_bits >= 32) {
        words.push_back(static_cast<uint32_t>(pending));
        pending >>= 32;
        pending_bits -= 32;
      }
    }
    if (pending_bits > 0) words.push_back(static_cast<uint32_t>(pending));
    if (!words.empty()) mp::import_bits(v, words.begin(), words.end(), 32, false);
    return result;
  }
  size_t group = 0;
  for (uint64_t scale = 1; scale <= UINT64_MAX / radix; scale *= radix) ++group;
  std::vector<mp::cpp_int> powers;
  v = read_digits(digits, radix, group, powers);
  return result;
}

bool BigIntValue::is_negative() const { return impl_ && impl_->value.sign() < 0; }
bool BigIntValue::is_zero() const { return !impl_ || impl_->value.is_zero(); }

BigIntValue BigIntValue::negated() const {
  BigIntValue result(*this);
  result.impl_->value = -result.impl_->value;
  return result;
}

std::vector<uint32_t> BigIntValue::to_u32_digits() const {
  std::vector<uint32_t> out;
  if (is_zero()) return out;
  // Exported whole: shifting the value down 32 bits at a time would make
  // this quadratic in its length.
  mp::export_bits(mp::cpp_int(mp::abs(impl_->value)), std::back_inserter(out), 32, false);
  return out;
}

std::string BigIntValue::to_string() const { return impl_ ? impl_->value.str() : "0"; }

double BigIntValue::to_double() const { return impl_ ? impl_->value.convert_to<double>() : 0.0; }

bool BigIntValue::operator==(const BigIntValue& other) const { return compare(other) == 0; }

int BigIntValue::compare(const BigIntValue& other) const {
  static const mp::cpp_int zero;
  const mp::cpp_int& a = impl_ ? impl_->value : zero;
  const mp::cpp_int& b = other.impl_ ? other.impl_->value : zero;
  return a.compare(b);
}

}  // namespace kuv_common
