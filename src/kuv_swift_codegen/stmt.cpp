#include <vector>

#include "kuv_swift_codegen/emitter.hpp"

// Statements. The Swift passes have already rewritten the JavaScript-only
// forms; every statement kind prints in one fixed textual form, with Swift
// keywords for do-while ("repeat"), try ("do"), for-in, switch cases
// ("fallthrough") and catch clauses ("let").
namespace kuv_swift_codegen {

namespace {

// Whether case `i` needs "fallthrough" to reach the next case as the source
// does: only a case with a test that another case follows, and whose last
// statement does not leave it (Swift refuses "fallthrough" after the last
// case).
bool falls_through(const std::vector<kuv_ast::SwitchCase>& cases, size_t i) {
  const kuv_ast::SwitchCase& c = cases[i];
  if (!c.test || i + 1 == cases.size()) return false;
  if (c.cons.empty()) return true;
  switch (c.cons.back().kind()) {
    case kuv_ast::Stmt::Kind::Break:
    case kuv_ast::Stmt::Kind::Return:
    case kuv_ast::Stmt::Kind::Throw:
    case kuv_ast::Stmt::Kind::Continue:
      return false;
    default:
      return true;
  }
}

}  // namespace

Res Emitter::emit_return_stmt(const kuv_ast::ReturnStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_CODEGEN_TRY(keyword("return"));
  if (stmt.arg) KUV_CODEGEN_TRY(emit_keyword_operand(**stmt.arg));
  return writer->write_semi(std::nullopt);
}

Res Emitter::emit_labeled_stmt(const kuv_ast::LabeledStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(*this, stmt.span, true, false, false));
  // A `do` label is Swift's scope block (no source label has that name).
  if (stmt.label.sym.view() == "do") {
    KUV_CODEGEN_TRY(keyword("do"));
  } else {
    KUV_CODEGEN_TRY(emit_ident(stmt.label));
    KUV_CODEGEN_TRY(punct(":"));
  }
  KUV_CODEGEN_TRY(formatting_space());
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_switch_stmt(const kuv_ast::SwitchStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_CODEGEN_TRY(keyword("switch"));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_expr(*stmt.discriminant));
  KUV_CODEGEN_TRY(punct(")"));
  KUV_CODEGEN_TRY(punct("{"));
  if (stmt.cases.empty()) {
    KUV_CODEGEN_TRY(formatting_line());
  } else {
    KUV_CODEGEN_TRY(formatting_line());
    if (!config.minify) KUV_CODEGEN_TRY(writer->increase_indent());
    for (size_t i = 0; i < stmt.cases.size(); ++i) {
      if (i > 0) KUV_CODEGEN_TRY(formatting_line());
      KUV_CODEGEN_TRY(emit_switch_case(stmt.cases[i]));
      if (falls_through(stmt.cases, i)) {
        KUV_CODEGEN_TRY(writer->write_line());
        KUV_CODEGEN_TRY(writer->increase_indent());
        KUV_CODEGEN_TRY(keyword("fallthrough"));
        KUV_CODEGEN_TRY(writer->decrease_indent());
      }
    }
    if (!config.minify) KUV_CODEGEN_TRY(writer->decrease_indent());
    KUV_CODEGEN_TRY(formatting_line());
  }
  return emit_closing_brace(stmt.span);
}

Res Emitter::emit_switch_case(const kuv_ast::SwitchCase& c) {
  KUV_CODEGEN_TRY(emit_leading_comments(c.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(c.span.lo));
  if (c.test) {
    KUV_CODEGEN_TRY(keyword("case"));
    KUV_CODEGEN_TRY(starts_with_alpha_num(**c.test) ? space() : formatting_space());
    KUV_CODEGEN_TRY(emit_expr(**c.test));
  } else {
    KUV_CODEGEN_TRY(keyword("default"));
  }
  KUV_CODEGEN_TRY(punct(":"));
  return emit_list(c.span, c.cons,
                   ListFormat::MultiLine | ListFormat::IndentItems | ListFormat::SkipIfEmpty |
                       ListFormat::NoTrailingNewLine);
}

Res Emitter::emit_catch_param(const std::optional<kuv_ast::Pat>& param) {
  KUV_CODEGEN_TRY(space());
  if (param) {
    KUV_CODEGEN_TRY(punct("let "));
    KUV_CODEGEN_TRY(emit_pat(*param));
  }
  return space();
}

Res Emitter::emit_for_in_stmt(const kuv_ast::ForInStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_CODEGEN_TRY(keyword("for"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(emit_for_in_of_head(stmt.left, "in", *stmt.right));
  return emit_stmt(*stmt.body);
}

}  // namespace kuv_swift_codegen
