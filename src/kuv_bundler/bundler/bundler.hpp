// The bundler: the state every step of one bundle operation shares. Its
// configuration, the compiler instance's hygiene globals and source
// registry, the loader, the resolver, the module scope, the `import.meta`
// hook, and the marks and contexts the linker needs.
//
// One request builds one bundler and runs one operation on it. Pool jobs
// read it from several threads at once: everything is fixed after
// construction except the scope, the loader and the resolver, which
// synchronize themselves. Every thread that makes marks or runs passes for
// it installs its globals first.
//
// Failures. What the input makes impossible (a name exported twice, an
// import that does not resolve, a form the bundler does not take) is a
// refusal: a `kuv_common::fail` with the text the user reads. A broken invariant of
// the bundler's own code (a state no input should lead to) is an internal
// failure, never a refusal: inside a visitor, a pool job or any code that
// has no error to return, it is thrown (`kuv_common::internal_failure`,
// `KUV_ASSERT`); in a step whose callers pass errors on, it is returned as
// `internal_error(...)` (internal_error.hpp). Either way it is counted and
// reported as an internal failure and the request shows "failed to handle:"
// and the message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/target_language.hpp"
#include "kuv_bundler/bundler/load_requests.hpp"
#include "kuv_bundler/bundler/scope.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_bundler/modules.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_loader/resolve.hpp"
#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_visit/pipeline.hpp"

namespace kuv_bundler {

class Modules;
struct Ctx;

// How loading and merging refuse a string where a module names a binding
// (`import { "a-b" as x }`).
inline constexpr std::string_view kModuleStringNames =
    "not implemented: module string names unimplemented";

enum class ModuleType : uint8_t { Es = 0, Iife = 1 };

struct Config {
  // Names of external modules, for the import and export analyses;
  // `is_external` does not consult them.
  std::vector<kuv_common::InternedStr> external_names;
  // The component name of `.vue` modules.
  std::optional<std::string> plugin_id;
  bool handle_require = false;
  bool skip_const_propagation = false;
  bool skip_hygiene = false;
  bool skip_fixer = false;
  bool skip_dce = false;
  bool collapse_unused_var_decls = false;
  ModuleType module_type = ModuleType::Es;
  kuv_ast::TargetLanguage target = kuv_ast::TargetLanguage::Kotlin;
  // Called on the calling thread as each step of `bundle` ends ("load",
  // "prepare", "merge", "finalize"), for measurements; none by default.
  std::function<void(std::string_view)> on_step_end;
  // The directory a refusal names modules relative to (a request's
  // `input.root`); empty: they are named by their file names.
  std::string root;
};

struct BundleNamed {
  std::string name;
};
struct BundleDynamic {};
struct BundleLib {
  std::string name;
};
using BundleKind = std::variant<BundleNamed, BundleDynamic, BundleLib>;

// `Named { name: "a" }`, `Dynamic`, `Lib { name: "a" }`.
std::string debug(const BundleKind& kind);

struct Bundle {
  BundleKind kind;
  ModuleId id;  // the entry module's
  kuv_ast::Module module;
  // The file names of the modules merged into the bundle.
  std::vector<std::string> deps;
  // The texts of the code that finalizing added to the module besides what
  // the modules themselves hold (the require helper, the runtime helpers and
  // the names they are imported by): with the modules' sources, every text
  // the printed module's words can come from. Texts of the process, never
  // released.
  std::vector<std::string_view> added_code;
};

// What a loader hands back for one file.
struct LoadedModule {
  kuv_common::SourceFile file;
  kuv_ast::Module module;
  std::shared_ptr<kuv_transforms_base::helpers::Helpers> helpers;
  // The sources its import and re-export declarations ask for at load, when
  // the loader took them from the module as written: clean-ups that remove
  // dead code may remove the only read of an import, which still runs its
  // module. Absent, they are taken from `module`.
  std::optional<LoadRequestSources> request_sources = std::nullopt;
};

// Loads a file into a module. Called from several pool threads at once for
// different files.
class Load {
 public:
  virtual ~Load() = default;
  virtual kuv_common::Result<LoadedModule> load(const kuv_common::FileName& name) const = 0;
};

// What `import.meta` is asked about.
struct ModuleRecord {
  kuv_common::FileName file_name;
  bool is_entry = false;
};

// Supplies the properties of `import.meta` for one module.
class Hook {
 public:
  virtual ~Hook() = default;
  virtual kuv_common::Result<std::vector<kuv_ast::KeyValueProp>> get_import_meta_props(
      kuv_common::SourceSpan span, const ModuleRecord& module) const = 0;
};

// A loaded module as loading's own pipeline (`Bundler::load_pipeline`)
// works on it.
struct LoadingModule {
  kuv_ast::Module& module;
  const kuv_common::SourceFileEntry& file;
  // The module's own mark, which its scope resolution gives its top level.
  kuv_common::HygieneMark local_mark;
};

// An entry of a bundle operation: its name and its file.
struct Entry {
  std::string name;
  kuv_common::FileName file;
};

// The loaded entries, by name, in the order loaded.
using LoadedEntries = std::vector<std::pair<std::string, TransformedModule>>;

class Bundler {
 public:
  // Makes the marks and contexts in `globals` (installed for the call).
  Bundler(kuv_common::HygieneGlobals& globals,
          std::shared_ptr<kuv_common::SourceRegistry> registry, std::unique_ptr<Load> loader,
          std::unique_ptr<kuv_loader::Resolve> resolver, Config config,
          std::unique_ptr<Hook> hook);
  Bundler(const Bundler&) = delete;
  Bundler& operator=(const Bundler&) = delete;
  ~Bundler();

