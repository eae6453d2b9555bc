// JSX elements and fragments: tag names (plain, namespaced `a:b`, member
// `a.b.c`), attributes (strings, expression containers, nested elements and
// spreads), children (text, containers, spread children, nested elements)
// and the match of the closing tag against the opening one.
//
// The parser pushes no token contexts of its own: the lexer switches between
// JSX text, tag and ordinary tokens by the JSX tokens it produces. The one
// context flag changed here is `forced_jsx`, set for an element that began
// with a `<` operator token (the lexer did not see a tag start there, so
// names and the tag end arrive as ordinary tokens).
#include <string>
#include <utility>
#include <vector>

#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Ident;

namespace {

// An element or fragment in any of the places that hold one.
template <class Holder>
Holder hold(JSXElementOrFragment node) {
  if (auto* fragment = std::get_if<kuv_ast::JSXFragment>(&node))
    return Holder(std::move(*fragment));
  return Holder(std::move(std::get<Box<kuv_ast::JSXElement>>(node)));
}

// The name as a tag, for the member-expression object it becomes when a `.`
// follows.
kuv_ast::JSXObject as_object(kuv_ast::JSXElementName name) {
  if (auto* member = std::get_if<kuv_ast::JSXMemberExpr>(&name)) {
    return kuv_ast::JSXObject(Box<kuv_ast::JSXMemberExpr>(std::move(*member)));
  }
  return kuv_ast::JSXObject(std::move(std::get<Ident>(name)));
}

}  // namespace

// ---- Qualified names ------------------------------------------------------------------

InternedStr get_qualified_jsx_name(const kuv_ast::JSXElementName& name) {
  if (const auto* ident = std::get_if<Ident>(&name)) return ident->sym;
  if (const auto* ns = std::get_if<kuv_ast::JSXNamespacedName>(&name)) {
    std::string text(ns->ns.sym.str());
    text.push_back(':');
    text.append(ns->name.sym.str());
    return InternedStr(text);
  }
  // A member chain, walked without recursion: the properties from the
  // outermost in, then the innermost object.
  const auto& member = std::get<kuv_ast::JSXMemberExpr>(name);
  std::vector<const Ident*> props;
  const kuv_ast::JSXMemberExpr* cur = &member;
  const Ident* root = nullptr;
  while (root == nullptr) {
    props.push_back(&cur->prop);
    if (const auto* inner = std::get_if<Box<kuv_ast::JSXMemberExpr>>(&cur->obj)) {
      cur = &**inner;
    } else {
      root = &std::get<Ident>(cur->obj);
    }
  }
  std::string text(root->sym.str());
  for (auto it = props.rbegin(); it != props.rend(); ++it) {
    text.push_back('.');
    text.append((*it)->sym.str());
  }
  return InternedStr(text);
}

// ---- Names --------------------------------------------------------------------------

PResult<Ident> Parser::parse_jsx_ident() {
  KUV_TRY(const Token* token, cur_required());
  if (const auto* name = token->get_if<tok::JSXName>()) {
    InternedStr sym = name->name;
    TokenAndSpan consumed = bump();
    Ident ident;
    ident.span = consumed.span;
    ident.sym = std::move(sym);
    return ident;
  }
  if (ctx().forced_jsx) return parse_ident(!ctx().in_generator, !ctx().in_async);
  return std::unexpected(unexpected("jsx identifier"));
}

PResult<kuv_ast::JSXAttrName> Parser::parse_jsx_namespaced_name() {
  KUV_TRY(Ident ns, parse_jsx_ident());
  if (!eat(TokenKind::Colon)) return kuv_ast::JSXAttrName(std::move(ns));
  KUV_TRY(Ident name, parse_jsx_ident());
  return kuv_ast::JSXAttrName(
      kuv_ast::JSXNamespacedName{.ns = std::move(ns), .name = std::move(name)});
}

PResult<kuv_ast::JSXElementName> Parser::parse_jsx_element_name() {
  KUV_TRY(kuv_ast::JSXAttrName first, parse_jsx_namespaced_name());
  if (auto* ns = std::get_if<kuv_ast::JSXNamespacedName>(&first)) {
    // `a:b.c` has no tree form: a namespaced name cannot be the object of a
    // member name, so the `.` is refused where it stands.
    if (is(TokenKind::Dot)) return std::unexpected(unexpected("> (jsx closing tag)"));
    return kuv_ast::JSXElementName(std::move(*ns));
  }
  kuv_ast::JSXElementName name(std::move(std::get<Ident>(first)));
  // Chains nest to the left; each link deepens the tree by one.
  ChainLinks links(*this, ChainLinks::Order::Counted);
  while (is(TokenKind::Dot)) {
    links.begin_link();
    advance();
    KUV_TRY(Ident prop, parse_jsx_ident());
    name = kuv_ast::JSXElementName(
        kuv_ast::JSXMemberExpr{.obj = as_object(std::move(name)), .prop = std::move(prop)});
    KUV_TRY_VOID(links.end_link());
  }
  return name;
}

// ---- Expression containers and text ------------------------------------------------

