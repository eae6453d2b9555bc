// Splicing statements during an in-place walk.
//
// `SpliceMut<V>` is an opt-in CRTP base over `VisitMut<V>` for passes that
// add, remove or expand statements and module items. It keeps the in-place
// interface as it is (method set, names, walk order); on top of it, while the
// walk is inside a statement, any operation of the pass may ask:
//
//   insert_before(stmt)    run `stmt` just before the current statement
//   insert_after(stmt)     run `stmt` just after the current statement
//   replace_current(a, b)  put the given statements in its place (any number,
//                          also a std::vector<Stmt>, or, for a module item,
//                          a std::vector<ModuleItem>)
//   remove_current()       drop it (replace it by nothing)
//   can_splice()           whether there is a current statement at all
//
// The current statement is the innermost statement (or module item) that the
// walk is inside: in `splice_stmt` or an operation of a statement variant
// (`visit_mut_debugger_stmt`) it is that statement itself; in an expression
// operation at any depth it is the statement holding the expression. A
// function body or a class's static block has a statement list of its own,
// so a request made inside a function nested in an expression concerns a
// statement of that function's body. Where a
// request lands:
//
//   - a statement of a list (block, function body, switch case, static
//     block, module or namespace body): the list is rebuilt around it, the
//     queued statements before, the replacement (or the statement) and the
//     statements queued after, each group in the order it was asked for;
//     module lists take the statements as statement items;
//   - a statement in a single-statement slot (an `if`'s branches, a loop or
//     `with` body, the root the pass was started on): the slot gets the one
//     statement that results, an empty statement when nothing remains, and a
//     block holding them in order when more than one does, so the queued
//     statements run exactly when the statement ran (per iteration in a loop
//     body, only on its branch of an `if`);
//   - the body of a labeled statement: a replacement stays in the body slot
//     (wrapped as above), but statements queued before or after it go around
//     the labeled statement itself, so `continue label` still names a loop;
//   - an arrow function's expression body counts as the statement `return
//     body;`: when anything is spliced there the body becomes a block holding
//     the queued statements and that return (or its replacement); statements
//     queued after it follow the return, as after any return statement.
//
// The branches of the dialect's if-expression are slots too; there the last
// statement of the block gives the value, so statements queued after a
// branch's statement change it.
//
// A request concerns the current statement as a whole: statements queued from
// a loop's test or update, a switch case's test, a parameter default or a
// class field's initializer run once, before (or after) the loop, the switch,
// or the statement defining the function or class, not at each evaluation of
// the expression; likewise an expression
// on one side of `&&` or `?:`. A pass that must compute something per
// evaluation declares the temporary before and assigns it in place.
//
// Requests take effect when the walk leaves the current statement, so an
// operation may still read, walk or move from the statement after asking:
// `replace_current(prologue, std::move(s))` keeps the statement in its new
// place. `replace_current` called again for the same statement takes the
// latest replacement; queued statements accumulate.
//
// Inserted and replacement statements are not walked by the pass: they are
// placed as given. A pass that wants them walked walks them itself before
// handing them over (`kuv_visit::visit_mut_with(stmt, *this)`). Statements
// that were walked and only moved into a block are not walked again.
//
// Walks through lists where nothing was spliced leave the lists in their own
// storage and allocate nothing: the bookkeeping of a statement lives on the
// native stack, and a list is rebuilt only when one of its statements asked
// for a splice. Every call is bound when the pass is compiled; no virtual call.
//
// The base owns the walk of statements and statement lists. A splicing pass
// therefore does not hide `visit_mut_stmt`, `visit_mut_stmts`,
// `visit_mut_module_item`, `visit_mut_module_items` or
// `visit_mut_block_stmt_or_expr` (checked when the pass is compiled); it puts
// statement-level work into the hooks
//
//   void splice_stmt(kuv_ast::Stmt& s)               default: walk on
//   void splice_module_item(kuv_ast::ModuleItem& m)  default: walk on
//
// which it overrides exactly as it would `visit_mut_stmt` and
// `visit_mut_module_item`, walking on with the free walks
// (`kuv_visit::visit_mut_stmt(*this, s)`). A module item holding a statement
// goes through both hooks, item first; both see the same current statement.
//
//   struct HoistCalls : kuv_visit::SpliceMut<HoistCalls> {
//     void visit_mut_expr(kuv_ast::Expr& e) {
//       kuv_visit::visit_mut_expr(*this, e);
//       if (is_costly(e) && can_splice()) {
//         insert_before(declare_temp(std::move(e)));
//         e = temp_ref();
//       }
//     }
//   };
//
// A request made where there is no current statement (the pass started on a
// bare expression, or on a module declaration item that is not in a list) is
// an internal failure; `can_splice()` tells beforehand.
//
// A pass that also skips type syntax names the skip set as the second
// argument: `SpliceMut<Pass, VisitMutSkipTypeEntries>`.
//
// The by-value `Fold` has no such layer: its passes return a new list from
// `fold_stmts` or `fold_module_items` and can splice there directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_visit {
namespace splice_detail {

// What the walk has been asked to do with one statement or module item.
struct Frame {
  enum class Slot : uint8_t { List, Single, LabelBody, ArrowBody };
  Slot slot;
  // The statement this frame is for (null for a module declaration item and
  // for an arrow's expression body) and, in a module list, its item.
  kuv_ast::Stmt* stmt = nullptr;
  kuv_ast::ModuleItem* item = nullptr;
  Frame* outer = nullptr;
  bool replaced = false;
  std::vector<kuv_ast::Stmt> before{}, after{};
  // The replacement: statements, or items for a frame of a module list.
  std::vector<kuv_ast::Stmt> stmts{};
  std::vector<kuv_ast::ModuleItem> items{};

