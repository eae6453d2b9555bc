/*
 * Builds the lexer's ASCII class table at compile time, for the header's inline tests to index,
 * and answers the identifier questions for characters from 128 up through the Unicode property
 * lookups.
 */
#include "kuv_parser/lexer/char_class.hpp"

#include "kuv_ast/ident_chars.hpp"

namespace kuv_parser::lexer::detail {

namespace {
constexpr auto make_table() {
  struct Table {
    uint8_t v[128] = {};
  } t;
  for (int c = 'a'; c <= 'z'; ++c) t.v[c] = kIdStart | kIdPart;
  for (int c = 'A'; c <= 'Z'; ++c) t.v[c] = kIdStart | kIdPart;
  for (int c = '0'; c <= '9'; ++c) t.v[c] = kIdPart;
  t.v['$'] = t.v['_'] = kIdStart | kIdPart;
  // Plain assignment replaces earlier bits, so a byte in both white-space sets would end as
  // kLineTerm alone.
  for (int c = 0; c < 128; ++c) {
    if (kuv_common::is_white_space(c, kuv_common::WhiteSpace::Source)) t.v[c] = kSpace;
    if (kuv_common::is_white_space(c, kuv_common::WhiteSpace::LineTerminator)) t.v[c] = kLineTerm;
  }
  return t;
}
constexpr auto kTable = make_table();
}  // namespace

// Each R(i) copies eight entries, so R(8) gives 8 to 15 and the sixteen starts fill all 128.
const uint8_t kAsciiClass[128] = {
#define R(i)                                                                       \
  kTable.v[i], kTable.v[i + 1], kTable.v[i + 2], kTable.v[i + 3], kTable.v[i + 4], \
      kTable.v[i + 5], kTable.v[i + 6], kTable.v[i + 7]
    R(0),  R(8),  R(16), R(24), R(32), R(40),  R(48),  R(56),
    R(64), R(72), R(80), R(88), R(96), R(104), R(112), R(120),
#undef R
};

bool unicode_id_start(char32_t c) { return kuv_ast::has_id_start_property(c); }
bool unicode_id_continue(char32_t c) { return kuv_ast::has_id_continue_property(c); }

}  // namespace kuv_parser::lexer::detail
