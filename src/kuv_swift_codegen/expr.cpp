#include <string>
#include <vector>

#include "kuv_swift_codegen/emitter.hpp"

// Expressions, operators and templates. The text follows the tree: Swift
// spellings are few and fixed (`self`, `nil`, `as!`, a `new` expression as
// a plain call, templates as multi-line strings with "\\(...)", an arrow
// function in a call's arguments as a closure). JSX has no Swift form: it is
// written back in JSX syntax, with Swift expressions inside.
namespace kuv_swift_codegen {

namespace {

using kuv_ast::Expr;

}  // namespace


// The dialect's if-expression prints as an if statement.
Res Emitter::emit_kuv_if_expr(const kuv_ast::IfStmt& expr, bool /*with_semis*/) {
  return emit_if_stmt(expr);
}

// ---- the variants ----

Res Emitter::emit_this_expr(const kuv_ast::ThisExpr& expr) {
  return writer->write_keyword(expr.span, "self");
}

Res Emitter::emit_bin_expr(const kuv_ast::BinExpr& expr) {
  // A left-nested chain is printed in a loop: its depth never grows the
  // call stack. chain[0] is `expr`, each next entry the left operand of
  // the one before.
  std::vector<const kuv_ast::BinExpr*> chain{&expr};
  while (const auto* left = std::get_if<kuv_ast::BinExpr>(&*chain.back()->left)) {
    chain.push_back(left);
  }
  KUV_CODEGEN_TRY(emit_expr(*chain.back()->left));
  for (size_t i = chain.size(); i-- > 0;) KUV_CODEGEN_TRY(emit_bin_expr_trailing(*chain[i]));
  return {};
}

Res Emitter::emit_assign_expr(const kuv_ast::AssignExpr& expr) {
  KUV_CODEGEN_TRY(emit_pat_or_expr(expr.left));
  const std::string_view op = expr.op.as_str();
  const bool bit = is_assign_bit_op(op);
  // Directly in an argument list, "=" is a Swift argument label's ":".
  const bool label = in_call_args && op == "=";
  if (bit || (!label && !config.minify)) KUV_CODEGEN_TRY(space());
  if (label) {
    KUV_CODEGEN_TRY(punct(":"));
  } else {
    KUV_CODEGEN_TRY(writer->write_operator(std::nullopt, op));
  }
  if (bit || !config.minify) KUV_CODEGEN_TRY(space());
  return emit_expr(*expr.right);
}

Res Emitter::emit_call_tail(const kuv_ast::CallExpr& expr) {
  KUV_CODEGEN_TRY(emit_type_args(*this, expr.type_args));
  KUV_CODEGEN_TRY(punct("("));
  const bool outer = std::exchange(in_call_args, true);
  KUV_CODEGEN_TRY(emit_list(expr.span, expr.args, kCallArgsFormat));
  in_call_args = outer;
  return punct(")");
}

// `ignore_empty_args`: printed as a whole expression (by `emit_expr`, which
// writes the trailing comments); false as a callee, member object or tag.
Res Emitter::emit_new(const kuv_ast::NewExpr& expr, bool ignore_empty_args) {
  KUV_CODEGEN_TRY(emit_new_callee(expr));
  // Swift has no `new`: the initializer is called, with "()" also when the
  // source wrote no argument list (the bare type name is no value).
  const bool empty = !expr.args || expr.args->empty();
  if (!(config.minify && empty && ignore_empty_args && expr.args)) {
    KUV_CODEGEN_TRY(punct("("));
    const bool outer = std::exchange(in_call_args, true);
    if (expr.args) KUV_CODEGEN_TRY(emit_list(expr.span, *expr.args, kNewArgsFormat));
    in_call_args = outer;
    KUV_CODEGEN_TRY(punct(")"));
  }
  if (!ignore_empty_args && comments) return emit_trailing_comments_of_pos(expr.span.hi, true);
  return {};
}

// ---- templates ----

Res Emitter::emit_tpl(const kuv_ast::Tpl& tpl) {
  KUV_CODEGEN_TRY(punct("\"\"\""));
  KUV_CODEGEN_TRY(writer->write_line());
  // The text lines stand at column 0: a Swift multi-line string strips the
  // closing delimiter's indentation from every line.
  const size_t indent = writer->get_indent();
  writer->set_indent(0);
  for (size_t i = 0; i < tpl.quasis.size(); ++i) {
    KUV_CODEGEN_TRY(emit_quasi(tpl.quasis[i]));
    if (i < tpl.exprs.size()) {
      KUV_CODEGEN_TRY(punct("\\("));
      KUV_CODEGEN_TRY(emit_expr(*tpl.exprs[i]));
      KUV_CODEGEN_TRY(punct(")"));
    }
  }
  KUV_CODEGEN_TRY(writer->write_line());
  KUV_CODEGEN_TRY(punct("\"\"\""));
  writer->set_indent(indent);
  return {};
}

Res Emitter::emit_quasi(const kuv_ast::TplElement& quasi) {
  KUV_CODEGEN_TRY(srcmap(quasi.span.lo));
  KUV_CODEGEN_TRY(writer->write_str_lit(
      SourceSpan(), get_template_element_from_raw(quasi.raw.view(), config.ascii_only)));
  return srcmap(quasi.span.hi);
}

Res Emitter::emit_template_for_tagged_template(const kuv_ast::Tpl& tpl) {
  return emit_backquoted_template(*this, tpl, "\\(", ")");
}

// ---- functions and other expressions ----

Res Emitter::emit_arrow_expr(const kuv_ast::ArrowExpr& expr) {
  if (in_call_args) {
    // A Swift closure; its body is no longer directly in the argument list.
    in_call_args = false;
    const auto* block = std::get_if<kuv_ast::BlockStmt>(&expr.body);
    if (!expr.params.empty()) {
      KUV_CODEGEN_TRY(punct("{"));
      KUV_CODEGEN_TRY(writer->write_line());
      KUV_CODEGEN_TRY(punct("("));
      KUV_CODEGEN_TRY(emit_arrow_params(expr));
      KUV_CODEGEN_TRY(punct(")"));
      KUV_CODEGEN_TRY(punct(" in"));
      KUV_CODEGEN_TRY(writer->write_line());
      if (block != nullptr) {
        for (const auto& stmt : block->stmts) KUV_CODEGEN_TRY(emit_stmt(stmt));
      } else {
        KUV_CODEGEN_TRY(emit_block_stmt_or_expr(expr.body));
      }
      KUV_CODEGEN_TRY(writer->write_line());
      KUV_CODEGEN_TRY(punct("}"));
    } else if (block == nullptr) {
      KUV_CODEGEN_TRY(punct("{"));
      KUV_CODEGEN_TRY(writer->write_line());
      KUV_CODEGEN_TRY(emit_block_stmt_or_expr(expr.body));
      KUV_CODEGEN_TRY(writer->write_line());
      KUV_CODEGEN_TRY(punct("}"));
    } else {
      KUV_CODEGEN_TRY(emit_block_stmt_or_expr(expr.body));
    }
    in_call_args = true;
    return {};
  }
  if (expr.is_generator) KUV_CODEGEN_TRY(punct("*"));
  if (expr.type_params) KUV_CODEGEN_TRY(emit_ts_type_param_decl(**expr.type_params));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_arrow_params(expr));
  KUV_CODEGEN_TRY(punct(")"));
  if (expr.is_async) {
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(keyword("async"));
  }
  if (expr.return_type) {
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(punct("->"));
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(emit_ts_type_ann(**expr.return_type));
    KUV_CODEGEN_TRY(formatting_space());
  }
  KUV_CODEGEN_TRY(punct("=>"));
  return emit_block_stmt_or_expr(expr.body);
}

