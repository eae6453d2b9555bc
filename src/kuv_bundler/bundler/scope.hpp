// What loading leaves for the linker: one record per module, with what the
// module imports and exports, kept in a store that pool jobs fill and read
// at once.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/bundler/helpers.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_common/clone_map.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/sharded_map.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_common/span.hpp"
#include "kuv_transforms_base/helpers/record.hpp"

namespace kuv_bundler {

// One resolved import or re-export source.
struct Source {
  kuv_ast::Str src;  // as written
  ModuleId module_id;
  kuv_common::HygieneContext local_ctxt;
  kuv_common::HygieneContext export_ctxt;
  bool is_eager = true;  // false for a dynamic import
  bool is_top_level_import = false;
};

// One named binding: `alias` is its name on the other module's side when it
// differs from `local`. `asked_at` is where the module's text asks a bundled
// module for the name (a named or default import, a name passed on by
// `export { … } from`), for refusing a name that module does not export;
// absent where the text asks for none (own exports, the members a
// namespace import is read by).
struct SingleSpecifier {
  Id local;
  std::optional<Id> alias;
  std::optional<kuv_common::BytePosition> asked_at;
};

// A whole module's namespace object bound to `local`; `whole` when it must
// be built whole.
struct NamespaceSpecifier {
  Id local;
  bool whole = false;
};

using Specifier = std::variant<SingleSpecifier, NamespaceSpecifier>;

// Sources each with the names bound through it.
using SourceList = std::vector<std::pair<Source, std::vector<Specifier>>>;

// The sources of a module's list (its imports, or its re-exports) by the
// text written: for each text, the first of the list written so. A long
// list is indexed once, as a module that imports many sources asks for
// each of them; a short one is searched. The list must outlive the index
// and stay as it is.
class SourceIndex {
 public:
  explicit SourceIndex(const SourceList& sources);

  const Source* find(kuv_common::InternedStr src) const;

 private:
  const SourceList& sources_;
  // Empty for a short list.
  std::unordered_map<kuv_common::InternedStr, const Source*> by_text_;
};

struct Imports {
  // One entry per import source; an empty list imports for side effects.
  SourceList specifiers;
};

struct Exports {
  // Names exported from the module's own top level.
  std::vector<Specifier> items;
  // Names exported from other modules.
  SourceList reexports;
};

// The files a module depends on, each with the source that named it, in the
// order the sources were met (imports, then re-exports).
using Dependencies = std::vector<std::pair<Source, kuv_common::FileName>>;

// One module after loading, transforming and analysis. A copy shares the
// tree, the records and both helper records.
struct TransformedModule {
  ModuleId id;
  kuv_common::SourceFile source_file;
  std::shared_ptr<kuv_ast::Module> module;
  std::shared_ptr<const Imports> imports;
  std::shared_ptr<const Exports> exports;
  // The bundled modules its body has run before it runs, in the order it
  // asks for them (see load_requests.hpp).
  std::shared_ptr<const std::vector<ModuleId>> load_requests;
  // The bundled modules it names only in declarations erased from the
  // program that runs (imports of types, or of bindings no value reads).
  std::shared_ptr<const std::vector<ModuleId>> type_only_requests;
  std::shared_ptr<Helpers> helpers;
  std::shared_ptr<kuv_transforms_base::helpers::Helpers> runtime_helpers;
  kuv_common::HygieneContext local_ctxt_;
  kuv_common::HygieneContext export_ctxt_;
  bool is_es6 = true;

  kuv_common::HygieneContext local_ctxt() const { return local_ctxt_; }
  kuv_common::HygieneContext export_ctxt() const { return export_ctxt_; }

  // The modules it depends on: its import sources, then its re-export
  // sources, each as often as it is listed. Loading, the report of the
  // first failure and planning all follow this one list, so that a load
  // meets the modules, and planning finds the cycles, in one order.
  std::vector<ModuleId> dependencies() const;
};

// The store of one bundler's modules. Every operation may run on any pool
// thread at once; none holds a lock once it returns. Nothing is removed.
class Scope {
 public:
  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // Synchronized itself, so readers of the scope may hand out numbers too.
  ModuleIdGenerator& id_generator() const { return id_generator_; }

  // Gives the name its number and marks (a name never seen takes the next
  // number), then answers the module stored under that number.
  std::optional<TransformedModule> get_module_by_path(const kuv_common::FileName& name);
  std::optional<TransformedModule> get_module(ModuleId id) const;
  // Whether a module is stored under the number, without copying its record.
  bool is_stored(ModuleId id) const { return modules_by_id_.contains(id); }
  // Replaces a module stored under the same id.
  void store_module(TransformedModule module);
  size_t module_count() const { return modules_by_id_.size(); }

  // Marks a module as being loaded by the caller's job: false when another
  // job is loading it already, which then loads what it reaches too. A
  // module reached on several paths at once is so loaded once; loading it
  // again only to replace it kept the copies' memory until merging was
  // done. `end_load` takes the mark away, after which the module is found
  // stored, or, when its load failed, may be loaded again.
  bool begin_load(ModuleId id);
  void end_load(ModuleId id);

  // What the load of a module failed with, for choosing which of several
  // failures to report.
  void record_failure(ModuleId id, kuv_common::Error error) {
    failures_.insert(id, std::move(error));
  }
  std::optional<kuv_common::Error> failure(ModuleId id) const { return failures_.get(id); }

  bool is_cjs(ModuleId id) const { return cjs_modules_.is_marked(id); }
  void mark_as_cjs(ModuleId id) { cjs_modules_.mark(id); }
  void mark_as_wrapping_required(ModuleId id) { wrapping_required_.mark(id); }
  // The wrapping flag alone: a module marked only as CommonJS answers false.
  bool should_be_wrapped_with_a_fn(ModuleId id) const { return wrapping_required_.is_marked(id); }
  // The name of the function that wraps a module's exports ("mod" in its
  // export context), once it is marked and stored.
  std::optional<Id> wrapped_esm_id(ModuleId id) const;

 private:
  mutable ModuleIdGenerator id_generator_;
  kuv_common::ShardedMap<ModuleId, TransformedModule> modules_by_id_;
  kuv_common::FlagMap<ModuleId> wrapping_required_;
  kuv_common::FlagMap<ModuleId> cjs_modules_;
  kuv_common::ShardedMap<ModuleId, kuv_common::Error> failures_;
  std::mutex loading_mutex_;
  std::unordered_set<ModuleId> loading_;  // guarded by loading_mutex_
};

}  // namespace kuv_bundler
