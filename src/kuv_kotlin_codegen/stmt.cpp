#include "kuv_kotlin_codegen/emitter.hpp"

// Statements. The Kotlin passes have already rewritten the JavaScript-only
// forms; every statement kind prints in one fixed textual form.
namespace kuv_kotlin_codegen {

namespace {

// The prologue most statements share: flush a deferred ";", the leading
// comments of the start, the start position.
Res prologue(Emitter& e, SourceSpan span, bool commit, bool leading, bool position) {
  if (commit) KUV_KT_TRY(e.writer->commit_pending_semi());
  if (leading) KUV_KT_TRY(e.emit_leading_comments(span.lo, false));
  if (position) KUV_KT_TRY(e.srcmap(span.lo));
  return {};
}

}  // namespace

Res Emitter::emit_stmt(const kuv_ast::Stmt& stmt) {
  using K = kuv_ast::Stmt::Kind;
  if (stmt.kind() == K::Block) return emit_block_stmt(std::get<kuv_ast::BlockStmt>(stmt));
  KUV_KT_TRY(std::visit(
      [&](const auto& s) -> Res {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, kuv_ast::BlockStmt>) {
          return emit_block_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::EmptyStmt>) {
          return emit_empty_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::DebuggerStmt>) {
          return emit_debugger_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::WithStmt>) {
          return emit_with_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ReturnStmt>) {
          return emit_return_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::LabeledStmt>) {
          return emit_labeled_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::BreakStmt>) {
          return emit_break_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ContinueStmt>) {
          return emit_continue_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::IfStmt>) {
          return emit_if_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::SwitchStmt>) {
          return emit_switch_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ThrowStmt>) {
          return emit_throw_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::TryStmt>>) {
          return emit_try_stmt(*s);
        } else if constexpr (std::is_same_v<T, kuv_ast::WhileStmt>) {
          return emit_while_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::DoWhileStmt>) {
          return emit_do_while_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ForStmt>) {
          return emit_for_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ForInStmt>) {
          return emit_for_in_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ForOfStmt>) {
          return emit_for_of_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::Decl>) {
          if (const auto* var = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&s)) {
            KUV_KT_TRY(emit_var_decl_inner(**var));
            return writer->write_semi(std::nullopt);
          }
          return emit_decl(s);
        } else {
          return emit_expr_stmt(s);
        }
      },
      stmt.base()));
  if (comments) KUV_KT_TRY(emit_trailing_comments_of_pos(stmt.span().hi, true));
  return formatting_line();
}

Res Emitter::emit_block_stmt(const kuv_ast::BlockStmt& block) {
  KUV_KT_TRY(emit_leading_comments(block.span.lo, false));
  KUV_KT_TRY(srcmap(block.span.lo));
  KUV_KT_TRY(punct("{"));
  const bool empty = block.stmts.empty() && is_empty_comments(block.span, comments.get());
  const ListFormat format = config.minify || empty
                                ? ListFormat(ListFormat::None)
                                : ListFormat(ListFormat::MultiLine | ListFormat::IndentItems);
  KUV_KT_TRY(emit_list(block.span, block.stmts, format));
  KUV_KT_TRY(emit_leading_comments(block.span.hi, true));
  if (block.span.hi.value != 0) KUV_KT_TRY(writer->add_srcmap(block.span.hi - 1));
  KUV_KT_TRY(punct("}"));
  if (config.minify || empty) return {};
  return writer->write_line();
}

Res Emitter::emit_empty_stmt(const kuv_ast::EmptyStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, false, true, false));
  return punct(";");
}

Res Emitter::emit_debugger_stmt(const kuv_ast::DebuggerStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, true, false));
  KUV_KT_TRY(writer->write_keyword(stmt.span, "debugger"));
  return writer->write_semi(std::nullopt);
}

Res Emitter::emit_with_stmt(const kuv_ast::WithStmt& /*stmt*/) {
  return unhandled("WithStmt: no Kotlin printer yet");
}
Res Emitter::emit_return_stmt(const kuv_ast::ReturnStmt& /*stmt*/) {
  return unhandled("ReturnStmt: no Kotlin printer yet");
}
Res Emitter::emit_labeled_stmt(const kuv_ast::LabeledStmt& /*stmt*/) {
  return unhandled("LabeledStmt: no Kotlin printer yet");
}
Res Emitter::emit_break_stmt(const kuv_ast::BreakStmt& /*stmt*/) {
  return unhandled("BreakStmt: no Kotlin printer yet");
}
Res Emitter::emit_continue_stmt(const kuv_ast::ContinueStmt& /*stmt*/) {
  return unhandled("ContinueStmt: no Kotlin printer yet");
}
Res Emitter::emit_if_stmt(const kuv_ast::IfStmt& /*stmt*/) {
  return unhandled("IfStmt: no Kotlin printer yet");
}
Res Emitter::emit_switch_stmt(const kuv_ast::SwitchStmt& /*stmt*/) {
  return unhandled("SwitchStmt: no Kotlin printer yet");
}
Res Emitter::emit_switch_case(const kuv_ast::SwitchCase& /*c*/) {
  return unhandled("SwitchCase: no Kotlin printer yet");
}
Res Emitter::emit_throw_stmt(const kuv_ast::ThrowStmt& /*stmt*/) {
  return unhandled("ThrowStmt: no Kotlin printer yet");
}
Res Emitter::emit_try_stmt(const kuv_ast::TryStmt& /*stmt*/) {
  return unhandled("TryStmt: no Kotlin printer yet");
}
Res Emitter::emit_catch_clause(const kuv_ast::CatchClause& /*clause*/) {
  return unhandled("CatchClause: no Kotlin printer yet");
}
Res Emitter::emit_while_stmt(const kuv_ast::WhileStmt& /*stmt*/) {
  return unhandled("WhileStmt: no Kotlin printer yet");
}
Res Emitter::emit_do_while_stmt(const kuv_ast::DoWhileStmt& /*stmt*/) {
  return unhandled("DoWhileStmt: no Kotlin printer yet");
}
Res Emitter::emit_for_stmt(const kuv_ast::ForStmt& /*stmt*/) {
  return unhandled("ForStmt: no Kotlin printer yet");
}
Res Emitter::emit_for_in_stmt(const kuv_ast::ForInStmt& /*stmt*/) {
  return unhandled("ForInStmt: no Kotlin printer yet");
}
Res Emitter::emit_for_of_stmt(const kuv_ast::ForOfStmt& /*stmt*/) {
  return unhandled("ForOfStmt: no Kotlin printer yet");
}
Res Emitter::emit_expr_stmt(const kuv_ast::ExprStmt& stmt) {
  KUV_KT_TRY(emit_expr(*stmt.expr));
  return writer->write_semi(std::nullopt);
}
Res Emitter::emit_var_decl_or_expr(const kuv_ast::VarDeclOrExpr& /*head*/) {
  return unhandled("VarDeclOrExpr: no Kotlin printer yet");
}
Res Emitter::emit_var_decl_or_pat(const kuv_ast::VarDeclOrPat& /*head*/) {
  return unhandled("VarDeclOrPat: no Kotlin printer yet");
}

}  // namespace kuv_kotlin_codegen
