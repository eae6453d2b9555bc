// The module-system helper record of one module: whether its code (after
// merging, the bundle's) calls the require helper. Records are shared
// between the scope's copies of a module and between pool jobs; the flag is
// only ever set.
#pragma once

#include <atomic>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/error.hpp"

namespace kuv_bundler {

class Helpers {
 public:
  Helpers() = default;
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

  bool require() const { return require_.load(std::memory_order_acquire); }
  void set_require() { require_.store(true, std::memory_order_release); }

  // Sets `require` when `other`'s is set; never clears it. Merging calls it
  // for every module merged into an entry.
  void extend(const Helpers& other) {
    if (other.require()) require_.exchange(true, std::memory_order_acq_rel);
  }

  // Puts the require helper's statements in front of `items`, after their
  // prologue, when `require` is set; leaves them alone otherwise. The helper
  // is only ever asked for by bundles that wrap CommonJS modules, which no
  // request makes yet: asked for, it fails instead of printing a bundle that
  // calls a helper it does not define.
  kuv::Result<void> add_to(std::vector<kuv_ast::ModuleItem>& items) const;

 private:
  std::atomic<bool> require_{false};
};

}  // namespace kuv_bundler
