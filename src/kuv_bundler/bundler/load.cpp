// Loading one module: the loader's tree through the bundle's own
// transforms, each identifier given its module's contexts, the module
// stored in the scope.
#include "kuv_bundler/bundler/load.hpp"

#include <string>
#include <string_view>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_kotlin_transforms/passes.hpp"
#include "kuv_transforms/component_v1.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_visit/combinators.hpp"

namespace kuv_bundler {

void ClearMark::visit_mut_ident(kuv_ast::Ident& ident) {
  ident.span = ident.span.with_ctxt(kuv_common::HygieneContext::empty());
}

void ClearMark::visit_mut_ts_type_param_decl(kuv_ast::TsTypeParamDecl& decl) {
  kuv_visit::visit_mut_ts_type_param_decl(*this, decl);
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
kuv::Result<void> transform_component(const Config& config, const kuv_common::SourceFileEntry& file,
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
    if (const kuv_visit::PassError* error = pass.error()) return kuv::fail(error->message);
  }
  return {};
}

bool is_component_file(const kuv_common::FileName& name) {
  return name.text().ends_with(".vue");
}

// The sources the module imports from and re-exports from, in that order.
std::vector<const kuv_ast::Str*> module_sources(const kuv_ast::Module& module) {
  std::vector<const kuv_ast::Str*> imports;
  std::vector<const kuv_ast::Str*> exports;
  for (const kuv_ast::ModuleItem& item : module.body) {
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    if (decl == nullptr) continue;
    if (const auto* import = std::get_if<kuv_ast::ImportDecl>(&decl->base())) {
      imports.push_back(&*import->src);
    } else if (const auto* named = std::get_if<kuv_ast::NamedExport>(&decl->base())) {
      if (named->src) exports.push_back(&**named->src);
    } else if (const auto* all = std::get_if<kuv_ast::ExportAll>(&decl->base())) {
      exports.push_back(&*all->src);
    }
  }
  imports.insert(imports.end(), exports.begin(), exports.end());
  return imports;
}

}  // namespace

kuv::Result<std::optional<TransformedModule>> Bundler::load_transformed(
    const kuv_common::FileName& name, bool is_entry) {
  kuv_common::HygieneScope installed(globals_);
  if (auto stored = scope_->get_module_by_path(name)) return stored;

  scope_->id_generator().gen(name);
  auto loaded = loader_->load(name);
  if (!loaded) {
    return kuv::fail(std::move(loaded)
                         .error()
                         .context("Bundler.loader.load(" + name.text() + ") failed")
                         .context("Bundler.load() failed"));
  }

  auto analysed = [&]() -> kuv::Result<TransformedModule> {
    const ModuleMarks marks = scope_->id_generator().gen(name);
    kuv_ast::Module& module = loaded->module;
    if (is_component_file(name)) {
      if (auto done = transform_component(config_, *loaded->file, module); !done) {
        return kuv::fail(std::move(done).error());
      }
    }
    ClearMark clear;
    for (kuv_ast::ModuleItem& item : module.body) clear.visit_mut_module_item(item);
    if (is_entry) {
      kuv_kotlin_transforms::KUVCallback callback;
      for (kuv_ast::ModuleItem& item : module.body) callback.visit_mut_module_item(item);
    }
    kuv_transforms_base::resolver::resolver(unresolved_mark_, marks.local_mark, false)
        .visit_mut_module(module);

    // Until imports are analysed and followed, a module can be bundled only
    // when it reaches no other module of the bundle.
    for (const kuv_ast::Str* src : module_sources(module)) {
      const std::string_view specifier = src->value.view();
      if (is_external(specifier)) continue;
      auto resolved = resolve(name, specifier);
      if (!resolved) return kuv::fail(std::move(resolved).error());
      return kuv::fail("not implemented: bundling dependencies (" + std::string(specifier) +
                       " from " + name.text() + ")");
    }

    TransformedModule record;
    record.id = marks.id;
    record.source_file = loaded->file;
    record.is_es6 = is_es6_module(module, config_.handle_require);
    record.module = std::make_shared<kuv_ast::Module>(std::move(module));
    record.imports = std::make_shared<const Imports>();
    record.exports = std::make_shared<const Exports>();
    record.helpers = std::make_shared<Helpers>();
    record.runtime_helpers = loaded->helpers;
    record.local_ctxt_ = kuv_common::HygieneContext::empty().apply_mark(marks.local_mark);
    record.export_ctxt_ = kuv_common::HygieneContext::empty().apply_mark(marks.export_mark);
    return record;
  }();
  if (!analysed) return kuv::fail(std::move(analysed).error().context("failed to analyze module"));

  scope_->store_module(*analysed);
  return std::optional<TransformedModule>(std::move(*analysed));
}

}  // namespace kuv_bundler
