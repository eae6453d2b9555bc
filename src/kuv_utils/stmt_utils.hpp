// Small operations on statements, statement lists and names that several
// passes share: inserting behind a list's directive prologue, the `void 0`
// value, labelled statements, identifier and property-name tests,
// empty-statement and directive tests, a common view of statements and
// module items, the declarations of a module's top level, and the
// process-wide processor count.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"

namespace kuv_utils {

// Inserts `items`, in order, right after the list's prologue: its leading
// expression statements of a string literal or of a call to `super` or
// `import`.
void prepend_stmts(std::vector<kuv_ast::ModuleItem>& list, std::vector<kuv_ast::ModuleItem> items);
void prepend_stmts(std::vector<kuv_ast::ModuleItem>& list, std::vector<kuv_ast::Stmt> items);

// Inserts `stmt` right after the list's leading expression statements of a
// string literal.
void prepend_stmt(std::vector<kuv_ast::Stmt>& list, kuv_ast::Stmt stmt);

// `body` as the body of a statement labelled `label`, with no span. The
// printers write some labels as keywords (Kotlin's `run`, Swift's `do`).
kuv_ast::Stmt labelled(std::string_view label, kuv_ast::Stmt body);

// `void 0`, both nodes carrying `span`.
kuv_ast::Box<kuv_ast::Expr> undefined(kuv_common::SourceSpan span);

// Whether the text can be written as an identifier: not empty, not reserved,
// and made of identifier characters.
bool is_valid_ident(kuv_common::InternedStr name);

// Whether the property name is the text: an identifier or string key, or a
// computed key holding a string literal. Numeric and big-integer keys never
// are.
bool prop_name_eq(const kuv_ast::PropName& name, std::string_view text);

struct IsEmpty {
  // A block holding no statements.
  static bool is_empty(const kuv_ast::BlockStmt& block) { return block.stmts.empty(); }
  // The empty statement or a block holding no statements.
  static bool is_empty(const kuv_ast::Stmt& stmt);
};
inline bool is_empty(const kuv_ast::BlockStmt& block) { return IsEmpty::is_empty(block); }
inline bool is_empty(const kuv_ast::Stmt& stmt) { return IsEmpty::is_empty(stmt); }

struct IsDirective {
  // The statement an element stands for, if it is one.
  static const kuv_ast::Stmt* as_ref(const kuv_ast::Stmt& stmt) { return &stmt; }
  static const kuv_ast::Stmt* as_ref(const kuv_ast::ModuleItem& item) {
    return std::get_if<kuv_ast::Stmt>(&item.base());
  }
  // An expression statement of a string literal written exactly
  // "use strict" or 'use strict'.
  static bool is_use_strict_directive(const kuv_ast::Stmt& stmt);
  static bool is_use_strict_directive(const kuv_ast::ModuleItem& item) {
    const kuv_ast::Stmt* s = as_ref(item);
    return s != nullptr && is_use_strict_directive(*s);
  }
};
template <class T>
bool is_use_strict_directive(const T& element) {
  return IsDirective::is_use_strict_directive(element);
}

// One list rewrite for statements and module items alike: an element seen
// as a statement when it is one, and an element built from a statement.
template <class T>
struct StmtLike;

template <>
struct StmtLike<kuv_ast::Stmt> {
  static const kuv_ast::Stmt* as_stmt(const kuv_ast::Stmt& s) { return &s; }
  static kuv_ast::Stmt* as_stmt_mut(kuv_ast::Stmt& s) { return &s; }
  static kuv_ast::Stmt from_stmt(kuv_ast::Stmt s) { return s; }
};

template <>
struct StmtLike<kuv_ast::ModuleItem> {
  static const kuv_ast::Stmt* as_stmt(const kuv_ast::ModuleItem& m) {
    return std::get_if<kuv_ast::Stmt>(&m.base());
  }
  static kuv_ast::Stmt* as_stmt_mut(kuv_ast::ModuleItem& m) {
    return std::get_if<kuv_ast::Stmt>(&m.base());
  }
  static kuv_ast::ModuleItem from_stmt(kuv_ast::Stmt s) {
    return kuv_ast::ModuleItem(std::move(s));
  }
};

// The declaration a module item makes at the module's top level: a
// declaration statement's, or that of `export <declaration>`; null for any
// other item.
const kuv_ast::Decl* top_level_decl(const kuv_ast::ModuleItem& item);
inline kuv_ast::Decl* top_level_decl(kuv_ast::ModuleItem& item) {
  return const_cast<kuv_ast::Decl*>(top_level_decl(std::as_const(item)));
}

// The name an interface or a type alias declares: a type and nothing else;
// null for every other declaration.
const kuv_ast::Ident* type_only_decl_name(const kuv_ast::Decl& decl);

namespace parallel {
// The number of logical processors available to the process (at least 1),
// queried once per process.
unsigned cpu_count();
}  // namespace parallel

}  // namespace kuv_utils
