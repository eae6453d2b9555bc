#include <string>
#include <vector>

#include "kuv_kotlin_codegen/emitter.hpp"

// Expressions, templates and JSX. The text follows the tree; parentheses are
// added only where Kotlin would group the printed operators differently from
// the tree (see `kotlin_level`).
namespace kuv_kotlin_codegen {

namespace {

using kuv_ast::BinaryOp;
using kuv_ast::Expr;

// How tightly Kotlin binds the printed form of a binary operator. The bit
// operators become infix words, which share one level above comparisons
// and below the arithmetic operators; the rest keep their usual order.
int kotlin_level(BinaryOp op) {
  switch (op) {
    case BinaryOp::LogicalOr:
    case BinaryOp::NullishCoalescing:
      return 1;
    case BinaryOp::LogicalAnd:
      return 2;
    case BinaryOp::EqEq:
    case BinaryOp::NotEq:
    case BinaryOp::EqEqEq:
    case BinaryOp::NotEqEq:
      return 3;
    case BinaryOp::Lt:
    case BinaryOp::LtEq:
    case BinaryOp::Gt:
    case BinaryOp::GtEq:
      return 4;
    case BinaryOp::In:
    case BinaryOp::InstanceOf:
      return 5;
    case BinaryOp::LShift:
    case BinaryOp::RShift:
    case BinaryOp::ZeroFillRShift:
    case BinaryOp::BitOr:
    case BinaryOp::BitXor:
    case BinaryOp::BitAnd:
      return 7;
    case BinaryOp::Add:
    case BinaryOp::Sub:
      return 9;
    case BinaryOp::Mul:
    case BinaryOp::Div:
    case BinaryOp::Mod:
      return 10;
    case BinaryOp::Exp:
      return 11;
  }
  return 0;
}

// Whether a binary left operand needs parentheses under `outer` (Kotlin's
// binary operators group to the left).
bool wrap_left(BinaryOp inner, BinaryOp outer) { return kotlin_level(inner) < kotlin_level(outer); }

// Whether a binary right operand needs parentheses under `outer`; `**`
// groups to the right.
bool wrap_right(BinaryOp inner, BinaryOp outer) {
  if (outer == BinaryOp::Exp && inner == BinaryOp::Exp) return false;
  return kotlin_level(inner) <= kotlin_level(outer);
}

bool is_if_expr(const kuv_ast::Stmt& s) {
  const auto* stmt = std::get_if<kuv_ast::ExprStmt>(&s);
  return stmt != nullptr && stmt->expr->kind() == Expr::Kind::KuvIfExpr;
}

}  // namespace


// ---- the variants ----

Res Emitter::emit_this_expr(const kuv_ast::ThisExpr& expr) {
  // In an async method the body runs in a block whose receiver is the
  // coroutine scope: the instance must be named by its class.
  if (async_method_class) return writer->write_keyword(expr.span, "this@" + *async_method_class);
  return writer->write_keyword(expr.span, "this");
}

Res Emitter::emit_bin_expr(const kuv_ast::BinExpr& expr) {
  // A left-nested chain is printed in a loop: its depth never grows the
  // call stack. chain[0] is `expr`, each next entry the left operand of
  // the one before.
  std::vector<const kuv_ast::BinExpr*> chain{&expr};
  while (const auto* left = std::get_if<kuv_ast::BinExpr>(&*chain.back()->left)) {
    chain.push_back(left);
  }
  // A link whose printed operator binds more loosely in Kotlin than the
  // operator of the link holding it is put in parentheses; all of them
  // open before the innermost operand.
  std::vector<bool> wrapped(chain.size(), false);
  size_t opened = 0;
  for (size_t i = 1; i < chain.size(); ++i) {
    wrapped[i] = wrap_left(chain[i]->op, chain[i - 1]->op);
    if (wrapped[i]) ++opened;
  }
  for (size_t k = 0; k < opened; ++k) KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_expr(*chain.back()->left));
  for (size_t i = chain.size(); i-- > 0;) {
    KUV_CODEGEN_TRY(emit_bin_expr_trailing(*chain[i]));
    if (wrapped[i]) KUV_CODEGEN_TRY(punct(")"));
  }
  return {};
}

