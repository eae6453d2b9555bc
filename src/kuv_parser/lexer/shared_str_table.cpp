/*
 * Both tables look a text up before making a string, and on a miss key the new entry by the made
 * string's own view, not the caller's bytes.
 */
#include "kuv_parser/lexer/shared_str_table.hpp"

namespace kuv_parser {

kuv_common::SharedStr SharedStrTable::intern(std::string_view text) {
  auto it = map_.find(text);
  if (it != map_.end()) return it->second;
  kuv_common::SharedStr s(text);
  map_.emplace(s.view(), s);
  return s;
}

kuv_common::InternedStr AtomCache::intern(std::string_view text) {
  auto it = map_.find(text);
  if (it != map_.end()) return it->second;
  kuv_common::InternedStr s(text);
  map_.emplace(s.view(), s);
  return s;
}

}  // namespace kuv_parser
