#include <string>
#include <vector>

#include "kuv_swift_codegen/emitter.hpp"

// Expressions, operators and templates. The text follows the tree: Swift
// spellings are few and fixed (`self`, `nil`, `as!`, a `new` expression as
// a plain call, templates as multi-line strings with "\\(...)", an arrow
// function in a call's arguments as a closure). JSX is not printed.
namespace kuv_swift_codegen {

namespace {

using kuv_ast::BinaryOp;
using kuv_ast::Expr;

bool is_keyword_op(BinaryOp op) { return op == BinaryOp::In || op == BinaryOp::InstanceOf; }

constexpr ListFormat kArgs =
    ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems | ListFormat::RoundBrackets;
constexpr ListFormat kNewArgs = kArgs | ListFormat::SkipIfAbsent;

Res jsx_unsupported() { return unhandled("JSX is not printed as Swift"); }

// A `new` object, callee or tag is the callee of its own call.
Res emit_object(Emitter& e, const Expr& obj) {
  if (const auto* n = std::get_if<kuv_ast::NewExpr>(&obj)) return e.emit_new(*n, false);
  return e.emit_expr(obj);
}

}  // namespace

// ---- the common frame ----

Res Emitter::emit_expr(const Expr& expr) {
  using K = Expr::Kind;
  const SourceSpan span = expr.span();
  // The leading comments and, with `position`, the start position.
  auto start = [&](bool position) -> Res {
    KUV_SW_TRY(emit_leading_comments(span.lo, false));
    return position ? srcmap(span.lo) : Res{};
  };
  // A variant printed between its start and end positions.
  auto framed = [&](auto&& print) -> Res {
    KUV_SW_TRY(start(true));
    KUV_SW_TRY(print());
    return srcmap(span.hi);
  };
  auto run = [&]() -> Res {
    switch (expr.kind()) {
      case K::This:
        KUV_SW_TRY(start(false));
        return emit_this_expr(std::get<kuv_ast::ThisExpr>(expr));
      case K::Array:
        return framed([&] { return emit_array_lit(std::get<kuv_ast::ArrayLit>(expr)); });
      case K::Object:
        return emit_object_lit(std::get<kuv_ast::ObjectLit>(expr));
      case K::Fn:
        return emit_fn_expr(std::get<kuv_ast::FnExpr>(expr));
      case K::Unary:
        KUV_SW_TRY(start(true));
        return emit_unary_expr(std::get<kuv_ast::UnaryExpr>(expr));
      case K::Update:
        KUV_SW_TRY(start(true));
        return emit_update_expr(std::get<kuv_ast::UpdateExpr>(expr));
      case K::Bin:
        KUV_SW_TRY(start(true));
        return emit_bin_expr(std::get<kuv_ast::BinExpr>(expr));
      case K::Assign:
        KUV_SW_TRY(start(false));
        return emit_assign_expr(std::get<kuv_ast::AssignExpr>(expr));
      case K::Member:
        return framed([&] { return emit_member_expr(std::get<kuv_ast::MemberExpr>(expr)); });
      case K::SuperProp:
        return framed([&] { return emit_super_prop_expr(std::get<kuv_ast::SuperPropExpr>(expr)); });
      case K::Cond:
        return framed([&] { return emit_cond_expr(std::get<kuv_ast::CondExpr>(expr)); });
      case K::Call:
        return emit_call_expr(std::get<kuv_ast::CallExpr>(expr));
      case K::New:
        return emit_new(std::get<kuv_ast::NewExpr>(expr), true);
      case K::Seq:
        return framed([&] { return emit_seq_expr(std::get<kuv_ast::SeqExpr>(expr)); });
      case K::Ident:
        return emit_ident(std::get<kuv_ast::Ident>(expr));
      case K::Lit:
        return emit_lit(std::get<kuv_ast::Lit>(expr));
      case K::Tpl:
        return framed([&] { return emit_tpl(std::get<kuv_ast::Tpl>(expr)); });
      case K::TaggedTpl:
        return framed([&] { return emit_tagged_tpl(std::get<kuv_ast::TaggedTpl>(expr)); });
      case K::Arrow:
        KUV_SW_TRY(start(true));
        return emit_arrow_expr(std::get<kuv_ast::ArrowExpr>(expr));
      case K::Class:
        return emit_class_expr(std::get<kuv_ast::ClassExpr>(expr));
      case K::Yield:
        KUV_SW_TRY(start(true));
        return emit_yield_expr(std::get<kuv_ast::YieldExpr>(expr));
      case K::MetaProp:
        KUV_SW_TRY(start(true));
        return emit_meta_prop_expr(std::get<kuv_ast::MetaPropExpr>(expr));
      case K::Await:
        KUV_SW_TRY(start(true));
        return emit_await_expr(std::get<kuv_ast::AwaitExpr>(expr));
      case K::Paren:
        KUV_SW_TRY(writer->commit_pending_semi());
        KUV_SW_TRY(start(true));
        return emit_paren_expr(std::get<kuv_ast::ParenExpr>(expr));
      case K::JSXMember:
      case K::JSXNamespacedName:
      case K::JSXEmpty:
      case K::JSXElement:
      case K::JSXFragment:
        return jsx_unsupported();
      case K::TsTypeAssertion:
        KUV_SW_TRY(start(false));
        return emit_ts_type_assertion(std::get<kuv_ast::TsTypeAssertion>(expr));
      case K::TsConstAssertion:
        KUV_SW_TRY(start(false));
        return emit_ts_const_assertion(std::get<kuv_ast::TsConstAssertion>(expr));
      case K::TsNonNull:
        KUV_SW_TRY(start(false));
        return emit_ts_non_null_expr(std::get<kuv_ast::TsNonNullExpr>(expr));
      case K::TsAs:
        KUV_SW_TRY(start(false));
        return emit_ts_as_expr(std::get<kuv_ast::TsAsExpr>(expr));
      case K::TsInstantiation:
        KUV_SW_TRY(start(false));
        return emit_ts_instantiation(std::get<kuv_ast::TsInstantiation>(expr));
      case K::TsSatisfies:
        KUV_SW_TRY(start(false));
        return emit_ts_satisfies_expr(std::get<kuv_ast::TsSatisfiesExpr>(expr));
      case K::PrivateName:
        return emit_private_name(std::get<kuv_ast::PrivateName>(expr));
      case K::OptChain:
        KUV_SW_TRY(start(false));
        return emit_opt_chain_expr(std::get<kuv_ast::OptChainExpr>(expr));
      case K::Invalid:
        KUV_SW_TRY(start(false));
        return emit_invalid(std::get<kuv_ast::Invalid>(expr));
      case K::KuvIfExpr:
        return emit_if_stmt(std::get<kuv_ast::IfStmt>(expr));
    }
    return unhandled("expression of an unknown kind");
  };
  KUV_SW_TRY(run());
  if (comments) return emit_trailing_comments_of_pos(span.hi, true);
  return {};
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
  KUV_SW_TRY(emit_expr(*chain.back()->left));
  for (size_t i = chain.size(); i-- > 0;) KUV_SW_TRY(emit_bin_expr_trailing(*chain[i]));
  return {};
}

Res Emitter::emit_bin_expr_trailing(const kuv_ast::BinExpr& expr) {
  const BinaryOp op = expr.op;
  const bool bit = is_bin_bit_op(op.as_str());
  const bool word = is_keyword_op(op);
  if (!config.minify || bit || (word && ends_with_alpha_num(*expr.left)) ||
      (!word && is_postfix_decrement(*expr.left) &&
       (op == BinaryOp::Gt || op == BinaryOp::GtEq || op == BinaryOp::RShift ||
        op == BinaryOp::ZeroFillRShift))) {
    KUV_SW_TRY(space());
  }
  if (op == BinaryOp::InstanceOf) {
    KUV_SW_TRY(keyword("is"));
  } else {
    KUV_SW_TRY(writer->write_operator(std::nullopt, op.as_str()));
  }
  const Expr& right = *expr.right;
  if (!config.minify || bit || (word && starts_with_alpha_num(right)) ||
      (!word && require_space_before_rhs(right, op))) {
    KUV_SW_TRY(space());
  }
  return emit_expr(right);
}

Res Emitter::emit_assign_expr(const kuv_ast::AssignExpr& expr) {
  KUV_SW_TRY(emit_pat_or_expr(expr.left));
  const std::string_view op = expr.op.as_str();
  const bool bit = is_assign_bit_op(op);
  // Directly in an argument list, "=" is a Swift argument label's ":".
  const bool label = in_call_args && op == "=";
  if (bit || (!label && !config.minify)) KUV_SW_TRY(space());
  if (label) {
    KUV_SW_TRY(punct(":"));
  } else {
    KUV_SW_TRY(writer->write_operator(std::nullopt, op));
  }
  if (bit || !config.minify) KUV_SW_TRY(space());
  return emit_expr(*expr.right);
}

Res Emitter::emit_member_prop(const kuv_ast::MemberProp& prop) {
  if (const auto* computed = std::get_if<kuv_ast::ComputedPropName>(&prop)) {
    return emit_computed_prop_name(*computed);
  }
  const BytePosition lo = prop.span().lo;
  if (lo.value != 0) KUV_SW_TRY(emit_leading_comments(lo - 1, false));
  KUV_SW_TRY(punct("."));
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&prop)) return emit_member_ident(*ident);
  return emit_private_name(std::get<kuv_ast::PrivateName>(prop));
}