// A right operand whose operator binds more loosely in Kotlin than `op`
// goes in parentheses.
Res Emitter::emit_bin_right(const Expr& right, BinaryOp op) {
  const auto* inner = std::get_if<kuv_ast::BinExpr>(&right);
  if (inner == nullptr || !wrap_right(inner->op, op)) return emit_expr(right);
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_expr(right));
  return punct(")");
}

Res Emitter::emit_assign_expr(const kuv_ast::AssignExpr& expr) {
  KUV_CODEGEN_TRY(emit_pat_or_expr(expr.left));
  const bool bit = is_assign_bit_op(expr.op.as_str());
  KUV_CODEGEN_TRY(bit ? space() : formatting_space());
  KUV_CODEGEN_TRY(writer->write_operator(std::nullopt, expr.op.as_str()));
  KUV_CODEGEN_TRY(bit ? space() : formatting_space());
  // Kotlin assignments are statements, so the right side is a whole value.
  return emit_value_expr(*expr.right);
}

Res Emitter::emit_call_tail(const kuv_ast::CallExpr& expr) {
  KUV_CODEGEN_TRY(emit_type_args(*this, expr.type_args));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_list(expr.span, expr.args, kCallArgsFormat));
  return punct(")");
}

Res Emitter::emit_new(const kuv_ast::NewExpr& expr, bool standalone) {
  KUV_CODEGEN_TRY(emit_new_callee(expr));
  // Kotlin has no `new`: the constructor is called, with "()" also when the
  // source wrote no argument list.
  KUV_CODEGEN_TRY(punct("("));
  if (expr.args) KUV_CODEGEN_TRY(emit_list(expr.span, *expr.args, kNewArgsFormat));
  KUV_CODEGEN_TRY(punct(")"));
  if (!standalone && comments) return emit_trailing_comments_of_pos(expr.span.hi, true);
  return {};
}

// ---- templates ----

namespace {

// One text part of a template inside the raw string; `last` when the
// closing delimiter follows it.
Res write_quasi(Emitter& e, const kuv_ast::TplElement& quasi, bool last) {
  KUV_CODEGEN_TRY(e.srcmap(quasi.span.lo));
  std::string text = get_template_element_from_raw(quasi.raw.view(), e.config.ascii_only);
  // In that mode every character outside ASCII is in a hole already.
  if (e.config.ascii_only) text = ascii_only_escapes(text);
  // A quote just before the closing `"""` would join it; a hole keeps it
  // apart. (One at the start is harmless: the opening is the first three.)
  if (last && text.ends_with('"')) {
    size_t quotes = 0;
    while (quotes < text.size() && text[text.size() - 1 - quotes] == '"') ++quotes;
    text.resize(text.size() - quotes);
    for (size_t k = 0; k < quotes; ++k) text += "${'\"'}";
  }
  KUV_CODEGEN_TRY(e.writer->write_str_lit(SourceSpan(), text));
  return e.srcmap(quasi.span.hi);
}

}  // namespace

Res Emitter::emit_tpl(const kuv_ast::Tpl& tpl) {
  KUV_CODEGEN_TRY(punct("\"\"\""));
  for (size_t i = 0; i < tpl.quasis.size(); ++i) {
    KUV_CODEGEN_TRY(write_quasi(*this, tpl.quasis[i], i + 1 == tpl.quasis.size()));
    if (i < tpl.exprs.size()) {
      KUV_CODEGEN_TRY(punct("${"));
      KUV_CODEGEN_TRY(emit_expr(*tpl.exprs[i]));
      KUV_CODEGEN_TRY(punct("}"));
    }
  }
  KUV_CODEGEN_TRY(punct("\"\"\""));
  return srcmap(tpl.span.hi);
}

Res Emitter::emit_quasi(const kuv_ast::TplElement& quasi) {
  return write_quasi(*this, quasi, quasi.tail);
}

Res Emitter::emit_template_for_tagged_template(const kuv_ast::Tpl& tpl) {
  return emit_backquoted_template(*this, tpl, "${", "}");
}

// ---- functions and other expressions ----

