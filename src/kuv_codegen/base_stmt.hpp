// Statement printers both targets share.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

// Prints statements, from the dispatch over statement kinds down to blocks, loops, jumps, `if`
// chains and `try`. emit_stmt sends each statement to its printer and then adds trailing comments
// and a line break, so the printers for loop and branch bodies call back into it rather than
// ending lines themselves. Blocks are the exception: emit_block_stmt ends its own line. The
// printers share the writer, the comments and the config, and under config.minify a space is kept
// where two words would otherwise run together. Spellings that differ between targets come from
// Derived::kSpelling.
template <class Derived>
Res EmitterBase<Derived>::emit_stmt(const kuv_ast::Stmt& stmt) {
  using K = kuv_ast::Stmt::Kind;
  // A block leaves early because emit_block_stmt writes its own line break; going on to the end of
  // this method would request a second one.
  if (stmt.kind() == K::Block) return derived().emit_block_stmt(std::get<kuv_ast::BlockStmt>(stmt));
  KUV_CODEGEN_TRY(std::visit(
      [&](const auto& s) -> Res {
        using T = std::decay_t<decltype(s)>;
        // std::visit instantiates the lambda for each alternative, so BlockStmt needs a branch
        // here too; without it the type would fall into the last else and be passed to
        // emit_expr_stmt.
        if constexpr (std::is_same_v<T, kuv_ast::BlockStmt>) {
          return derived().emit_block_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::EmptyStmt>) {
          return derived().emit_empty_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::DebuggerStmt>) {
          return derived().emit_debugger_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::WithStmt>) {
          return derived().emit_with_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ReturnStmt>) {
          return derived().emit_return_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::LabeledStmt>) {
          return derived().emit_labeled_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::BreakStmt>) {
          return derived().emit_break_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ContinueStmt>) {
          return derived().emit_continue_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::IfStmt>) {
          return derived().emit_if_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::SwitchStmt>) {
          return derived().emit_switch_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ThrowStmt>) {
          return derived().emit_throw_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::TryStmt>>) {
          // A try statement is held boxed, unlike its neighbours, so both the type test and the
          // call deal with the box.
          return derived().emit_try_stmt(*s);
        } else if constexpr (std::is_same_v<T, kuv_ast::WhileStmt>) {
          return derived().emit_while_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::DoWhileStmt>) {
          return derived().emit_do_while_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ForStmt>) {
          return derived().emit_for_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ForInStmt>) {
          return derived().emit_for_in_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::ForOfStmt>) {
          return derived().emit_for_of_stmt(s);
        } else if constexpr (std::is_same_v<T, kuv_ast::Decl>) {
          // emit_var_decl_inner writes no semicolon, because `for` heads use it as well; the
          // statement form adds it here. Other declarations end themselves in emit_decl.
          if (const auto* var = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&s)) {
            KUV_CODEGEN_TRY(derived().emit_var_decl_inner(**var));
            return derived().writer->write_semi(std::nullopt);
          }
          return derived().emit_decl(s);
        } else {
          return derived().emit_expr_stmt(s);
        }
      },
      stmt.base()));
  // The comments come before the line break so that they stay on the line of the statement they
  // follow.
  if (comments) KUV_CODEGEN_TRY(derived().emit_trailing_comments_of_pos(stmt.span().hi, true));
  return derived().formatting_line();
}

// Prints the braces around a statement list and chooses the layout from the content. It can be
// called directly, as the `try` and `catch` printers do, or through emit_stmt.
template <class Derived>
Res EmitterBase<Derived>::emit_block_stmt(const kuv_ast::BlockStmt& block) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(block.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(block.span.lo));
  KUV_CODEGEN_TRY(derived().punct("{"));
  // A block that holds nothing but comments does not count as empty, so it gets the multi-line
  // layout and its comments have room.
  const bool empty = block.stmts.empty() && is_empty_comments(block.span, comments.get());
  const ListFormat format = config.minify || empty
                                ? ListFormat(ListFormat::None)
                                : ListFormat(ListFormat::MultiLine | ListFormat::IndentItems);
  KUV_CODEGEN_TRY(derived().emit_list(block.span, block.stmts, format));
  // Comments recorded at the end position sit between the last statement and the brace, so they
  // have to go out before `}`.
  KUV_CODEGEN_TRY(derived().emit_leading_comments(block.span.hi, true));
  // The span's end lies one past the brace, so a block spanning 10 to 25 maps its `}` to 24. An
  // end of 0 has no position before it, and the mapping is skipped.
  if (block.span.hi.value != 0) KUV_CODEGEN_TRY(derived().writer->add_srcmap(block.span.hi - 1));
  KUV_CODEGEN_TRY(derived().punct("}"));
  // An empty or minified block ends right after its brace with no line break, which lets the
  // caller continue on the same line.
  if (config.minify || empty) return {};
  return derived().writer->write_line();
}

