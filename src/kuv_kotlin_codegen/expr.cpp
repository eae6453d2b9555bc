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

bool is_keyword_op(BinaryOp op) { return op == BinaryOp::In || op == BinaryOp::InstanceOf; }

bool is_if_expr(const kuv_ast::Stmt& s) {
  const auto* stmt = std::get_if<kuv_ast::ExprStmt>(&s);
  return stmt != nullptr && stmt->expr->kind() == Expr::Kind::KuvIfExpr;
}

constexpr ListFormat kArgs =
    ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems | ListFormat::Parenthesis;
constexpr ListFormat kNewArgs = kArgs | ListFormat::SkipIfAbsent;
constexpr ListFormat kTypeArgs = ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems |
                                 ListFormat::AngleBrackets | ListFormat::SkipIfAbsent |
                                 ListFormat::SkipIfEmpty;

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
    KUV_KT_TRY(emit_leading_comments(span.lo, false));
    return position ? srcmap(span.lo) : Res{};
  };
  // A variant printed between its start and end positions.
  auto framed = [&](auto&& print) -> Res {
    KUV_KT_TRY(start(true));
    KUV_KT_TRY(print());
    return srcmap(span.hi);
  };
  auto run = [&]() -> Res {
    switch (expr.kind()) {
      case K::This:
        KUV_KT_TRY(start(false));
        return emit_this_expr(std::get<kuv_ast::ThisExpr>(expr));
      case K::Array:
        return framed([&] { return emit_array_lit(std::get<kuv_ast::ArrayLit>(expr)); });
      case K::Object:
        return emit_object_lit(std::get<kuv_ast::ObjectLit>(expr));
      case K::Fn:
        return emit_fn_expr(std::get<kuv_ast::FnExpr>(expr));
      case K::Unary:
        KUV_KT_TRY(start(true));
        return emit_unary_expr(std::get<kuv_ast::UnaryExpr>(expr));
      case K::Update:
        KUV_KT_TRY(start(true));
        return emit_update_expr(std::get<kuv_ast::UpdateExpr>(expr));
      case K::Bin:
        KUV_KT_TRY(start(true));
        return emit_bin_expr(std::get<kuv_ast::BinExpr>(expr));
      case K::Assign:
        KUV_KT_TRY(start(false));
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
        KUV_KT_TRY(start(true));
        return emit_arrow_expr(std::get<kuv_ast::ArrowExpr>(expr));
      case K::Class:
        return emit_class_expr(std::get<kuv_ast::ClassExpr>(expr));
      case K::Yield:
        KUV_KT_TRY(start(true));
        return emit_yield_expr(std::get<kuv_ast::YieldExpr>(expr));
      case K::MetaProp:
        KUV_KT_TRY(start(true));
        return emit_meta_prop_expr(std::get<kuv_ast::MetaPropExpr>(expr));
      case K::Await:
        KUV_KT_TRY(start(true));
        return emit_await_expr(std::get<kuv_ast::AwaitExpr>(expr));
      case K::Paren:
        KUV_KT_TRY(writer->commit_pending_semi());
        KUV_KT_TRY(start(true));
        return emit_paren_expr(std::get<kuv_ast::ParenExpr>(expr));
      case K::JSXMember:
        return emit_jsx_member_expr(std::get<kuv_ast::JSXMemberExpr>(expr));
      case K::JSXNamespacedName:
        return emit_jsx_namespaced_name(std::get<kuv_ast::JSXNamespacedName>(expr));
      case K::JSXEmpty:
        return emit_jsx_empty_expr(std::get<kuv_ast::JSXEmptyExpr>(expr));
      case K::JSXElement:
        return emit_jsx_element(*std::get<kuv_ast::Box<kuv_ast::JSXElement>>(expr));
      case K::JSXFragment:
        return emit_jsx_fragment(std::get<kuv_ast::JSXFragment>(expr));
      case K::TsTypeAssertion:
        KUV_KT_TRY(start(false));
        return emit_ts_type_assertion(std::get<kuv_ast::TsTypeAssertion>(expr));
      case K::TsConstAssertion:
        KUV_KT_TRY(start(false));
        return emit_ts_const_assertion(std::get<kuv_ast::TsConstAssertion>(expr));
      case K::TsNonNull:
        KUV_KT_TRY(start(false));
        return emit_ts_non_null_expr(std::get<kuv_ast::TsNonNullExpr>(expr));
      case K::TsAs:
        KUV_KT_TRY(start(false));
        return emit_ts_as_expr(std::get<kuv_ast::TsAsExpr>(expr));
      case K::TsInstantiation:
        KUV_KT_TRY(start(false));
        return emit_ts_instantiation(std::get<kuv_ast::TsInstantiation>(expr));
      case K::TsSatisfies:
        KUV_KT_TRY(start(false));
        return emit_ts_satisfies_expr(std::get<kuv_ast::TsSatisfiesExpr>(expr));
      case K::PrivateName:
        return emit_private_name(std::get<kuv_ast::PrivateName>(expr));
      case K::OptChain:
        KUV_KT_TRY(start(false));
        return emit_opt_chain_expr(std::get<kuv_ast::OptChainExpr>(expr));
      case K::Invalid:
        KUV_KT_TRY(start(false));
        return emit_invalid(std::get<kuv_ast::Invalid>(expr));
      case K::KuvIfExpr:
        return emit_kuv_if_expr(std::get<kuv_ast::IfStmt>(expr), false);
    }
    return unhandled("expression of an unknown kind");
  };
  KUV_KT_TRY(run());
  if (comments) return emit_trailing_comments_of_pos(span.hi, true);
  return {};
}

