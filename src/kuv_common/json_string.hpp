// JSON string literals: the one escaper behind the tree's JSON form, source
// maps and the options reader's messages. Callers keep their own layout; this
// writes only the quoted string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kuv_common {

// Appends `text` as a JSON string literal, quotes included. The quote, the
// backslash and the control characters below U+0020 are escaped (\b \t \n
// \f \r by name, the others as \u00XX with lower-case hex); everything else,
// DEL, U+2028 and U+2029 among it, is copied byte for byte, so UTF-8 text
// stays UTF-8 and ill-formed bytes pass through unchanged.
void append_json_string(std::string& out, std::string_view text);

// The most bytes one byte of text becomes: six, for the \u00XX form.
inline constexpr size_t kJsonEscapeMax = 6;

// Whether any of the eight bytes of `w` must be escaped. Exact as to whether there is one,
// not as to which.
inline bool json_needs_escape(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  const uint64_t below_space = (w - kOnes * 0x20) & ~w;
  const uint64_t q = w ^ (kOnes * '"');
  const uint64_t quote = (q - kOnes) & ~q;
  const uint64_t b = w ^ (kOnes * '\\');
  const uint64_t backslash = (b - kOnes) & ~b;
  return ((below_space | quote | backslash) & kHighs) != 0;
}

#if defined(__SSE2__)
// One bit for each of the sixteen bytes of `v` that must be escaped.
inline unsigned json_escape_mask(__m128i v) {
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  // A byte is a control character when it is its own minimum with 0x1F.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
}
#endif

// Whether any byte of the sixteen given as two words (the first eight bytes
// in `lo`) must be escaped; exact as json_needs_escape is.
inline bool json_needs_escape(uint64_t lo, uint64_t hi) {
#if defined(__SSE2__)
  return json_escape_mask(_mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo))) !=
         0;
#else
  return json_needs_escape(lo) || json_needs_escape(hi);
#endif
}

// Writes `text` escaped as append_json_string does, without the quotes, at `out`, which has
// room for kJsonEscapeMax bytes for each byte of the text; returns the end.
char* write_json_string_body(char* out, std::string_view text);

}  // namespace kuv_common
