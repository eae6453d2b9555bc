#include "kuv_ast/json_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kuv_common/json_string.hpp"
#include "kuv_common/number_text.hpp"

namespace kuv_ast::detail {

namespace {

// The two digits of every number below 100.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void put_pair(char* p, uint32_t v) { std::memcpy(p, kPairs + 2 * v, 2); }
void put_pair(char* p, uint64_t v) { put_pair(p, static_cast<uint32_t>(v)); }

// The three digits of every number below 1000, leading zeros included, each
// in four bytes so that one load and one store copy them; the fourth byte is
// stored too and overwritten by the text after the number.
constexpr auto kTriples = [] {
  std::array<std::array<char, 4>, 1000> t{};
  for (uint32_t v = 0; v < 1000; ++v)
    t[v] = {static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
            static_cast<char>('0' + v % 10), 0};
  return t;
}();

void put_triple(char* p, uint32_t v) { std::memcpy(p, kTriples[v].data(), 4); }

// The four digits of every number below 10000, leading zeros included: a
// span's ends are mostly of four or five digits, and each then takes one
// load and one store for its last four. The table is read at the places a
// file's positions reach, a few of its lines at a time.
constexpr auto kQuads = [] {
  std::array<std::array<char, 4>, 10000> t{};
  for (uint32_t v = 0; v < 10000; ++v)
    t[v] = {static_cast<char>('0' + v / 1000), static_cast<char>('0' + v / 100 % 10),
            static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
  return t;
}();

void put_quad(char* p, uint32_t v) { std::memcpy(p, kQuads[v].data(), 4); }

// v / 10000 for v below 10^6, by a multiplication: the multiplier is 2^32 /
// 10000 rounded up, whose excess stays below the 1/10000 it would take to
// reach the next quotient.
inline uint32_t ten_thousands(uint32_t v) {
  return static_cast<uint32_t>((uint64_t{v} * 429497u) >> 32);
}

// v / 1000 for v below 10^6, by a multiplication: the multiplier is 2^32 /
// 1000 rounded up, whose excess stays below the 1/1000 it would take to
// reach the next quotient.
inline uint32_t thousands(uint32_t v) {
  return static_cast<uint32_t>((uint64_t{v} * 4294968u) >> 32);
}

// The writers of a fixed number of digits may store one byte past them.
// 100 <= v < 1000
inline char* put_3(char* p, uint32_t v) {
  put_triple(p, v);
  return p + 3;
}

// 1000 <= v < 10000
inline char* put_4(char* p, uint32_t v) {
  put_quad(p, v);
  return p + 4;
}

// 10000 <= v < 100000
inline char* put_5(char* p, uint32_t v) {
  const uint32_t d = ten_thousands(v);
  *p = static_cast<char>('0' + d);
  put_quad(p + 1, v - d * 10000);
  return p + 5;
}

// 100000 <= v < 1000000
inline char* put_6(char* p, uint32_t v) {
  const uint32_t d = thousands(v);
  put_triple(p, d);
  put_triple(p + 3, v - d * 1000);
  return p + 6;
}

// Longer numbers by fixed point: y = v * ceil(2^48 / 10^6) holds v / 10^6
// above its low 48 bits and the rest of v as a fraction of 10^6 in them,
// rounded up by less than the fraction's resolution needs for any v below
// 10^8; each multiplication of the fraction by 100 brings the next two
// digits above it.
constexpr uint64_t kLow48 = (uint64_t{1} << 48) - 1;
constexpr uint64_t kTenTo6At48 = 281474977u;  // ceil(2^48 / 10^6)

// The six digits of v % 10^6 after `y` = v * ceil(2^48 / 10^6), v < 10^8.
inline void put_6_of_48(char* p, uint64_t y) {
  y = (y & kLow48) * 100;
  put_pair(p, y >> 48);
  y = (y & kLow48) * 100;
  put_pair(p + 2, y >> 48);
  y = (y & kLow48) * 100;
  put_pair(p + 4, y >> 48);
}

// The decimal digits of `v`. Branches go by the number of digits, which the
// positions of one file mostly share, so they are rarely mispredicted.
[[gnu::always_inline]] inline char* write_u32(char* p, uint32_t v) {
  if (v < 10000) {
    if (v < 100) {
      if (v < 10) {
        *p = static_cast<char>('0' + v);
        return p + 1;
      }
      put_pair(p, v);
      return p + 2;
    }
    return v < 1000 ? put_3(p, v) : put_4(p, v);
  }
  if (v < 1000000) return v < 100000 ? put_5(p, v) : put_6(p, v);
  if (v < 100000000) {
    // 10^6 <= v < 10^8
    const uint64_t y = uint64_t{v} * kTenTo6At48;
    const auto head = static_cast<uint32_t>(y >> 48);
    if (head < 10) {
      *p = static_cast<char>('0' + head);
      put_6_of_48(p + 1, y);
      return p + 7;
    }
    put_pair(p, head);
    put_6_of_48(p + 2, y);
    return p + 8;
  }
  // 10^8 <= v: one or two digits, then eight with their leading zeros.
  const uint32_t head = v / 100000000, rest = v - head * 100000000;
  if (head < 10) {
    *p++ = static_cast<char>('0' + head);
  } else {
    put_pair(p, head);
    p += 2;
  }
  const uint64_t y = uint64_t{rest} * kTenTo6At48;
  put_pair(p, y >> 48);
  put_6_of_48(p + 2, y);
  return p + 8;
}

template <size_t N>
char* put_literal(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}

// A span's closing `,"ctxt":0}`, stored as one block of sixteen bytes (the
// fast span paths write at most 33 bytes with it, within kSpanRoom).
char* put_zero_ctxt(char* p) {
  static constexpr char kText[16] = ",\"ctxt\":0}";
  std::memcpy(p, kText, 16);
  return p + 10;
}

constexpr uint64_t kOnes = 0x0101010101010101u;

// The bytes of `s`, or-ed together into the byte lanes of a word (only their
// high bits are meant). Blocks read at the end may overlap those before.
uint64_t high_bits_of(const unsigned char* s, size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
    for (size_t i = 0; i + 16 < n; i += 16)
      acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    return _mm_movemask_epi8(acc) != 0 ? 0x80 : 0;
  }
#endif
  uint64_t bits = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    bits |= w;
  }
  if (n >= 8) {
    uint64_t w;
    std::memcpy(&w, s + n - 8, 8);
    return bits | w;
  }
  for (; i < n; ++i) bits |= s[i];
  return bits;
}

}  // namespace

