// The rename analysis: walks a module (or one function) and builds the tree
// of scopes that the name choice runs over. `var` and function declarations
// belong to the nearest function scope, `let`, `const` and classes to the
// current block; identifiers are compared by name and hygiene context, so
// the contexts must come from the resolver.
//
// A declaration of the `var` kind met in a block travels up block by block
// (each block records it as seen) and is queued in the nearest function
// scope when the block that holds it closes.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_common/span.hpp"
#include "kuv_transforms_base/rename/analyzer/heritage.hpp"
#include "kuv_transforms_base/rename/analyzer/scope.hpp"
#include "kuv_utils/key_set.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_base::rename::analyzer {

using scope::Scope;
using scope::ScopeKind;

// The names of `ids` that a name choice may change. A name is only ever
// given to an identifier of its family (its text without trailing digits:
// `a`, `a1` and `a12` are one family), so identifiers of different families
// never compete, and a family in which each name is held by one identifier
// alone and none is to be avoided keeps every name. The others are the
// names of families with two identifiers of one name or a name in `avoid`.
// Each name met, with the first context it was met in and whether it was
// met in another.
// The names sit in one flat list in the order first met, behind an
// open-addressing index: counting every identifier of a module allocates
// nothing per name. Only membership is read from the list.
struct NameCensus {
  struct Entry {
    kuv_common::InternedStr name;
    kuv_common::HygieneContext first;
    bool several = false;
  };
  std::vector<Entry> names;
  // Names read in a class body one of whose members (or those of a class
  // around it) holds the same text: their families take part, whatever the
  // binding read.
  std::vector<kuv_common::InternedStr> read_as_members;

  void count(const kuv_ast::IdentKey& id) {
    const auto [at, added] = index_.find_or_insert(
        kuv_utils::name_hash(id.sym), static_cast<uint32_t>(names.size()),
        [&](uint32_t pos) { return names[pos].name == id.sym; });
    if (added) {
      names.push_back(Entry{id.sym, id.ctxt, false});
    } else if (names[at].first != id.ctxt) {
      names[at].several = true;
    }
  }

 private:
  kuv_utils::SlotIndex index_;
};

std::unordered_set<kuv_common::InternedStr> names_that_may_change(
    const NameCensus& census, const std::unordered_set<kuv_common::InternedStr>& avoid);

class Analyzer : public kuv_visit::VisitSkipTypeEntries<Analyzer> {
 public:
  Analyzer(bool contains_eval, kuv_common::HygieneMark top_level_mark,
           bool catch_param_in_outer_scope);

  // The root of the scope tree built so far; take it after the walk.
  Scope scope{ScopeKind::Function};
  std::vector<kuv_ast::IdentKey> hoisted_ids;
  kuv_common::HygieneMark top_level_mark;
  bool catch_param_in_outer_scope = false;
  bool contains_eval = false;
  bool declaring_pattern = false;
  bool var_to_function_scope = false;
  // Interfaces and type aliases are bindings of their scope (RenameConfig's
  // `types`).
  bool types = false;

  // With a census set the walk records every identifier it would record
  // into that set alone and builds no scopes. With a set of names only
  // identifiers of those names are recorded, and only scopes that hold one
  // of them (or hold such a scope) are kept in the tree.
  NameCensus* census = nullptr;
  const std::unordered_set<kuv_common::InternedStr>* names = nullptr;
  // With this set, the walk (not a census) also lists each recorded binding
  // read in a class body that does not declare it, with the class.
  scope::MemberReads* member_reads = nullptr;
  // With this set, a class's members include those it inherits from the
  // classes of the module it extends (for the census and for
  // `member_reads`); without, its own only.
  Heritage* heritage = nullptr;

  void add_decl(const kuv_ast::IdentKey& id, bool to_function_scope);
  // `at` is where the name is read; no place for reads outside class bodies
  // is needed.
  void add_usage(const kuv_ast::IdentKey& id, kuv_common::BytePosition at = {});
  // Whether `id` is only counted (census) or left out (names), not recorded.
  bool counted(const kuv_ast::IdentKey& id);

  template <class Body>
  void with_scope(ScopeKind kind, Body&& body);
  template <class Body>
  void with_fn_scope(Body&& body) {
    with_scope(ScopeKind::Function, std::forward<Body>(body));
  }

  // Identifiers are recorded only where the operations below decide.
  void visit_ident(const kuv_ast::Ident&) {}
  void visit_expr(const kuv_ast::Expr& e);
  void visit_pat(const kuv_ast::Pat& p);
  void visit_prop(const kuv_ast::Prop& p);

