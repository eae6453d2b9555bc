// Loading one module: the loader's tree through the bundle's own
// transforms, each identifier given its module's contexts, the module
// stored in the scope.
#include "kuv_bundler/bundler/load.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/export.hpp"
#include "kuv_bundler/bundler/import.hpp"
#include "kuv_bundler/bundler/load_requests.hpp"
#include "kuv_bundler/job_state.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_kotlin_transforms/catalogue.hpp"
#include "kuv_transforms/catalogue.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_visit/combinators.hpp"

namespace kuv_bundler {

void ClearMark::visit_mut_ident(kuv_ast::Ident& ident) {
  ident.span = ident.span.with_ctxt(kuv_common::HygieneContext::empty());
}

void Es6ModuleDetector::visit_module_decl(const kuv_ast::ModuleDecl& decl) {
  // The forms of TypeScript's own module system say nothing either way.
  const auto& form = decl.base();
  if (std::holds_alternative<kuv_ast::Box<kuv_ast::TsImportEqualsDecl>>(form) ||
      std::holds_alternative<kuv_ast::TsExportAssignment>(form) ||
      std::holds_alternative<kuv_ast::TsNamespaceExportDecl>(form)) {
    return;
  }
  forced_es6 = true;
}

namespace {

bool is_ident_named(const kuv_ast::Expr& expr, std::string_view name) {
  const auto* ident = std::get_if<kuv_ast::Ident>(&expr.base());
  return ident != nullptr && ident->sym == name;
}

}  // namespace

void Es6ModuleDetector::visit_call_expr(const kuv_ast::CallExpr& call) {
  kuv_visit::visit_call_expr(*this, call);
  const auto* callee = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&call.callee.base());
  if (callee != nullptr && is_ident_named(**callee, "require")) found_other = true;
}

void Es6ModuleDetector::visit_member_expr(const kuv_ast::MemberExpr& member) {
  kuv_visit::visit_member_expr(*this, member);
  if (is_ident_named(*member.obj, "module") || is_ident_named(*member.obj, "exports")) {
    found_other = true;
  }
}

bool is_es6_module(const kuv_ast::Module& module, bool handle_require) {
  if (!handle_require || module.body.empty()) return true;
  Es6ModuleDetector detector;
  for (const kuv_ast::ModuleItem& item : module.body) detector.visit_module_item(item);
  return detector.forced_es6 || !detector.found_other;
}

namespace {

// Runs the component transform over each top-level item of a `.vue` module.
kuv_common::Result<void> transform_component(const Config& config,
                                             const kuv_common::SourceFileEntry& file,
                                             kuv_ast::Module& module) {
  kuv_transforms::ComponentSettings settings{
      .base_class = std::string(kuv_transforms::component_base_class(file.text())),
      .interfaces = {},
      .default_name = config.plugin_id.value_or(""),
      .target = config.target,
  };
  kuv_transforms::ComponentV1 pass(std::move(settings));
  for (kuv_ast::ModuleItem& item : module.body) {
    pass.visit_mut_module_item(item);
    if (const kuv_visit::PassError* error = pass.error()) return kuv_common::fail(error->message);
  }
  return {};
}

}  // namespace

bool is_component_file(const kuv_common::FileName& name) {
  return name.text().ends_with(".vue");
}

