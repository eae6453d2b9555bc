// A 64-bit cyclic redundancy check, fed piece by piece, and the base-36 text
// of a 64-bit number. The library bundles of the bundler are named by this
// checksum of their printed text, so both the parameters (width 64,
// polynomial 0x42F0E1EBA9EA3693, initial value 0, neither input nor output
// reflected, final XOR 0) and the digit set are part of every such name
// and never change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kuv_common {

inline constexpr uint64_t kCrc64Polynomial = 0x42F0E1EBA9EA3693ULL;

namespace detail {

// The checksum step of every byte value, with the byte in the top bits of an
// otherwise empty register.
constexpr std::array<uint64_t, 256> make_crc64_table() {
  std::array<uint64_t, 256> table{};
  for (uint64_t byte = 0; byte < 256; ++byte) {
    uint64_t crc = byte << 56;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 63) != 0 ? (crc << 1) ^ kCrc64Polynomial : crc << 1;
    }
    table[byte] = crc;
  }
  return table;
}

// Built once, when the program is compiled.
inline constexpr std::array<uint64_t, 256> kCrc64Table = make_crc64_table();

}  // namespace detail

class Crc64 {
 public:
  // Adds `bytes` after everything fed so far.
  void update(std::string_view bytes) {
    uint64_t crc = crc_;
    for (const char c : bytes) {
      crc = detail::kCrc64Table[((crc >> 56) ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc << 8);
    }
    crc_ = crc;
  }
  // The checksum of everything fed so far (0 for nothing).
  uint64_t value() const { return crc_; }

  // The checksum of one text.
  static uint64_t of(std::string_view bytes) {
    Crc64 crc;
    crc.update(bytes);
    return crc.value();
  }

 private:
  uint64_t crc_ = 0;
};

// `value` in base 36: the digits "0" to "9", then "a" to "z", most
// significant first, without leading zeros ("0" for 0); 1 to 13 characters.
std::string to_base36(uint64_t value);

}  // namespace kuv_common
