// What a module imports, and the rewrites that let the linker bind imported
// names directly.
//
// Analysis walks a module twice. The first walk gives every import
// declaration the export context of the module it imports from, collects
// the declarations, and records how each namespace import (`import * as ns`)
// is used. The second walk de-globs: a namespace whose object is only ever
// read as `ns.name` becomes named imports of those names, and each `ns.name`
// a plain reference to the imported binding. A namespace used as a value
// stays whole, and the module it names is marked to be wrapped in a
// function when merged. Resolution then turns the collected declarations
// into the module's `Imports` record and its dependency list.
//
// `require("...")` calls are recognised as imports of CommonJS modules only
// when the configuration's `handle_require` is on.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/scope.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_bundler {

// What the walk collects, before any source is resolved.
struct RawImports {
  // Static import declarations and top-level `require` calls, at most one
  // per source text; filled through `insert`.
  std::vector<kuv_ast::ImportDecl> imports;
  // `require` calls below the top level, and variables initialised by one.
  std::vector<kuv_ast::ImportDecl> deferred_imports;
  // Sources of dynamic imports; the analysis adds none.
  std::vector<kuv_ast::Str> dynamic_sources;
  // Sources whose namespace object must be built whole.
  std::unordered_set<kuv_common::InternedStr> whole_namespaces;

  // Merges a declaration of a source already held into that entry (its
  // specifiers appended); otherwise appends a copy. Answers the entry's
  // place in `imports`.
  size_t insert(const kuv_ast::ImportDecl& decl);
  // The entry of `imports` for a source text, if any.
  kuv_ast::ImportDecl* find(kuv_common::InternedStr src);

 private:
  // The place in `imports` of each source's entry: a module importing many
  // sources looked for each among all it had collected before.
  std::unordered_map<kuv_common::InternedStr, size_t> held_;
};

// The local and the export context of an imported module.
struct ModuleContexts {
  kuv_common::HygieneContext local;
  kuv_common::HygieneContext exported;
};

// The in-place pass behind `analyze_imports`. Run `first_pass` over the
// module's items, then `second_pass`; `info` holds the result and `error`
// the first unsupported form met (the walk makes no further changes once it
// is set).
class ImportHandler : public kuv_visit::VisitMutSkipTypeEntries<ImportHandler> {
 public:
  ImportHandler(Bundler& bundler, kuv_common::FileName path,
                kuv_common::HygieneContext module_local_ctxt);

  kuv_common::Result<void> first_pass(std::vector<kuv_ast::ModuleItem>& items);
  kuv_common::Result<void> second_pass(std::vector<kuv_ast::ModuleItem>& items);

  // The contexts of the module a source names; absent for an external
  // source and for one that does not resolve (that failure is reported by
  // resolution, not here).
  std::optional<ModuleContexts> ctxt_for(kuv_common::InternedStr src);
  // Marks the module a source names as used through `require`; a source
  // that does not resolve is left alone.
  void mark_as_cjs(kuv_common::InternedStr src);

  const RawImports& info() const { return info_; }
  RawImports take_info() && { return std::move(info_); }

  // Visitor operations.
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items);
  void visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts);
  void visit_mut_block_stmt_or_expr(kuv_ast::BlockStmtOrExpr& body);
  void visit_mut_import_decl(kuv_ast::ImportDecl& decl);
  void visit_mut_named_export(kuv_ast::NamedExport& decl);
  void visit_mut_expr(kuv_ast::Expr& expr);
  void visit_mut_var_declarator(kuv_ast::VarDeclarator& decl);
  void visit_mut_prop(kuv_ast::Prop& prop);
  void visit_mut_jsx_element_name(kuv_ast::JSXElementName& name);
  void visit_mut_jsx_object(kuv_ast::JSXObject& object);

 private:
  // A namespace import met in the first pass.
  struct NamespaceImport {
    kuv_common::InternedStr src;
    // The namespace is the declaration's only specifier.
    bool sole = false;
  };

  void fail(std::string message);
  // One pass over the module's own items, then their clean-up.
  kuv_common::Result<void> walk(std::vector<kuv_ast::ModuleItem>& items, bool second_pass);
  void analyze_import(kuv_ast::ImportDecl& decl);
  void settle_namespaces();
  void deglob_import(kuv_ast::ImportDecl& decl);
  void finish_deglob();
  void add_forced_ns_for(const Id& id);
  void analyze_usage(const kuv_ast::MemberExpr& member);
  void detect_require(kuv_ast::CallExpr& call);
  void try_deglob(kuv_ast::Expr& expr);
  // The source of a `require("...")` call with one plain string argument,
  // when the source is not external.
  static const kuv_ast::Str* required_source(const kuv_ast::CallExpr& call);
  // Marks the source as CommonJS and gives the `require` callee the export
  // context of the module it names.
  void take_require(kuv_ast::CallExpr& call, kuv_common::InternedStr src);

  Bundler& bundler_;
  kuv_common::FileName path_;
  RawImports info_;
  // For each namespace-import local, the names read on it, in the export
  // context of the imported module, in the order first met.
  std::unordered_map<Id, kuv_common::OrderedSet<Id>> namespace_uses_;
  // For each name a namespace import binds, the entries of `info_.imports`
  // that bind it, with the binding's context: a read `ns.x` finds the
  // declaration of `ns` here rather than among every collected one.
  std::unordered_map<kuv_common::InternedStr,
                     std::vector<std::pair<size_t, kuv_common::HygieneContext>>>
      namespace_entries_;
  // Every local bound by a resolvable import, with the context its uses
  // carry after de-globbing.
  std::unordered_map<Id, kuv_common::HygieneContext> import_contexts_;
  // Every namespace-import local, by its id.
  std::unordered_map<Id, NamespaceImport> namespaces_;
  // Resolution is asked once per source text.
  std::unordered_map<kuv_common::InternedStr, std::optional<ModuleContexts>> contexts_;
  kuv_common::HygieneContext module_local_ctxt_;
  bool top_level_ = false;
  bool second_pass_ = false;
  bool in_member_object_ = false;
  std::optional<kuv_common::Error> error_;
};

// Whether a module's text spells the `import` keyword anywhere. One that
// does not holds no import declaration and no `import.meta`: the parser makes
// them only of the keyword as written (an escaped one is refused).
bool text_spells_import(std::string_view text);

// Runs both passes over the module in place. The bundler's hygiene globals
// must be installed on the calling thread. `source_text`, when given, is the
// text the module was parsed from, with nothing added to the module since
// that declares imports: a text that never spells `import` holds no import
// declaration, and then, without `require` handling, the passes would find
// nothing and change nothing below the module's own list, so they are not
// walked.
kuv_common::Result<RawImports> analyze_imports(
    Bundler& bundler, const kuv_common::FileName& path,
    kuv_common::HygieneContext module_local_ctxt, kuv_ast::Module& module,
    std::optional<std::string_view> source_text = std::nullopt);

// Resolves every collected source from `base`, on the pool, into the
// module's `Imports` record and its dependency list: the import
// declarations first, then the deferred ones, then dynamic sources. The
// first failure in that order is the result.
kuv_common::Result<std::pair<Imports, Dependencies>> resolve_imports(
    const Bundler& bundler, const kuv_common::FileName& base, const RawImports& raw);

}  // namespace kuv_bundler