// ---- the variants ----

Res Emitter::emit_this_expr(const kuv_ast::ThisExpr& expr) {
  // In an async method the body runs in a block whose receiver is the
  // coroutine scope: the instance must be named by its class.
  if (async_method_class) return writer->write_keyword(expr.span, "this@" + *async_method_class);
  return writer->write_keyword(expr.span, "this");
}

Res Emitter::emit_array_lit(const kuv_ast::ArrayLit& expr) {
  KUV_KT_TRY(punct("mutableListOf("));
  ListFormat format = ListFormat::PreserveLines | ListFormat::CommaSeparated |
                      ListFormat::IndentItems | ListFormat::SpaceBetweenItems |
                      ListFormat::SquareBrackets;
  if (!expr.elems.empty() && !expr.elems.back()) format |= ListFormat::AlwaysTrailingComma;
  KUV_KT_TRY(emit_list(expr.span, expr.elems, format));
  return punct(")");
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
  for (size_t k = 0; k < opened; ++k) KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_expr(*chain.back()->left));
  for (size_t i = chain.size(); i-- > 0;) {
    KUV_KT_TRY(emit_bin_expr_trailing(*chain[i]));
    if (wrapped[i]) KUV_KT_TRY(punct(")"));
  }
  return {};
}

Res Emitter::emit_bin_expr_trailing(const kuv_ast::BinExpr& expr) {
  const BinaryOp op = expr.op;
  const bool bit = is_bin_bit_op(op.as_str());
  const bool word = is_keyword_op(op);
  if (!config.minify || bit || (word && ends_with_alpha_num(*expr.left)) ||
      (is_postfix_decrement(*expr.left) &&
       (op == BinaryOp::Gt || op == BinaryOp::GtEq || op == BinaryOp::RShift ||
        op == BinaryOp::ZeroFillRShift))) {
    KUV_KT_TRY(space());
  }
  if (op == BinaryOp::InstanceOf) {
    KUV_KT_TRY(keyword("is"));
  } else {
    KUV_KT_TRY(writer->write_operator(std::nullopt, op.as_str()));
  }
  const Expr& right = *expr.right;
  if (!config.minify || bit || (word && starts_with_alpha_num(right)) ||
      (!word && require_space_before_rhs(right, op))) {
    KUV_KT_TRY(space());
  }
  const auto* inner = std::get_if<kuv_ast::BinExpr>(&right);
  if (inner == nullptr || !wrap_right(inner->op, op)) return emit_expr(right);
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_expr(right));
  return punct(")");
}