template <class Derived>
Res EmitterBase<Derived>::emit_empty_stmt(const kuv_ast::EmptyStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(derived(), stmt.span, false, true, false));
  return derived().punct(";");
}

template <class Derived>
Res EmitterBase<Derived>::emit_debugger_stmt(const kuv_ast::DebuggerStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(derived(), stmt.span, true, true, false));
  KUV_CODEGEN_TRY(derived().writer->write_keyword(stmt.span, "debugger"));
  return derived().writer->write_semi(std::nullopt);
}

// The object goes between the parentheses and the body through emit_stmt, so a body that is not a
// block ends with its own line break.
template <class Derived>
Res EmitterBase<Derived>::emit_with_stmt(const kuv_ast::WithStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(derived(), stmt.span, true, false, true));
  KUV_CODEGEN_TRY(derived().keyword("with"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_expr(*stmt.obj));
  KUV_CODEGEN_TRY(derived().punct(")"));
  return derived().emit_stmt(*stmt.body);
}

// Common printer for `break` and `continue`, which differ in the word alone. The span is passed
// separately because the two nodes have different types.
template <class Derived>
Res EmitterBase<Derived>::emit_jump_stmt(std::string_view word,
                                         const std::optional<kuv_ast::Ident>& label,
                                         SourceSpan span) {
  KUV_CODEGEN_TRY(prologue(derived(), span, true, false, true));
  KUV_CODEGEN_TRY(derived().keyword(word));
  if (label) {
    // This is space() and not formatting_space(): the gap has to survive minifying, or `break a`
    // would become the single name `breaka`.
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().emit_ident(*label));
  }
  KUV_CODEGEN_TRY(derived().srcmap(span.hi));
  return derived().writer->write_semi(std::nullopt);
}

template <class Derived>
Res EmitterBase<Derived>::emit_break_stmt(const kuv_ast::BreakStmt& stmt) {
  return derived().emit_jump_stmt("break", stmt.label, stmt.span);
}

template <class Derived>
Res EmitterBase<Derived>::emit_continue_stmt(const kuv_ast::ContinueStmt& stmt) {
  return derived().emit_jump_stmt("continue", stmt.label, stmt.span);
}

// An else-if chain prints in a loop (the parser accepts chains far longer
// than the stack would allow one nested call per link); each inner `if`
// still ends the way `emit_stmt` ends it, innermost first.
template <class Derived>
Res EmitterBase<Derived>::emit_if_stmt(const kuv_ast::IfStmt& stmt) {
  // Holds the outer links passed on the way down, outermost first. The link being printed is in
  // `cur` and is not in the list, so a plain `if` leaves it empty.
  std::vector<const kuv_ast::IfStmt*> chain;
  const kuv_ast::IfStmt* cur = &stmt;
  while (true) {
    KUV_CODEGEN_TRY(derived().emit_leading_comments(cur->span.lo, false));
    // The loop writes out the opening steps for each link itself, in the order comments, pending
    // semicolon, source position, because the inner links do not pass through emit_stmt.
    KUV_CODEGEN_TRY(derived().writer->commit_pending_semi());
    KUV_CODEGEN_TRY(derived().srcmap(cur->span.lo));
    KUV_CODEGEN_TRY(derived().keyword("if"));
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().punct("("));
    KUV_CODEGEN_TRY(derived().emit_expr(*cur->test));
    KUV_CODEGEN_TRY(derived().punct(")"));
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().emit_stmt(*cur->cons));
    if (!cur->alt) break;
    const kuv_ast::Stmt& alt = **cur->alt;
    // emit_stmt ends a branch that is not a block with formatting_line(), so the extra gap is for
    // blocks; an empty one prints just `{}` and would otherwise touch the `else`.
    if (cur->cons->kind() == kuv_ast::Stmt::Kind::Block)
      KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().keyword("else"));
    // When minifying, `else{` needs no gap, but `else x` does, since the two words would merge
    // into `elsex`.
    if (!config.minify || starts_with_alpha_num(alt)) KUV_CODEGEN_TRY(derived().space());
    const auto* next = std::get_if<kuv_ast::IfStmt>(&alt);
    // A final else that is not an `if` is printed in full by emit_stmt, with its comments and line
    // break, so it adds nothing to the unwinding below.
    if (next == nullptr) {
      KUV_CODEGEN_TRY(derived().emit_stmt(alt));
      break;
    }
    // Pushed before `cur` moves on, so the list keeps the link whose end position has yet to be
    // recorded.
    chain.push_back(cur);
    cur = next;
  }
  // Unwind: each link's end position, then (for the inner links, printed as
  // statements) their trailing comments and line break.
  KUV_CODEGEN_TRY(derived().srcmap(cur->span.hi));
  // For `if (a) x; else if (b) y;` the list holds the outer `if` and `cur` is the inner one. The
  // inner end was recorded just above; the loop then prints the inner trailing comments and line
  // break, moves `cur` to the outer `if` and records its end. The outer comments and line break
  // are left to the emit_stmt call that started the chain.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (comments) KUV_CODEGEN_TRY(derived().emit_trailing_comments_of_pos(cur->span.hi, true));
    KUV_CODEGEN_TRY(derived().formatting_line());
    cur = *it;
    KUV_CODEGEN_TRY(derived().srcmap(cur->span.hi));
  }
  return {};
}