namespace {

// The resolved files of `record`'s dependencies, in its order, each run of
// one module named in a row kept once.
Dependencies dependency_list(const TransformedModule& record, Dependencies imports,
                             const Dependencies& exports) {
  std::unordered_map<ModuleId, size_t> at;
  Dependencies resolved = std::move(imports);
  resolved.insert(resolved.end(), exports.begin(), exports.end());
  for (size_t i = 0; i < resolved.size(); ++i) at.try_emplace(resolved[i].first.module_id, i);
  Dependencies list;
  for (ModuleId id : record.dependencies()) {
    if (!list.empty() && list.back().first.module_id == id) continue;
    auto found = at.find(id);
    if (found != at.end()) list.push_back(resolved[found->second]);
  }
  return list;
}

// The bundled modules that the asked sources name, in their order, each
// once; then the modules that only erased sources name (a module also named
// by an asked source, or by a source no declaration wrote, such as a
// `require` call, is not among them). Sources left outside the bundle name
// none.
std::pair<std::vector<ModuleId>, std::vector<ModuleId>> requested_modules(
    const LoadRequestSources& sources, const Imports& imports, const Exports& exports) {
  std::unordered_map<kuv_common::InternedStr, ModuleId> by_source;
  for (const auto& [source, specifiers] : imports.specifiers) {
    by_source.try_emplace(source.src.value, source.module_id);
  }
  for (const auto& [source, specifiers] : exports.reexports) {
    by_source.try_emplace(source.src.value, source.module_id);
  }
  std::vector<ModuleId> asked;
  std::unordered_set<ModuleId> listed;
  for (const kuv_common::InternedStr src : sources.asked) {
    auto found = by_source.find(src);
    if (found != by_source.end() && listed.insert(found->second).second) {
      asked.push_back(found->second);
    }
  }
  std::vector<ModuleId> type_only;
  if (sources.erased.empty()) return {std::move(asked), std::move(type_only)};
  std::unordered_set<kuv_common::InternedStr> erased(sources.erased.begin(), sources.erased.end());
  for (const auto& [src, id] : by_source) {
    if (!erased.contains(src)) listed.insert(id);
  }
  for (const kuv_common::InternedStr src : sources.erased) {
    auto found = by_source.find(src);
    if (found != by_source.end() && listed.insert(found->second).second) {
      type_only.push_back(found->second);
    }
  }
  return {std::move(asked), std::move(type_only)};
}

// The parts of a module's record that loading makes, in one allocation
// that the record's pointers share: one block in place of six, for each of
// a program's thousands of modules.
struct RecordParts {
  RecordParts(kuv_ast::Module module, Imports imports, Exports exports)
      : module(std::move(module)), imports(std::move(imports)), exports(std::move(exports)) {}

  kuv_ast::Module module;
  Imports imports;
  Exports exports;
  std::vector<ModuleId> load_requests;
  std::vector<ModuleId> type_only_requests;
  Helpers helpers;
};

}  // namespace

kuv_visit::Pipeline<LoadingModule> Bundler::load_pipeline(const kuv_common::FileName& name,
                                                          bool is_entry) const {
  kuv_visit::Pipeline<LoadingModule> steps;
  steps
      .step_if(is_component_file(name), kuv_visit::name_of<kuv_transforms::ComponentV1>(),
               [this](LoadingModule& m) { return transform_component(config_, m.file, m.module); })
      .creates_any()
      .add_if(is_entry, kuv_kotlin_transforms::KUVCallback{}, kuv_visit::Walk::Items)
      // The loader resolved the module in marks of its own: every binding,
      // those of type syntax included, is decided afresh in the bundler's
      // (the bundle's modules each declare types of their own, which this
      // resolution tells apart for the bundle's renaming), each context the
      // loader gave counting as none.
      .step("scope_resolution", [this](LoadingModule& m) -> kuv_common::Result<void> {
        kuv_transforms_base::resolver::resolver(unresolved_mark_, m.local_mark, true)
            .resolving_again()
            .visit_mut_module(m.module);
        return {};
      });
  return steps;
}