  // Whether an import of `specifier` stays an import of an outside module:
  // a text without "/" (a package name, a dotted platform package, the
  // empty text), except "." and "..", which are relative.
  static bool is_external(std::string_view specifier);

  // Loads every entry with what it reaches, links each into a bundle and
  // finalizes the bundles. Afterwards the scope is empty again (the old one
  // is released on the pool). A failure leaves the records as loading left
  // them; the trees of modules already prepared for merging are gone.
  kuv_common::Result<std::vector<Bundle>> bundle(const std::vector<Entry>& entries);

  // Loads, transforms and analyzes a file, or answers it from the scope.
  // Never answers absent on success.
  kuv_common::Result<std::optional<TransformedModule>> load_transformed(
      const kuv_common::FileName& name, bool is_entry);

  // The pipeline loading runs over `name`'s module once the loader has
  // given it, before the module is analyzed: "component_v1" (component
  // files only: it writes a class of its own into the module, so it may
  // create any word), "kuv_callback" (switched on for an
  // entry), "scope_resolution". Its `creates()` is what a request adds to
  // the words of the file's text.
  kuv_visit::Pipeline<LoadingModule> load_pipeline(const kuv_common::FileName& name,
                                                   bool is_entry) const;

  // The file `specifier` names from `base`; a failure says "failed to
  // resolve <specifier> from <base>" above the resolver's error.
  kuv_common::Result<kuv_common::FileName> resolve(const kuv_common::FileName& base,
                                                   std::string_view specifier) const;

  // One bundle per entry, its dependencies merged into it.
  kuv_common::Result<std::vector<Bundle>> chunk(const LoadedEntries& entries);

  // One module taken out of the scope and made ready to be merged: its
  // imports and exports turned into aliases and export lists, and, when
  // another module uses it as one namespace object, wrapped to build that
  // object (its `export *` contexts recorded in `ctx`). When `require` is
  // handled, a CommonJS module that is no entry becomes the declaration of
  // its loader, and calls of `require` (in an entry, imports too) of such
  // modules call their loaders. Its stored tree is left empty; the records
  // stay.
  kuv_common::Result<Modules> get_for_merging(Ctx& ctx, ModuleId id, bool is_entry) const;

