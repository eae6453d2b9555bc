// Expression printers both targets share: the dispatch over expression
// kinds and the forms that read the same in Kotlin and Swift.
#pragma once

#include <optional>
#include <variant>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

// Any expression: the leading comments and positions its kind asks for,
// the expression, then the comments after it.
template <class Derived>
Res EmitterBase<Derived>::emit_expr(const kuv_ast::Expr& expr) {
  using K = kuv_ast::Expr::Kind;
  // Short chains recurse, which costs less than the loop's bookkeeping; a
  // chain that has nested `kChainLoopDepth` links prints the rest in a loop.
  struct LinkDepth {
    // Counts one more open link for as long as this object lives. A null pointer means the
    // expression is not a link and leaves the count alone.
    explicit LinkDepth(uint32_t* depth) : depth_(depth) {
      if (depth_ != nullptr) ++*depth_;
    }
    // Being a destructor, this also runs when printing returns early with a failure, so the count
    // cannot stay raised.
    ~LinkDepth() {
      if (depth_ != nullptr) --*depth_;
    }
    uint32_t* depth_;
  };
  // Null unless the expression is a link, meaning a kind that prints another expression first and
  // then adds its own text behind it.
  const kuv_ast::Expr* operand = chain_operand(expr);
  // The last condition prevents endless recursion. emit_chain hands its innermost link back to
  // emit_expr, and that link's operand is not a link. Were it let through here, emit_chain would
  // find nothing to take and pass the same expression straight back.
  if (operand != nullptr && link_depth_ >= kChainLoopDepth && chain_operand(*operand) != nullptr)
    return emit_chain(expr);
  // Only links count. Other expressions neither add to the depth nor reset it, so a chain inside a
  // call's arguments goes on from the depth of the links around it.
  LinkDepth link_depth(operand != nullptr ? &link_depth_ : nullptr);
  const SourceSpan span = expr.span();
  // The leading comments and, with `position`, the start position.
  auto start = [&](bool position) -> Res {
    // Comments go out first, so that the start position is recorded where the expression's own
    // text begins and not at the comment.
    KUV_CODEGEN_TRY(derived().emit_leading_comments(span.lo, false));
    return position ? derived().srcmap(span.lo) : Res{};
  };
  // A variant printed between its start and end positions.
  auto framed = [&](auto&& print) -> Res {
    KUV_CODEGEN_TRY(start(true));
    KUV_CODEGEN_TRY(print());
    return derived().srcmap(span.hi);
  };
  // Wrapped in a lambda so that the `return` in each case leaves only the switch, and the trailing
  // comments below are still handled.
  auto run = [&]() -> Res {
    switch (expr.kind()) {
      case K::This:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_this_expr(std::get<kuv_ast::ThisExpr>(expr));
      case K::Array:
        return framed([&] { return derived().emit_array_lit(std::get<kuv_ast::ArrayLit>(expr)); });
      // Kinds that call their printer with no `start` or `framed` get no comments or position from
      // here. Their printers have to see to that themselves, as emit_call_head does for calls.
      case K::Object:
        return derived().emit_object_lit(std::get<kuv_ast::ObjectLit>(expr));
      case K::Fn:
        return derived().emit_fn_expr(std::get<kuv_ast::FnExpr>(expr));
      case K::Unary:
        KUV_CODEGEN_TRY(start(true));
        return derived().emit_unary_expr(std::get<kuv_ast::UnaryExpr>(expr));
      case K::Update:
        KUV_CODEGEN_TRY(start(true));
        return derived().emit_update_expr(std::get<kuv_ast::UpdateExpr>(expr));
      case K::Bin:
        KUV_CODEGEN_TRY(start(true));
        return derived().emit_bin_expr(std::get<kuv_ast::BinExpr>(expr));
      case K::Assign:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_assign_expr(std::get<kuv_ast::AssignExpr>(expr));
      case K::Member:
        return framed(
            [&] { return derived().emit_member_expr(std::get<kuv_ast::MemberExpr>(expr)); });
      case K::SuperProp:
        return framed(
            [&] { return derived().emit_super_prop_expr(std::get<kuv_ast::SuperPropExpr>(expr)); });
      case K::Cond:
        return framed([&] { return derived().emit_cond_expr(std::get<kuv_ast::CondExpr>(expr)); });
      // emit_call_head writes the comments and position, because a pending semicolon must go out
      // before them.
      case K::Call:
        return derived().emit_call_expr(std::get<kuv_ast::CallExpr>(expr));
      // Passes true where the `new` stands on its own. emit_object and emit_callee pass false for
      // one that is used as an object or a callee.
      case K::New:
        return derived().emit_new(std::get<kuv_ast::NewExpr>(expr), true);
      case K::Seq:
        return framed([&] { return derived().emit_seq_expr(std::get<kuv_ast::SeqExpr>(expr)); });
      case K::Ident:
        return derived().emit_ident(std::get<kuv_ast::Ident>(expr));
      case K::Lit:
        return derived().emit_lit(std::get<kuv_ast::Lit>(expr));
      case K::Tpl:
        return framed([&] { return derived().emit_tpl(std::get<kuv_ast::Tpl>(expr)); });
      case K::TaggedTpl:
        return framed(
            [&] { return derived().emit_tagged_tpl(kuv_ast::get_node<kuv_ast::TaggedTpl>(expr)); });
      case K::Arrow:
        KUV_CODEGEN_TRY(start(true));
        return derived().emit_arrow_expr(kuv_ast::get_node<kuv_ast::ArrowExpr>(expr));
      case K::Class:
        return derived().emit_class_expr(std::get<kuv_ast::ClassExpr>(expr));
      case K::Yield:
        KUV_CODEGEN_TRY(start(true));
        return derived().emit_yield_expr(std::get<kuv_ast::YieldExpr>(expr));
      case K::MetaProp:
        KUV_CODEGEN_TRY(start(true));
        return derived().emit_meta_prop_expr(std::get<kuv_ast::MetaPropExpr>(expr));
      case K::Await:
        KUV_CODEGEN_TRY(start(true));
        return derived().emit_await_expr(std::get<kuv_ast::AwaitExpr>(expr));
      // The pending semicolon is written before the parenthesis, which could otherwise be read as
      // a call on the end of the previous statement.
      case K::Paren:
        KUV_CODEGEN_TRY(derived().writer->commit_pending_semi());
        KUV_CODEGEN_TRY(start(true));
        return derived().emit_paren_expr(std::get<kuv_ast::ParenExpr>(expr));
      case K::JSXMember:
        return derived().emit_jsx_member_expr(std::get<kuv_ast::JSXMemberExpr>(expr));
      case K::JSXNamespacedName:
        return derived().emit_jsx_namespaced_name(std::get<kuv_ast::JSXNamespacedName>(expr));
      case K::JSXEmpty:
        return derived().emit_jsx_empty_expr(std::get<kuv_ast::JSXEmptyExpr>(expr));
      case K::JSXElement:
        return derived().emit_jsx_element(*std::get<kuv_ast::Box<kuv_ast::JSXElement>>(expr));
      case K::JSXFragment:
        return derived().emit_jsx_fragment(std::get<kuv_ast::JSXFragment>(expr));
      case K::TsTypeAssertion:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_ts_type_assertion(std::get<kuv_ast::TsTypeAssertion>(expr));
      case K::TsConstAssertion:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_ts_const_assertion(std::get<kuv_ast::TsConstAssertion>(expr));
      case K::TsNonNull:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_ts_non_null_expr(std::get<kuv_ast::TsNonNullExpr>(expr));
      case K::TsAs:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_ts_as_expr(std::get<kuv_ast::TsAsExpr>(expr));
      case K::TsInstantiation:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_ts_instantiation(std::get<kuv_ast::TsInstantiation>(expr));
      case K::TsSatisfies:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_ts_satisfies_expr(std::get<kuv_ast::TsSatisfiesExpr>(expr));
      case K::PrivateName:
        return derived().emit_private_name(std::get<kuv_ast::PrivateName>(expr));
      case K::OptChain:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_opt_chain_expr(kuv_ast::get_node<kuv_ast::OptChainExpr>(expr));
      case K::Invalid:
        KUV_CODEGEN_TRY(start(false));
        return derived().emit_invalid(std::get<kuv_ast::Invalid>(expr));
      // An `if` used as a value is stored as an ordinary IfStmt, so this kind and the type it
      // holds have different names.
      case K::KuvIfExpr:
        return derived().emit_kuv_if_expr(std::get<kuv_ast::IfStmt>(expr), false);
    }
    // Reached only for a kind not listed above. The switch has no default, which lets a compiler
    // warn when a new kind is left out.
    return unhandled("expression of an unknown kind");
  };
  KUV_CODEGEN_TRY(run());
  // Looked up at the end position. In `a + b` the operand `b` and the sum end at the same place,
  // so `b` asks first and takes the comments, and the sum then finds none.
  if (comments) return derived().emit_trailing_comments_of_pos(span.hi, true);
  return {};
}

