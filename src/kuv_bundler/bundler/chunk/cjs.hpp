// CommonJS modules in a bundle. A module that fills `module.exports` becomes
// one declaration of its loader,
//
//   var load = __tarvexpack_require__.bind(void 0, function (module, exports) {
//     ...the module's statements...
//   });
//
// and what required or imported it calls that loader instead: `require` of
// a path becomes `load()`, and an entry's import of such a module a `var`
// that reads the loader's result.
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/skip.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_bundler {

// Gives identifiers of a text and context the map lists another context;
// their text and positions stay.
class Remapper : public kuv_visit::VisitMut<Remapper> {
 public:
  explicit Remapper(std::unordered_map<Id, kuv_common::HygieneContext> map)
      : map_(std::move(map)) {}

  void visit_mut_ident(kuv_ast::Ident& ident);

 private:
  std::unordered_map<Id, kuv_common::HygieneContext> map_;
};

// Reads of `default` in a wrapped module become reads of `module.exports`,
// `module` being the loader function's parameter (its context
// `local_ctxt`).
class DefaultHandler : public kuv_visit::VisitMutSkipTypeEntries<DefaultHandler> {
 public:
  explicit DefaultHandler(kuv_common::HygieneContext local_ctxt) : local_ctxt_(local_ctxt) {}

  void visit_mut_expr(kuv_ast::Expr& expr);

 private:
  kuv_common::HygieneContext local_ctxt_;
};

// Replaces `require('<path>')` by a call of the required module's loader
// and, in an entry (`replace_imports`), imports of CommonJS modules by
// declarations that read the loader's result. A failure is kept (the first
// one); read it with `error()` once done.
class RequireReplacer : public kuv_visit::VisitMut<RequireReplacer> {
 public:
  RequireReplacer(const Bundler& bundler, const TransformedModule& module_record,
                  bool replace_imports)
      : bundler_(bundler),
        module_record_(module_record),
        sources_(module_record.imports->specifiers),
        replace_imports_(replace_imports) {}

  void visit_mut_call_expr(kuv_ast::CallExpr& call);
  void visit_mut_module_item(kuv_ast::ModuleItem& item);

  bool did_replace() const { return did_replace_; }
  const std::optional<kuv_common::Error>& error() const { return failed_; }

 private:
  // The item that replaces `import`; none when it stays.
  kuv_common::Result<std::optional<kuv_ast::ModuleItem>> replace_import(
      const kuv_ast::ImportDecl& decl);

  const Bundler& bundler_;
  const TransformedModule& module_record_;
  const SourceIndex sources_;
  bool replace_imports_;
  bool did_replace_ = false;
  std::optional<kuv_common::Error> failed_;
};

// The module as the declaration of its loader `load`, a `var` calling
// `bind` on the require helper (its name in `helper_ctxt`) with `void 0`
// and a function of `module` and `exports` (both in `local_ctxt`) whose
// body is the module's statements. The module's references to the global
// `module` and `exports` (in `unresolved_ctxt`) become references to those
// parameters. An import or export declaration cannot be wrapped: it fails.
kuv_common::Result<kuv_ast::Stmt> wrap_module(kuv_common::HygieneContext helper_ctxt,
                                              kuv_common::HygieneContext unresolved_ctxt,
                                              kuv_common::HygieneContext local_ctxt,
                                              kuv_ast::Ident load, kuv_ast::Module module);

}  // namespace kuv_bundler
