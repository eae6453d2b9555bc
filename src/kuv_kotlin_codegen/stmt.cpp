#include <vector>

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

Res Emitter::emit_with_stmt(const kuv_ast::WithStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, false, true));
  KUV_KT_TRY(keyword("with"));
  KUV_KT_TRY(formatting_space());
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_expr(*stmt.obj));
  KUV_KT_TRY(punct(")"));
  return emit_stmt(*stmt.body);
}

// The value after "return" or "throw": in parentheses when a comment before
// it would otherwise end the line after the keyword.
Res Emitter::emit_keyword_operand(const kuv_ast::Expr& arg) {
  if (has_leading_comment(arg)) {
    KUV_KT_TRY(punct("("));
    KUV_KT_TRY(emit_value_expr(arg));
    return punct(")");
  }
  if (!config.minify || starts_with_alpha_num(arg)) KUV_KT_TRY(space());
  return emit_value_expr(arg);
}

Res Emitter::emit_return_stmt(const kuv_ast::ReturnStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_KT_TRY(keyword("return"));
  if (in_async_body) KUV_KT_TRY(punct("@async"));
  if (stmt.arg) KUV_KT_TRY(emit_keyword_operand(**stmt.arg));
  return writer->write_semi(std::nullopt);
}

Res Emitter::emit_labeled_stmt(const kuv_ast::LabeledStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, false, false));
  KUV_KT_TRY(emit_ident(stmt.label));
  // A `run` label is the call of Kotlin's scope function.
  if (stmt.label.sym.view() != "run") KUV_KT_TRY(punct(":"));
  KUV_KT_TRY(formatting_space());
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_jump_stmt(std::string_view word, const std::optional<kuv_ast::Ident>& label,
                            SourceSpan span) {
  KUV_KT_TRY(prologue(*this, span, true, false, true));
  KUV_KT_TRY(keyword(word));
  if (label) {
    KUV_KT_TRY(space());
    KUV_KT_TRY(emit_ident(*label));
  }
  KUV_KT_TRY(srcmap(span.hi));
  return writer->write_semi(std::nullopt);
}

Res Emitter::emit_break_stmt(const kuv_ast::BreakStmt& stmt) {
  return emit_jump_stmt("break", stmt.label, stmt.span);
}

Res Emitter::emit_continue_stmt(const kuv_ast::ContinueStmt& stmt) {
  return emit_jump_stmt("continue", stmt.label, stmt.span);
}

// An else-if chain prints in a loop (the parser accepts chains far longer
// than the stack would allow one nested call per link); each inner `if`
// still ends the way `emit_stmt` ends it, innermost first.
Res Emitter::emit_if_stmt(const kuv_ast::IfStmt& stmt) {
  std::vector<const kuv_ast::IfStmt*> chain;
  const kuv_ast::IfStmt* cur = &stmt;
  while (true) {
    KUV_KT_TRY(emit_leading_comments(cur->span.lo, false));
    KUV_KT_TRY(writer->commit_pending_semi());
    KUV_KT_TRY(srcmap(cur->span.lo));
    KUV_KT_TRY(keyword("if"));
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(punct("("));
    KUV_KT_TRY(emit_expr(*cur->test));
    KUV_KT_TRY(punct(")"));
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(emit_stmt(*cur->cons));
    if (!cur->alt) break;
    const kuv_ast::Stmt& alt = **cur->alt;
    if (cur->cons->kind() == kuv_ast::Stmt::Kind::Block) KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(keyword("else"));
    if (!config.minify || starts_with_alpha_num(alt)) KUV_KT_TRY(space());
    const auto* next = std::get_if<kuv_ast::IfStmt>(&alt);
    if (next == nullptr) {
      KUV_KT_TRY(emit_stmt(alt));
      break;
    }
    chain.push_back(cur);
    cur = next;
  }
  // Unwind: each link's end position, then (for the inner links, printed as
  // statements) their trailing comments and line break.
  KUV_KT_TRY(srcmap(cur->span.hi));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (comments) KUV_KT_TRY(emit_trailing_comments_of_pos(cur->span.hi, true));
    KUV_KT_TRY(formatting_line());
    cur = *it;
    KUV_KT_TRY(srcmap(cur->span.hi));
  }
  return {};
}

Res Emitter::emit_switch_stmt(const kuv_ast::SwitchStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_KT_TRY(keyword("when"));
  KUV_KT_TRY(space());
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_expr(*stmt.discriminant));
  KUV_KT_TRY(punct(")"));
  KUV_KT_TRY(space());
  KUV_KT_TRY(punct("{"));
  KUV_KT_TRY(emit_list(stmt.span, stmt.cases, ListFormat::MultiLine | ListFormat::IndentItems));
  if (stmt.span.hi.value != 0) KUV_KT_TRY(writer->add_srcmap(stmt.span.hi - 1));
  return punct("}");
}

Res Emitter::emit_switch_case(const kuv_ast::SwitchCase& c) {
  KUV_KT_TRY(emit_leading_comments(c.span.lo, false));
  KUV_KT_TRY(srcmap(c.span.lo));
  if (c.test) {
    KUV_KT_TRY(emit_expr(**c.test));
  } else {
    KUV_KT_TRY(keyword("else"));
  }
  // A case without statements joins the next case's conditions.
  if (c.cons.empty()) return punct(",");
  KUV_KT_TRY(space());
  KUV_KT_TRY(punct("->"));
  KUV_KT_TRY(space());
  return emit_list(c.span, c.cons,
                   ListFormat::MultiLine | ListFormat::IndentItems | ListFormat::SkipIfEmpty |
                       ListFormat::NoTrailingNewLine);
}