  // An ES module's import and export declarations of one group of items
  // rewritten for merging; export lists to add after the module's items go
  // to `extra_items`.
  kuv_common::Result<std::vector<kuv_ast::ModuleItem>> handle_imports_and_exports(
      const TransformedModule& info, std::vector<kuv_ast::ModuleItem> group,
      std::vector<kuv_ast::ModuleItem>& extra_items) const;
  // The same, with each alias of one name to another that would be written
  // among the rewritten items put into `held` instead, placed at the index
  // of the rewritten list where its statement would stand. An alias whose
  // value is another expression, and those that go to `extra_items`, stay
  // statements.
  kuv_common::Result<std::vector<kuv_ast::ModuleItem>> handle_imports_and_exports(
      const TransformedModule& info, std::vector<kuv_ast::ModuleItem> group,
      std::vector<kuv_ast::ModuleItem>& extra_items, std::vector<HeldAlias>& held) const;

  // Merges every module the entry depends on into `entry`, taking them out
  // of `all`, and leaves the entry with its own exports only.
  kuv_common::Result<void> merge_into_entry(Ctx& ctx, ModuleId entry_id, Modules& entry,
                                            kuv_common::OrderedMap<ModuleId, Modules>& all) const;

  // Makes the bundles' modules the ones printed. Expects the globals to be
  // installed on the calling thread.
  kuv_common::Result<std::vector<Bundle>> finalize(std::vector<Bundle> bundles);
  // The module as one statement calling a function expression whose body is
  // the module's statements and which returns an object of its exports.
  // Imports and re-exports from other modules are dropped. Expects the
  // bundler's hygiene globals installed on the calling thread.
  kuv_common::Result<kuv_ast::Module> may_wrap_with_iife(kuv_ast::Module module) const;

  const Config& config() const { return config_; }
  kuv_common::HygieneGlobals& globals() const { return globals_; }
  const std::shared_ptr<kuv_common::SourceRegistry>& registry() const { return registry_; }
  const Load& loader() const { return *loader_; }
  const kuv_loader::Resolve& resolver() const { return *resolver_; }
  const Hook& hook() const { return *hook_; }
  Scope& scope() { return *scope_; }
  const Scope& scope() const { return *scope_; }
  kuv_common::HygieneContext esm_wrap_ctxt() const { return esm_wrap_ctxt_; }
  kuv_common::HygieneContext link_ctxt() const { return link_ctxt_; }
  kuv_common::HygieneMark unresolved_mark() const { return unresolved_mark_; }

  // The runs dead-code elimination took to settle, over every bundle
  // finalized so far; for measurements only.
  size_t shaker_runs() const { return shaker_runs_; }
  void count_shaker_runs(size_t runs) { shaker_runs_ += runs; }
  void step_ended(std::string_view step) const {
    if (config_.on_step_end) config_.on_step_end(step);
  }

 private:
  // Loads a file and everything it reaches, recording each file's own
  // failure in the scope.
  kuv_common::Result<std::optional<TransformedModule>> load_graph(const kuv_common::FileName& name,
                                                                  bool is_entry);
  // One file loaded, transformed and analyzed, with the files it depends on.
  kuv_common::Result<std::pair<TransformedModule, Dependencies>> load_one(
      const kuv_common::FileName& name, bool is_entry);
  // The failure met first by a sequential depth-first load from `root`;
  // none when no module's own load failed.
  std::optional<kuv_common::Error> first_failure(const kuv_common::FileName& root) const;

  Config config_;
  kuv_common::HygieneGlobals& globals_;
  std::shared_ptr<kuv_common::SourceRegistry> registry_;
  std::unique_ptr<Load> loader_;
  std::unique_ptr<kuv_loader::Resolve> resolver_;
  kuv_common::HygieneContext esm_wrap_ctxt_;
  kuv_common::HygieneContext link_ctxt_;
  kuv_common::HygieneMark unresolved_mark_;
  size_t shaker_runs_ = 0;
  std::unique_ptr<Scope> scope_;
  std::unique_ptr<Hook> hook_;
};

// "<text> (<file>:<line>:<column>)": how analysis refuses a program at a
// place of its source; the text alone where the registry knows no place.
std::string said_at(const Bundler& bundler, std::string text, kuv_common::BytePosition at);

}  // namespace kuv_bundler
