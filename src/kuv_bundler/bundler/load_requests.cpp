#include "kuv_bundler/bundler/load_requests.hpp"

#include <algorithm>
#include <unordered_set>

#include "kuv_ast/ident_key.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_bundler {

namespace {

using kuv_ast::get_node_if;

// Every name the module reads outside type syntax and outside its import
// declarations. An `implements` clause names types only.
class ValueNames : public kuv_visit::VisitSkipAllTypes<ValueNames> {
 public:
  std::unordered_set<kuv_ast::IdentKey> found;

  void visit_ident(const kuv_ast::Ident& id) { found.insert(id.to_id()); }
  void visit_import_decl(const kuv_ast::ImportDecl&) {}
  void visit_ts_expr_with_type_args(const kuv_ast::TsExprWithTypeArgs&) {}
};

const kuv_ast::Ident& local_of(const kuv_ast::ImportSpecifier& specifier) {
  if (const auto* named = get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base())) {
    return named->local;
  }
  if (const auto* dflt = get_node_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
    return dflt->local;
  }
  return get_node_if<kuv_ast::ImportStarAsSpecifier>(&specifier.base())->local;
}

bool is_type_only(const kuv_ast::ImportSpecifier& specifier) {
  const auto* named = get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base());
  return named != nullptr && named->is_type_only;
}

// Whether an import asks for its module: one written without bindings runs
// it for its effects; one with bindings does when a value reads one of them.
bool asks(const kuv_ast::ImportDecl& decl, const ValueNames& values) {
  if (decl.type_only) return false;
  if (decl.specifiers.empty()) return true;
  return std::ranges::any_of(decl.specifiers, [&](const kuv_ast::ImportSpecifier& specifier) {
    return !is_type_only(specifier) && values.found.contains(local_of(specifier).to_id());
  });
}

// A re-export asks for its module unless it passes on types only.
bool asks(const kuv_ast::NamedExport& decl) {
  if (decl.type_only) return false;
  if (decl.specifiers.empty()) return true;
  return std::ranges::any_of(decl.specifiers, [](const kuv_ast::ExportSpecifier& specifier) {
    const auto* named = get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
    return named == nullptr || !named->is_type_only;
  });
}

}  // namespace

LoadRequestSources load_request_sources(const kuv_ast::Module& module) {
  LoadRequestSources sources;
  // Each list's sources met so far: a module with many imports looked for
  // each among all before it.
  std::unordered_set<kuv_common::InternedStr> asked;
  std::unordered_set<kuv_common::InternedStr> erased;
  auto add = [&](bool is_asked, kuv_common::InternedStr src) {
    if ((is_asked ? asked : erased).insert(src).second) {
      (is_asked ? sources.asked : sources.erased).push_back(src);
    }
  };
  bool any_import = false;
  for (const kuv_ast::ModuleItem& item : module.body) {
    const auto* decl = get_node_if<kuv_ast::ModuleDecl>(&item.base());
    if (decl != nullptr && get_node_if<kuv_ast::ImportDecl>(&decl->base()) != nullptr) {
      any_import = true;
      break;
    }
  }
  ValueNames values;
  if (any_import) kuv_visit::visit_with(module, values);
  for (const kuv_ast::ModuleItem& item : module.body) {
    const auto* decl = get_node_if<kuv_ast::ModuleDecl>(&item.base());
    if (decl == nullptr) continue;
    if (const auto* import = get_node_if<kuv_ast::ImportDecl>(&decl->base())) {
      add(asks(*import, values), import->src->value);
    } else if (const auto* named = get_node_if<kuv_ast::NamedExport>(&decl->base())) {
      if (named->src) add(asks(*named), (*named->src)->value);
    } else if (const auto* all = get_node_if<kuv_ast::ExportAll>(&decl->base())) {
      add(true, all->src->value);
    }
  }
  return sources;
}

}  // namespace kuv_bundler