// The gap after the keyword is left to emit_keyword_operand, so no space is written here. The end
// position is recorded after the semicolon.
template <class Derived>
Res EmitterBase<Derived>::emit_throw_stmt(const kuv_ast::ThrowStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(derived(), stmt.span, false, true, true));
  KUV_CODEGEN_TRY(derived().keyword("throw"));
  KUV_CODEGEN_TRY(derived().emit_keyword_operand(*stmt.arg));
  KUV_CODEGEN_TRY(derived().writer->write_semi(std::nullopt));
  return derived().srcmap(stmt.span.hi);
}

// The closing parenthesis is followed directly by the body, which supplies its own line ending
// through emit_stmt.
template <class Derived>
Res EmitterBase<Derived>::emit_while_stmt(const kuv_ast::WhileStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(derived(), stmt.span, true, true, true));
  KUV_CODEGEN_TRY(derived().keyword("while"));
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_expr(*stmt.test));
  KUV_CODEGEN_TRY(derived().punct(")"));
  return derived().emit_stmt(*stmt.body);
}

template <class Derived>
Res EmitterBase<Derived>::emit_do_while_stmt(const kuv_ast::DoWhileStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(derived(), stmt.span, true, true, true));
  KUV_CODEGEN_TRY(derived().keyword(Derived::kSpelling.do_while_keyword));
  // The same rule as after `else`: a minified `do{` is fine, while a body that starts with a
  // letter or digit must be kept apart from the keyword.
  if (!config.minify || starts_with_alpha_num(*stmt.body)) KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().emit_stmt(*stmt.body));
  KUV_CODEGEN_TRY(derived().keyword("while"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_expr(*stmt.test));
  KUV_CODEGEN_TRY(derived().punct(")"));
  // Only the two oldest language versions end a do-while with ";".
  if (config.target == kuv_ast::EsVersion::Es3 || config.target == kuv_ast::EsVersion::Es5) {
    KUV_CODEGEN_TRY(derived().writer->write_semi(std::nullopt));
  }
  return derived().srcmap(stmt.span.hi);
}

// Each of the three head parts may be absent, but both semicolons are written regardless, so an
// endless loop prints as `for(;;)`.
template <class Derived>
Res EmitterBase<Derived>::emit_for_stmt(const kuv_ast::ForStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(derived(), stmt.span, true, true, true));
  KUV_CODEGEN_TRY(derived().keyword("for"));
  KUV_CODEGEN_TRY(derived().punct("("));
  // The initialiser prints without a semicolon of its own, whether it is a declaration or an
  // expression; the one written next ends it.
  if (stmt.init) KUV_CODEGEN_TRY(derived().emit_var_decl_or_expr(*stmt.init));
  KUV_CODEGEN_TRY(derived().punct(";"));
  if (stmt.test) {
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().emit_expr(**stmt.test));
  }
  KUV_CODEGEN_TRY(derived().punct(";"));
  if (stmt.update) {
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().emit_expr(**stmt.update));
  }
  KUV_CODEGEN_TRY(derived().punct(")"));
  return derived().emit_stmt(*stmt.body);
}

// Used for the first part of a `for` head. The declaration goes straight to emit_var_decl_inner
// and not through emit_stmt, which would add a semicolon and a line break.
template <class Derived>
Res EmitterBase<Derived>::emit_var_decl_or_expr(const kuv_ast::VarDeclOrExpr& head) {
  if (const auto* var = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&head)) {
    return derived().emit_var_decl_inner(**var);
  }
  return derived().emit_expr(*std::get<kuv_ast::Box<kuv_ast::Expr>>(head));
}