Res Emitter::emit_assign_expr(const kuv_ast::AssignExpr& expr) {
  KUV_KT_TRY(emit_pat_or_expr(expr.left));
  const bool bit = is_assign_bit_op(expr.op.as_str());
  KUV_KT_TRY(bit ? space() : formatting_space());
  KUV_KT_TRY(writer->write_operator(std::nullopt, expr.op.as_str()));
  KUV_KT_TRY(bit ? space() : formatting_space());
  // Kotlin assignments are statements, so the right side is a whole value.
  return emit_value_expr(*expr.right);
}

Res Emitter::emit_member_prop(const kuv_ast::MemberProp& prop) {
  if (const auto* computed = std::get_if<kuv_ast::ComputedPropName>(&prop)) {
    return emit_computed_prop_name(*computed);
  }
  const BytePosition lo = prop.span().lo;
  if (lo.value != 0) KUV_KT_TRY(emit_leading_comments(lo - 1, false));
  KUV_KT_TRY(punct("."));
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&prop)) return emit_ident(*ident);
  return emit_private_name(std::get<kuv_ast::PrivateName>(prop));
}

Res Emitter::emit_super_prop_expr(const kuv_ast::SuperPropExpr& expr) {
  KUV_KT_TRY(writer->write_keyword(expr.obj.span, "super"));
  if (const auto* computed = std::get_if<kuv_ast::ComputedPropName>(&expr.prop)) {
    return emit_computed_prop_name(*computed);
  }
  const auto& ident = std::get<kuv_ast::Ident>(expr.prop);
  if (ident.span.lo.value != 0) KUV_KT_TRY(emit_leading_comments(ident.span.lo - 1, false));
  KUV_KT_TRY(punct("."));
  return emit_ident(ident);
}

namespace {

Res emit_type_args(
    Emitter& e, const std::optional<kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>>& type_args) {
  if (!type_args) return {};
  const auto& inst = **type_args;
  KUV_KT_TRY(e.emit_leading_comments(inst.span.lo, false));
  KUV_KT_TRY(e.punct("<"));
  KUV_KT_TRY(e.emit_list(inst.span, inst.params, kTypeArgs));
  return e.punct(">");
}

}  // namespace

Res Emitter::emit_call_expr(const kuv_ast::CallExpr& expr) {
  KUV_KT_TRY(writer->commit_pending_semi());
  KUV_KT_TRY(emit_leading_comments(expr.span.lo, false));
  KUV_KT_TRY(srcmap(expr.span.lo));
  KUV_KT_TRY(emit_callee(expr.callee));
  KUV_KT_TRY(emit_type_args(*this, expr.type_args));
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_list(expr.span, expr.args, kArgs));
  return punct(")");
}

Res Emitter::emit_callee(const kuv_ast::Callee& callee) {
  if (const auto* s = std::get_if<kuv_ast::Super>(&callee)) return emit_super(*s);
  if (const auto* i = std::get_if<kuv_ast::Import>(&callee)) return emit_import_callee(*i);
  const Expr& e = *std::get<kuv_ast::Box<Expr>>(callee);
  if (const auto* n = std::get_if<kuv_ast::NewExpr>(&e)) return emit_new(*n, false);
  return emit_expr(e);
}

Res Emitter::emit_new(const kuv_ast::NewExpr& expr, bool standalone) {
  KUV_KT_TRY(writer->commit_pending_semi());
  KUV_KT_TRY(emit_leading_comments(expr.span.lo, false));
  KUV_KT_TRY(srcmap(expr.span.lo));
  KUV_KT_TRY(emit_expr(*expr.callee));
  KUV_KT_TRY(emit_type_args(*this, expr.type_args));
  // Kotlin has no `new`: the constructor is called, with "()" also when the
  // source wrote no argument list.
  KUV_KT_TRY(punct("("));
  if (expr.args) KUV_KT_TRY(emit_list(expr.span, *expr.args, kNewArgs));
  KUV_KT_TRY(punct(")"));
  if (!standalone && comments) return emit_trailing_comments_of_pos(expr.span.hi, true);
  return {};
}

// ---- templates ----

namespace {

// One text part of a template inside the raw string; `last` when the
// closing delimiter follows it.
Res write_quasi(Emitter& e, const kuv_ast::TplElement& quasi, bool last) {
  KUV_KT_TRY(e.srcmap(quasi.span.lo));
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
  KUV_KT_TRY(e.writer->write_str_lit(SourceSpan(), text));
  return e.srcmap(quasi.span.hi);
}

}  // namespace