Res Emitter::emit_super_prop_expr(const kuv_ast::SuperPropExpr& expr) {
  KUV_SW_TRY(emit_super(expr.obj));
  if (const auto* computed = std::get_if<kuv_ast::ComputedPropName>(&expr.prop)) {
    return emit_computed_prop_name(*computed);
  }
  const auto& ident = std::get<kuv_ast::Ident>(expr.prop);
  if (ident.span.lo.value != 0) KUV_SW_TRY(emit_leading_comments(ident.span.lo - 1, false));
  KUV_SW_TRY(punct("."));
  return emit_member_ident(ident);
}

namespace {

Res emit_type_args(
    Emitter& e, const std::optional<kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>>& type_args) {
  if (!type_args) return {};
  const auto& inst = **type_args;
  KUV_SW_TRY(e.emit_leading_comments(inst.span.lo, false));
  KUV_SW_TRY(e.punct("<"));
  KUV_SW_TRY(e.emit_list(inst.span, inst.params, kTypeArgsFormat));
  return e.punct(">");
}

}  // namespace

Res Emitter::emit_call_expr(const kuv_ast::CallExpr& expr) {
  KUV_SW_TRY(writer->commit_pending_semi());
  KUV_SW_TRY(emit_leading_comments(expr.span.lo, false));
  KUV_SW_TRY(srcmap(expr.span.lo));
  KUV_SW_TRY(emit_callee(expr.callee));
  KUV_SW_TRY(emit_type_args(*this, expr.type_args));
  KUV_SW_TRY(punct("("));
  const bool outer = std::exchange(in_call_args, true);
  KUV_SW_TRY(emit_list(expr.span, expr.args, kArgs));
  in_call_args = outer;
  return punct(")");
}