PResult<kuv_ast::JSXExprContainer> Parser::parse_jsx_expr_container() {
  const BytePosition start = cur_pos();
  KUV_TRY_VOID(expect(TokenKind::LBrace));
  kuv_ast::JSXExpr expr;
  if (is(TokenKind::RBrace)) {
    const BytePosition at = cur_pos();
    expr = kuv_ast::JSXExpr(kuv_ast::JSXEmptyExpr{.span = SourceSpan(at, at)});
  } else {
    KUV_TRY(Box<Expr> inner, parse_expr());
    expr = kuv_ast::JSXExpr(std::move(inner));
  }
  KUV_TRY_VOID(expect(TokenKind::RBrace));
  return kuv_ast::JSXExprContainer{.span = span(start), .expr = std::move(expr)};
}

PResult<kuv_ast::JSXText> Parser::parse_jsx_text() {
  KUV_TRY(const Token* token, cur_required());
  if (!token->is(TokenKind::JSXText)) return std::unexpected(unexpected("jsx text"));
  TokenAndSpan consumed = bump();
  NodeText text = std::move(consumed.token.get_if<tok::JSXText>()->raw);
  kuv_ast::JSXText node;
  node.span = consumed.span;
  node.value = text;
  node.raw = std::move(text);
  return node;
}

// ---- Tags ------------------------------------------------------------------------------

PResult<JSXOpeningElementOrFragment> Parser::parse_jsx_opening_element_at(BytePosition start) {
  if (is(TokenKind::JSXTagEnd)) {
    advance();
    return kuv_ast::JSXOpeningFragment{.span = span(start)};
  }

  kuv_ast::JSXOpeningElement opening;
  KUV_TRY(opening.name, parse_jsx_element_name());

  // `<C<T> ...>`: type arguments when they parse; otherwise the `<` is read
  // on as if none had been tried.
  if (syntax().typescript() && is_type_args_open()) {
    KUV_TRY(opening.type_args,
            try_parse_ts(
                [](Parser& p) -> PResult<std::optional<Box<kuv_ast::TsTypeParamInstantiation>>> {
                  KUV_TRY(auto args, p.parse_ts_type_args());
                  return std::optional<Box<kuv_ast::TsTypeParamInstantiation>>(std::move(args));
                }));
  }

  for (;;) {
    const Token* token = input_.cur_token();
    if (token == nullptr) break;
    if (token->is(TokenKind::Error)) {
      KUV_TRY(const Token* bad, cur_required());
      (void)bad;
    }
    if (token->is_bin_op(BinOpToken::Div) || token->is(TokenKind::JSXTagEnd)) break;
    // In a forced element the tag ends with a `>` operator; read as an
    // attribute name it would fail every forced tag that is not
    // self-closing.
    if (ctx().forced_jsx && token->is_bin_op(BinOpToken::Gt)) break;

    if (token->is(TokenKind::LBrace)) {
      // `{...props}`
      advance();
      const SourceSpan dots = input_.cur_span();
      KUV_TRY_VOID(expect(TokenKind::DotDotDot));
      KUV_TRY(Box<Expr> expr, parse_assignment_expr());
      KUV_TRY_VOID(expect(TokenKind::RBrace));
      opening.attrs.emplace_back(
          kuv_ast::SpreadElement{.dot3_token = dots, .expr = std::move(expr)});
      continue;
    }

    const BytePosition attr_start = cur_pos();
    kuv_ast::JSXAttr attr;
    KUV_TRY(attr.name, parse_jsx_namespaced_name());
    if (const Token* eq = input_.cur_token();
        eq != nullptr && eq->is_assign_op(kuv_ast::AssignOp::Assign)) {
      advance();
      const BytePosition value_start = cur_pos();
      KUV_TRY(const Token* value, cur_required());
      if (value->is(TokenKind::LBrace)) {
        KUV_TRY(kuv_ast::JSXExprContainer container, parse_jsx_expr_container());
        if (std::holds_alternative<kuv_ast::JSXEmptyExpr>(container.expr)) {
          return fail(container.span, SyntaxError::EmptyJSXAttr);
        }
        attr.value = kuv_ast::JSXAttrValue(std::move(container));
      } else if (value->is(TokenKind::Str)) {
        KUV_TRY(kuv_ast::Lit lit, parse_lit());
        attr.value = kuv_ast::JSXAttrValue(std::move(lit));
      } else if (value->is(TokenKind::JSXTagStart)) {
        KUV_TRY(JSXElementOrFragment element, parse_jsx_element_at(value_start));
        attr.value = hold<kuv_ast::JSXAttrValue>(std::move(element));
      } else {
        return fail(input_.cur_span(), SyntaxError::InvalidJSXValue);
      }
    }
    attr.span = span(attr_start);
    opening.attrs.emplace_back(std::move(attr));
  }

  if (is_bin_op(BinOpToken::Div)) {
    advance();
    opening.self_closing = true;
  }
  // At most one token ends the tag.
  if (is(TokenKind::JSXTagEnd) || (ctx().forced_jsx && is_bin_op(BinOpToken::Gt))) {
    advance();
  } else {
    // A lexing error where the tag end should be is reported as itself.
    KUV_TRY(const Token* found, cur_required());
    (void)found;
    return std::unexpected(unexpected("> (jsx closing tag)"));
  }
  opening.span = span(start);
  return opening;
}

