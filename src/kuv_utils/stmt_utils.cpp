/*
 * Builds, places and recognises small pieces of a syntax tree, and counts the processors the
 * process may use. The insertion functions step over a list's leading prologue and share the tests
 * for it, with a wider rule for module items than for plain statements. The tests look only at the
 * node they are given and its direct parts. No state is shared between calls except the processor
 * count, which is kept after the first query.
 */
#include "kuv_utils/stmt_utils.hpp"

#include <sched.h>

#include <iterator>
#include <thread>
#include <utility>

namespace kuv_utils {

using namespace kuv_ast;

namespace {

const ExprStmt* as_expr_stmt(const Stmt& s) { return std::get_if<ExprStmt>(&s.base()); }

bool is_str_lit(const Expr& e) {
  const auto* lit = std::get_if<Lit>(&e.base());
  return lit != nullptr && lit->kind() == Lit::Kind::Str;
}

// Module prologue: string-literal statements and `super(...)` or
// `import(...)` calls.
bool is_module_prologue(const ModuleItem& item) {
  const Stmt* s = std::get_if<Stmt>(&item.base());
  if (s == nullptr) return false;
  const ExprStmt* es = as_expr_stmt(*s);
  if (es == nullptr) return false;
  if (is_str_lit(*es->expr)) return true;
  if (const auto* call = std::get_if<CallExpr>(&es->expr->base())) {
    return call->callee.kind() == Callee::Kind::Super ||
           call->callee.kind() == Callee::Kind::Import;
  }
  return false;
}

}  // namespace

// `at` ends up as the number of leading prologue items. For `"use strict"; a();` it is 1, so the
// new items land before `a()`; if the whole list is prologue, they go at the end.
void prepend_stmts(std::vector<ModuleItem>& list, std::vector<ModuleItem> items) {
  size_t at = 0;
  while (at < list.size() && is_module_prologue(list[at])) ++at;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
              std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

// The statements are wrapped and passed to the overload above, so the prologue rule stays in one
// place.
void prepend_stmts(std::vector<ModuleItem>& list, std::vector<Stmt> items) {
  std::vector<ModuleItem> converted;
  converted.reserve(items.size());
  for (Stmt& s : items) converted.emplace_back(std::move(s));
  prepend_stmts(list, std::move(converted));
}

// Only string literals are stepped over here; a leading `super(...)` ends the run, unlike in the
// module version.
void prepend_stmt(std::vector<Stmt>& list, Stmt stmt) {
  size_t at = 0;
  while (at < list.size()) {
    const ExprStmt* es = as_expr_stmt(list[at]);
    if (es == nullptr || !is_str_lit(*es->expr)) break;
    ++at;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(stmt));
}

Stmt labelled(std::string_view label, Stmt body) {
  return LabeledStmt{
      .span = {},
      .label = Ident::new_(kuv_common::InternedStr(label), {}),
      .body = Box<Stmt>(std::move(body)),
  };
}

// `void` gives the undefined value whatever its operand, and unlike the name `undefined` it cannot
// be shadowed.
Box<Expr> undefined(kuv_common::SourceSpan span) {
  Expr zero(Lit(Number{.span = span, .value = 0.0, .raw = std::nullopt}));
  return Box<Expr>(
      Expr(UnaryExpr{.span = span, .op = UnaryOp::Void, .arg = Box<Expr>(std::move(zero))}));
}

bool is_valid_ident(kuv_common::InternedStr name) {
  if (name.empty()) return false;
  return Ident::verify_symbol(name.view()).has_value();
}

bool prop_name_eq(const PropName& name, std::string_view text) {
  switch (name.kind()) {
    case PropName::Kind::Ident:
      return std::get_if<Ident>(&name.base())->sym == text;
    case PropName::Kind::Str:
      return std::get_if<Str>(&name.base())->value == text;
    case PropName::Kind::Computed: {
      const Expr& e = *std::get_if<ComputedPropName>(&name.base())->expr;
      const auto* lit = std::get_if<Lit>(&e.base());
      if (lit == nullptr) return false;
      const auto* s = std::get_if<Str>(&lit->base());
      return s != nullptr && s->value == text;
    }
    default:
      return false;
  }
}

// The test does not look into nested blocks: `{ {} }` holds a statement and is not empty.
bool IsEmpty::is_empty(const Stmt& stmt) {
  if (stmt.kind() == Stmt::Kind::Empty) return true;
  const auto* block = std::get_if<BlockStmt>(&stmt.base());
  return block != nullptr && block->stmts.empty();
}

bool IsDirective::is_use_strict_directive(const Stmt& stmt) {
  const ExprStmt* es = as_expr_stmt(stmt);
  if (es == nullptr) return false;
  const auto* lit = std::get_if<Lit>(&es->expr->base());
  if (lit == nullptr) return false;
  const auto* s = std::get_if<Str>(&lit->base());
  // The source text is compared, not the value, since an escape such as `'use\x20strict'` has the
  // same value but is no directive. A literal without source text is not recognised.
  if (s == nullptr || !s->raw) return false;
  return *s->raw == "\"use strict\"" || *s->raw == "'use strict'";
}

const kuv_ast::Decl* top_level_decl(const kuv_ast::ModuleItem& item) {
  if (const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base())) {
    return kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base());
  }
  const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
  const auto* exported = decl ? kuv_ast::get_node_if<kuv_ast::ExportDecl>(&decl->base()) : nullptr;
  return exported ? &exported->decl : nullptr;
}

const kuv_ast::Ident* type_only_decl_name(const kuv_ast::Decl& decl) {
  if (const auto* iface = kuv_ast::get_node_if<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(&decl.base())) {
    return &(*iface)->id;
  }
  if (const auto* alias = kuv_ast::get_node_if<kuv_ast::Box<kuv_ast::TsTypeAliasDecl>>(&decl.base())) {
    return &(*alias)->id;
  }
  return nullptr;
}

namespace parallel {

namespace {

unsigned query_cpu_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask comes first because the process may be limited to part of the machine:
  // allowed 4 of 16 processors, it gets 4. The fallback may report 0 when the number is unknown,
  // hence the floor of 1.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? hw : 1;
}

}  // namespace

unsigned cpu_count() {
  // Initialized once; concurrent first callers wait for the one query.
  static const unsigned count = query_cpu_count();
  // A change of affinity after the first call is not noticed.
  return count;
}

}  // namespace parallel

}  // namespace kuv_utils
