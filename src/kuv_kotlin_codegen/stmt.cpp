/*
 * Prints statements in Kotlin's spelling: a `switch` becomes a `when`, and a `return` in an async
 * body gets a label. Most methods start with `prologue`, write their keywords through the shared
 * helpers and hand nested statements and expressions back to the emitter. The text is written as
 * it is produced, so the order of the calls is the order of the output.
 */
#include <vector>

#include "kuv_kotlin_codegen/emitter.hpp"

// Statements. The Kotlin passes have already rewritten the JavaScript-only
// forms; every statement kind prints in one fixed textual form.
namespace kuv_kotlin_codegen {

Res Emitter::emit_return_stmt(const kuv_ast::ReturnStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_CODEGEN_TRY(keyword("return"));
  // Kotlin needs the label to return from the lambda given to `async`. It must follow the keyword
  // with no blank: `return@async x`.
  if (in_async_body) KUV_CODEGEN_TRY(punct("@async"));
  if (stmt.arg) KUV_CODEGEN_TRY(emit_keyword_operand(**stmt.arg));
  return writer->write_semi(std::nullopt);
}

Res Emitter::emit_labeled_stmt(const kuv_ast::LabeledStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(*this, stmt.span, true, false, false));
  KUV_CODEGEN_TRY(emit_ident(stmt.label));
  // A `run` label is the call of Kotlin's scope function.
  if (stmt.label.sym.view() != "run") KUV_CODEGEN_TRY(punct(":"));
  KUV_CODEGEN_TRY(formatting_space());
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_switch_stmt(const kuv_ast::SwitchStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_CODEGEN_TRY(keyword("when"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_expr(*stmt.discriminant));
  KUV_CODEGEN_TRY(punct(")"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(punct("{"));
  KUV_CODEGEN_TRY(
      emit_list(stmt.span, stmt.cases, ListFormat::MultiLine | ListFormat::IndentItems));
  return emit_closing_brace(stmt.span);
}

// A case with statements prints as `test -> ...`, and the default case has `else` for its test.
Res Emitter::emit_switch_case(const kuv_ast::SwitchCase& c) {
  KUV_CODEGEN_TRY(emit_leading_comments(c.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(c.span.lo));
  if (c.test) {
    KUV_CODEGEN_TRY(emit_expr(**c.test));
  } else {
    KUV_CODEGEN_TRY(keyword("else"));
  }
  // A case without statements joins the next case's conditions.
  if (c.cons.empty()) return punct(",");
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(punct("->"));
  KUV_CODEGEN_TRY(space());
  return emit_list(c.span, c.cons,
                   ListFormat::MultiLine | ListFormat::IndentItems | ListFormat::SkipIfEmpty |
                       ListFormat::NoTrailingNewLine);
}

Res Emitter::emit_catch_param(const std::optional<kuv_ast::Pat>& param) {
  KUV_CODEGEN_TRY(formatting_space());
  // Kotlin's `catch` requires a parameter, but a missing one is simply not printed here; only the
  // blank before the body remains.
  if (!param) return {};
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_pat(*param));
  KUV_CODEGEN_TRY(punct(")"));
  return formatting_space();
}

Res Emitter::emit_for_in_stmt(const kuv_ast::ForInStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_CODEGEN_TRY(keyword("for"));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_for_in_of_head(stmt.left, "in", *stmt.right));
  KUV_CODEGEN_TRY(punct(")"));
  return emit_stmt(*stmt.body);
}

// An `IfStmt` can stand as an expression because the `Conditional` pass puts one in place of `a ?
// b : c`. It has to be caught here to reach the `if` printer with its flag set; other expressions
// print as usual.
Res Emitter::emit_value_expr(const kuv_ast::Expr& expr) {
  if (const auto* if_expr = std::get_if<kuv_ast::IfStmt>(&expr)) {
    return emit_kuv_if_expr(*if_expr, true);
  }
  return emit_expr(expr);
}

}  // namespace kuv_kotlin_codegen
