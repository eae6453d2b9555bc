/*
 * Turns a number into base-36 text by collecting remainders, lowest digit first, then reversing
 * them.
 */
#include "kuv_common/crc64.hpp"

#include <algorithm>

namespace kuv_common {

std::string to_base36(uint64_t value) {
  constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  // Runs once even for 0, giving "0"; 71 yields z, then 1, reversed to "1z".
  do {
    text.push_back(kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  std::ranges::reverse(text);
  return text;
}

}  // namespace kuv_common
