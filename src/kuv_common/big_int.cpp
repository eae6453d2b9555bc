#include "kuv_common/big_int.hpp"

// g++ 12 reports a false -Wrestrict inside the library's string conversion
// once it is inlined at -O3; the warning is not ours to fix.
#pragma GCC diagnostic ignored "-Wrestrict"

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

std::optional<BigIntValue> BigIntValue::parse(std::string_view digits, unsigned radix) {
  BigIntValue result;
  mp::cpp_int& v = result.impl_->value;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'z')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'Z')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    if (d >= radix) return std::nullopt;
    v *= radix;
    v += d;
  }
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
  mp::cpp_int magnitude = mp::abs(impl_->value);
  while (!magnitude.is_zero()) {
    out.push_back(static_cast<uint32_t>(magnitude & 0xffffffffu));
    magnitude >>= 32;
  }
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
