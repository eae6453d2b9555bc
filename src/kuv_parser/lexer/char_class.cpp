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
  t.v['\t'] = t.v[0x0B] = t.v[0x0C] = t.v[' '] = kSpace;
  t.v['\n'] = t.v['\r'] = kLineTerm;
  return t;
}
constexpr auto kTable = make_table();
}  // namespace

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

bool unicode_white_space(char32_t c) {
  // The White_Space property above U+007F: a short, stable list.
  switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace kuv_parser::lexer::detail