Res Emitter::emit_tpl(const kuv_ast::Tpl& tpl) {
  KUV_KT_TRY(punct("\"\"\""));
  for (size_t i = 0; i < tpl.quasis.size(); ++i) {
    KUV_KT_TRY(write_quasi(*this, tpl.quasis[i], i + 1 == tpl.quasis.size()));
    if (i < tpl.exprs.size()) {
      KUV_KT_TRY(punct("${"));
      KUV_KT_TRY(emit_expr(*tpl.exprs[i]));
      KUV_KT_TRY(punct("}"));
    }
  }
  KUV_KT_TRY(punct("\"\"\""));
  return srcmap(tpl.span.hi);
}

Res Emitter::emit_quasi(const kuv_ast::TplElement& quasi) {
  return write_quasi(*this, quasi, quasi.tail);
}

Res Emitter::emit_template_for_tagged_template(const kuv_ast::Tpl& tpl) {
  KUV_KT_TRY(emit_leading_comments(tpl.span.lo, false));
  KUV_KT_TRY(srcmap(tpl.span.lo));
  KUV_KT_TRY(punct("`"));
  for (size_t i = 0; i < tpl.quasis.size(); ++i) {
    const auto& quasi = tpl.quasis[i];
    KUV_KT_TRY(srcmap(quasi.span.lo));
    KUV_KT_TRY(writer->write_str_lit(SourceSpan(), quasi.raw.view()));
    KUV_KT_TRY(srcmap(quasi.span.hi));
    if (i < tpl.exprs.size()) {
      KUV_KT_TRY(punct("${"));
      KUV_KT_TRY(emit_expr(*tpl.exprs[i]));
      KUV_KT_TRY(punct("}"));
    }
  }
  KUV_KT_TRY(punct("`"));
  return srcmap(tpl.span.hi);
}

// ---- functions and other expressions ----

Res Emitter::emit_arrow_expr(const kuv_ast::ArrowExpr& expr) {
  if (expr.is_async) {
    KUV_KT_TRY(keyword("suspend"));
    KUV_KT_TRY(space());
  }
  if (expr.is_generator) KUV_KT_TRY(punct("*"));
  KUV_KT_TRY(punct("fun"));
  if (expr.type_params) KUV_KT_TRY(emit_ts_type_param_decl(**expr.type_params));
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_list(expr.span, expr.params,
                       ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems));
  KUV_KT_TRY(punct(")"));
  if (expr.return_type) {
    KUV_KT_TRY(punct(":"));
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(emit_ts_type_ann(**expr.return_type));
    KUV_KT_TRY(formatting_space());
  }
  // An anonymous function returns for itself, never for an enclosing async
  // block.
  const bool outer_async = std::exchange(in_async_body, false);
  KUV_KT_TRY(emit_block_stmt_or_expr(expr.body));
  in_async_body = outer_async;
  return {};
}

Res Emitter::emit_await_expr(const kuv_ast::AwaitExpr& expr) {
  KUV_KT_TRY(emit_expr(*expr.arg));
  return punct(".await()");
}

Res Emitter::emit_ts_non_null_expr(const kuv_ast::TsNonNullExpr& expr) {
  KUV_KT_TRY(emit_expr(*expr.expr));
  return punct("!!");
}

Res Emitter::emit_ts_as_expr(const kuv_ast::TsAsExpr& expr) {
  KUV_KT_TRY(emit_expr(*expr.expr));
  KUV_KT_TRY(space());
  KUV_KT_TRY(keyword("as"));
  KUV_KT_TRY(space());
  return emit_ts_type(*expr.type_ann);
}

Res Emitter::emit_opt_chain_expr(const kuv_ast::OptChainExpr& expr) {
  if (const auto* member = std::get_if<kuv_ast::MemberExpr>(&expr.base)) {
    KUV_KT_TRY(emit_object(*this, *member->obj));
    KUV_KT_TRY(punct("?."));
    if (const auto* ident = std::get_if<kuv_ast::Ident>(&member->prop)) return emit_ident(*ident);
    if (const auto* name = std::get_if<kuv_ast::PrivateName>(&member->prop)) {
      return emit_private_name(*name);
    }
    return emit_computed_prop_name(std::get<kuv_ast::ComputedPropName>(member->prop));
  }
  KUV_KT_TRY(emit_opt_call(std::get<kuv_ast::OptCall>(expr.base)));
  return {};
}

