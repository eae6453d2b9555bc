// Scans over runs of bytes that the lexer passes by: word characters, the
// plain text of a string literal or a template, the text of a line or block
// comment. Where the
// vector instructions of the machine are there, a step tests sixteen bytes at
// once; the last few bytes of the input (and every byte elsewhere) are tested
// one at a time, so no scan reads past the end of the text.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kuv_parser::lexer {

namespace scan_detail {
// The ASCII bytes that continue a word; bytes from 0x80 up are not in it.
inline constexpr std::array<bool, 256> kWordByte = [] {
  std::array<bool, 256> part{};
  for (int c = 'a'; c <= 'z'; ++c) part[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) part[c] = true;
  for (int c = '0'; c <= '9'; ++c) part[c] = true;
  part['$'] = part['_'] = true;
  return part;
}();

// The ASCII white space, for the first bytes of a blank run: 1 for a blank
// (space, TAB, VT, FF) and 3 for a line break (LF, CR); 0 for every other
// byte. One load tells both, where comparing costs several steps a byte.
inline constexpr std::array<unsigned char, 256> kBlankClass = [] {
  std::array<unsigned char, 256> part{};
  part[' '] = part['\t'] = part['\v'] = part['\f'] = 1;
  part['\n'] = part['\r'] = 3;
  return part;
}();

#if defined(__SSE2__)
inline __m128i load16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif
}  // namespace scan_detail

// The length of the run of ASCII word bytes (`$`, `_`, letters, digits) at
// `p`. Most words fit in one vector step, which costs less than testing
// their bytes one at a time with a bound check each.
[[gnu::always_inline]] inline size_t ascii_word_run(const unsigned char* p, size_t size) {
  size_t n = 0;
#if defined(__SSE2__)
  using namespace scan_detail;
  while (size - n >= 16) {
    const __m128i v = load16(p + n);
    // A range test is one signed comparison: moved so that the range starts
    // at the smallest signed byte, a byte is in it when it is below the
    // moved end. A letter of either case is tested with the lower-case bit
    // set.
    const auto in_range = [](__m128i x, char first, int count) {
      const __m128i moved = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - first)));
      return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(0x80 + count)));
    };
    const __m128i letter = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26);
    const __m128i digit = in_range(v, '0', 10);
    const __m128i word = _mm_or_si128(
        _mm_or_si128(letter, digit),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('$'))));
    const unsigned stop = ~static_cast<unsigned>(_mm_movemask_epi8(word)) & 0xFFFFu;
    if (stop != 0) return n + static_cast<size_t>(std::countr_zero(stop));
    n += 16;
  }
#endif
  while (n < size && scan_detail::kWordByte[p[n]]) ++n;
  return n;
}

// A run of ASCII white space: its length, and whether a line break (LF or
// CR) is in it.
struct BlankRun {
  size_t size;
  bool line_break;
};

// The run of ASCII white space at `p`: blanks (space, tab, VT, FF) and line
// breaks. No run and a single blank, the space between two tokens on a line,
// cost a byte test each; a longer run (a line break and the next line's
// indentation) is tested sixteen bytes a step.
[[gnu::always_inline]] inline BlankRun ascii_blank_run(const unsigned char* p, size_t size) {
  // Space, and TAB LF VT FF CR (9 to 13).
  const auto blank = [](unsigned char b) {
    return b == ' ' || static_cast<unsigned char>(b - 9) <= 4;
  };
  const auto line_break = [](unsigned char b) { return b == '\n' || b == '\r'; };
  if (size == 0) return {0, false};
  const unsigned char first = scan_detail::kBlankClass[p[0]];
  if (first == 0) return {0, false};
  // Another blank mostly follows a line break (the next line's indentation)
  // and seldom a space: the second byte is tested apart after each, so that
  // each test nearly always goes the same way.
  if (first == 1) {
    if (size == 1 || scan_detail::kBlankClass[p[1]] == 0) return {1, false};
  } else if (size == 1 || scan_detail::kBlankClass[p[1]] == 0) {
    return {1, true};
  }
  size_t n = 0;
  bool seen_break = false;
#if defined(__SSE2__)
  using namespace scan_detail;
  while (size - n >= 16) {
    const __m128i v = load16(p + n);
    const __m128i control = _mm_sub_epi8(v, _mm_set1_epi8(9));
    const __m128i blanks =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                     _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control));
    const unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
    const unsigned stop = ~static_cast<unsigned>(_mm_movemask_epi8(blanks)) & 0xFFFFu;
    if (stop != 0) {
      const unsigned k = static_cast<unsigned>(std::countr_zero(stop));
      seen_break |= (breaks & ((1u << k) - 1)) != 0;
      return {n + k, seen_break};
    }
    seen_break |= breaks != 0;
    n += 16;
  }
