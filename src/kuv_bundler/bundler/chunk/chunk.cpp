// Linking the planned modules into one bundle per entry.
#include <string>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/chunk/chunk.hpp"
#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_common/failure.hpp"

namespace kuv_bundler {

void unwrap_exports(kuv_ast::Module& module) {
  for (kuv_ast::ModuleItem& item : module.body) {
    auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    if (decl == nullptr) continue;
    if (auto* exported = std::get_if<kuv_ast::ExportDecl>(&decl->base())) {
      kuv_ast::Decl inner = std::move(exported->decl);
      item = kuv_ast::Stmt(std::move(inner));
    } else if (auto* def = std::get_if<kuv_ast::ExportDefaultDecl>(&decl->base())) {
      if (auto* cls = std::get_if<kuv_ast::ClassExpr>(&def->decl.base()); cls && cls->ident) {
        kuv_ast::ClassDecl declared{
            .ident = std::move(*cls->ident), .declare = false, .class_ = std::move(cls->class_)};
        item = kuv_ast::Stmt(kuv_ast::Decl(std::move(declared)));
      } else if (auto* fn = std::get_if<kuv_ast::FnExpr>(&def->decl.base()); fn && fn->ident) {
        kuv_ast::FnDecl declared{
            .ident = std::move(*fn->ident), .declare = false, .function = std::move(fn->function)};
        item = kuv_ast::Stmt(kuv_ast::Decl(std::move(declared)));
      }
    }
  }
}

kuv::Result<std::vector<Bundle>> Bundler::chunk(const LoadedEntries& entries) {
  auto planned = plan(*scope_, entries);
  if (!planned) return kuv::fail(std::move(planned).error());
  std::vector<Bundle> bundles;
  for (const auto& [id, kind] : planned->entry_kinds) {
    std::optional<TransformedModule> entry = scope_->get_module(id);
    if (!entry) kuv_common::internal_failure("failed to get module");
    // Until modules are merged, an entry that reaches another module of the
    // bundle cannot be bundled.
    const kuv_ast::Str* first = nullptr;
    if (!entry->imports->specifiers.empty()) {
      first = &entry->imports->specifiers.front().first.src;
    } else if (!entry->exports->reexports.empty()) {
      first = &entry->exports->reexports.front().first.src;
    }
    if (first != nullptr) {
      return kuv::fail("not implemented: bundling dependencies (" + first->value.str() + " in " +
                       entry->source_file->name().text() + ")");
    }
    // The entry's tree is its bundle's: nothing reads the stored tree once
    // planning has taken it, and the scope is released after the operation.
    kuv_ast::Module module = std::move(*entry->module);
    unwrap_exports(module);
    bundles.push_back(Bundle{.kind = kind, .id = id, .module = std::move(module), .deps = {}});
  }
  return bundles;
}

}  // namespace kuv_bundler