// Returns the expression a link prints before its own text, or null for anything that is not a
// link. For `a.b(c)` the steps are the call, then `a.b`, then `a`, whose operand is null. The
// pointer refers into the tree and owns nothing. A kind added here also needs a case in
// emit_link_tail, and one in emit_link_head if it starts with more than comments.
template <class Derived>
const kuv_ast::Expr* EmitterBase<Derived>::chain_operand(const kuv_ast::Expr& expr) {
  using K = kuv_ast::Expr::Kind;
  switch (expr.kind()) {
    case K::Member:
      return &*std::get<kuv_ast::MemberExpr>(expr).obj;
    case K::Call: {
      // A call on `super` or `import` has no callee expression, so it yields null and is not a
      // link.
      const auto* callee =
          std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&std::get<kuv_ast::CallExpr>(expr).callee);
      return callee != nullptr ? &**callee : nullptr;
    }
    case K::TsNonNull:
      return &*std::get<kuv_ast::TsNonNullExpr>(expr).expr;
    case K::TsAs:
      return &*std::get<kuv_ast::TsAsExpr>(expr).expr;
    case K::TsSatisfies:
      return &*std::get<kuv_ast::TsSatisfiesExpr>(expr).expr;
    // An optional chain wraps either a member access or a call, and the operand is the object or
    // the callee of that inner node.
    case K::OptChain: {
      const auto& chain = kuv_ast::get_node<kuv_ast::OptChainExpr>(expr);
      if (const auto* member = std::get_if<kuv_ast::MemberExpr>(&chain.base))
        return &*member->obj;
      return &*std::get<kuv_ast::OptCall>(chain.base).callee;
    }
    default:
      return nullptr;
  }
}