#endif
  while (n < size && blank(p[n])) {
    seen_break |= line_break(p[n]);
    ++n;
  }
  return {n, seen_break};
}

// The length of the run at `p` of bytes other than `stops`, and other than
// the non-ASCII ones too when `kStopNonAscii`.
template <bool kStopNonAscii, typename... Stops>
[[gnu::always_inline]] inline size_t run_until(const unsigned char* p, size_t size,
                                               Stops... stops) {
  size_t n = 0;
#if defined(__SSE2__)
  using namespace scan_detail;
  while (size - n >= 16) {
    const __m128i v = load16(p + n);
    __m128i stop = _mm_setzero_si128();
    ((stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(stops))))), ...);
    // The sign bits mark the non-ASCII bytes.
    if constexpr (kStopNonAscii) stop = _mm_or_si128(stop, v);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask != 0) return n + static_cast<size_t>(std::countr_zero(mask));
    n += 16;
  }
#endif
  while (n < size) {
    const unsigned char b = p[n];
    if (((b == static_cast<unsigned char>(stops)) || ...) || (kStopNonAscii && b >= 0x80)) break;
    ++n;
  }
  return n;
}

// The length of the run at `p` that a string literal quoted by `quote` copies
// as it is: anything but the quote, LF, CR and backslash.
inline size_t plain_string_run(const unsigned char* p, size_t size, unsigned char quote) {
  return run_until<false>(p, size, quote, '\\', '\n', '\r');
}

// The length of the run at `p` of ASCII bytes other than LF and CR: what a
// line comment passes over before it must look at a byte.
inline size_t ascii_line_run(const unsigned char* p, size_t size) {
  return run_until<true>(p, size, '\n', '\r');
}

// The length of the run at `p` that a template's text copies as it is
// before it must look at a byte: anything but `` ` ``, `$`, backslash, LF, CR
// and the non-ASCII bytes (which may start U+2028 or U+2029).
inline size_t template_run(const unsigned char* p, size_t size) {
  return run_until<true>(p, size, '`', '$', '\\', '\n', '\r');
}

// The length of the run at `p` that a block comment passes over before it
// must look at a byte: anything but `*`, `/`, LF, CR and the non-ASCII bytes
// (which may start U+2028 or U+2029).
inline size_t block_comment_run(const unsigned char* p, size_t size) {
  return run_until<true>(p, size, '*', '/', '\n', '\r');
}

// The offset of the first `*/` in the `size` bytes at `p`, or `size` when
// there is none.
inline size_t find_block_comment_end(const unsigned char* p, size_t size) {
  size_t n = 0;
#if defined(__SSE2__)
  using namespace scan_detail;
  // Each step tests the sixteen bytes at `n` for `*` and the sixteen one
  // further on for `/`, so a pair across two steps is found too.
  while (size - n >= 17) {
    const __m128i star = _mm_cmpeq_epi8(load16(p + n), _mm_set1_epi8('*'));
    const __m128i slash = _mm_cmpeq_epi8(load16(p + n + 1), _mm_set1_epi8('/'));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(star, slash)));
    if (mask != 0) return n + static_cast<size_t>(std::countr_zero(mask));
    n += 16;
  }
#endif
  for (; n + 1 < size; ++n) {
    if (p[n] == '*' && p[n + 1] == '/') return n;
  }
  return size;
}

}  // namespace kuv_parser::lexer
