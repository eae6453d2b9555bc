#include <vector>

#include "kuv_swift_codegen/emitter.hpp"

// Statements. The Swift passes have already rewritten the JavaScript-only
// forms; every statement kind prints in one fixed textual form, with Swift
// keywords for do-while ("repeat"), try ("do"), for-in, switch cases
// ("fallthrough") and catch clauses ("let").
namespace kuv_swift_codegen {

namespace {

// The prologue most statements share: flush a deferred ";", the leading
// comments of the start, the start position.
Res prologue(Emitter& e, SourceSpan span, bool commit, bool leading, bool position) {
  if (commit) KUV_SW_TRY(e.writer->commit_pending_semi());
  if (leading) KUV_SW_TRY(e.emit_leading_comments(span.lo, false));
  if (position) KUV_SW_TRY(e.srcmap(span.lo));
  return {};
}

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

Res Emitter::emit_stmt(const kuv_ast::Stmt& stmt) {
  using K = kuv_ast::Stmt::Kind;
  if (stmt.kind() == K::Block) return emit_block_stmt(std::get<kuv_ast::BlockStmt>(stmt));
  KUV_SW_TRY(std::visit(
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
            KUV_SW_TRY(emit_var_decl_inner(**var));
            return writer->write_semi(std::nullopt);
          }
          return emit_decl(s);
        } else {
          return emit_expr_stmt(s);
        }
      },
      stmt.base()));
  if (comments) KUV_SW_TRY(emit_trailing_comments_of_pos(stmt.span().hi, true));
  return formatting_line();
}

Res Emitter::emit_block_stmt(const kuv_ast::BlockStmt& block) {
  KUV_SW_TRY(emit_leading_comments(block.span.lo, false));
  KUV_SW_TRY(srcmap(block.span.lo));
  KUV_SW_TRY(punct("{"));
  const bool empty = block.stmts.empty() && is_empty_comments(block.span, comments.get());
  const ListFormat format = config.minify || empty
                                ? ListFormat(ListFormat::None)
                                : ListFormat(ListFormat::MultiLine | ListFormat::IndentItems);
  KUV_SW_TRY(emit_list(block.span, block.stmts, format));
  KUV_SW_TRY(emit_leading_comments(block.span.hi, true));
  if (block.span.hi.value != 0) KUV_SW_TRY(writer->add_srcmap(block.span.hi - 1));
  KUV_SW_TRY(punct("}"));
  if (config.minify || empty) return {};
  return writer->write_line();
}

Res Emitter::emit_empty_stmt(const kuv_ast::EmptyStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, false, true, false));
  return punct(";");
}

Res Emitter::emit_debugger_stmt(const kuv_ast::DebuggerStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, true, false));
  KUV_SW_TRY(writer->write_keyword(stmt.span, "debugger"));
  return writer->write_semi(std::nullopt);
}

Res Emitter::emit_with_stmt(const kuv_ast::WithStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, false, true));
  KUV_SW_TRY(keyword("with"));
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_expr(*stmt.obj));
  KUV_SW_TRY(punct(")"));
  return emit_stmt(*stmt.body);
}

// The value after "return" or "throw": in parentheses when a comment before
// it would otherwise end the line after the keyword.
Res Emitter::emit_keyword_operand(const kuv_ast::Expr& arg) {
  if (has_leading_comment(arg)) {
    KUV_SW_TRY(punct("("));
    KUV_SW_TRY(emit_expr(arg));
    return punct(")");
  }
  if (!config.minify || starts_with_alpha_num(arg)) KUV_SW_TRY(space());
  return emit_expr(arg);
}

Res Emitter::emit_return_stmt(const kuv_ast::ReturnStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_SW_TRY(keyword("return"));
  if (stmt.arg) KUV_SW_TRY(emit_keyword_operand(**stmt.arg));
  return writer->write_semi(std::nullopt);
}