// `expr` is a link whose operand is a link too, printed this deep in links
// already. Every link down to the last
// whose operand is not one is taken in a loop; that last link prints whole,
// as any expression does. A link's operand prints as `emit_expr` prints it
// (a `new`, function, arrow or class operand, which a link prints its own
// way, is never a link).
template <class Derived>
Res EmitterBase<Derived>::emit_chain(const kuv_ast::Expr& expr) {
  // chain_links_ is shared by nested calls of this method and used as a stack. This call owns only
  // the entries from `first` up to `end`.
  const size_t first = chain_links_.size();
  const kuv_ast::Expr* link = &expr;
  for (;;) {
    const kuv_ast::Expr* operand = chain_operand(*link);
    // For `a.b.c.d` the links `.d` and `.c` are stored and the loop stops at `a.b`, because `a` is
    // not a link. emit_expr then prints `a.b`, and the tails add `.c` and `.d`.
    if (operand == nullptr || chain_operand(*operand) == nullptr) break;
    chain_links_.push_back(link);
    link = operand;
  }
  // Fixed before printing starts, since a chain inside an argument pushes its own entries above
  // this point and removes them again.
  const size_t end = chain_links_.size();
  Res result = [&]() -> Res {
    // Outermost link first, the order in which recursion would reach them. Entries are read by
    // index because a nested chain may make the storage grow and move.
    for (size_t i = first; i < end; ++i) KUV_CODEGEN_TRY(emit_link_head(*chain_links_[i]));
    KUV_CODEGEN_TRY(derived().emit_expr(*link));
    // Innermost link first. The test compares before it decrements, so with `first` 0 and `end` 2
    // the body sees 1 and then 0, and the unsigned index never wraps inside the loop.
    for (size_t i = end; i-- > first;) KUV_CODEGEN_TRY(emit_link_tail(*chain_links_[i]));
    return {};
  }();
  // The lambda above catches early returns, so the entries are dropped after a failure as well as
  // after success.
  chain_links_.resize(first);
  return result;
}