kuv_common::Result<std::pair<TransformedModule, Dependencies>> Bundler::load_one(
    const kuv_common::FileName& name, bool is_entry) {
  auto loaded = loader_->load(name);
  if (!loaded) {
    return kuv_common::fail(std::move(loaded)
                                .error()
                                .context("Bundler.loader.load(" + name.text() + ") failed")
                                .context("Bundler.load() failed"));
  }

  auto analyzed = [&]() -> kuv_common::Result<std::pair<TransformedModule, Dependencies>> {
    const ModuleMarks marks = scope_->id_generator().gen(name);
    const auto local_ctxt = kuv_common::HygieneContext::empty().apply_mark(marks.local_mark);
    const auto export_ctxt = kuv_common::HygieneContext::empty().apply_mark(marks.export_mark);
    kuv_ast::Module& module = loaded->module;
    LoadingModule loading{.module = module, .file = *loaded->file, .local_mark = marks.local_mark};
    if (auto done = load_pipeline(name, is_entry).run(loading); !done) {
      return kuv_common::fail(std::move(done).error());
    }

    // A component's module holds what the component transform wrote, beside
    // what its text says.
    std::optional<std::string_view> source_text;
    if (!is_component_file(name)) source_text = loaded->file->text();
    const LoadRequestSources request_sources =
        loaded->request_sources ? std::move(*loaded->request_sources) : load_request_sources(module);
    auto raw_imports = analyze_imports(*this, name, local_ctxt, module, source_text);
    if (!raw_imports) return kuv_common::fail(std::move(raw_imports).error());
    auto raw_exports = analyze_exports(*this, name, export_ctxt, module);
    if (!raw_exports) return kuv_common::fail(std::move(raw_exports).error());
    const bool is_es6 = is_es6_module(module, config_.handle_require);

    auto import_side = [&] { return resolve_imports(*this, name, *raw_imports); };
    auto export_side = [&] { return resolve_exports(*this, name, *raw_exports); };
    // The sides go to the pool together only when both have sources to
    // resolve; otherwise the hand-off would cost more than the empty side.
    const bool imports_resolve = !raw_imports->imports.empty() ||
                                 !raw_imports->deferred_imports.empty() ||
                                 !raw_imports->dynamic_sources.empty();
    bool exports_resolve = false;
    for (const auto& [source, specifiers] : *raw_exports) exports_resolve |= source.has_value();
    using Side = std::pair<Imports, Dependencies>;
    using ExportSide = std::pair<Exports, Dependencies>;
    kuv_common::Result<std::pair<Side, ExportSide>> sides =
        imports_resolve && exports_resolve
            ? kuv_common::parallel::fork_join<JobState>(import_side, export_side)
            : [&]() -> kuv_common::Result<std::pair<Side, ExportSide>> {
      auto left = import_side();
      if (!left) return kuv_common::fail(std::move(left).error());
      auto right = export_side();
      if (!right) return kuv_common::fail(std::move(right).error());
      return std::pair(std::move(*left), std::move(*right));
    }();
    if (!sides) return kuv_common::fail(std::move(sides).error());
    auto& [imports, exports] = *sides;

    auto parts = std::make_shared<RecordParts>(std::move(module), std::move(imports.first),
                                               std::move(exports.first));
    std::tie(parts->load_requests, parts->type_only_requests) =
        requested_modules(request_sources, parts->imports, parts->exports);
    TransformedModule record;
    record.id = marks.id;
    record.source_file = loaded->file;
    record.module = std::shared_ptr<kuv_ast::Module>(parts, &parts->module);
    record.imports = std::shared_ptr<const Imports>(parts, &parts->imports);
    record.exports = std::shared_ptr<const Exports>(parts, &parts->exports);
    record.load_requests =
        std::shared_ptr<const std::vector<ModuleId>>(parts, &parts->load_requests);
    record.type_only_requests =
        std::shared_ptr<const std::vector<ModuleId>>(parts, &parts->type_only_requests);
    record.helpers = std::shared_ptr<Helpers>(parts, &parts->helpers);
    record.runtime_helpers = loaded->helpers;
    record.local_ctxt_ = local_ctxt;
    record.export_ctxt_ = export_ctxt;
    record.is_es6 = is_es6;
    Dependencies files = dependency_list(record, std::move(imports.second), exports.second);
    return std::pair(std::move(record), std::move(files));
  }();
  if (!analyzed)
    return kuv_common::fail(std::move(analyzed).error().context("failed to analyze module"));
  return analyzed;
}

