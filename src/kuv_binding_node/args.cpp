// Argument readers of the call entries: strings (as UTF-16 units, and their
// conversion to UTF-8 wherever the work runs), Buffers and AbortSignals.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <string>

#include "kuv_binding_node/task.hpp"
#include "kuv_common/utf8.hpp"

namespace kuv_binding_node {

std::optional<size_t> arg_string_units(napi_env env, napi_value value, const char* name) {
  napi_valuetype type = napi_undefined;
  if (!value || napi_typeof(env, value, &type) != napi_ok || type != napi_string) {
    std::string message =
        std::string("Failed to convert argument `") + name + "`: expected a string";
    throw_error(env, "InvalidArg", message.c_str());
    return std::nullopt;
  }
  size_t units = 0;
  napi_get_value_string_utf16(env, value, nullptr, 0, &units);
  return units;
}

std::optional<std::u16string> arg_units(napi_env env, napi_value value, const char* name) {
  const auto units = arg_string_units(env, value, name);
  if (!units) return std::nullopt;
  std::u16string text;
  text.resize_and_overwrite(*units, [&](char16_t* data, size_t room) {
    size_t length = 0;
    napi_get_value_string_utf16(env, value, data, room + 1, &length);
    return length;
  });
  return text;
}

std::string utf8_of_units(std::u16string_view units) {
  std::string text;
  // Room for the longest it can be: three bytes a unit (a pair of units
  // makes four). Room that is not written is never touched.
  text.resize_and_overwrite(units.size() * 3, [&](char* data, size_t) {
    auto* o = reinterpret_cast<unsigned char*>(data);
    const char16_t* s = units.data();
    const size_t n = units.size();
    size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
      // Long runs of ASCII, the bulk of a source, sixteen units a step.
      while (i + 16 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        const __m128i high =
            _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
        o += 16;
        i += 16;
      }
      if (i == n) break;
      // Shorter runs of ASCII, eight units a step; before a unit that is not
      // ASCII, the ASCII units up to it in one step (the bytes stored past
      // them are written again by the next steps).
      if (i + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
        const auto ascii_mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
        // The all-ASCII step is tested first and on its own: sources are
        // nearly all ASCII, and a shared test cost that step about 9% more
        // instructions.
        if (ascii_mask == 0xFFFF) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
          o += 8;
          i += 8;
          continue;
        }
        if (ascii_mask & 1) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
          const auto ascii = static_cast<size_t>(__builtin_ctz(~ascii_mask)) / 2;
          o += ascii;
          i += ascii;
        }
      }
#endif
      char32_t c = s[i++];
      if (c >= 0xD800 && c < 0xE000) {
        if (c < 0xDC00 && i < n && s[i] >= 0xDC00 && s[i] < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
        } else {
          c = kuv_common::kReplacementChar;
        }
      }
      o = reinterpret_cast<unsigned char*>(kuv_common::write_utf8(reinterpret_cast<char*>(o), c));
    }
    return static_cast<size_t>(o - reinterpret_cast<unsigned char*>(data));
  });
  return text;
}

std::optional<std::string> arg_buffer(napi_env env, napi_value value, const char* name) {
  bool is_buffer = false;
  if (!value || napi_is_buffer(env, value, &is_buffer) != napi_ok || !is_buffer) {
    std::string message =
        std::string("Failed to convert argument `") + name + "`: expected a Buffer";
    throw_error(env, "InvalidArg", message.c_str());
    return std::nullopt;
  }
  void* data = nullptr;
  size_t length = 0;
  napi_get_buffer_info(env, value, &data, &length);
  return std::string(static_cast<const char*>(data), length);
}

std::optional<napi_value> arg_signal(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (!value || napi_typeof(env, value, &type) != napi_ok || type == napi_undefined ||
      type == napi_null) {
    return napi_value(nullptr);
  }
  napi_value global = nullptr, constructor = nullptr;
  bool is_signal = false;
  if (type == napi_object && napi_get_global(env, &global) == napi_ok &&
      napi_get_named_property(env, global, "AbortSignal", &constructor) == napi_ok) {
    napi_instanceof(env, value, constructor, &is_signal);
  }
  if (!is_signal) {
    throw_error(env, "InvalidArg", "Failed to convert argument `signal`: expected an AbortSignal");
    return std::nullopt;
  }
  return value;
}

}  // namespace kuv_binding_node