// As the cases of `emit_expr` and the link printers begin.
template <class Derived>
Res EmitterBase<Derived>::emit_link_head(const kuv_ast::Expr& link) {
  using K = kuv_ast::Expr::Kind;
  const SourceSpan span = link.span();
  switch (link.kind()) {
    // Members are the framed links: comments and start position here, end position in
    // emit_link_tail.
    case K::Member:
      KUV_CODEGEN_TRY(derived().emit_leading_comments(span.lo, false));
      return derived().srcmap(span.lo);
    case K::Call:
      return derived().emit_call_head(std::get<kuv_ast::CallExpr>(link));
    // The remaining link kinds write comments but no start position, matching `start(false)` in
    // emit_expr.
    default:
      return derived().emit_leading_comments(span.lo, false);
  }
}

// As the link printers and the cases of `emit_expr` end.
template <class Derived>
Res EmitterBase<Derived>::emit_link_tail(const kuv_ast::Expr& link) {
  using K = kuv_ast::Expr::Kind;
  const SourceSpan span = link.span();
  switch (link.kind()) {
    case K::Member:
      KUV_CODEGEN_TRY(derived().emit_member_prop(std::get<kuv_ast::MemberExpr>(link).prop));
      // The end position that `framed` would have written had this link gone through emit_expr.
      KUV_CODEGEN_TRY(derived().srcmap(span.hi));
      break;
    case K::Call:
      KUV_CODEGEN_TRY(derived().emit_call_tail(std::get<kuv_ast::CallExpr>(link)));
      break;
    case K::TsNonNull:
      KUV_CODEGEN_TRY(derived().emit_ts_non_null_tail(std::get<kuv_ast::TsNonNullExpr>(link)));
      break;
    case K::TsAs:
      KUV_CODEGEN_TRY(derived().emit_ts_as_tail(std::get<kuv_ast::TsAsExpr>(link)));
      break;
    case K::TsSatisfies:
      KUV_CODEGEN_TRY(derived().emit_ts_satisfies_tail(std::get<kuv_ast::TsSatisfiesExpr>(link)));
      break;
    case K::OptChain:
      KUV_CODEGEN_TRY(
          derived().emit_opt_chain_tail(kuv_ast::get_node<kuv_ast::OptChainExpr>(link)));
      break;
    // Reached if chain_operand treats a kind as a link that has no case here.
    default:
      return unhandled("a chain link of another kind");
  }
  // Links taken in the loop never reach the end of emit_expr, so their trailing comments are asked
  // for here, after each link's own text.
  if (comments) return derived().emit_trailing_comments_of_pos(span.hi, true);
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::emit_unary_expr(const kuv_ast::UnaryExpr& expr) {
  using kuv_ast::UnaryOp;
  // These three operators are words and go out as keywords. The others are symbols.
  const bool word =
      expr.op == UnaryOp::TypeOf || expr.op == UnaryOp::Void || expr.op == UnaryOp::Delete;
  if (word) {
    KUV_CODEGEN_TRY(derived().keyword(expr.op.as_str()));
  } else {
    KUV_CODEGEN_TRY(derived().punct(expr.op.as_str()));
  }
  // Some operands need a real space: `typeof x` would fuse into one name, and `- -x` would turn
  // into a decrement. Where none is required, a word gets a formatting space and a symbol gets
  // nothing.
  if (should_emit_whitespace_before_operand(expr)) {
    KUV_CODEGEN_TRY(derived().space());
  } else if (word) {
    KUV_CODEGEN_TRY(derived().formatting_space());
  }
  return derived().emit_expr(*expr.arg);
}

// The operand prints on one side only: `++x` when `prefix` is set, `x++` otherwise.
template <class Derived>
Res EmitterBase<Derived>::emit_update_expr(const kuv_ast::UpdateExpr& expr) {
  if (expr.prefix) {
    KUV_CODEGEN_TRY(derived().writer->write_operator(std::nullopt, expr.op.as_str()));
    return derived().emit_expr(*expr.arg);
  }
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.arg));
  return derived().writer->write_operator(std::nullopt, expr.op.as_str());
}