char* JsonWriter::StringOutput::grow(size_t kept, size_t wanted, size_t& capacity) {
  s_.resize(kept);  // only the written part is carried over
  // The whole capacity is the room to write in.
  s_.resize_and_overwrite(std::max(wanted, s_.capacity()), [](char*, size_t n) { return n; });
  capacity = s_.size();
  return s_.data();
}

JsonWriter::JsonWriter(std::string& out)
    : string_out_(std::in_place, out), out_(*string_out_), base_(out.size()) {
  size_t capacity = 0;
  begin_ = out_.grow(base_, base_ + 256, capacity);
  pos_ = begin_ + base_;
  end_ = begin_ + capacity;
  limit_ = end_ - std::min(kRoomAhead, capacity);
}

JsonWriter::JsonWriter(JsonOutput& out) : out_(out), base_(0) {
  size_t capacity = 0;
  begin_ = out_.grow(0, 256, capacity);
  pos_ = begin_;
  end_ = begin_ + capacity;
  limit_ = end_ - std::min(kRoomAhead, capacity);
}

void JsonWriter::grow(size_t n) {
  const size_t used = written();
  size_t capacity = 0;
  begin_ = out_.grow(used, std::max(used + n, 2 * static_cast<size_t>(end_ - begin_)), capacity);
  pos_ = begin_ + used;
  end_ = begin_ + capacity;
  limit_ = end_ - std::min(kRoomAhead, capacity);
}

char* JsonWriter::grow_at(char* p, size_t n) {
  pos_ = p;
  grow(n);
  return pos_;
}

char* JsonWriter::reserve_near_end(char* p, size_t n) {
  return static_cast<size_t>(end_ - p) < n ? grow_at(p, n) : p;
}

void JsonWriter::commit() {
  if (committed_) return;
  committed_ = true;
  out_.finish(written());
}

