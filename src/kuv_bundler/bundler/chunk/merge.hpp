// Preparing modules for merging and merging them into their entry.
#pragma once

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/chunk/ctx.hpp"
#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_bundler/modules.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_bundler {

// The prepared modules of a bundle operation, in the order planning
// reached them.
using PreparedModules = kuv_common::OrderedMap<ModuleId, Modules>;

// Records, for each module the planned modules re-export with `export *`
// from a bundled source, its re-exporters' export contexts, in the order
// the modules were reached and their declarations written.
void record_star_reexports(const Scope& scope, const std::vector<ModuleId>& reached_modules,
                           Ctx& ctx);

// Every module `start` depends on, directly or not, each once, in the order
// a depth-first walk first meets it. `start` itself is listed when a cycle
// leads back to it.
kuv_common::OrderedSet<ModuleId> collect_all_deps(const ModuleGraph& graph, ModuleId start,
                                                  std::unordered_set<ModuleId>& visited);

// Gives one module its own `import.meta`: once modules share a bundle the
// host can no longer tell them apart, so every `import.meta` of the module
// becomes `replacement_ident`, declared once at the module's head (after its
// directives) as a `const` object of the properties the hook gives for the
// module. A module without `import.meta` is left alone and the hook is not
// asked. `new.target` is not touched. The declaration is not visited: an
// `import.meta` the hook puts in a value (the entry's `main`) stays for the
// host to answer. When the hook fails, nothing is declared and the failure
// is kept for the caller, which must not print the module.
//
// One handler serves one module; `replacement_ident` needs a context of a
// fresh mark, so it clashes with no name of the source nor with another
// module's.
class ImportMetaHandler : public kuv_visit::VisitMut<ImportMetaHandler> {
 public:
  ImportMetaHandler(const kuv_common::FileName& file_name, const Hook& hook, bool is_entry,
                    kuv_ast::Ident replacement_ident)
      : file_name_(file_name),
        hook_(hook),
        is_entry_(is_entry),
        replacement_ident_(std::move(replacement_ident)) {}

  void visit_mut_module(kuv_ast::Module& module);
  void visit_mut_expr(kuv_ast::Expr& expr);

  bool replaced_any() const { return replaced_any_; }
  const std::optional<kuv_common::Error>& hook_error() const { return hook_error_; }
  std::optional<kuv_common::Error> take_hook_error() {
    return std::exchange(hook_error_, std::nullopt);
  }

 private:
  const kuv_common::FileName& file_name_;
  const Hook& hook_;
  bool is_entry_;
  kuv_ast::Ident replacement_ident_;
  bool replaced_any_ = false;
  std::optional<kuv_common::Error> hook_error_;
};

}  // namespace kuv_bundler