Res Emitter::emit_labeled_stmt(const kuv_ast::LabeledStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, false, false));
  KUV_SW_TRY(emit_ident(stmt.label));
  KUV_SW_TRY(punct(":"));
  KUV_SW_TRY(formatting_space());
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_jump_stmt(std::string_view word, const std::optional<kuv_ast::Ident>& label,
                            SourceSpan span) {
  KUV_SW_TRY(prologue(*this, span, true, false, true));
  KUV_SW_TRY(keyword(word));
  if (label) {
    KUV_SW_TRY(space());
    KUV_SW_TRY(emit_ident(*label));
  }
  KUV_SW_TRY(srcmap(span.hi));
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
    KUV_SW_TRY(emit_leading_comments(cur->span.lo, false));
    KUV_SW_TRY(writer->commit_pending_semi());
    KUV_SW_TRY(srcmap(cur->span.lo));
    KUV_SW_TRY(keyword("if"));
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(punct("("));
    KUV_SW_TRY(emit_expr(*cur->test));
    KUV_SW_TRY(punct(")"));
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(emit_stmt(*cur->cons));
    if (!cur->alt) break;
    const kuv_ast::Stmt& alt = **cur->alt;
    if (cur->cons->kind() == kuv_ast::Stmt::Kind::Block) KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(keyword("else"));
    if (!config.minify || starts_with_alpha_num(alt)) KUV_SW_TRY(space());
    const auto* next = std::get_if<kuv_ast::IfStmt>(&alt);
    if (next == nullptr) {
      KUV_SW_TRY(emit_stmt(alt));
      break;
    }
    chain.push_back(cur);
    cur = next;
  }
  // Unwind: each link's end position, then (for the inner links, printed as
  // statements) their trailing comments and line break.
  KUV_SW_TRY(srcmap(cur->span.hi));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (comments) KUV_SW_TRY(emit_trailing_comments_of_pos(cur->span.hi, true));
    KUV_SW_TRY(formatting_line());
    cur = *it;
    KUV_SW_TRY(srcmap(cur->span.hi));
  }
  return {};
}

Res Emitter::emit_switch_stmt(const kuv_ast::SwitchStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_SW_TRY(keyword("switch"));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_expr(*stmt.discriminant));
  KUV_SW_TRY(punct(")"));
  KUV_SW_TRY(punct("{"));
  if (stmt.cases.empty()) {
    KUV_SW_TRY(formatting_line());
  } else {
    KUV_SW_TRY(formatting_line());
    if (!config.minify) KUV_SW_TRY(writer->increase_indent());
    for (size_t i = 0; i < stmt.cases.size(); ++i) {
      if (i > 0) KUV_SW_TRY(formatting_line());
      KUV_SW_TRY(emit_switch_case(stmt.cases[i]));
      if (falls_through(stmt.cases, i)) {
        KUV_SW_TRY(writer->write_line());
        KUV_SW_TRY(writer->increase_indent());
        KUV_SW_TRY(keyword("fallthrough"));
        KUV_SW_TRY(writer->decrease_indent());
      }
    }
    if (!config.minify) KUV_SW_TRY(writer->decrease_indent());
    KUV_SW_TRY(formatting_line());
  }
  if (stmt.span.hi.value != 0) KUV_SW_TRY(writer->add_srcmap(stmt.span.hi - 1));
  return punct("}");
}

Res Emitter::emit_switch_case(const kuv_ast::SwitchCase& c) {
  KUV_SW_TRY(emit_leading_comments(c.span.lo, false));
  KUV_SW_TRY(srcmap(c.span.lo));
  if (c.test) {
    KUV_SW_TRY(keyword("case"));
    KUV_SW_TRY(starts_with_alpha_num(**c.test) ? space() : formatting_space());
    KUV_SW_TRY(emit_expr(**c.test));
  } else {
    KUV_SW_TRY(keyword("default"));
  }
  KUV_SW_TRY(punct(":"));
  return emit_list(c.span, c.cons,
                   ListFormat::EachOnOwnLine | ListFormat::IndentItems | ListFormat::SkipIfEmpty |
                       ListFormat::NoFinalLineBreak);
}

Res Emitter::emit_throw_stmt(const kuv_ast::ThrowStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, false, true, true));
  KUV_SW_TRY(keyword("throw"));
  KUV_SW_TRY(emit_keyword_operand(*stmt.arg));
  KUV_SW_TRY(writer->write_semi(std::nullopt));
  return srcmap(stmt.span.hi);
}