Res Emitter::emit_callee(const kuv_ast::Callee& callee) {
  if (const auto* s = std::get_if<kuv_ast::Super>(&callee)) {
    KUV_SW_TRY(emit_super(*s));
    return punct(".init");
  }
  if (const auto* i = std::get_if<kuv_ast::Import>(&callee)) return emit_import_callee(*i);
  const Expr& e = *std::get<kuv_ast::Box<Expr>>(callee);
  if (const auto* n = std::get_if<kuv_ast::NewExpr>(&e)) return emit_new(*n, false);
  return emit_expr(e);
}

Res Emitter::emit_new(const kuv_ast::NewExpr& expr, bool ignore_empty_args) {
  KUV_SW_TRY(writer->commit_pending_semi());
  KUV_SW_TRY(emit_leading_comments(expr.span.lo, false));
  KUV_SW_TRY(srcmap(expr.span.lo));
  KUV_SW_TRY(emit_expr(*expr.callee));
  KUV_SW_TRY(emit_type_args(*this, expr.type_args));
  // Swift has no `new`: the initializer is called, with "()" also when the
  // source wrote no argument list (the bare type name is no value).
  const bool empty = !expr.args || expr.args->empty();
  if (!(config.minify && empty && ignore_empty_args && expr.args)) {
    KUV_SW_TRY(punct("("));
    const bool outer = std::exchange(in_call_args, true);
    if (expr.args) KUV_SW_TRY(emit_list(expr.span, *expr.args, kNewArgs));
    in_call_args = outer;
    KUV_SW_TRY(punct(")"));
  }
  if (!ignore_empty_args && comments) return emit_trailing_comments_of_pos(expr.span.hi, true);
  return {};
}