// The object goes through emit_object so that a `new` there is printed as the object of the
// access. The second half is separate because emit_link_tail calls it alone.
template <class Derived>
Res EmitterBase<Derived>::emit_member_expr(const kuv_ast::MemberExpr& expr) {
  KUV_CODEGEN_TRY(derived().emit_object(*expr.obj));
  return derived().emit_member_prop(expr.prop);
}

// Adds no parentheses of its own, so a nested conditional or sequence is grouped only if the tree
// holds a ParenExpr around it.
template <class Derived>
Res EmitterBase<Derived>::emit_cond_expr(const kuv_ast::CondExpr& expr) {
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.test));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("?"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.cons));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct(":"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_expr(*expr.alt);
}

// Writes `a, b` without parentheses. Where a comma would already mean something else, the caller
// has to add them, as emit_class_prop_value does.
template <class Derived>
Res EmitterBase<Derived>::emit_seq_expr(const kuv_ast::SeqExpr& expr) {
  bool first = true;
  for (const auto& e : expr.exprs) {
    if (!first) {
      KUV_CODEGEN_TRY(derived().punct(","));
      KUV_CODEGEN_TRY(derived().formatting_space());
    }
    first = false;
    KUV_CODEGEN_TRY(derived().emit_expr(*e));
  }
  return {};
}

// Type arguments stand between the tag and the template, and the tag may itself be a `new`, hence
// emit_object.
template <class Derived>
Res EmitterBase<Derived>::emit_tagged_tpl(const kuv_ast::TaggedTpl& expr) {
  KUV_CODEGEN_TRY(derived().emit_object(*expr.tag));
  if (expr.type_params)
    KUV_CODEGEN_TRY(derived().emit_ts_type_param_instantiation(**expr.type_params));
  return derived().emit_template_for_tagged_template(expr.tpl);
}

template <class Derived>
Res EmitterBase<Derived>::emit_yield_expr(const kuv_ast::YieldExpr& expr) {
  KUV_CODEGEN_TRY(derived().keyword("yield"));
  if (expr.delegate) KUV_CODEGEN_TRY(derived().writer->write_operator(std::nullopt, "*"));
  // A bare `yield` ends here with no trailing space.
  if (!expr.arg) return {};
  // `yield x` needs a real space, or keyword and name would merge. After `*`, or before an operand
  // such as `[1]`, the text splits without one, so a formatting space will do.
  if (expr.delegate || !starts_with_alpha_num(**expr.arg)) {
    KUV_CODEGEN_TRY(derived().formatting_space());
  } else {
    KUV_CODEGEN_TRY(derived().space());
  }
  return derived().emit_expr(**expr.arg);
}

template <class Derived>
Res EmitterBase<Derived>::emit_meta_prop_expr(const kuv_ast::MetaPropExpr& expr) {
  // Any kind other than ImportMeta prints as `new.target`, so a third kind would need its own
  // test.
  return derived().keyword(expr.kind == kuv_ast::MetaPropKind::ImportMeta ? "import.meta"
                                                                          : "new.target");
}

template <class Derived>
Res EmitterBase<Derived>::emit_paren_expr(const kuv_ast::ParenExpr& expr) {
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.expr));
  // `hi` is one past the closing parenthesis: `(a)` spanning 5 to 8 maps the `)` to 7. A `hi` of 0
  // carries no position and is skipped.
  if (expr.span.hi.value != 0) KUV_CODEGEN_TRY(derived().writer->add_srcmap(expr.span.hi - 1));
  return derived().punct(")");
}

