// Value and side-effect analysis of expressions.
//
// `ExprExt` answers, without running anything, what an expression would
// produce (truth value, number, string, type) and whether evaluating it can
// do anything observable. Every answer is conservative: `Unknown`, or "may
// have effects", whenever the rules do not establish the result, so a pass
// that folds on a known answer never changes what the program does. The
// analyses read the tree and keep no state; they walk only as deep as their
// rules recurse, and that depth is capped (past the cap the answer is
// unknown), so no tree can exhaust the stack.
//
// `ExprCtx` carries what the analyses need to know about the module: which
// hygiene context marks identifiers bound nowhere (global references), and
// whether reading any identifier counts as free of effects. It also reduces
// an expression to its side effects (`extract_side_effects_to`) and keeps
// the effects of replaced expressions in front of a new value
// (`preserve_effects`).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/span.hpp"
#include "kuv_utils/value.hpp"

namespace kuv_utils {

using kuv_ast::Box;
using kuv_ast::Expr;

struct KnownExpr;

struct ExprCtx {
  // Identifiers carrying this context are bound nowhere in the module: they
  // refer to globals.
  kuv_common::HygieneContext unresolved_context;
  // When set, reading any identifier counts as free of effects.
  bool unresolved_refs_pure = false;
  // When set, what `get_type` and `is_str` answer for one node, made
  // beforehand: an analysis that reaches that node takes its answer from
  // here instead of walking below it.
  const KnownExpr* known = nullptr;

  // Appends to `to`, in evaluation order, the parts of `expr` whose
  // evaluation may have effects; the rest is released.
  void extract_side_effects_to(std::vector<Box<Expr>>& to, Expr expr) const;
  void extract_side_effects_to(std::vector<Box<Expr>>& to, Box<Expr> expr) const;

  // `value` standing in for the replaced expressions: the value alone when
  // none of them has effects, else a sequence (with `span`) of their effects
  // followed by the value.
  Expr preserve_effects(kuv_common::SourceSpan span, Box<Expr> value,
                        std::vector<Box<Expr>> replaced) const;
  Expr preserve_effects(kuv_common::SourceSpan span, Box<Expr> value) const;
  Expr preserve_effects(kuv_common::SourceSpan span, Box<Expr> value, Box<Expr> replaced) const;
  Expr preserve_effects(kuv_common::SourceSpan span, Box<Expr> value, Box<Expr> first,
                        Box<Expr> second) const;
};

// The analyses of one expression. A light view: build it where needed,
// `ExprExt(expr).cast_to_bool(ctx)`.
class ExprExt {
 public:
  explicit ExprExt(const Expr& e) : e_(&e) {}
  explicit ExprExt(const Box<Expr>& e) : e_(e.get()) {}

  const Expr& as_expr() const { return *e_; }

  // ToBoolean, with whether the answer holds only together with effects.
  std::pair<Purity, BoolValue> cast_to_bool(const ExprCtx& ctx) const;
  // The answer of cast_to_bool alone, for a caller that does not look at its
  // purity (finding that purity scans the whole expression).
  BoolValue bool_value(const ExprCtx& ctx) const;
  // The answer of cast_to_bool when it is pure, else unknown.
  BoolValue as_pure_bool(const ExprCtx& ctx) const;
  // ToNumber, with purity.
  std::pair<Purity, NumValue> cast_to_number(const ExprCtx& ctx) const;
  NumValue as_pure_number(const ExprCtx& ctx) const;
  // ToString of an expression free of effects.
  StrValue as_pure_string(const ExprCtx& ctx) const;
  // The ECMAScript type of the value.
  TypeValue get_type(const ExprCtx& ctx) const;
  // Whether the expression certainly yields a string.
  bool is_str() const;
  // The same, with what `ctx` knows of a node below.
  bool is_str(const ExprCtx& ctx) const;

  // False only when evaluating the expression certainly has no observable
  // effect.
  bool may_have_side_effects(const ExprCtx& ctx) const;
  // Whether calling the expression (and reading it) is known to be free of
  // effects.
  bool is_pure_callee(const ExprCtx& ctx) const;
  // Whether the expression is an identifier with this text that carries the
  // context's unresolved context.
  bool is_global_ref_to(const ExprCtx& ctx, std::string_view name) const;

 private:
  const Expr* e_;
};

// Whether defining the class can have effects.
bool class_has_side_effect(const ExprCtx& ctx, const kuv_ast::Class& cls);

// ECMAScript StringToNumber. A text holding a vertical tab is left unknown.
NumValue num_from_str(std::string_view text);

// ECMAScript ToInt32.
int32_t to_int32(double x);

// What `get_type` and `is_str` answer for one binary expression, and down
// to which depth of an enclosing expression's analysis they still answer so
// (past it the cap is met first, and the answer there is unknown, or false;
// an answer known at some depth is the same at every shallower one). A pass
// that goes bottom-up makes it for a node once its operands are done, then
// hands it to the analyses of the node above, which stop there: the links
// of a left-nested chain of `+` are then read once each, not once for
// every link above them.
struct KnownExpr {
  const Expr* node = nullptr;
  // The node as it was made for: a node rewritten or replaced since (at
  // the same address) is not this one.
  kuv_ast::BinaryOp op{};
  const Expr* left = nullptr;
  const Expr* right = nullptr;
  kuv_common::HygieneContext unresolved_context;
  TypeValue type;
  int type_reach = 0;
  bool str = false;
  int str_reach = 0;

  // Whether this is what was made for `e` (read under `ctx`).
  bool is(const Expr& e) const;
  bool is(const Expr& e, const ExprCtx& ctx) const;
};

// The answers for `e`, a binary expression, under `ctx` (whose own known
// node, if any, serves the analyses below `e`).
KnownExpr known_expr(const kuv_ast::BinExpr& e, const Expr& whole, const ExprCtx& ctx);

}  // namespace kuv_utils