  bool spliced() const noexcept { return replaced || !before.empty() || !after.empty(); }
};

// Makes `frame` the innermost one for the scope.
class Push {
 public:
  Push(Frame*& top, Frame& frame) noexcept : top_(top), saved_(top) {
    frame.outer = top;
    top = &frame;
  }
  ~Push() { top_ = saved_; }
  Push(const Push&) = delete;
  Push& operator=(const Push&) = delete;

 private:
  Frame*& top_;
  Frame* saved_;
};

template <class T, class S>
void move_append(std::vector<T>& to, std::vector<S>& from) {
  for (S& s : from) to.emplace_back(std::move(s));
  from.clear();
}

// The single statement that stands for `seq` in a slot that held one
// statement spanning `span`.
inline kuv_ast::Stmt one_stmt(std::vector<kuv_ast::Stmt> seq, kuv_common::SourceSpan span) {
  if (seq.empty()) return kuv_ast::EmptyStmt{.span = span};
  if (seq.size() == 1) return std::move(seq.front());
  return kuv_ast::BlockStmt{.span = span, .stmts = std::move(seq)};
}

// Applies a single-slot frame to its statement `s`, which spanned `span`
// before the pass could move from it.
inline void settle_slot(Frame& f, kuv_ast::Stmt& s, kuv_common::SourceSpan span) {
  std::vector<kuv_ast::Stmt> seq = std::move(f.before);
  if (f.replaced) {
    move_append(seq, f.stmts);
  } else {
    seq.push_back(std::move(s));
  }
  move_append(seq, f.after);
  s = one_stmt(std::move(seq), span);
}

// Rebuilds a list only once one of its elements has been spliced.
template <class T>
class ListRebuild {
 public:
  explicit ListRebuild(std::vector<T>& list) noexcept : list_(list) {}