Res Emitter::emit_opt_call(const kuv_ast::OptCall& call) {
  KUV_KT_TRY(emit_expr(*call.callee));
  KUV_KT_TRY(punct("?.invoke"));
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_list(call.span, call.args, kArgs));
  return punct(")");
}

Res Emitter::emit_kuv_if_expr(const kuv_ast::IfStmt& expr, bool with_semis) {
  // The statement form ("if (a) b;" line "else c;") is Kotlin only where the
  // if-expression is a whole value and neither branch is one itself.
  if (with_semis && !is_if_expr(*expr.cons) && !(expr.alt && is_if_expr(**expr.alt))) {
    return emit_if_stmt(expr);
  }
  KUV_KT_TRY(emit_leading_comments(expr.span.lo, false));
  KUV_KT_TRY(srcmap(expr.span.lo));
  KUV_KT_TRY(keyword("if"));
  KUV_KT_TRY(formatting_space());
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_expr(*expr.test));
  KUV_KT_TRY(punct(")"));
  // Each branch on the same line, without ";": a branch that is an
  // expression prints as that expression.
  auto branch = [&](const kuv_ast::Stmt& s) -> Res {
    KUV_KT_TRY(space());
    if (const auto* stmt = std::get_if<kuv_ast::ExprStmt>(&s)) return emit_expr(*stmt->expr);
    return emit_stmt(s);
  };
  KUV_KT_TRY(branch(*expr.cons));
  if (expr.alt) {
    KUV_KT_TRY(space());
    KUV_KT_TRY(keyword("else"));
    KUV_KT_TRY(branch(**expr.alt));
  }
  return srcmap(expr.span.hi);
}

Res Emitter::emit_expr_or_spread(const kuv_ast::ExprOrSpread& arg) {
  const SourceSpan span = arg.span();
  if (comments) KUV_KT_TRY(emit_leading_comments(span.lo, false));
  if (arg.spread) KUV_KT_TRY(punct("..."));
  return emit_expr(*arg.expr);
}

// ---- JSX, kept in its own form ----

Res Emitter::emit_jsx_element(const kuv_ast::JSXElement& node) {
  KUV_KT_TRY(emit_jsx_opening_element(node.opening));
  KUV_KT_TRY(emit_list(node.span, node.children, ListFormat::NoCommentsBetween));
  if (node.closing) KUV_KT_TRY(emit_jsx_closing_element(*node.closing));
  return {};
}

Res Emitter::emit_jsx_fragment(const kuv_ast::JSXFragment& node) {
  KUV_KT_TRY(punct("<>"));
  KUV_KT_TRY(emit_list(node.span, node.children, ListFormat::NoCommentsBetween));
  return punct("</>");
}

Res Emitter::emit_jsx_opening_element(const kuv_ast::JSXOpeningElement& node) {
  KUV_KT_TRY(punct("<"));
  KUV_KT_TRY(emit_jsx_element_name(node.name));
  if (!node.attrs.empty()) {
    KUV_KT_TRY(space());
    bool first = true;
    for (const auto& attr : node.attrs) {
      if (!first) KUV_KT_TRY(formatting_space());
      first = false;
      KUV_KT_TRY(emit_jsx_attr_or_spread(attr));
    }
  }
  if (node.self_closing) KUV_KT_TRY(punct("/"));
  return punct(">");
}

Res Emitter::emit_jsx_closing_element(const kuv_ast::JSXClosingElement& node) {
  KUV_KT_TRY(punct("</"));
  KUV_KT_TRY(emit_jsx_element_name(node.name));
  return punct(">");
}

Res Emitter::emit_jsx_element_name(const kuv_ast::JSXElementName& node) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&node)) return emit_ident(*ident);
  if (const auto* member = std::get_if<kuv_ast::JSXMemberExpr>(&node)) {
    return emit_jsx_member_expr(*member);
  }
  return emit_jsx_namespaced_name(std::get<kuv_ast::JSXNamespacedName>(node));
}

