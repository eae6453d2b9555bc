// The passes loading runs over a module before it is analyzed.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_bundler {

// Gives every identifier the empty context, so that the module's own scope
// resolution decides every binding afresh in the bundler's marks, those of
// type syntax included: the bundle's modules each declare types of their
// own, which that resolution tells apart for the bundle's renaming.
class ClearMark : public kuv_visit::VisitMut<ClearMark> {
 public:
  void visit_mut_ident(kuv_ast::Ident& ident);
};

// Whether a module reads as an ES module or as a CommonJS one: an import or
// export declaration forces the first; a call of `require` or a member of
// `module` or `exports` (matched by text alone) counts for the second.
// Declarations are only inspected, never walked.
class Es6ModuleDetector : public kuv_visit::VisitSkipAllTypes<Es6ModuleDetector> {
 public:
  void visit_module_decl(const kuv_ast::ModuleDecl& decl);
  void visit_call_expr(const kuv_ast::CallExpr& call);
  void visit_member_expr(const kuv_ast::MemberExpr& member);

  bool forced_es6 = false;
  bool found_other = false;
};

// Whether a module is an ES module: without `handle_require` always; with
// it, when it has no items, holds an import or export declaration, or uses
// nothing of CommonJS.
bool is_es6_module(const kuv_ast::Module& module, bool handle_require);

// Whether loading puts the file's module through the component transform:
// by its display name, case-sensitive.
bool is_component_file(const kuv_common::FileName& name);

}  // namespace kuv_bundler
