// The module-system helper record of one module: whether its code (after
// merging, the bundle's) calls the require helper. Records are shared
// between the scope's copies of a module and between pool jobs; the flag is
// only ever set.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>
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

  // Puts a copy of the require helper's statements in front of `items`,
  // after their prologue, when `require` is set; leaves them alone
  // otherwise.
  kuv_common::Result<void> add_to(std::vector<kuv_ast::ModuleItem>& items) const;

 private:
  std::atomic<bool> require_{false};
};

// The name of the function that loads a wrapped CommonJS module.
inline constexpr std::string_view kRequireHelperName = "__tarvexpack_require__";

// The require helper's source text: one function declaration.
std::string_view require_helper_text();

// The helper's statements, parsed on first use (whichever thread asks
// first; the others wait for it) with every span and context cleared, and
// shared read-only for the rest of the process.
const std::vector<kuv_ast::ModuleItem>& require_helper_items();

// How often the helper text was parsed in this process: once at most.
size_t require_helper_parse_count();

}  // namespace kuv_bundler