// ---- templates ----

Res Emitter::emit_tpl(const kuv_ast::Tpl& tpl) {
  KUV_SW_TRY(punct("\"\"\""));
  KUV_SW_TRY(writer->write_line());
  // The text lines stand at column 0: a Swift multi-line string strips the
  // closing delimiter's indentation from every line.
  const size_t indent = writer->get_indent();
  writer->set_indent(0);
  for (size_t i = 0; i < tpl.quasis.size(); ++i) {
    KUV_SW_TRY(emit_quasi(tpl.quasis[i]));
    if (i < tpl.exprs.size()) {
      KUV_SW_TRY(punct("\\("));
      KUV_SW_TRY(emit_expr(*tpl.exprs[i]));
      KUV_SW_TRY(punct(")"));
    }
  }
  KUV_SW_TRY(writer->write_line());
  KUV_SW_TRY(punct("\"\"\""));
  writer->set_indent(indent);
  return {};
}

Res Emitter::emit_quasi(const kuv_ast::TplElement& quasi) {
  KUV_SW_TRY(srcmap(quasi.span.lo));
  KUV_SW_TRY(writer->write_str_lit(
      SourceSpan(), get_template_element_from_raw(quasi.raw.view(), config.ascii_only)));
  return srcmap(quasi.span.hi);
}

Res Emitter::emit_template_for_tagged_template(const kuv_ast::Tpl& tpl) {
  KUV_SW_TRY(emit_leading_comments(tpl.span.lo, false));
  KUV_SW_TRY(srcmap(tpl.span.lo));
  KUV_SW_TRY(punct("`"));
  for (size_t i = 0; i < tpl.quasis.size(); ++i) {
    const auto& quasi = tpl.quasis[i];
    KUV_SW_TRY(srcmap(quasi.span.lo));
    KUV_SW_TRY(writer->write_str_lit(SourceSpan(), quasi.raw.view()));
    KUV_SW_TRY(srcmap(quasi.span.hi));
    if (i < tpl.exprs.size()) {
      KUV_SW_TRY(punct("\\("));
      KUV_SW_TRY(emit_expr(*tpl.exprs[i]));
      KUV_SW_TRY(punct(")"));
    }
  }
  KUV_SW_TRY(punct("`"));
  return srcmap(tpl.span.hi);
}

// ---- functions and other expressions ----

