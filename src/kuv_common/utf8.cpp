#include "kuv_common/utf8.hpp"

namespace kuv_common {

std::optional<size_t> first_invalid_utf8(std::string_view bytes) {
  // Sources are mostly ASCII and every request checks its whole source (and
  // the map it writes): runs of ASCII go eight bytes at a time, and only a
  // word with a high bit set is decoded character by character.
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  for (size_t i = 0; i < bytes.size();) {
    if (i + 8 <= bytes.size()) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Char d = decode_utf8(bytes, i);
    if (!d.ok) return i;
    i += d.len;
  }
  return std::nullopt;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const Utf8Char d = decode_utf8(bytes, i);
    if (d.ok) {
      out.append(bytes.substr(i, d.len));
    } else {
      out.append(kReplacement);
    }
    i += d.len;
  }
  return out;
}

}  // namespace kuv_common
