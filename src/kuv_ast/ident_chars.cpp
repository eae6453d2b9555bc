/*
 * Classifies code points for identifiers: ASCII is decided by direct comparisons, and everything
 * from 0x80 up by a binary search of the included range tables.
 */
#include "kuv_ast/ident_chars.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kuv_ast {

namespace {

struct CodePointRange {
  char32_t lo;
  char32_t hi;
};

#include "kuv_ast/unicode_id_tables.inc"

// `ranges` must be sorted and free of overlaps, since the search orders by `hi` alone; both ends
// are inclusive. With ranges 10-20 and 30-40, 25 lands on 30-40 and fails the `lo` test.
template <size_t N>
bool in_ranges(const CodePointRange (&ranges)[N], char32_t c) {
  // First range whose upper end is not below c.
  auto it = std::lower_bound(std::begin(ranges), std::end(ranges), c,
                             [](const CodePointRange& r, char32_t v) { return r.hi < v; });
  return it != std::end(ranges) && it->lo <= c;
}

constexpr bool is_ascii_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool has_id_start_property(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return in_ranges(kIdStartRanges, c);
}

bool has_id_continue_property(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_';
  return in_ranges(kIdContinueRanges, c);
}

bool is_ident_start(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || c == '$' || c == '_';
  return in_ranges(kIdStartRanges, c);
}

bool is_ident_part(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '$' || c == '_';
  // Accepted before the search, so the two joiners pass whatever the table holds.
  if (c == 0x200C || c == 0x200D) return true;
  return in_ranges(kIdContinueRanges, c);
}

}  // namespace kuv_ast