// Without parentheses the call's argument list would start a statement of
// its own. Parsed sources keep theirs as written; a bundle's fixer removes
// those JavaScript does not need.
template <class Derived>
Res EmitterBase<Derived>::emit_called_expr(const kuv_ast::Expr& expr) {
  // A function already inside a ParenExpr does not match any of these types, so it does not get a
  // second pair.
  if (std::holds_alternative<kuv_ast::FnExpr>(expr) ||
      std::holds_alternative<kuv_ast::Box<kuv_ast::ArrowExpr>>(expr) ||
      std::holds_alternative<kuv_ast::ClassExpr>(expr)) {
    KUV_CODEGEN_TRY(derived().punct("("));
    KUV_CODEGEN_TRY(derived().emit_expr(expr));
    return derived().punct(")");
  }
  return derived().emit_expr(expr);
}

// Prints `<T>x`. The type comes before the operand, so this kind cannot be a chain link, whose
// operand has to come first.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_assertion(const kuv_ast::TsTypeAssertion& expr) {
  KUV_CODEGEN_TRY(derived().punct("<"));
  KUV_CODEGEN_TRY(derived().emit_ts_type(*expr.type_ann));
  KUV_CODEGEN_TRY(derived().punct(">"));
  return derived().emit_expr(*expr.expr);
}

// The words `as const` are fixed here, unlike the cast in emit_ts_as_tail, whose keyword comes
// from the target.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_const_assertion(const kuv_ast::TsConstAssertion& expr) {
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.expr));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().keyword("as"));
  KUV_CODEGEN_TRY(derived().space());
  return derived().keyword("const");
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_instantiation(const kuv_ast::TsInstantiation& expr) {
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.expr));
  return derived().emit_ts_type_param_instantiation(*expr.type_args);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_satisfies_expr(const kuv_ast::TsSatisfiesExpr& expr) {
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.expr));
  return derived().emit_ts_satisfies_tail(expr);
}

// Kept apart from the operand so that emit_link_tail can add it to text already printed.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_satisfies_tail(const kuv_ast::TsSatisfiesExpr& expr) {
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().keyword("satisfies"));
  KUV_CODEGEN_TRY(derived().space());
  return derived().emit_ts_type(*expr.type_ann);
}

// An invalid node leaves the visible text `<invalid>` in the output, and the method does not
// itself report a failure.
template <class Derived>
Res EmitterBase<Derived>::emit_invalid(const kuv_ast::Invalid& node) {
  return derived().writer->write_str_lit(node.span, "<invalid>");
}

template <class Derived>
Res EmitterBase<Derived>::emit_block_stmt_or_expr(const kuv_ast::BlockStmtOrExpr& body) {
  if (const auto* block = std::get_if<kuv_ast::BlockStmt>(&body))
    return derived().emit_block_stmt(*block);
  // An expression body has no braces, so the indent is raised around it here and lowered again
  // afterwards.
  KUV_CODEGEN_TRY(derived().writer->increase_indent());
  KUV_CODEGEN_TRY(derived().emit_expr(*std::get<kuv_ast::Box<kuv_ast::Expr>>(body)));
  return derived().writer->decrease_indent();
}

template <class Derived>
Res EmitterBase<Derived>::emit_pat_or_expr(const kuv_ast::PatOrExpr& node) {
  if (const auto* expr = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&node))
    return derived().emit_expr(**expr);
  return derived().emit_pat(*std::get<kuv_ast::Box<kuv_ast::Pat>>(node));
}

// Writes only what follows the object, so the object must already be printed. A computed name such
// as `[k]` takes no dot and returns first.
template <class Derived>
Res EmitterBase<Derived>::emit_member_prop(const kuv_ast::MemberProp& prop) {
  if (const auto* computed = std::get_if<kuv_ast::ComputedPropName>(&prop)) {
    return derived().emit_computed_prop_name(*computed);
  }
  const BytePosition lo = prop.span().lo;
  // Comments are looked up one position before the name, where the dot stands in `a.b`: a name
  // starting at 12 asks at 11. A `lo` of 0 means no position and has nothing before it.
  if (lo.value != 0) KUV_CODEGEN_TRY(derived().emit_leading_comments(lo - 1, false));
  KUV_CODEGEN_TRY(derived().punct("."));
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&prop)) {
    return derived().emit_member_ident(*ident);
  }
  return derived().emit_private_name(std::get<kuv_ast::PrivateName>(prop));
}

