// A module that another uses as one namespace object, wrapped: its
// statements stay at the bundle's top level with their `export` keywords
// removed, and one declaration after them builds the object,
//
//   const mod = function () { return { a, b: local }; }();
//
// awaited (and the function async) when the module awaits at its top level.
#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/chunk/ctx.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_bundler/modules.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_bundler {

// Takes the `export` off every declaration of a module item by item and
// collects, in the order the exports are met, the properties of the
// module's namespace object. A failure is kept (the first one) and every
// later item comes back unchanged; read it with `error()` once done.
class ExportToReturn : public kuv_visit::Fold<ExportToReturn> {
 public:
  // An export list without source stays in place only when its span
  // carries `kept_export_ctxt`.
  // Types get properties here too: which names are types alone is known once
  // the whole bundle is merged, and keep_values_once_in_namespace_objects
  // drops them then.
  // With `keep_exports` (the entry, whose exports are the bundle's own)
  // every export stays as it is beside the object's properties.
  explicit ExportToReturn(kuv_common::HygieneContext kept_export_ctxt, bool keep_exports = false)
      : kept_export_ctxt_(kept_export_ctxt), keep_exports_(keep_exports) {}

  kuv_ast::ModuleItem fold_module_item(kuv_ast::ModuleItem item);

  const std::optional<kuv_common::Error>& error() const { return failed_; }
  std::vector<kuv_ast::PropOrSpread> take_props() { return std::move(namespace_props_); }

 private:
  kuv_ast::ModuleItem module_decl(kuv_ast::ModuleDecl decl);
  kuv_ast::ModuleItem export_decl(kuv_ast::ExportDecl exported);
  kuv_ast::ModuleItem export_default_decl(kuv_ast::ExportDefaultDecl def);
  void named_export(const kuv_ast::NamedExport& named);

  // `{ name }`, the property's name in no context.
  void export_id(kuv_ast::Ident name);
  // `{ key: value }`, the key in no context, the value as it is.
  void export_key_value(kuv_ast::Ident key, kuv_ast::Ident value);
  void fail(kuv_common::Error error);

  std::vector<kuv_ast::PropOrSpread> namespace_props_;
  kuv_common::HygieneContext kept_export_ctxt_;
  bool keep_exports_ = false;
  std::optional<kuv_common::Error> failed_;
};

// Wraps the collection of module `id`, which the scope marks as used as a
// namespace object: its exports become the properties of the object that
// the appended `const mod = ...` builds. The contexts of its `export *`
// declarations from bundled modules go to `ctx.wrapped_star_exports`, for
// re-export linking to add their names to the object; export lists whose
// names some module re-exports with `export *` are added again after the
// module, since the wrapping removes the originals.
kuv_common::Result<void> wrap_esm(const Bundler& bundler, Ctx& ctx, ModuleId id, Modules& modules,
                                  bool is_entry);

// The object literal that `item` returns when it is the wrapper declaring
// `mod`: `const mod = function () { ...; return { ... }; }()`, or, when
// `awaited_too`, the same awaited.
kuv_ast::ObjectLit* namespace_object_of(kuv_ast::ModuleItem& item, const Id& mod, bool awaited_too);

// Once every module of a bundle is in the entry's collection and the
// aliases are inlined, each namespace object keeps only values, each name
// once: a property whose value is an interface or a type alias declared
// anywhere in the bundle goes (a type passed on by `export { T } from` or
// `export *` is no value), and so does a property under a name an earlier
// one has (a name passed on both by name and by `export *`: a module's own
// exports come first, and win, as they do in a module's namespace).
void keep_values_once_in_namespace_objects(const Bundler& bundler, Modules& entry);

}  // namespace kuv_bundler