Res Emitter::emit_arrow_expr(const kuv_ast::ArrowExpr& expr) {
  if (expr.is_async) {
    KUV_CODEGEN_TRY(keyword("suspend"));
    KUV_CODEGEN_TRY(space());
  }
  if (expr.is_generator) KUV_CODEGEN_TRY(punct("*"));
  KUV_CODEGEN_TRY(punct("fun"));
  if (expr.type_params) KUV_CODEGEN_TRY(emit_ts_type_param_decl(**expr.type_params));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_list(expr.span, expr.params,
                            ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems));
  KUV_CODEGEN_TRY(punct(")"));
  if (expr.return_type) {
    KUV_CODEGEN_TRY(punct(":"));
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(emit_ts_type_ann(**expr.return_type));
    KUV_CODEGEN_TRY(formatting_space());
  }
  // An anonymous function returns for itself, never for an enclosing async
  // block.
  const bool outer_async = std::exchange(in_async_body, false);
  KUV_CODEGEN_TRY(emit_block_stmt_or_expr(expr.body));
  in_async_body = outer_async;
  return {};
}

Res Emitter::emit_await_expr(const kuv_ast::AwaitExpr& expr) {
  KUV_CODEGEN_TRY(emit_expr(*expr.arg));
  return punct(".await()");
}

Res Emitter::emit_opt_chain_expr(const kuv_ast::OptChainExpr& expr) {
  if (const auto* member = std::get_if<kuv_ast::MemberExpr>(&expr.base)) {
    KUV_CODEGEN_TRY(emit_object(*member->obj));
    return emit_opt_chain_tail(expr);
  }
  KUV_CODEGEN_TRY(emit_opt_call(std::get<kuv_ast::OptCall>(expr.base)));
  return {};
}

Res Emitter::emit_opt_chain_tail(const kuv_ast::OptChainExpr& expr) {
  if (const auto* member = std::get_if<kuv_ast::MemberExpr>(&expr.base)) {
    KUV_CODEGEN_TRY(punct("?."));
    if (const auto* ident = std::get_if<kuv_ast::Ident>(&member->prop)) return emit_ident(*ident);
    if (const auto* name = std::get_if<kuv_ast::PrivateName>(&member->prop)) {
      return emit_private_name(*name);
    }
    return emit_computed_prop_name(std::get<kuv_ast::ComputedPropName>(member->prop));
  }
  return emit_opt_call_tail(std::get<kuv_ast::OptCall>(expr.base));
}

Res Emitter::emit_opt_call(const kuv_ast::OptCall& call) {
  KUV_CODEGEN_TRY(emit_expr(*call.callee));
  return emit_opt_call_tail(call);
}

Res Emitter::emit_opt_call_tail(const kuv_ast::OptCall& call) {
  KUV_CODEGEN_TRY(punct("?.invoke"));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_list(call.span, call.args, kCallArgsFormat));
  return punct(")");
}

// The if-expression the Conditional pass makes; `with_semis` where the
// branch form with ";" is valid Kotlin (whole initializer, statement, return
// value, right side of an assignment).
Res Emitter::emit_kuv_if_expr(const kuv_ast::IfStmt& expr, bool with_semis) {
  // The statement form ("if (a) b;" line "else c;") is Kotlin only where the
  // if-expression is a whole value and neither branch is one itself.
  if (with_semis && !is_if_expr(*expr.cons) && !(expr.alt && is_if_expr(**expr.alt))) {
    return emit_if_stmt(expr);
  }
  KUV_CODEGEN_TRY(emit_leading_comments(expr.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(expr.span.lo));
  KUV_CODEGEN_TRY(keyword("if"));
  KUV_CODEGEN_TRY(formatting_space());
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_expr(*expr.test));
  KUV_CODEGEN_TRY(punct(")"));
  // Each branch on the same line, without ";": a branch that is an
  // expression prints as that expression.
  auto branch = [&](const kuv_ast::Stmt& s) -> Res {
    KUV_CODEGEN_TRY(space());
    if (const auto* stmt = std::get_if<kuv_ast::ExprStmt>(&s)) return emit_expr(*stmt->expr);
    return emit_stmt(s);
  };
  KUV_CODEGEN_TRY(branch(*expr.cons));
  if (expr.alt) {
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(keyword("else"));
    KUV_CODEGEN_TRY(branch(**expr.alt));
  }
  return srcmap(expr.span.hi);
}

Res Emitter::emit_expr_or_spread(const kuv_ast::ExprOrSpread& arg) {
  const SourceSpan span = arg.span();
  if (comments) KUV_CODEGEN_TRY(emit_leading_comments(span.lo, false));
  if (arg.spread) KUV_CODEGEN_TRY(punct("..."));
  return emit_expr(*arg.expr);
}

}  // namespace kuv_kotlin_codegen