kuv_common::Result<std::optional<TransformedModule>> Bundler::load_graph(
    const kuv_common::FileName& name, bool is_entry) {
  namespace par = kuv_common::parallel;
  kuv_common::HygieneScope installed(globals_);
  if (auto stored = scope_->get_module_by_path(name)) return stored;

  const ModuleId root = scope_->id_generator().gen(name).id;
  // A module another job is loading is left to it: that job records the
  // module's own failure, if any, for the report. One listed twice may have
  // been stored since it was found missing.
  auto take_load = [this](ModuleId id) {
    if (!scope_->begin_load(id)) return false;
    if (!scope_->is_stored(id)) return true;
    scope_->end_load(id);
    return false;
  };
  using Next = std::pair<ModuleId, kuv_common::FileName>;
  // Loads `file` and stores it; the dependencies not stored yet, in its
  // order. `mark` is the load mark of the module, taken by whoever started
  // its load, given back once it is stored or has failed.
  auto load_stored = [this](const kuv_common::FileName& file, bool entry,
                            std::optional<ModuleId> mark) -> kuv_common::Result<std::vector<Next>> {
    struct Ended {
      Scope& scope;
      std::optional<ModuleId> id;
      ~Ended() {
        if (id) scope.end_load(*id);
      }
    } ended{*scope_, mark};
    const ModuleId id = scope_->id_generator().gen(file).id;
    auto own = load_one(file, entry);
    if (!own) {
      scope_->record_failure(id, own.error());
      return kuv_common::fail(std::move(own).error());
    }
    auto& [module, dependencies] = *own;
    // From here an import cycle ends at this module.
    scope_->store_module(module);
    std::vector<Next> unstored;
    for (auto& [dep, path] : dependencies) {
      // A dependency stored already is done with: most are, the shared
      // utilities every module imports. Left out here, it costs no job, no
      // mark taken and given back under the scope's one lock, and no copy
      // of its record, whose counts every thread that reached it wrote.
      if (scope_->is_stored(dep.module_id)) continue;
      unstored.emplace_back(dep.module_id, std::move(path));
    }
    return unstored;
  };
  // Every module is loaded by a job of one scope, and no job waits for the
  // modules it reaches, so a chain of modules as long as a program's is
  // loaded at the same depth of the stack as one module. A job loads its
  // module, starts a job for each dependency not stored yet but the last,
  // and goes on with the last itself: a chain stays on one thread, as a
  // load waiting for it would have kept it. The function outlives the
  // scope, which waits for every job calling it.
  auto load = [&load_stored, &take_load](auto& self, par::TaskScope<JobState>& jobs,
                                         std::vector<Next> deps) -> kuv_common::Result<void> {
    for (;;) {
      if (deps.empty()) return {};
      Next next = std::move(deps.back());
      deps.pop_back();
      for (Next& started : deps) {
        jobs.spawn([&self, &jobs, &load_stored, &take_load,
                    started = std::move(started)]() -> kuv_common::Result<void> {
          if (!take_load(started.first)) return {};
          auto reached = load_stored(started.second, false, started.first);
          if (!reached) return kuv_common::fail(std::move(reached).error());
          return self(self, jobs, std::move(*reached));
        });
      }
      if (!take_load(next.first)) return {};
      auto reached = load_stored(next.second, false, next.first);
      if (!reached) return kuv_common::fail(std::move(reached).error());
      deps = std::move(*reached);
    }
  };
  // The entry is loaded on the request's own thread, not in a job: its
  // tree is then built where the request's later work lives, and is not
  // copied out of a job's regions (a one-module bundle of a long expression
  // would otherwise hold it twice, and walk it on two stacks).
  auto entry_deps =
      par::run_here<JobState>([&] { return load_stored(name, is_entry, std::nullopt); });
  if (!entry_deps) return kuv_common::fail(std::move(entry_deps).error());
  if (entry_deps->empty()) return scope_->get_module(root);
  auto loaded = par::task_scope<JobState>(
      [&](par::TaskScope<JobState>& jobs) { return load(load, jobs, std::move(*entry_deps)); });
  if (!loaded) return kuv_common::fail(std::move(loaded).error());
  return scope_->get_module(root);
}

std::optional<kuv_common::Error> Bundler::first_failure(const kuv_common::FileName& root) const {
  // Depth-first from the root as a sequential load meets the modules: each
  // dependency list in order, each module expanded where first met.
  struct Frame {
    ModuleId id;
    std::vector<ModuleId> deps;
    size_t next = 0;
  };
  std::unordered_set<ModuleId> met;
  std::vector<Frame> stack;
  auto enter = [&](ModuleId id) -> std::optional<kuv_common::Error> {
    met.insert(id);
    if (auto failure = scope_->failure(id)) return failure;
    std::optional<TransformedModule> module = scope_->get_module(id);
    // Neither stored nor failed on its own: its job broke off inside the pool.
    if (!module) return std::nullopt;
    stack.push_back(Frame{.id = id, .deps = module->dependencies()});
    return std::nullopt;
  };
  if (auto failure = enter(scope_->id_generator().gen(root).id)) return failure;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.deps.size()) {
      stack.pop_back();
      continue;
    }
    const ModuleId dep = top.deps[top.next++];
    if (met.contains(dep)) continue;
    if (auto failure = enter(dep)) return failure;
  }
  // No module's own load failed: the failure came from the pool itself (an
  // internal failure in a job), which the caller reports as it is.
  return std::nullopt;
}

kuv_common::Result<std::optional<TransformedModule>> Bundler::load_transformed(
    const kuv_common::FileName& name, bool is_entry) {
  auto loaded = load_graph(name, is_entry);
  if (loaded) return loaded;
  // Modules load in parallel, and a module reached on two paths is loaded,
  // with what it reaches, on whichever gets there first. What is reported
  // must not follow that timing: the failure a sequential load would meet
  // first.
  kuv_common::HygieneScope installed(globals_);
  if (auto first = first_failure(name)) return kuv_common::fail(std::move(*first));
  return loaded;
}

}  // namespace kuv_bundler