Res Emitter::emit_arrow_expr(const kuv_ast::ArrowExpr& expr) {
  if (in_call_args) {
    // A Swift closure; its body is no longer directly in the argument list.
    in_call_args = false;
    const auto* block = std::get_if<kuv_ast::BlockStmt>(&expr.body);
    if (!expr.params.empty()) {
      KUV_SW_TRY(punct("{"));
      KUV_SW_TRY(writer->write_line());
      KUV_SW_TRY(punct("("));
      KUV_SW_TRY(emit_arrow_params(expr));
      KUV_SW_TRY(punct(")"));
      KUV_SW_TRY(punct(" in"));
      KUV_SW_TRY(writer->write_line());
      if (block != nullptr) {
        for (const auto& stmt : block->stmts) KUV_SW_TRY(emit_stmt(stmt));
      } else {
        KUV_SW_TRY(emit_block_stmt_or_expr(expr.body));
      }
      KUV_SW_TRY(writer->write_line());
      KUV_SW_TRY(punct("}"));
    } else if (block == nullptr) {
      KUV_SW_TRY(punct("{"));
      KUV_SW_TRY(writer->write_line());
      KUV_SW_TRY(emit_block_stmt_or_expr(expr.body));
      KUV_SW_TRY(writer->write_line());
      KUV_SW_TRY(punct("}"));
    } else {
      KUV_SW_TRY(emit_block_stmt_or_expr(expr.body));
    }
    in_call_args = true;
    return {};
  }
  if (expr.is_generator) KUV_SW_TRY(punct("*"));
  if (expr.type_params) KUV_SW_TRY(emit_ts_type_param_decl(**expr.type_params));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_arrow_params(expr));
  KUV_SW_TRY(punct(")"));
  if (expr.is_async) {
    KUV_SW_TRY(space());
    KUV_SW_TRY(keyword("async"));
  }
  if (expr.return_type) {
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(punct("->"));
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(emit_ts_type_ann(**expr.return_type));
    KUV_SW_TRY(formatting_space());
  }
  KUV_SW_TRY(punct("=>"));
  return emit_block_stmt_or_expr(expr.body);
}

Res Emitter::emit_arrow_params(const kuv_ast::ArrowExpr& expr) {
  return emit_list(expr.span, expr.params,
                   ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems);
}

Res Emitter::emit_await_expr(const kuv_ast::AwaitExpr& expr) {
  KUV_SW_TRY(keyword("await"));
  KUV_SW_TRY(space());
  return emit_expr(*expr.arg);
}

Res Emitter::emit_ts_non_null_expr(const kuv_ast::TsNonNullExpr& expr) {
  KUV_SW_TRY(emit_expr(*expr.expr));
  return punct("!");
}

Res Emitter::emit_ts_as_expr(const kuv_ast::TsAsExpr& expr) {
  KUV_SW_TRY(emit_expr(*expr.expr));
  KUV_SW_TRY(space());
  KUV_SW_TRY(keyword("as!"));
  KUV_SW_TRY(space());
  return emit_ts_type(*expr.type_ann);
}

Res Emitter::emit_opt_chain_expr(const kuv_ast::OptChainExpr& expr) {
  if (const auto* member = std::get_if<kuv_ast::MemberExpr>(&expr.base)) {
    KUV_SW_TRY(emit_object(*this, *member->obj));
    if (const auto* ident = std::get_if<kuv_ast::Ident>(&member->prop)) {
      KUV_SW_TRY(punct("?."));
      return emit_member_ident(*ident);
    }
    if (const auto* name = std::get_if<kuv_ast::PrivateName>(&member->prop)) {
      KUV_SW_TRY(punct("?."));
      return emit_private_name(*name);
    }
    KUV_SW_TRY(punct("?"));
    return emit_computed_prop_name(std::get<kuv_ast::ComputedPropName>(member->prop));
  }
  return emit_opt_call(std::get<kuv_ast::OptCall>(expr.base), expr.span);
}

Res Emitter::emit_opt_call(const kuv_ast::OptCall& call, SourceSpan chain_span) {
  KUV_SW_TRY(emit_expr(*call.callee));
  KUV_SW_TRY(punct("?"));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_list(chain_span, call.args, kArgs));
  return punct(")");
}

Res Emitter::emit_expr_or_spread(const kuv_ast::ExprOrSpread& arg) {
  if (arg.spread) KUV_SW_TRY(punct("..."));
  return emit_expr(*arg.expr);
}

// The printers both emitters share.
#include "kuv_utils/printer_expr.inc"

}  // namespace kuv_swift_codegen