// The counterpart for `in` and `of` heads, where the left side is a declaration or a pattern to
// assign to.
template <class Derived>
Res EmitterBase<Derived>::emit_var_decl_or_pat(const kuv_ast::VarDeclOrPat& head) {
  if (const auto* var = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&head)) {
    return derived().emit_var_decl_inner(**var);
  }
  return derived().emit_pat(*std::get<kuv_ast::Box<kuv_ast::Pat>>(head));
}

// Prints the operand of a keyword together with the gap before it, so callers write the bare
// keyword and nothing more.
template <class Derived>
Res EmitterBase<Derived>::emit_keyword_operand(const kuv_ast::Expr& arg) {
  // With a leading comment, a line break could land between the keyword and its operand, and
  // JavaScript does not allow that after `throw`. The opening parenthesis keeps the operand
  // attached to the keyword.
  if (derived().has_leading_comment(arg)) {
    KUV_CODEGEN_TRY(derived().punct("("));
    KUV_CODEGEN_TRY(derived().emit_value_expr(arg));
    return derived().punct(")");
  }
  // Minified, `throw"x"` can do without the gap, but `throw x` cannot.
  if (!config.minify || starts_with_alpha_num(arg)) KUV_CODEGEN_TRY(derived().space());
  return derived().emit_value_expr(arg);
}

// Prints the block, then the handler and the finalizer if present, in that fixed order. The blocks
// are printed by emit_block_stmt directly, so they skip the trailing comments that emit_stmt would
// add.
template <class Derived>
Res EmitterBase<Derived>::emit_try_stmt(const kuv_ast::TryStmt& stmt) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(stmt.span.lo, false));
  KUV_CODEGEN_TRY(derived().writer->commit_pending_semi());
  KUV_CODEGEN_TRY(derived().srcmap(stmt.span.lo));
  KUV_CODEGEN_TRY(derived().keyword(Derived::kSpelling.try_keyword));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().emit_block_stmt(stmt.block));
  if (stmt.handler) {
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().emit_catch_clause(*stmt.handler));
  }
  if (stmt.finalizer) {
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().keyword("finally"));
    KUV_CODEGEN_TRY(derived().emit_block_stmt(*stmt.finalizer));
  }
  return {};
}

// The expression is printed by emit_value_expr, as keyword operands are, and not by emit_expr.
template <class Derived>
Res EmitterBase<Derived>::emit_expr_stmt(const kuv_ast::ExprStmt& stmt) {
  KUV_CODEGEN_TRY(derived().emit_value_expr(*stmt.expr));
  return derived().writer->write_semi(std::nullopt);
}

// Prints what stands between the parentheses of such a loop; the caller writes the parentheses and
// passes the joining word.
template <class Derived>
Res EmitterBase<Derived>::emit_for_in_of_head(const kuv_ast::VarDeclOrPat& left,
                                              std::string_view word,
                                              const kuv_ast::Expr& right) {
  KUV_CODEGEN_TRY(derived().emit_var_decl_or_pat(left));
  // Both sides of the word are checked separately. Minified, `[a]of b` may lose the gap after the
  // bracket, while `a of b` has to keep both, or the words would join.
  KUV_CODEGEN_TRY(ends_with_alpha_num(left) ? derived().space() : derived().formatting_space());
  KUV_CODEGEN_TRY(derived().keyword(word));
  KUV_CODEGEN_TRY(starts_with_alpha_num(right) ? derived().space()
                                               : derived().formatting_space());
  return derived().emit_expr(right);
}

template <class Derived>
Res EmitterBase<Derived>::emit_for_of_stmt(const kuv_ast::ForOfStmt& stmt) {
  KUV_CODEGEN_TRY(prologue(derived(), stmt.span, true, true, true));
  KUV_CODEGEN_TRY(derived().keyword("for"));
  if (stmt.await_token) {
    // `for` and `await` are both words, so this gap must stay when minifying.
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().keyword("await"));
  }
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_for_in_of_head(stmt.left, "of", *stmt.right));
  KUV_CODEGEN_TRY(derived().punct(")"));
  return derived().emit_stmt(*stmt.body);
}

template <class Derived>
Res EmitterBase<Derived>::emit_catch_clause(const kuv_ast::CatchClause& clause) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(clause.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(clause.span.lo));
  KUV_CODEGEN_TRY(derived().keyword("catch"));
  // The parameter is handed to the target whole, and that hook writes everything between `catch`
  // and the body, including any spacing.
  KUV_CODEGEN_TRY(derived().emit_catch_param(clause.param));
  return derived().emit_block_stmt(clause.body);
}

}  // namespace kuv_codegen