namespace {

// A span's two ends with the key between them, each end written by `put`.
template <class Put>
[[gnu::always_inline]] inline char* put_ends(char* p, uint32_t lo, uint32_t hi, Put put) {
  return put(put_literal(put(p, lo), ",\"end\":"), hi);
}

// Any span's text after `{"start":`.
[[gnu::noinline]] char* put_any_span_tail(char* p, const kuv_common::SourceSpan& s) {
  p = put_ends(p, s.lo.value, s.hi.value, write_u32);
  if (s.ctxt.value == 0) return put_literal(p, ",\"ctxt\":0}");
  p = write_u32(put_literal(p, ",\"ctxt\":"), s.ctxt.value);
  *p++ = '}';
  return p;
}

}  // namespace

char* JsonWriter::put_span_tail(char* p, const kuv_common::SourceSpan& s) {
  // Nearly every span has no hygiene context and two ends of the same
  // number of digits, mostly four, five or three: those are written in
  // one straight run each, without the digit count's branches per number.
  const uint32_t lo = s.lo.value, hi = s.hi.value;
  if (s.ctxt.value == 0) [[likely]] {
    if (lo - 1000 < 9000 && hi - 1000 < 9000) return put_zero_ctxt(put_ends(p, lo, hi, put_4));
    if (lo - 10000 < 90000 && hi - 10000 < 90000) return put_zero_ctxt(put_ends(p, lo, hi, put_5));
    if (lo - 100 < 900 && hi - 100 < 900) return put_zero_ctxt(put_ends(p, lo, hi, put_3));
  }
  return put_any_span_tail(p, s);
}

char* JsonWriter::put_string_body_exact(char* p, std::string_view text, size_t after) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // Short strings, most names and literals, are read as at most two words
  // that may overlap; when neither holds a byte to escape, they are stored
  // the same way. Bytes of a word that stand for nothing are 'a'.
  if (n <= 16) {
    uint64_t first, last;
    if (n >= 8) {
      std::memcpy(&first, s, 8);
      std::memcpy(&last, s + n - 8, 8);
    } else if (n >= 4) {
      uint32_t lo, hi;
      std::memcpy(&lo, s, 4);
      std::memcpy(&hi, s + n - 4, 4);
      first = last = lo | (uint64_t{hi} << 32);
    } else if (n > 0) {
      first = last =
          s[0] | (uint64_t{s[n >> 1]} << 8) | (uint64_t{s[n - 1]} << 16) | 0x6161616161000000u;
    } else {
      first = last = kOnes * 'a';
    }
    if (!kuv_common::json_needs_escape(first, last)) {
      if (n >= 8) {
        std::memcpy(p, &first, 8);
        std::memcpy(p + n - 8, &last, 8);
      } else if (n >= 4) {
        const auto lo = static_cast<uint32_t>(first), hi = static_cast<uint32_t>(first >> 32);
        std::memcpy(p, &lo, 4);
        std::memcpy(p + n - 4, &hi, 4);
      } else if (n > 0) {
        p[0] = static_cast<char>(s[0]);
        p[n >> 1] = static_cast<char>(s[n >> 1]);
        p[n - 1] = static_cast<char>(s[n - 1]);
      }
      high_bits_ |= first | last;
      return p + n;
    }
#if defined(__SSE2__)
    return short_escaped_string(p, s, n, after);
#endif
  }
#if defined(__SSE2__)
  if (n <= 32) {
    // Up to two blocks of sixteen that may overlap.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
    if ((kuv_common::json_escape_mask(a) | kuv_common::json_escape_mask(b)) != 0)
      return short_escaped_string(p, s, n, after);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), b);
    high_bits_ |= _mm_movemask_epi8(_mm_or_si128(a, b)) != 0 ? 0x80 : 0;
    return p + n;
  }
#endif
  pos_ = p;
  long_string(s, n);
  return room(after + kRunSlack);
}

#if defined(__SSE2__)
namespace {

// Writes the byte `c`, which must be escaped, at `out`; returns the end.
inline char* put_escaped_byte(char* out, char c) {
  if (c == '"' || c == '\\') {
    out[0] = '\\';
    out[1] = c;
    return out + 2;
  }
  return kuv_common::write_json_string_body(out, std::string_view(&c, 1));
}

}  // namespace

