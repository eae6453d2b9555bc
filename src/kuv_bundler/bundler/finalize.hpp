// Finalizing: the pipeline of steps that turn a merged module into the
// module printed, in the order they run. Which steps run follows the
// bundler's configuration; each is a named step of one pipeline, so what
// runs, and in what order, can be seen and changed as a whole.
#pragma once

#include <unordered_set>
#include <vector>

#include "kuv_ast/ident_key.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/hash.hpp"
#include "kuv_common/error.hpp"
#include "kuv_visit/pipeline.hpp"

namespace kuv_bundler {

class Finalizer {
 public:
  // The steps, in order, each switched on or off by `bundler`'s
  // configuration on its own line: "constant_propagation", "tree_shaker"
  // (dead-code elimination), "exported_names" (the bindings exported under
  // other names take them), "hygiene", "iife", "fixer", "runtime_helpers",
  // "bundle_kind" (which names a library bundle by its content).
  explicit Finalizer(Bundler& bundler);

  kuv_visit::Pipeline<Bundle>& pipeline() { return pipeline_; }

  // Runs every step over each bundle in turn, then, when there is more
  // than one, points each bundle's imports of a renamed library bundle at
  // its new name. The first failure ends it.
  kuv_common::Result<std::vector<Bundle>> run(std::vector<Bundle> bundles);

 private:
  // The bundle's imports and re-exports that resolve, from its entry's
  // file, to a library bundle's old path, given that bundle's new path
  // relative to the entry's folder. A bundle whose entry is not a real file
  // is left alone (an error-level trace event says so); an import resolved
  // to something other than a path fails.
  kuv_common::Result<void> rename_imports(Bundle& bundle) const;

  Bundler& bundler_;
  kuv_visit::Pipeline<Bundle> pipeline_;
  // Library bundles renamed by this run, old path to new.
  hash::LibPaths lib_paths_;
  // The bindings the bundle being finalized assigns, while constant
  // propagation runs over it.
  std::unordered_set<kuv_ast::IdentKey> assigned_;
};

}  // namespace kuv_bundler
