// The scope resolver: gives every identifier of a freshly parsed module the
// hygiene context of the scope that declares it, so that later passes can
// tell equal names of different bindings apart by their `IdentKey`s.
//
// Declarations get the mark of their scope applied to the empty context;
// references get the mark of the nearest enclosing scope that declares their
// name, or the unresolved mark when none does. Every statement list is first
// pre-scanned by `Hoister`, so function and `var` declarations (and `let`,
// `const` and classes at the list's own level) are known to the code before
// them.
// Identifiers that already carry a context are left alone, which makes a
// second run over the same tree a no-op.
//
// Scopes are kept as an explicit stack on the one pass object rather than a
// chain of child passes: opening a scope pushes a frame and saves the flags
// that a child must not hand back, closing it pops and restores them.
// Frames are reused, so their tables keep their storage between scopes.
//
// Reads the hygiene tables installed on the thread (kuv_common::HygieneScope):
// every scope takes a fresh mark whose parent is the top-level mark.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_transforms_base/scope.hpp"
#include "kuv_transforms_base/type_member_keys.hpp"
#include "kuv_visit/scope.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms_base::resolver {

using scope::DeclKind;

// Of the kinds of scope, the resolver tells blocks from functions (and what
// it treats as one: arrows, constructors, methods).
using kuv_visit::ScopeKind;

// What `visit_mut_ident` does with the identifier it meets.
enum class IdentRole : uint8_t { Binding, Reference, Label };

// The names a scope declares, with their kinds. Most scopes declare a
// handful of names, so they are kept in declaration order and searched
// linearly; past a few dozen an index by name takes over. Storage is kept
// when the table is cleared, so a reused scope frame allocates nothing.
class SymbolTable {
 public:
  const DeclKind* find(kuv_common::InternedStr sym) const {
    size_t i = index_of(sym);
    return i == kAbsent ? nullptr : &entries_[i].second;
  }
  bool contains(kuv_common::InternedStr sym) const { return index_of(sym) != kAbsent; }
  // A name declared again takes the new kind.
  void insert_or_assign(kuv_common::InternedStr sym, DeclKind kind) {
    if (size_t i = index_of(sym); i != kAbsent) {
      entries_[i].second = kind;
      return;
    }
    entries_.emplace_back(sym, kind);
    if (!index_.empty()) {
      index_.emplace(sym, static_cast<uint32_t>(entries_.size() - 1));
    } else if (entries_.size() > kLinearLimit) {
      for (uint32_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    }
  }
  // Empties the table; storage that a large scope grew is given back.
  void reset() {
    if (entries_.capacity() > 4 * kLinearLimit) {
      entries_ = {};
    } else {
      entries_.clear();
    }
    if (!index_.empty()) index_ = {};
  }

 private:
  static constexpr size_t kLinearLimit = 24;
  static constexpr size_t kAbsent = ~size_t{0};

  size_t index_of(kuv_common::InternedStr sym) const {
    if (!index_.empty()) {
      auto it = index_.find(sym);
      return it == index_.end() ? kAbsent : it->second;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == sym) return i;
    }
    return kAbsent;
  }

  std::vector<std::pair<kuv_common::InternedStr, DeclKind>> entries_;
  std::unordered_map<kuv_common::InternedStr, uint32_t> index_;
};

// One open scope.
struct ResolverScope {
  ScopeKind kind = ScopeKind::Function;
  kuv_common::HygieneMark mark;
  // The empty context with `mark` applied, computed once per scope.
  kuv_common::HygieneContext ctxt;
  SymbolTable declared_symbols;
  std::unordered_set<kuv_common::InternedStr> declared_types;
};

class Hoister;

class Resolver : public kuv_visit::VisitMut<Resolver> {
 public:
  // Fails (internal invariant) when `unresolved_mark` is the root mark.
  Resolver(kuv_common::HygieneMark unresolved_mark, kuv_common::HygieneMark top_level_mark,
           bool handle_types);