template <class Derived>
Res EmitterBase<Derived>::emit_super_prop_expr(const kuv_ast::SuperPropExpr& expr) {
  KUV_CODEGEN_TRY(derived().emit_super(expr.obj));
  if (const auto* computed = std::get_if<kuv_ast::ComputedPropName>(&expr.prop)) {
    return derived().emit_computed_prop_name(*computed);
  }
  // Besides a computed name only a plain identifier is expected, and std::get throws on anything
  // else. The comment lookup before the dot works as in emit_member_prop.
  const auto& ident = std::get<kuv_ast::Ident>(expr.prop);
  if (ident.span.lo.value != 0) {
    KUV_CODEGEN_TRY(derived().emit_leading_comments(ident.span.lo - 1, false));
  }
  KUV_CODEGEN_TRY(derived().punct("."));
  return derived().emit_member_ident(ident);
}

// Split into head, callee and tail so that emit_chain can write many heads, then the innermost
// operand, then the tails. Text added directly to this method would be missing from long chains.
template <class Derived>
Res EmitterBase<Derived>::emit_call_expr(const kuv_ast::CallExpr& expr) {
  KUV_CODEGEN_TRY(derived().emit_call_head(expr));
  KUV_CODEGEN_TRY(derived().emit_callee(expr.callee));
  return derived().emit_call_tail(expr);
}

template <class Derived>
Res EmitterBase<Derived>::emit_call_head(const kuv_ast::CallExpr& expr) {
  // Must come first, or the previous statement's semicolon would land after this call's comments
  // and share its start position.
  KUV_CODEGEN_TRY(derived().writer->commit_pending_semi());
  KUV_CODEGEN_TRY(derived().emit_leading_comments(expr.span.lo, false));
  return derived().srcmap(expr.span.lo);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_non_null_expr(const kuv_ast::TsNonNullExpr& expr) {
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.expr));
  return derived().emit_ts_non_null_tail(expr);
}

// The operator depends on the target alone, so the node is not looked at and its parameter has no
// name.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_non_null_tail(const kuv_ast::TsNonNullExpr&) {
  return derived().punct(Derived::kSpelling.non_null_operator);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_as_expr(const kuv_ast::TsAsExpr& expr) {
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.expr));
  return derived().emit_ts_as_tail(expr);
}

// Prints ` as T` or the target's own cast word. The spaces are real ones because word, operand and
// type would otherwise merge.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_as_tail(const kuv_ast::TsAsExpr& expr) {
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().keyword(Derived::kSpelling.cast_keyword));
  KUV_CODEGEN_TRY(derived().space());
  return derived().emit_ts_type(*expr.type_ann);
}

// Passes the node's own span along with the keyword, so no separate position is written here.
template <class Derived>
Res EmitterBase<Derived>::emit_super(const kuv_ast::Super& node) {
  return derived().writer->write_keyword(node.span, "super");
}

template <class Derived>
Res EmitterBase<Derived>::emit_import_callee(const kuv_ast::Import& node) {
  return derived().writer->write_keyword(node.span, "import");
}