char* JsonWriter::escaped_block(char* p, __m128i block, size_t n, unsigned escapes, size_t after) {
  // A double-quoted literal's raw text, quotes included: those are its only
  // bytes to escape. The text is stored one byte on, over the backslash
  // before its first quote, and its last quote is written again after a
  // backslash of its own; with at most 18 bytes it stays within the room
  // made for a short string.
  const unsigned ends = 1u | (1u << (n - 1));
  if (escapes == ends && n >= 2 &&
      (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')))) &
       ends) == ends) {
    *p = '\\';
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 1), block);
    p[n] = '\\';
    p[n + 1] = '"';
    return p + n + 2;
  }
  return escaped_block_any(p, block, n, escapes, after);
}

char* JsonWriter::escaped_block_any(char* p, __m128i block, size_t n, unsigned escapes,
                                    size_t after) {
  // The block is kept in memory, zeros after it, so that sixteen bytes from
  // any place in it can be read: the text between two bytes to escape is
  // stored as sixteen bytes that the next store overwrites past its end.
  alignas(16) char buf[32];
  _mm_store_si128(reinterpret_cast<__m128i*>(buf), block);
  _mm_store_si128(reinterpret_cast<__m128i*>(buf + 16), _mm_setzero_si128());
  pos_ = p;
  char* out = room(n * kuv_common::kJsonEscapeMax + 16 + after + kRunSlack);
  size_t i = 0;
  while (escapes != 0) {
    const auto k = static_cast<size_t>(__builtin_ctz(escapes));
    escapes &= escapes - 1;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + i)));
    out = put_escaped_byte(out + (k - i), buf[k]);
    i = k + 1;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + i)));
  return out + (n - i);
}

char* JsonWriter::short_escaped_string(char* p, const unsigned char* s, size_t n, size_t after) {
  // The text is copied into blocks of its own, zeros after it, so that 32
  // bytes from any place in it can be read; the bytes to escape are then
  // found together, and the text between two of them is stored as 32 bytes
  // that the next store overwrites past its end.
  alignas(16) unsigned char buf[64] = {};
  if (n >= 16) {
    std::memcpy(buf, s, 16);
    std::memcpy(buf + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(buf, s, 8);
    std::memcpy(buf + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(buf, s, 4);
    std::memcpy(buf + n - 4, s + n - 4, 4);
  } else {
    buf[0] = s[0];
    buf[n >> 1] = s[n >> 1];
    buf[n - 1] = s[n - 1];
  }
  const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(buf));
  const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(buf + 16));
  uint32_t escapes = (kuv_common::json_escape_mask(lo) | kuv_common::json_escape_mask(hi) << 16) &
                     static_cast<uint32_t>((uint64_t{1} << n) - 1);
  high_bits_ |= _mm_movemask_epi8(_mm_or_si128(lo, hi)) != 0 ? 0x80 : 0;
  // A double-quoted literal's raw text, as in escaped_block, where it stays
  // as short as a short string without escapes (the stores end 33 bytes
  // on, within the room made for one).
  const uint32_t ends = 1u | (uint32_t{1} << (n - 1));
  if (escapes == ends && n >= 2 && n + 2 <= 32) {
    const __m128i quote = _mm_set1_epi8('"');
    const uint32_t quotes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, quote))) |
                            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, quote)))
                                << 16;
    if ((quotes & ends) == ends) {
      *p = '\\';
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 1), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 17), hi);
      p[n] = '\\';
      p[n + 1] = '"';
      return p + n + 2;
    }
  }
  pos_ = p;
  char* out = room(n * kuv_common::kJsonEscapeMax + 32 + after + kRunSlack);
  auto copy = [&](size_t from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + from)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + from + 16)));
  };
  size_t i = 0;
  while (escapes != 0) {
    const auto k = static_cast<size_t>(__builtin_ctz(escapes));
    escapes &= escapes - 1;
    copy(i);
    out += k - i;
    out = put_escaped_byte(out, static_cast<char>(buf[k]));
    i = k + 1;
  }
  copy(i);
  return out + (n - i);
}
#endif

void JsonWriter::long_string(const unsigned char* s, size_t n) {
  // Room for the longest escapes is made a piece at a time, so that a long
  // string does not ask for six times its length at once.
  constexpr size_t kPiece = 4096;
  for (size_t at = 0; at < n; at += kPiece) {
    const size_t len = std::min(kPiece, n - at);
    char* p = room(len * kuv_common::kJsonEscapeMax);
    pos_ = kuv_common::write_json_string_body(
        p, std::string_view(reinterpret_cast<const char*>(s + at), len));
    high_bits_ |= high_bits_of(s + at, len);
  }
}

