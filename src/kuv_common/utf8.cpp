#include "kuv_common/utf8.hpp"

namespace kuv_common {

std::optional<size_t> first_invalid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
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