  // Settles element `i`, walked under `f`.
  void settle(size_t i, Frame& f) {
    if (!f.spliced()) {
      if (active_) out_.push_back(std::move(list_[i]));
      return;
    }
    if (!active_) {
      active_ = true;
      out_.reserve(list_.size() + f.before.size() + f.after.size());
      for (size_t j = 0; j < i; ++j) out_.push_back(std::move(list_[j]));
    }
    move_append(out_, f.before);
    if (!f.replaced) {
      out_.push_back(std::move(list_[i]));
    } else if constexpr (std::is_same_v<T, kuv_ast::ModuleItem>) {
      move_append(out_, f.items);
    } else {
      move_append(out_, f.stmts);
    }
    move_append(out_, f.after);
  }
  void finish() {
    if (active_) list_ = std::move(out_);
  }

 private:
  std::vector<T>& list_;
  std::vector<T> out_;
  bool active_ = false;
};

}  // namespace splice_detail

// `Base` is the in-place interface the pass would otherwise derive from:
// `VisitMut` or one of its skip sets (`SpliceMut<P, VisitMutSkipAllTypes>`).
template <class V, template <class> class Base = VisitMut>
class SpliceMut : public Base<V> {
 public:
  SpliceMut() noexcept {
    // The base owns these walks; a pass that hid one would lose the
    // statements' bookkeeping (or the list rebuilding) without notice.
    static_assert(std::is_same_v<decltype(&V::visit_mut_stmt), void (SpliceMut::*)(kuv_ast::Stmt&)>,
                  "a splicing pass puts its statement work into splice_stmt");
    static_assert(std::is_same_v<decltype(&V::visit_mut_module_item),
                                 void (SpliceMut::*)(kuv_ast::ModuleItem&)>,
                  "a splicing pass puts its module item work into splice_module_item");
    static_assert(std::is_same_v<decltype(&V::visit_mut_stmts),
                                 void (SpliceMut::*)(std::vector<kuv_ast::Stmt>&)>,
                  "a splicing pass does not hide the statement list walk");
    static_assert(std::is_same_v<decltype(&V::visit_mut_module_items),
                                 void (SpliceMut::*)(std::vector<kuv_ast::ModuleItem>&)>,
                  "a splicing pass does not hide the module item list walk");
    static_assert(std::is_same_v<decltype(&V::visit_mut_block_stmt_or_expr),
                                 void (SpliceMut::*)(kuv_ast::BlockStmtOrExpr&)>,
                  "a splicing pass does not hide the arrow body walk");
  }

  // ---- requests about the current statement (see the top of the file)

  bool can_splice() const noexcept { return top_ != nullptr; }

  void insert_before(kuv_ast::Stmt stmt) { current().before.push_back(std::move(stmt)); }
  void insert_after(kuv_ast::Stmt stmt) { current().after.push_back(std::move(stmt)); }

  void remove_current() { replace_current(std::vector<kuv_ast::Stmt>{}); }

  template <class... S>
  requires(std::is_convertible_v<S, kuv_ast::Stmt>&&...) void replace_current(S&&... stmts) {
    std::vector<kuv_ast::Stmt> seq;
    seq.reserve(sizeof...(S));
    (seq.emplace_back(std::forward<S>(stmts)), ...);
    replace_current(std::move(seq));
  }
  void replace_current(std::vector<kuv_ast::Stmt> stmts) {
    splice_detail::Frame& f = current();
    f.replaced = true;
    if (f.item != nullptr) {
      f.items.clear();
      splice_detail::move_append(f.items, stmts);
    } else {
      f.stmts = std::move(stmts);
    }
  }
  // Module declarations are allowed only where the current statement is a
  // module item.
  void replace_current(std::vector<kuv_ast::ModuleItem> items) {
    splice_detail::Frame& f = current();
    f.replaced = true;
    if (f.item != nullptr) {
      f.items = std::move(items);
      return;
    }
    f.stmts.clear();
    for (kuv_ast::ModuleItem& item : items) {
      auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
      KUV_ASSERT(stmt != nullptr);
      f.stmts.push_back(std::move(*stmt));
    }
  }

  // ---- hooks for the pass

  void splice_stmt(kuv_ast::Stmt& s) { ::kuv_visit::visit_mut_stmt(self(), s); }
  void splice_module_item(kuv_ast::ModuleItem& m) { ::kuv_visit::visit_mut_module_item(self(), m); }