char* JsonWriter::put_number(char* p, double value) {
  if (!std::isfinite(value)) return put_literal(p, "null");
  // Whole numbers of up to ten digits, the usual literals, print as they are.
  if (value >= 1 && value <= 4294967295.0) {
    const auto whole = static_cast<uint32_t>(value);
    if (static_cast<double>(whole) == value) return put_literal(write_u32(p, whole), ".0");
  }
  const kuv_common::ShortestDigits d = kuv_common::shortest_digits(value);
  if (d.negative) *p++ = '-';
  if (value == 0) return put_literal(p, "0.0");
  // The value is 0.d1...dn times ten to the power `point`.
  const char* digits = d.digits;
  const int n = d.count;
  const int point = d.point;
  auto copy = [&](const char* from, int count) {
    std::memcpy(p, from, static_cast<size_t>(count));
    p += count;
  };
  if (point >= n && point <= 16) {
    copy(digits, n);
    std::memset(p, '0', static_cast<size_t>(point - n));
    p += point - n;
    p = put_literal(p, ".0");
  } else if (point > 0 && point <= 16) {
    copy(digits, point);
    *p++ = '.';
    copy(digits + point, n - point);
  } else if (point > -5 && point <= 0) {
    p = put_literal(p, "0.");
    std::memset(p, '0', static_cast<size_t>(-point));
    p += -point;
    copy(digits, n);
  } else {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      copy(digits + 1, n - 1);
    }
    *p++ = 'e';
    p = std::to_chars(p, p + 8, point - 1).ptr;
  }
  return p;
}

void JsonWriter::format_number(double value, std::string& out) {
  char buf[kNumberRoom];
  out.append(buf, put_number(buf, value));
}

char* JsonWriter::null(char* p) {
  pos_ = p;
  raw("null");
  return room(kRunSlack);
}

char* JsonWriter::big_int(char* p, const kuv_common::BigIntValue& value) {
  pos_ = p;
  raw(value.is_zero() ? std::string_view("[0,[") : value.is_negative() ? "[-1,[" : "[1,[");
  const std::vector<uint32_t> digits = value.to_u32_digits();
  for (size_t i = 0; i < digits.size(); ++i) {
    char* q = room(1 + 10 + 1);  // a comma, the digits and the byte stored past them
    if (i) *q++ = ',';
    pos_ = write_u32(q, digits[i]);
  }
  raw("]]");
  return room(kRunSlack);
}

char* JsonWriter::defer(char* p, const void* node, DeferFn write) {
  pos_ = p;
  holes_.push_back(Hole{written(), node, write});
  return room(kRunSlack);
}

void JsonWriter::finish() {
  if (holes_.empty()) {
    commit();
    return;
  }
  const size_t root_end = written();
  const size_t root_holes = holes_.size();
  // Each hole's writing starts a descent of its own from here, so that it
  // is not turned into a hole again at once.
  stack_floor_ = stack_floor_from_here();
  // Each hole's text goes into a region of its own at the end of the buffer;
  // holes made while writing it belong to that region, in position order.
  for (size_t h = 0; h < holes_.size(); ++h) {
    const void* node = holes_[h].node;
    DeferFn write = holes_[h].write;
    const size_t begin = written();
    const size_t first = holes_.size();
    pos_ = write(*this, pos_, node);
    holes_[h].begin = begin;
    holes_[h].end = written();
    holes_[h].first_child = first;
    holes_[h].last_child = holes_.size();
  }
  // The regions in document order, then copied back over the buffer: the
  // document is as long as the regions together.
  const std::string_view text(begin_, written());
  std::string doc;
  doc.reserve(text.size() - base_);
  struct Frame {
    size_t cursor, end, next, last;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{base_, root_end, 0, root_holes});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.last) {
      const Hole& h = holes_[f.next++];
      doc.append(text.substr(f.cursor, h.pos - f.cursor));
      f.cursor = h.pos;
      const Frame child{h.begin, h.end, h.first_child, h.last_child};
      stack.push_back(child);
    } else {
      doc.append(text.substr(f.cursor, f.end - f.cursor));
      stack.pop_back();
    }
  }
  std::memcpy(begin_ + base_, doc.data(), doc.size());
  holes_.clear();
  commit();
}

}  // namespace kuv_ast::detail
