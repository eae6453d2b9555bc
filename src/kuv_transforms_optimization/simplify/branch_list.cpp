// Statement lists: every element is visited first, then the list is rebuilt
// without empty statements and dead code after a terminator, with plain
// blocks spliced in and `if`s of a known test replaced by their branch.
#include <utility>

#include "kuv_transforms_optimization/simplify/branch.hpp"
#include "kuv_utils/node_access.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_transforms_optimization {

using namespace kuv_ast;
using namespace branch_detail;
using kuv_utils::as;
using kuv_utils::as_mut;
using kuv_utils::StmtLike;

namespace {

// A block whose statements cannot simply join the enclosing list: it
// declares a block-scoped name, or a `var` of it follows its last
// terminator.
bool keeps_own_scope(const BlockStmt& b) {
  std::optional<size_t> last_var;
  std::optional<size_t> last_terminator;
  for (size_t i = 0; i < b.stmts.size(); ++i) {
    const Stmt& s = b.stmts[i];
    if (is_block_scoped_decl(s)) return true;
    if (const auto* d = as<Decl>(s)) {
      if (const auto* v = as<VarDecl>(*d); v && v->kind == VarDeclKind::Var) last_var = i;
    }
    if (is_terminator(s)) last_terminator = i;
  }
  return last_var && last_terminator && *last_terminator < *last_var;
}

}  // namespace

// Whether the list rewrite below would do anything at element `s`: drop,
// splice, replace or rewrite it, or cut what follows it. Everything before
// the first such element stays where it is.
bool Remover::rewrites_in_list(const Stmt& s, bool was_in_list_element, bool is_last) const {
  switch (s.kind()) {
    case Stmt::Kind::Empty:
    case Stmt::Kind::Block:
      return true;
    case Stmt::Kind::Return:
    case Stmt::Kind::Throw:
    case Stmt::Kind::Break:
    case Stmt::Kind::Continue:
      // A last terminator has nothing after it to cut.
      return !is_last;
    case Stmt::Kind::If:
      return kuv_utils::ExprExt(*as<IfStmt>(s)->test).bool_value(expr_ctx).is_known();
    case Stmt::Kind::Expr: {
      const auto* lit = as<Lit>(*as<ExprStmt>(s)->expr);
      return was_in_list_element && lit != nullptr && lit->kind() != Lit::Kind::Str;
    }
    default:
      return false;
  }
}

void Remover::visit_mut_module_items(std::vector<ModuleItem>& items) { fold_stmt_like(items); }

void Remover::visit_mut_stmts(std::vector<Stmt>& stmts) { fold_stmt_like(stmts); }

template <class T>
void Remover::fold_stmt_like(std::vector<T>& list) {
  const bool was_in_list_element = std::exchange(in_list_element, false);
  const size_t old_len = list.size();
  for (T& element : list) {
    in_list_element = true;
    kuv_visit::visit_mut_with(element, *this);
  }

  // Most lists have nothing to rewrite: they are left as they are rather
  // than moved element by element into a new list.
  size_t first = 0;
  for (; first < list.size(); ++first) {
    const Stmt* s = StmtLike<T>::as_stmt(list[first]);
    if (s != nullptr && rewrites_in_list(*s, was_in_list_element, first + 1 == list.size())) break;
  }
  if (first == list.size()) return;

  std::vector<T> out;
  out.reserve(old_len);
  for (size_t i = 0; i < first; ++i) out.push_back(std::move(list[i]));
  for (size_t i = first; i < list.size(); ++i) {
    Stmt* s = StmtLike<T>::as_stmt_mut(list[i]);
    if (s == nullptr) {
      out.push_back(std::move(list[i]));
      continue;
    }
    switch (s->kind()) {
      case Stmt::Kind::Empty:
        continue;
      case Stmt::Kind::Return:
      case Stmt::Kind::Throw:
      case Stmt::Kind::Break:
      case Stmt::Kind::Continue: {
        // Nothing after the terminator runs; what it declared stays
        // declared: `var` names without their values, functions whole.
        std::vector<VarDeclarator> names;
        std::vector<T> functions;
        for (size_t j = i + 1; j < list.size(); ++j) {
          const Stmt* rest = StmtLike<T>::as_stmt(list[j]);
          if (rest == nullptr) {
            out.push_back(std::move(list[j]));
          } else if (const auto* d = as<Decl>(*rest); d && d->kind() == Decl::Kind::Fn) {
            functions.push_back(std::move(list[j]));
          } else {
            hoisted_declarators(*rest, names);
          }
        }
        if (!names.empty()) out.push_back(StmtLike<T>::from_stmt(var_stmt(std::move(names))));
        out.push_back(std::move(list[i]));
        for (T& f : functions) out.push_back(std::move(f));
        list = std::move(out);
        if (list.size() != old_len) changed = true;
        return;
      }
      case Stmt::Kind::Block: {
        auto& b = *as_mut<BlockStmt>(*s);
        if (b.stmts.empty()) continue;
        if (keeps_own_scope(b)) {
          // Its list is rewritten once more, unless this list is itself
          // such a second rewrite: then the block's list was just
          // rewritten by the element visit.
          if (!in_second_rewrite_) {
            in_second_rewrite_ = true;
            fold_stmt_like(b.stmts);
            in_second_rewrite_ = false;
          }
          out.push_back(std::move(list[i]));
          continue;
        }
        for (Stmt& inner : b.stmts) {
          if (inner.kind() != Stmt::Kind::Empty)
            out.push_back(StmtLike<T>::from_stmt(std::move(inner)));
        }
        continue;
      }
      case Stmt::Kind::If: {
        auto& f = *as_mut<IfStmt>(*s);
        auto [purity, value] = kuv_utils::ExprExt(*f.test).cast_to_bool(expr_ctx);
        if (value.is_unknown()) break;
        changed = true;
        if (!purity.is_pure()) {
          if (auto effect = ignore_result(std::move(*f.test), true, expr_ctx)) {
            out.push_back(StmtLike<T>::from_stmt(expr_stmt(dummy_span(), std::move(*effect))));
          }
        }
        if (value.get()) {
          if (f.alt) {
            if (auto v = var_decl_of(**f.alt)) out.push_back(StmtLike<T>::from_stmt(std::move(*v)));
          }
          out.push_back(StmtLike<T>::from_stmt(std::move(*f.cons)));
        } else {
          if (auto v = var_decl_of(*f.cons)) out.push_back(StmtLike<T>::from_stmt(std::move(*v)));
          if (f.alt) out.push_back(StmtLike<T>::from_stmt(std::move(**f.alt)));
        }
        continue;
      }
      case Stmt::Kind::Expr: {
        const auto* lit = as<Lit>(*as<ExprStmt>(*s)->expr);
        if (was_in_list_element && lit != nullptr && lit->kind() != Lit::Kind::Str) continue;
        break;
      }
      default:
        break;
    }
    out.push_back(std::move(list[i]));
  }
  list = std::move(out);
}

template void Remover::fold_stmt_like(std::vector<Stmt>& list);
template void Remover::fold_stmt_like(std::vector<ModuleItem>& list);

}  // namespace kuv_transforms_optimization