  void visit_block_stmt(const kuv_ast::BlockStmt& b);
  void visit_var_decl(const kuv_ast::VarDecl& d);
  void visit_fn_decl(const kuv_ast::FnDecl& d);
  void visit_fn_expr(const kuv_ast::FnExpr& e);
  void visit_function(const kuv_ast::Function& f);
  void visit_arrow_expr(const kuv_ast::ArrowExpr& a);
  void visit_class_decl(const kuv_ast::ClassDecl& d);
  void visit_class_expr(const kuv_ast::ClassExpr& e);
  void visit_class(const kuv_ast::Class& c);
  void visit_constructor(const kuv_ast::Constructor& c);
  void visit_class_method(const kuv_ast::ClassMethod& m);
  void visit_private_method(const kuv_ast::PrivateMethod& m);
  void visit_class_prop(const kuv_ast::ClassProp& p);
  void visit_private_prop(const kuv_ast::PrivateProp& p);
  void visit_static_block(const kuv_ast::StaticBlock& b);
  void visit_ts_enum_decl(const kuv_ast::TsEnumDecl& d);
  void visit_ts_interface_decl(const kuv_ast::TsInterfaceDecl& d) {
    if (types) add_decl(d.id.to_id(), false);
  }
  void visit_ts_type_alias_decl(const kuv_ast::TsTypeAliasDecl& d) {
    if (types) add_decl(d.id.to_id(), false);
  }
  void visit_catch_clause(const kuv_ast::CatchClause& c);
  void visit_for_stmt(const kuv_ast::ForStmt& s);
  void visit_for_in_stmt(const kuv_ast::ForInStmt& s);
  void visit_for_of_stmt(const kuv_ast::ForOfStmt& s);
  void visit_import_decl(const kuv_ast::ImportDecl& d);
  void visit_named_export(const kuv_ast::NamedExport& e);
  void visit_export_default_decl(const kuv_ast::ExportDefaultDecl& d);
  void visit_export_all(const kuv_ast::ExportAll&) {}
  void visit_ts_import_equals_decl(const kuv_ast::TsImportEqualsDecl&) {}
  void visit_ts_namespace_export_decl(const kuv_ast::TsNamespaceExportDecl&) {}
  void visit_object_lit(const kuv_ast::ObjectLit& o);
  void visit_accessibility(const kuv_ast::Accessibility&) {}

 private:
  void visit_param_binding(const kuv_ast::Pat& p);
  void visit_params(const std::vector<kuv_ast::Param>& params);
  void visit_class_contents(const kuv_ast::Class& c, const kuv_ast::Ident* name);
  void visit_loop_body(const kuv_ast::Stmt& body);
  template <class Loop>
  void visit_for_in_or_of(const Loop& s);
  void visit_method_like(const kuv_ast::ClassMethod& m);
  void enter_class(const kuv_ast::Class& c, const kuv_ast::Ident* name);
  void leave_class();
  void note_class_read(const kuv_ast::IdentKey& id, kuv_common::BytePosition at);
  void note_class_decl(const kuv_ast::IdentKey& id);

  // The class bodies the walk is in, innermost last: their own member
  // texts (those they inherit are asked of `heritage`) and, where reads are
  // listed, where their reads and declarations start in the lists below
  // (which the enclosing classes share).
  struct ClassFrame {
    std::vector<scope::MemberText> members;
    const kuv_ast::Class* cls = nullptr;
    kuv_common::InternedStr name;
    size_t reads_from = 0;
    size_t decls_from = 0;
  };
  std::vector<ClassFrame> classes_;
  std::vector<std::pair<kuv_ast::IdentKey, kuv_common::BytePosition>> class_reads_;
  std::vector<kuv_ast::IdentKey> class_decls_;
};

// The texts a class's members are named by where the targets print them:
// methods, properties with their accessors and constructor parameter
// properties, static or not; computed and private names hold none.
std::vector<kuv_common::InternedStr> class_member_names(const kuv_ast::Class& c);

// Analyzes a module: the root scope of its tree, not yet prepared.
Scope analyze_module(const kuv_ast::Module& m, bool contains_eval,
                     kuv_common::HygieneMark top_level_mark);

template <class Body>
void Analyzer::with_scope(ScopeKind kind, Body&& body) {
  // A census records nothing in scopes and hoists nothing: the walk only
  // needs the flags that its patterns read.
  if (census != nullptr) {
    bool parent_var_to_fn = std::exchange(var_to_function_scope, false);
    bool parent_declaring = declaring_pattern;
    body();
    var_to_function_scope = parent_var_to_fn;
    declaring_pattern = parent_declaring;
    return;
  }
  Scope parent = std::exchange(scope, Scope(kind));
  std::vector<kuv_ast::IdentKey> parent_hoisted = std::move(hoisted_ids);
  hoisted_ids.clear();
  bool parent_var_to_fn = std::exchange(var_to_function_scope, false);
  bool parent_declaring = declaring_pattern;
  body();
  Scope child = std::exchange(scope, std::move(parent));
  std::vector<kuv_ast::IdentKey> child_hoisted =
      std::exchange(hoisted_ids, std::move(parent_hoisted));
  var_to_function_scope = parent_var_to_fn;
  declaring_pattern = parent_declaring;
  for (const kuv_ast::IdentKey& id : child_hoisted) {
    if (scope::is_arguments_name(id.sym)) continue;
    child.all_ids.push_back(id);
    if (scope.kind == ScopeKind::Block) {
      hoisted_ids.push_back(id);
    } else {
      add_decl(id, true);
    }
  }
  // Under a filter most scopes record nothing; a scope with nothing in it
  // or below it changes no name choice and no reach, so it is not kept.
  if (names != nullptr && child.all_ids.empty() && child.children.empty()) return;
  scope.children.push_back(std::move(child));
}

}  // namespace kuv_transforms_base::rename::analyzer
