#include "kuv_bundler/modules/sort/stmt.hpp"

#include <cstddef>
#include <iterator>
#include <utility>

namespace kuv_bundler {

kuv::Result<std::vector<kuv_ast::ModuleItem>> sort_stmts(
    kuv_common::HygieneContext /*link_ctxt*/, std::vector<std::vector<kuv_ast::ModuleItem>> lists) {
  size_t total = 0;
  for (const auto& list : lists) total += list.size();
  std::vector<kuv_ast::ModuleItem> out;
  out.reserve(total);
  for (auto& list : lists) {
    out.insert(out.end(), std::make_move_iterator(list.begin()),
               std::make_move_iterator(list.end()));
  }
  return out;
}

}  // namespace kuv_bundler
