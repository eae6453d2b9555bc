#include "kuv_bundler/bundler/helpers.hpp"

namespace kuv_bundler {

kuv::Result<void> Helpers::add_to(std::vector<kuv_ast::ModuleItem>& items) const {
  (void)items;
  if (!require()) return {};
  return kuv::fail("not implemented: the require helper of CommonJS modules in bundles");
}

}  // namespace kuv_bundler