PResult<JSXClosingElementOrFragment> Parser::parse_jsx_closing_element_at(BytePosition start) {
  if (is(TokenKind::JSXTagEnd)) {
    advance();
    return kuv_ast::JSXClosingFragment{.span = span(start)};
  }
  KUV_TRY(kuv_ast::JSXElementName name, parse_jsx_element_name());
  KUV_TRY_VOID(expect(TokenKind::JSXTagEnd));
  return kuv_ast::JSXClosingElement{.span = span(start), .name = std::move(name)};
}

// ---- Elements --------------------------------------------------------------------------

PResult<JSXElementOrFragment> Parser::parse_jsx_element_at(BytePosition start_pos) {
  KUV_TRY(auto depth, enter_nesting());
  KUV_TRY(const Token* token, cur_required());
  const BytePosition start = cur_pos();
  const bool forced = token->is_bin_op(BinOpToken::Lt);
  advance();

  Context forced_ctx = ctx();
  forced_ctx.forced_jsx = forced;
  WithCtx guard(*this, forced_ctx);

  KUV_TRY(JSXOpeningElementOrFragment opening, parse_jsx_opening_element_at(start_pos));
  auto* opening_element = std::get_if<kuv_ast::JSXOpeningElement>(&opening);

  std::vector<kuv_ast::JSXElementChild> children;
  std::optional<JSXClosingElementOrFragment> closing;
  if (opening_element == nullptr || !opening_element->self_closing) {
    for (;;) {
      KUV_TRY(const Token* child, cur_required());
      if (child->is(TokenKind::JSXTagStart)) {
        const BytePosition child_start = cur_pos();
        const Token* next = input_.peek();
        if (next != nullptr && next->is_bin_op(BinOpToken::Div)) {
          advance();
          KUV_TRY(const Token* slash, cur_required());
          (void)slash;
          advance();
          KUV_TRY(closing, parse_jsx_closing_element_at(child_start));
          break;
        }
        KUV_TRY(JSXElementOrFragment nested, parse_jsx_element_at(child_start));
        children.push_back(hold<kuv_ast::JSXElementChild>(std::move(nested)));
      } else if (child->is(TokenKind::JSXText)) {
        KUV_TRY(kuv_ast::JSXText text, parse_jsx_text());
        children.emplace_back(std::move(text));
      } else if (child->is(TokenKind::LBrace)) {
        const Token* next = input_.peek();
        if (next != nullptr && next->is(TokenKind::DotDotDot)) {
          const BytePosition spread_start = cur_pos();
          KUV_TRY_VOID(expect(TokenKind::LBrace));
          KUV_TRY_VOID(expect(TokenKind::DotDotDot));
          KUV_TRY(Box<Expr> expr, parse_expr());
          KUV_TRY_VOID(expect(TokenKind::RBrace));
          children.emplace_back(
              kuv_ast::JSXSpreadChild{.span = span(spread_start), .expr = std::move(expr)});
        } else {
          KUV_TRY(kuv_ast::JSXExprContainer container, parse_jsx_expr_container());
          children.emplace_back(std::move(container));
        }
      } else {
        return std::unexpected(unexpected("< (jsx tag start), jsx text or {"));
      }
    }
  }

  if (opening_element == nullptr) {
    auto* closing_fragment = std::get_if<kuv_ast::JSXClosingFragment>(&*closing);
    if (closing_fragment == nullptr) {
      return fail(std::get<kuv_ast::JSXClosingElement>(*closing).span,
                  SyntaxError::JSXExpectedClosingTagForLtGt);
    }
    kuv_ast::JSXFragment fragment;
    fragment.opening = std::get<kuv_ast::JSXOpeningFragment>(opening);
    fragment.children = std::move(children);
    fragment.closing = *closing_fragment;
    fragment.span = span(start);
    return JSXElementOrFragment(std::move(fragment));
  }

  Box<kuv_ast::JSXElement> element(kuv_ast::JSXElement{});
  if (closing) {
    auto* closing_element = std::get_if<kuv_ast::JSXClosingElement>(&*closing);
    const InternedStr opening_name = get_qualified_jsx_name(opening_element->name);
    if (closing_element == nullptr) {
      return fail(std::get<kuv_ast::JSXClosingFragment>(*closing).span,
                  SyntaxError::jsx_expected_closing_tag(opening_name));
    }
    if (get_qualified_jsx_name(closing_element->name) != opening_name) {
      return fail(closing_element->span, SyntaxError::jsx_expected_closing_tag(opening_name));
    }
    element->closing = std::move(*closing_element);
  }
  element->opening = std::move(*opening_element);
  element->children = std::move(children);
  element->span = span(start);
  return JSXElementOrFragment(std::move(element));
}

PResult<Box<Expr>> Parser::parse_jsx_element() {
  KUV_TRY(JSXElementOrFragment node, parse_jsx_element_at(cur_pos()));
  return Box<Expr>(hold<Expr>(std::move(node)));
}

}  // namespace kuv_parser