Res Emitter::emit_throw_stmt(const kuv_ast::ThrowStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, false, true, true));
  KUV_KT_TRY(keyword("throw"));
  KUV_KT_TRY(emit_keyword_operand(*stmt.arg));
  KUV_KT_TRY(writer->write_semi(std::nullopt));
  return srcmap(stmt.span.hi);
}

Res Emitter::emit_try_stmt(const kuv_ast::TryStmt& stmt) {
  KUV_KT_TRY(emit_leading_comments(stmt.span.lo, false));
  KUV_KT_TRY(writer->commit_pending_semi());
  KUV_KT_TRY(srcmap(stmt.span.lo));
  KUV_KT_TRY(keyword("try"));
  KUV_KT_TRY(formatting_space());
  KUV_KT_TRY(emit_block_stmt(stmt.block));
  if (stmt.handler) {
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(emit_catch_clause(*stmt.handler));
  }
  if (stmt.finalizer) {
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(keyword("finally"));
    KUV_KT_TRY(emit_block_stmt(*stmt.finalizer));
  }
  return {};
}

Res Emitter::emit_catch_clause(const kuv_ast::CatchClause& clause) {
  KUV_KT_TRY(emit_leading_comments(clause.span.lo, false));
  KUV_KT_TRY(srcmap(clause.span.lo));
  KUV_KT_TRY(keyword("catch"));
  KUV_KT_TRY(formatting_space());
  if (clause.param) {
    KUV_KT_TRY(punct("("));
    KUV_KT_TRY(emit_pat(*clause.param));
    KUV_KT_TRY(punct(")"));
    KUV_KT_TRY(formatting_space());
  }
  return emit_block_stmt(clause.body);
}

Res Emitter::emit_while_stmt(const kuv_ast::WhileStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_KT_TRY(keyword("while"));
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_expr(*stmt.test));
  KUV_KT_TRY(punct(")"));
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_do_while_stmt(const kuv_ast::DoWhileStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_KT_TRY(keyword("do"));
  if (!config.minify || starts_with_alpha_num(*stmt.body)) KUV_KT_TRY(space());
  KUV_KT_TRY(emit_stmt(*stmt.body));
  KUV_KT_TRY(keyword("while"));
  KUV_KT_TRY(formatting_space());
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_expr(*stmt.test));
  KUV_KT_TRY(punct(")"));
  // Only the two oldest language versions end a do-while with ";".
  if (config.target == kuv_ast::EsVersion::Es3 || config.target == kuv_ast::EsVersion::Es5) {
    KUV_KT_TRY(writer->write_semi(std::nullopt));
  }
  return srcmap(stmt.span.hi);
}

Res Emitter::emit_for_stmt(const kuv_ast::ForStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_KT_TRY(keyword("for"));
  KUV_KT_TRY(punct("("));
  if (stmt.init) KUV_KT_TRY(emit_var_decl_or_expr(*stmt.init));
  KUV_KT_TRY(punct(";"));
  if (stmt.test) {
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(emit_expr(**stmt.test));
  }
  KUV_KT_TRY(punct(";"));
  if (stmt.update) {
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(emit_expr(**stmt.update));
  }
  KUV_KT_TRY(punct(")"));
  return emit_stmt(*stmt.body);
}

// The head of a for-in or for-of loop from its left side on: left, the
// word, right, ")".
Res Emitter::emit_for_head(const kuv_ast::VarDeclOrPat& left, std::string_view word,
                           const kuv_ast::Expr& right) {
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_var_decl_or_pat(left));
  if (!config.minify || ends_with_alpha_num(left)) KUV_KT_TRY(space());
  KUV_KT_TRY(keyword(word));
  if (!config.minify || starts_with_alpha_num(right)) KUV_KT_TRY(space());
  KUV_KT_TRY(emit_expr(right));
  return punct(")");
}

Res Emitter::emit_for_in_stmt(const kuv_ast::ForInStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_KT_TRY(keyword("for"));
  KUV_KT_TRY(emit_for_head(stmt.left, "in", *stmt.right));
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_for_of_stmt(const kuv_ast::ForOfStmt& stmt) {
  KUV_KT_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_KT_TRY(keyword("for"));
  if (stmt.await_token) {
    KUV_KT_TRY(space());
    KUV_KT_TRY(keyword("await"));
  }
  KUV_KT_TRY(formatting_space());
  KUV_KT_TRY(emit_for_head(stmt.left, "of", *stmt.right));
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_expr_stmt(const kuv_ast::ExprStmt& stmt) {
  KUV_KT_TRY(emit_value_expr(*stmt.expr));
  return writer->write_semi(std::nullopt);
}

Res Emitter::emit_value_expr(const kuv_ast::Expr& expr) {
  if (const auto* if_expr = std::get_if<kuv_ast::IfStmt>(&expr)) {
    return emit_kuv_if_expr(*if_expr, true);
  }
  return emit_expr(expr);
}

Res Emitter::emit_var_decl_or_expr(const kuv_ast::VarDeclOrExpr& head) {
  if (const auto* var = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&head)) {
    return emit_var_decl_inner(**var);
  }
  return emit_expr(*std::get<kuv_ast::Box<kuv_ast::Expr>>(head));
}

Res Emitter::emit_var_decl_or_pat(const kuv_ast::VarDeclOrPat& head) {
  if (const auto* var = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&head)) {
    return emit_var_decl_inner(**var);
  }
  return emit_pat(*std::get<kuv_ast::Box<kuv_ast::Pat>>(head));
}

}  // namespace kuv_kotlin_codegen