// Prints the operator and the right side. The left side must already be out and is examined here
// only to decide on the space before the operator.
template <class Derived>
Res EmitterBase<Derived>::emit_bin_expr_trailing(const kuv_ast::BinExpr& expr) {
  using kuv_ast::BinaryOp;
  const BinaryOp op = expr.op;
  const bool bit = is_bin_bit_op(op.as_str());
  const bool word = op == BinaryOp::In || op == BinaryOp::InstanceOf;
  // Unminified output always gets the space. Minified output keeps it for bit operators, for `in`
  // and `instanceof` after a letter or digit, and after a postfix decrement when the operator
  // starts with `>`. In that last case `a-- > b` would shrink to `a-->b`, and JavaScript can take
  // `-->` for the start of a comment.
  if (!config.minify || bit || (word && ends_with_alpha_num(*expr.left)) ||
      (!word && is_postfix_decrement(*expr.left) &&
       (op == BinaryOp::Gt || op == BinaryOp::GtEq || op == BinaryOp::RShift ||
        op == BinaryOp::ZeroFillRShift))) {
    KUV_CODEGEN_TRY(derived().space());
  }
  // `instanceof` is the one operator reworded here, as `is`. The others keep their own spelling.
  if (op == BinaryOp::InstanceOf) {
    KUV_CODEGEN_TRY(derived().keyword("is"));
  } else {
    KUV_CODEGEN_TRY(derived().writer->write_operator(std::nullopt, op.as_str()));
  }
  const kuv_ast::Expr& right = *expr.right;
  // Mirrors the test above for the right side. In `a - -b`, for example, dropping the space would
  // join the two signs into `--`.
  if (!config.minify || bit || (word && starts_with_alpha_num(right)) ||
      (!word && require_space_before_rhs(right, op))) {
    KUV_CODEGEN_TRY(derived().space());
  }
  return derived().emit_bin_right(right, op);
}

template <class Derived>
Res EmitterBase<Derived>::emit_callee(const kuv_ast::Callee& callee) {
  if (const auto* s = std::get_if<kuv_ast::Super>(&callee)) {
    KUV_CODEGEN_TRY(derived().emit_super(*s));
    // A target may need extra text after `super` when it is called. With an empty suffix the
    // branch is dropped at compile time and nothing more is printed.
    if constexpr (!Derived::kSpelling.super_call_suffix.empty()) {
      return derived().punct(Derived::kSpelling.super_call_suffix);
    } else {
      return {};
    }
  }
  if (const auto* i = std::get_if<kuv_ast::Import>(&callee)) {
    return derived().emit_import_callee(*i);
  }
  const kuv_ast::Expr& e = *std::get<kuv_ast::Box<kuv_ast::Expr>>(callee);
  // Checked before emit_called_expr, which would send a `new` through emit_expr and print it as a
  // standalone one.
  if (const auto* n = std::get_if<kuv_ast::NewExpr>(&e)) return derived().emit_new(*n, false);
  return derived().emit_called_expr(e);
}

// A `new` object, callee or tag is the callee of its own call.
template <class Derived>
Res EmitterBase<Derived>::emit_object(const kuv_ast::Expr& obj) {
  if (const auto* n = std::get_if<kuv_ast::NewExpr>(&obj)) return derived().emit_new(*n, false);
  return derived().emit_expr(obj);
}

template <class Derived>
Res EmitterBase<Derived>::emit_array_lit(const kuv_ast::ArrayLit& expr) {
  // The brackets come from the target's spelling table and are written around the list, which
  // prints only the elements.
  KUV_CODEGEN_TRY(derived().punct(Derived::kSpelling.array_lit_open));
  ListFormat format = ListFormat::PreserveLines | ListFormat::CommaSeparated |
                      ListFormat::IndentItems | ListFormat::SpaceBetweenItems |
                      ListFormat::SquareBrackets;
  // An element that is not set is a hole. In JavaScript one final comma adds no element, so an
  // array of `1` and a hole must print as `[1,,]`, because `[1,]` has only one element. The flag
  // keeps that last comma.
  if (!expr.elems.empty() && !expr.elems.back()) format |= ListFormat::AlwaysTrailingComma;
  KUV_CODEGEN_TRY(derived().emit_list(expr.span, expr.elems, format));
  return derived().punct(Derived::kSpelling.array_lit_close);
}

// Prints the callee and its type arguments, leaving the argument list to the caller. The pending
// semicolon goes out before comments and position, for the same reason as in emit_call_head.
template <class Derived>
Res EmitterBase<Derived>::emit_new_callee(const kuv_ast::NewExpr& expr) {
  KUV_CODEGEN_TRY(derived().writer->commit_pending_semi());
  KUV_CODEGEN_TRY(derived().emit_leading_comments(expr.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(expr.span.lo));
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.callee));
  return emit_type_args(derived(), expr.type_args);
}

}  // namespace kuv_codegen