  // ---- the walks the base owns

  void visit_mut_stmts(std::vector<kuv_ast::Stmt>& list) {
    splice_detail::ListRebuild<kuv_ast::Stmt> rebuild(list);
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
      splice_detail::Frame f{.slot = splice_detail::Frame::Slot::List, .stmt = &list[i]};
      {
        splice_detail::Push push(top_, f);
        self().visit_mut_stmt(list[i]);
      }
      rebuild.settle(i, f);
    }
    rebuild.finish();
  }

  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& list) {
    splice_detail::ListRebuild<kuv_ast::ModuleItem> rebuild(list);
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
      kuv_ast::ModuleItem& item = list[i];
      splice_detail::Frame f{.slot = splice_detail::Frame::Slot::List,
                             .stmt = std::get_if<kuv_ast::Stmt>(&item.base()),
                             .item = &item};
      {
        splice_detail::Push push(top_, f);
        self().visit_mut_module_item(item);
      }
      rebuild.settle(i, f);
    }
    rebuild.finish();
  }

  // An item outside a module list has no frame of its own; a statement item
  // gets one as a single statement.
  void visit_mut_module_item(kuv_ast::ModuleItem& m) { self().splice_module_item(m); }

  void visit_mut_stmt(kuv_ast::Stmt& s) {
    // A list element (or a module item's statement) already has its frame.
    if (top_ != nullptr && top_->stmt == &s) {
      self().splice_stmt(s);
      return;
    }
    splice_detail::Frame f{.slot = is_label_body(s) ? splice_detail::Frame::Slot::LabelBody
                                                    : splice_detail::Frame::Slot::Single,
                           .stmt = &s};
    const kuv_common::SourceSpan span = s.span();
    {
      splice_detail::Push push(top_, f);
      self().splice_stmt(s);
    }
    if (!f.spliced()) return;
    if (f.slot == splice_detail::Frame::Slot::LabelBody) {
      // Around the labeled statement, whose frame is the enclosing one.
      splice_detail::move_append(f.outer->before, f.before);
      splice_detail::move_append(f.outer->after, f.after);
      if (!f.replaced) return;
    }
    splice_detail::settle_slot(f, s, span);
  }

  void visit_mut_block_stmt_or_expr(kuv_ast::BlockStmtOrExpr& body) {
    auto* expr = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&body.base());
    if (expr == nullptr) {
      ::kuv_visit::visit_mut_block_stmt_or_expr(self(), body);
      return;
    }
    splice_detail::Frame f{.slot = splice_detail::Frame::Slot::ArrowBody};
    const kuv_common::SourceSpan span = (*expr)->span();
    {
      splice_detail::Push push(top_, f);
      self().visit_mut_expr(**expr);
    }
    if (!f.spliced()) return;
    std::vector<kuv_ast::Stmt> seq = std::move(f.before);
    if (f.replaced) {
      splice_detail::move_append(seq, f.stmts);
    } else {
      seq.push_back(kuv_ast::ReturnStmt{.span = span, .arg = std::move(*expr)});
    }
    splice_detail::move_append(seq, f.after);
    body = kuv_ast::BlockStmt{.span = span, .stmts = std::move(seq)};
  }

 private:
  V& self() noexcept { return static_cast<V&>(*this); }

  splice_detail::Frame& current() {
    KUV_ASSERT(top_ != nullptr);
    return *top_;
  }

  // Whether `s` is the body of the labeled statement being walked.
  bool is_label_body(const kuv_ast::Stmt& s) const noexcept {
    if (top_ == nullptr || top_->stmt == nullptr) return false;
    const auto* labeled = std::get_if<kuv_ast::LabeledStmt>(&top_->stmt->base());
    return labeled != nullptr && labeled->body.get() == &s;
  }

  // The innermost statement being walked; lives on the native stack.
  splice_detail::Frame* top_ = nullptr;
};

}  // namespace kuv_visit