Res Emitter::emit_try_stmt(const kuv_ast::TryStmt& stmt) {
  KUV_SW_TRY(emit_leading_comments(stmt.span.lo, false));
  KUV_SW_TRY(writer->commit_pending_semi());
  KUV_SW_TRY(srcmap(stmt.span.lo));
  KUV_SW_TRY(keyword("do"));
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(emit_block_stmt(stmt.block));
  // The block ends its line: "catch" and "finally" start the next one after
  // the indentation and this formatting space.
  if (stmt.handler) {
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(emit_catch_clause(*stmt.handler));
  }
  if (stmt.finalizer) {
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(keyword("finally"));
    KUV_SW_TRY(emit_block_stmt(*stmt.finalizer));
  }
  return {};
}

Res Emitter::emit_catch_clause(const kuv_ast::CatchClause& clause) {
  KUV_SW_TRY(emit_leading_comments(clause.span.lo, false));
  KUV_SW_TRY(srcmap(clause.span.lo));
  KUV_SW_TRY(keyword("catch"));
  KUV_SW_TRY(space());
  if (clause.param) {
    KUV_SW_TRY(punct("let "));
    KUV_SW_TRY(emit_pat(*clause.param));
  }
  KUV_SW_TRY(space());
  return emit_block_stmt(clause.body);
}

Res Emitter::emit_while_stmt(const kuv_ast::WhileStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_SW_TRY(keyword("while"));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_expr(*stmt.test));
  KUV_SW_TRY(punct(")"));
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_do_while_stmt(const kuv_ast::DoWhileStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_SW_TRY(keyword("repeat"));
  if (!config.minify || starts_with_alpha_num(*stmt.body)) KUV_SW_TRY(space());
  KUV_SW_TRY(emit_stmt(*stmt.body));
  KUV_SW_TRY(keyword("while"));
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_expr(*stmt.test));
  KUV_SW_TRY(punct(")"));
  // Only the two oldest language versions end a do-while with ";".
  if (config.target == kuv_ast::EsVersion::Es3 || config.target == kuv_ast::EsVersion::Es5) {
    KUV_SW_TRY(writer->write_semi(std::nullopt));
  }
  return srcmap(stmt.span.hi);
}

Res Emitter::emit_for_stmt(const kuv_ast::ForStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_SW_TRY(keyword("for"));
  KUV_SW_TRY(punct("("));
  if (stmt.init) KUV_SW_TRY(emit_var_decl_or_expr(*stmt.init));
  KUV_SW_TRY(punct(";"));
  if (stmt.test) {
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(emit_expr(**stmt.test));
  }
  KUV_SW_TRY(punct(";"));
  if (stmt.update) {
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(emit_expr(**stmt.update));
  }
  KUV_SW_TRY(punct(")"));
  return emit_stmt(*stmt.body);
}

namespace {

// The left side, the word and the right side of a for-in or for-of head.
Res emit_for_head(Emitter& e, const kuv_ast::VarDeclOrPat& left, std::string_view word,
                  const kuv_ast::Expr& right) {
  KUV_SW_TRY(e.emit_var_decl_or_pat(left));
  KUV_SW_TRY(ends_with_alpha_num(left) ? e.space() : e.formatting_space());
  KUV_SW_TRY(e.keyword(word));
  KUV_SW_TRY(starts_with_alpha_num(right) ? e.space() : e.formatting_space());
  return e.emit_expr(right);
}

}  // namespace

Res Emitter::emit_for_in_stmt(const kuv_ast::ForInStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_SW_TRY(keyword("for"));
  KUV_SW_TRY(space());
  KUV_SW_TRY(emit_for_head(*this, stmt.left, "in", *stmt.right));
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_for_of_stmt(const kuv_ast::ForOfStmt& stmt) {
  KUV_SW_TRY(prologue(*this, stmt.span, true, true, true));
  KUV_SW_TRY(keyword("for"));
  if (stmt.await_token) {
    KUV_SW_TRY(space());
    KUV_SW_TRY(keyword("await"));
  }
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_for_head(*this, stmt.left, "of", *stmt.right));
  KUV_SW_TRY(punct(")"));
  return emit_stmt(*stmt.body);
}

Res Emitter::emit_expr_stmt(const kuv_ast::ExprStmt& stmt) {
  KUV_SW_TRY(emit_expr(*stmt.expr));
  return writer->write_semi(std::nullopt);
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

}  // namespace kuv_swift_codegen
