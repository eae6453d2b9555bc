/*
 * Wraps a text in double quotes, leaving its characters unescaped; streaming inserts one finished
 * string, so a field width covers the quotes too.
 */
#include "kuv_ast/operators.hpp"

#include <ostream>

namespace kuv_ast::detail {

std::string quoted_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  out.append(text);
  out.push_back('"');
  return out;
}

std::ostream& write_quoted(std::ostream& os, std::string_view text) {
  return os << quoted_text(text);
}

}  // namespace kuv_ast::detail