Res Emitter::emit_jsx_member_expr(const kuv_ast::JSXMemberExpr& node) {
  // The object is a name or a member name itself; nested member names are
  // walked down to the innermost name, then printed outward.
  std::vector<const kuv_ast::JSXMemberExpr*> chain{&node};
  while (const auto* inner =
             std::get_if<kuv_ast::Box<kuv_ast::JSXMemberExpr>>(&chain.back()->obj)) {
    chain.push_back(&**inner);
  }
  KUV_KT_TRY(emit_ident(std::get<kuv_ast::Ident>(chain.back()->obj)));
  for (size_t i = chain.size(); i-- > 0;) {
    KUV_KT_TRY(punct("."));
    KUV_KT_TRY(emit_ident(chain[i]->prop));
  }
  return {};
}

Res Emitter::emit_jsx_namespaced_name(const kuv_ast::JSXNamespacedName& node) {
  KUV_KT_TRY(emit_ident(node.ns));
  KUV_KT_TRY(punct(":"));
  return emit_ident(node.name);
}

Res Emitter::emit_jsx_attr_or_spread(const kuv_ast::JSXAttrOrSpread& node) {
  if (const auto* attr = std::get_if<kuv_ast::JSXAttr>(&node)) return emit_jsx_attr(*attr);
  KUV_KT_TRY(punct("{"));
  KUV_KT_TRY(emit_spread_element(std::get<kuv_ast::SpreadElement>(node)));
  return punct("}");
}

Res Emitter::emit_jsx_attr(const kuv_ast::JSXAttr& node) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&node.name)) {
    KUV_KT_TRY(emit_ident(*ident));
  } else {
    KUV_KT_TRY(emit_jsx_namespaced_name(std::get<kuv_ast::JSXNamespacedName>(node.name)));
  }
  if (!node.value) return {};
  KUV_KT_TRY(punct("="));
  return emit_jsx_attr_value(*node.value);
}

Res Emitter::emit_jsx_attr_value(const kuv_ast::JSXAttrValue& node) {
  return std::visit(
      [&](const auto& v) -> Res {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, kuv_ast::Lit>) {
          return emit_lit(v);
        } else if constexpr (std::is_same_v<T, kuv_ast::JSXExprContainer>) {
          return emit_jsx_expr_container(v);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::JSXElement>>) {
          return emit_jsx_element(*v);
        } else {
          return emit_jsx_fragment(v);
        }
      },
      node.base());
}

Res Emitter::emit_jsx_element_child(const kuv_ast::JSXElementChild& node) {
  return std::visit(
      [&](const auto& v) -> Res {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, kuv_ast::JSXText>) {
          return writer->write_str_lit(v.span, v.value.view());
        } else if constexpr (std::is_same_v<T, kuv_ast::JSXExprContainer>) {
          return emit_jsx_expr_container(v);
        } else if constexpr (std::is_same_v<T, kuv_ast::JSXSpreadChild>) {
          return emit_jsx_spread_child(v);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::JSXElement>>) {
          return emit_jsx_element(*v);
        } else {
          return emit_jsx_fragment(v);
        }
      },
      node.base());
}

Res Emitter::emit_jsx_expr_container(const kuv_ast::JSXExprContainer& node) {
  KUV_KT_TRY(punct("{"));
  if (const auto* expr = std::get_if<kuv_ast::Box<Expr>>(&node.expr)) {
    KUV_KT_TRY(emit_expr(**expr));
  }
  return punct("}");
}

Res Emitter::emit_jsx_empty_expr(const kuv_ast::JSXEmptyExpr& /*node*/) { return {}; }

Res Emitter::emit_jsx_spread_child(const kuv_ast::JSXSpreadChild& node) {
  KUV_KT_TRY(punct("{"));
  KUV_KT_TRY(punct("..."));
  KUV_KT_TRY(emit_expr(*node.expr));
  return punct("}");
}

// The printers both emitters share.
#include "kuv_utils/printer_expr.inc"

}  // namespace kuv_kotlin_codegen