Res Emitter::emit_arrow_params(const kuv_ast::ArrowExpr& expr) {
  return emit_list(expr.span, expr.params,
                   ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems);
}

Res Emitter::emit_await_expr(const kuv_ast::AwaitExpr& expr) {
  KUV_CODEGEN_TRY(keyword("await"));
  KUV_CODEGEN_TRY(space());
  return emit_expr(*expr.arg);
}

Res Emitter::emit_opt_chain_expr(const kuv_ast::OptChainExpr& expr) {
  if (const auto* member = std::get_if<kuv_ast::MemberExpr>(&expr.base)) {
    KUV_CODEGEN_TRY(emit_object(*member->obj));
    return emit_opt_chain_tail(expr);
  }
  return emit_opt_call(std::get<kuv_ast::OptCall>(expr.base), expr.span);
}

Res Emitter::emit_opt_chain_tail(const kuv_ast::OptChainExpr& expr) {
  if (const auto* member = std::get_if<kuv_ast::MemberExpr>(&expr.base)) {
    if (const auto* ident = std::get_if<kuv_ast::Ident>(&member->prop)) {
      KUV_CODEGEN_TRY(punct("?."));
      return emit_member_ident(*ident);
    }
    if (const auto* name = std::get_if<kuv_ast::PrivateName>(&member->prop)) {
      KUV_CODEGEN_TRY(punct("?."));
      return emit_private_name(*name);
    }
    KUV_CODEGEN_TRY(punct("?"));
    return emit_computed_prop_name(std::get<kuv_ast::ComputedPropName>(member->prop));
  }
  return emit_opt_call_tail(std::get<kuv_ast::OptCall>(expr.base), expr.span);
}

Res Emitter::emit_opt_call(const kuv_ast::OptCall& call, SourceSpan chain_span) {
  KUV_CODEGEN_TRY(emit_expr(*call.callee));
  return emit_opt_call_tail(call, chain_span);
}

Res Emitter::emit_opt_call_tail(const kuv_ast::OptCall& call, SourceSpan chain_span) {
  KUV_CODEGEN_TRY(punct("?"));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_list(chain_span, call.args, kCallArgsFormat));
  return punct(")");
}

Res Emitter::emit_expr_or_spread(const kuv_ast::ExprOrSpread& arg) {
  if (arg.spread) KUV_CODEGEN_TRY(punct("..."));
  return emit_expr(*arg.expr);
}

}  // namespace kuv_swift_codegen