  // Resolves a tree that an earlier run (with other marks) resolved already,
  // as if every context had been cleared first: a context that is not one
  // of this run's counts as none. Saves a walk that clears them.
  Resolver& resolving_again() {
    resolves_again_ = true;
    return *this;
  }

  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items);
  void visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts);
  void visit_mut_ident(kuv_ast::Ident& id);
  void visit_mut_expr(kuv_ast::Expr& e);

  // Statements.
  void visit_mut_block_stmt(kuv_ast::BlockStmt& b);
  void visit_mut_for_stmt(kuv_ast::ForStmt& s);
  void visit_mut_for_in_stmt(kuv_ast::ForInStmt& s);
  void visit_mut_for_of_stmt(kuv_ast::ForOfStmt& s);
  void visit_mut_labeled_stmt(kuv_ast::LabeledStmt& s);
  void visit_mut_break_stmt(kuv_ast::BreakStmt&) {}
  void visit_mut_continue_stmt(kuv_ast::ContinueStmt&) {}
  void visit_mut_switch_stmt(kuv_ast::SwitchStmt& s);
  void visit_mut_catch_clause(kuv_ast::CatchClause& c);
  void visit_mut_var_decl(kuv_ast::VarDecl& d);
  void visit_mut_var_declarator(kuv_ast::VarDeclarator& d);

  // Functions and classes.
  void visit_mut_fn_decl(kuv_ast::FnDecl& d);
  void visit_mut_fn_expr(kuv_ast::FnExpr& e);
  void visit_mut_function(kuv_ast::Function& f);
  void visit_mut_arrow_expr(kuv_ast::ArrowExpr& a);
  void visit_mut_class_decl(kuv_ast::ClassDecl& d);
  void visit_mut_class_expr(kuv_ast::ClassExpr& e);
  void visit_mut_class(kuv_ast::Class& c);
  void visit_mut_constructor(kuv_ast::Constructor& c);
  void visit_mut_class_method(kuv_ast::ClassMethod& m);
  void visit_mut_private_method(kuv_ast::PrivateMethod& m);
  void visit_mut_class_prop(kuv_ast::ClassProp& p);
  void visit_mut_private_prop(kuv_ast::PrivateProp& p);
  void visit_mut_static_block(kuv_ast::StaticBlock& b);

  // Object literals and property names.
  void visit_mut_object_lit(kuv_ast::ObjectLit& o);
  void visit_mut_getter_prop(kuv_ast::GetterProp& p);
  void visit_mut_setter_prop(kuv_ast::SetterProp& p);
  void visit_mut_method_prop(kuv_ast::MethodProp& p);
  void visit_mut_prop_name(kuv_ast::PropName& n);
  void visit_mut_member_prop(kuv_ast::MemberProp& p);
  void visit_mut_super_prop(kuv_ast::SuperProp& p);
  void visit_mut_private_name(kuv_ast::PrivateName&) {}

  // Modules.
  void visit_mut_import_decl(kuv_ast::ImportDecl& d);
  void visit_mut_named_export(kuv_ast::NamedExport& e);
  void visit_mut_export_all(kuv_ast::ExportAll& e);
  void visit_mut_export_default_decl(kuv_ast::ExportDefaultDecl& d);
  void visit_mut_export_default_expr(kuv_ast::ExportDefaultExpr& e);
  void visit_mut_ts_import_equals_decl(kuv_ast::TsImportEqualsDecl& d);

  // TypeScript declarations that carry names in value position.
  void visit_mut_ts_enum_decl(kuv_ast::TsEnumDecl& d);
  void visit_mut_ts_module_decl(kuv_ast::TsModuleDecl& d);
  void visit_mut_ts_interface_decl(kuv_ast::TsInterfaceDecl& d);
  void visit_mut_ts_type_alias_decl(kuv_ast::TsTypeAliasDecl& d);

  // JSX: names of attributes and member properties are not bindings.
  void visit_mut_jsx_member_expr(kuv_ast::JSXMemberExpr& e);
  void visit_mut_jsx_attr(kuv_ast::JSXAttr& a);

  // Type syntax: walked only with type handling on.
  void visit_mut_ts_type(kuv_ast::TsType& t);
  void visit_mut_ts_type_ann(kuv_ast::TsTypeAnn& t);
  void visit_mut_ts_type_param_decl(kuv_ast::TsTypeParamDecl& d);
  void visit_mut_ts_type_param_instantiation(kuv_ast::TsTypeParamInstantiation& i);
  void visit_mut_ts_expr_with_type_args(kuv_ast::TsExprWithTypeArgs& e);
  void visit_mut_ts_index_signature(kuv_ast::TsIndexSignature& s);
  // A member of an object type or an interface written with a name: the
  // name is a property's, not a reference to a binding of that text.
  void visit_mut_ts_property_signature(kuv_ast::TsPropertySignature& s) {
    visit_mut_property_signature_but_name(*this, s);
  }
  void visit_mut_ts_getter_signature(kuv_ast::TsGetterSignature& s) {
    visit_mut_getter_signature_but_name(*this, s);
  }
  void visit_mut_ts_setter_signature(kuv_ast::TsSetterSignature& s) {
    visit_mut_setter_signature_but_name(*this, s);
  }
  void visit_mut_ts_method_signature(kuv_ast::TsMethodSignature& s) {
    visit_mut_method_signature_but_name(*this, s);
  }
  void visit_mut_ts_qualified_name(kuv_ast::TsQualifiedName& n);
  void visit_mut_ts_fn_type(kuv_ast::TsFnType& t);
  void visit_mut_ts_constructor_type(kuv_ast::TsConstructorType& t);

 private:
  friend class Hoister;

  // Flags a child scope starts from and must not hand back.
  struct Saved {
    IdentRole role;
    bool in_type;
    bool in_namespace_body;
    DeclKind decl_kind;
    bool strict_mode;
  };

  ResolverScope& current() { return scopes_[depth_]; }
  // Opens a scope of the given kind around `op`.
  template <class Op>
  void with_child(ScopeKind kind, Op&& op);
  void visit_mut_stmt_within_child_scope(kuv_ast::Stmt& s);
  template <class Loop>
  void visit_mut_for_in_or_of(Loop& s);
  // Function and constructor types (type handling on only).
  template <class FnType>
  void visit_mut_fn_like_type(FnType& t);
  // Declares `id` in the current scope (in its types while in type position).
  void modify(kuv_ast::Ident& id, DeclKind kind);
  // Declares an interface or type alias name in type position.
  void declare_type_name(kuv_ast::Ident& id);
  std::optional<kuv_common::HygieneMark> mark_for_ref_inner(kuv_common::InternedStr sym,
                                                            bool stop_at_fn);
  // The statements of a function or arrow body, with strict mode per its
  // directive.
  void visit_mut_fn_body(kuv_ast::BlockStmt& body);
  void visit_binding_pat(kuv_ast::Pat& p);
  // Whether `id` holds a context of this run's (it is resolved); one left by
  // an earlier run is cleared when resolving again.
  bool resolved(kuv_ast::Ident& id) const;
  // Whether `ctxt`, not empty, is one this run gives: the unresolved
  // context, or the top-level mark's or a scope's alone.
  bool given_here(kuv_common::HygieneContext ctxt) const;
  // Resets an unresolved identifier and resolves it again as a type.
  void re_resolve_as_type(kuv_ast::Ident& id);
  kuv_common::HygieneContext context_of(kuv_common::HygieneMark mark) const;

  kuv_common::HygieneMark unresolved_mark_;
  kuv_common::HygieneMark top_level_mark_;
  kuv_common::HygieneContext unresolved_ctxt_;
  bool handle_types_;
  bool resolves_again_ = false;

  IdentRole role_ = IdentRole::Reference;
  bool in_type_ = false;
  bool in_namespace_body_ = false;
  DeclKind decl_kind_ = DeclKind::Lexical;
  bool strict_mode_ = false;

  // scopes_[0..depth_] are open; frames above depth_ are kept for reuse.
  std::vector<ResolverScope> scopes_;
  size_t depth_ = 0;
};

// Builds the pass for one module; apply it with `visit_mut_module`.
Resolver resolver(kuv_common::HygieneMark unresolved_mark, kuv_common::HygieneMark top_level_mark,
                  bool handle_types);

}  // namespace kuv_transforms_base::resolver
