/*
 * Follows the nesting of braces, parentheses, templates, function and class expressions and JSX
 * tags, and derives from it whether an expression may begin next. `State::update` settles the
 * common tokens inline and hands the rest to `update_other`, which records the token's class,
 * pushes or pops contexts and sets `expr_allowed`. For a `{` it asks `is_brace_block`, which
 * judges by the previous token, the line break and the stack. Tokens must come in source order,
 * since each step reads what the one before left.
 */
#include "kuv_parser/lexer/state.hpp"

#include <array>

namespace kuv_parser {

namespace {

using lexer::state::detail::kClassOfKind;

// `TokenClass::of`, inline in `State::update`.
inline TokenClass classify(const Token& token) {
  if (const Word* w = token.word()) {
    TokenClass c;
    if (w->is_keyword()) {
      c.kind = TokenClass::Keyword;
      c.keyword = w->as_keyword();
      return c;
    }
    // A name, `null`, `true` or `false`: only a name may have a comment trail it.
    c.kind = TokenClass::Other;
    c.before_expr = false;
    c.can_have_trailing_comment = w->is_ident();
    return c;
  }
  TokenClass c = kClassOfKind[static_cast<int>(token.kind())];
  // The table knows only the kind; without this, each operator would keep the default `EqEq`.
  if (c.kind == TokenClass::BinOp) c.op = token.get_if<tok::BinOp>()->op;
  return c;
}

}  // namespace

TokenClass TokenClass::of(const Token& token) { return classify(token); }

bool TokenClass::precedes_expr() const {
  switch (kind) {
    case Template:
    case Dot:
    case RParen:
    case JSXName:
    case JSXTagStart:
    case JSXTagEnd:
      return false;
    case Colon:
    case LBrace:
    case Semi:
    case BinOp:
    case JSXText:
    case Arrow:
      return true;
    case Keyword:
      return keyword_before_expr(keyword);
    // Kinds without a class of their own, such as `(` and `}`, bring the answer along in this
    // flag.
    case Other:
      return before_expr;
  }
  return false;
}

bool TokenContexts::is_brace_block(const std::optional<TokenClass>& prev, bool had_line_break,
                                   bool expr_allowed) const {
  if (prev && prev->kind == TokenClass::Colon) {
    // In a block the colon ends a label, as in `a: {`; in an object it precedes a property's
    // value. In `(x ? y : {})` neither holds, and the general rule gives an expression.
    if (current_is(TokenContext::BraceStmt)) return true;
    if (current_is(TokenContext::BraceExpr)) return false;
    // Otherwise fall through to the general rule below.
  } else {
    if (!prev) return true;
    switch (prev->kind) {
      case TokenClass::LBrace: {
        if (stack_.empty()) return false;
        if (stack_.back().kind == TokenContext::BraceExpr && stack_.size() >= 2 &&
            stack_[stack_.size() - 2].kind == TokenContext::JSXOpeningTag) {
          return true;
        }
        // Otherwise the second of two adjacent braces takes the kind of the first.
        return stack_.back().kind == TokenContext::BraceStmt;
      }
      case TokenClass::RParen:
      case TokenClass::Semi:
      case TokenClass::Arrow:
        return true;
      case TokenClass::BinOp:
        // These two settle it at once; after another operator, as in `a + {`, the general rule
        // finds an expression.
        if (prev->op == BinOpToken::Lt || prev->op == BinOpToken::Gt) return true;
        break;
      case TokenClass::Keyword:
        if (prev->keyword == Keyword::Else) return true;
        // A line break after `return` ends the statement, so the brace on the next line opens a
        // block, not the returned object.
        if (prev->keyword == Keyword::Return || prev->keyword == Keyword::Yield)
          return had_line_break;
        break;
      default:
        break;
    }
  }
  if (!expr_allowed) return true;
  // Where an expression may begin the brace opens one, unless a token that ends a value came on an
  // earlier line: the brace then starts a new statement.
  return prev && prev->kind == TokenClass::Other && !prev->before_expr && had_line_break;
}

namespace lexer::state {

State::State(BytePosition start_pos, Syntax syn) : prev_end(start_pos), syntax(syn) {
  // The top level reads as a statement block; the length tests in `update_other` keep this bottom
  // entry in place.
  if (syn.jsx()) context.push(TokenContext{TokenContext::BraceStmt, false, {}});
}

void State::update_other(BytePosition start, const Token& token) {
  // Copied before the member is overwritten, as the rules below ask about the token before this
  // one.
  const std::optional<TokenClass> prev = prev_token_class;
  const TokenKind kind = token.kind();

  // Words but `function` and `class`, the plain kinds, `:`, the common
  // parentheses and braces and all binary operators but a `/` in JSX took
  // the inline part of `update`: what is left is dispatched on the kind
  // first, so each rule reads only what it needs.
  if (kind == TokenKind::Word) {
    const Keyword kw = token.word()->as_keyword();
    TokenClass c;
    c.kind = TokenClass::Keyword;
    c.keyword = kw;
    prev_token_class = c;
    // After `.` it is a property name.
    if (!(prev && prev->kind == TokenClass::Dot) && expr_allowed &&
        !context.is_brace_block(prev, had_line_break, true)) {
      // Where a `{` would open a block, `function` starts a declaration and gets no entry. In `a +
      // function () {}` it would not, so `FnExpr` stays on the stack until the body's `}` removes
      // it.
      context.push(TokenContext{
          kw == Keyword::Function ? TokenContext::FnExpr : TokenContext::ClassExpr, false, {}});
    }
    expr_allowed = false;
    return;
  }

  TokenClass cls = lexer::state::detail::kClassOfKind[static_cast<int>(kind)];
  if (cls.kind == TokenClass::BinOp) cls.op = token.get_if<tok::BinOp>()->op;
  prev_token_class = cls;

  switch (kind) {
    case TokenKind::RParen:
    case TokenKind::RBrace: {
      if (context.len() <= 1) {
        // With one entry nothing is popped. An empty stack (only reachable
        // through an unmatched JSX closing tag) behaves the same way.
        expr_allowed = true;
        return;
      }
      const TokenContext::Kind out = context.pop_kind();
      if (out == TokenContext::BraceStmt && (context.current_is(TokenContext::FnExpr) ||
                                             context.current_is(TokenContext::ClassExpr))) {
        context.pop_kind();
        expr_allowed = false;
        return;
      }
      if (out == TokenContext::TplQuasi) {
        // After the `}` of a `${` the template's text goes on; after that of a JSX child,
        // `JSXExpr` is on top and an expression may begin.
        expr_allowed = !context.current_is(TokenContext::Tpl);
        return;
      }
      expr_allowed = out == TokenContext::BraceStmt || out == TokenContext::ParenStmt ||
                     out == TokenContext::JSXOpeningTag || out == TokenContext::JSXClosingTag;
      return;
    }
    case TokenKind::LBrace: {
      const bool jsx = syntax.jsx();
      if (jsx && context.current_is(TokenContext::JSXOpeningTag)) {
        context.push(TokenContext{TokenContext::BraceExpr, false, {}});
      } else if (jsx && context.current_is(TokenContext::JSXExpr)) {
        context.push(TokenContext{TokenContext::TplQuasi, false, {}});
      } else {
        // `expr_allowed` still holds what the previous token left, so it is read here before being
        // set below.
        context.push(TokenContext{context.is_brace_block(prev, had_line_break, expr_allowed)
                                      ? TokenContext::BraceStmt
                                      : TokenContext::BraceExpr,
                                  false,
                                  {}});
      }
      expr_allowed = true;
      return;
    }
    case TokenKind::BinOp:
      // The `<` already pushed two entries as for a new element; `</` takes both back and marks a
      // closing tag over the element being closed. In a top-level `<a></a>` the stack goes from
      // four entries to two, then three, and the final `>` leaves one.
      if (syntax.jsx() && cls.op == BinOpToken::Div && prev &&
          prev->kind == TokenClass::JSXTagStart) {
        // The bottom entry is never popped (see the tag end below).
        if (context.len() > 1) context.pop_kind();
        if (context.len() > 1) context.pop_kind();
        context.push(TokenContext{TokenContext::JSXClosingTag, false, {}});
        expr_allowed = false;
        return;
      }
      expr_allowed = true;
      return;
    case TokenKind::DollarLBrace:
      context.push(TokenContext{TokenContext::TplQuasi, false, {}});
      expr_allowed = true;
      return;
    case TokenKind::LParen: {
      // The word before decides what may follow the `)`: an expression after `if (x)`, none after
      // `return (x)`. The `for` mark lets `of` be recognised in the loop's head.
      if (prev && prev->is_keyword(Keyword::For)) {
        context.push(TokenContext::paren_stmt(true));
      } else if (prev && (prev->is_keyword(Keyword::If) || prev->is_keyword(Keyword::While) ||
                          prev->is_keyword(Keyword::With))) {
        context.push(TokenContext::paren_stmt(false));
      } else {
        context.push(TokenContext{TokenContext::ParenExpr, false, {}});
      }
      expr_allowed = true;
      return;
    }
    // In `++a` an operand may follow and in `a++` none may, so the answer from before the operator
    // still holds.
    case TokenKind::PlusPlus:
    case TokenKind::MinusMinus:
      // `expr_allowed` stays as it was.
      return;
    case TokenKind::BackQuote:
      // Inside a `${` the top entry is `TplQuasi`, so a backquote there opens a nested template
      // instead of closing the outer one.
      if (context.current_is(TokenContext::Tpl)) {
        context.pop_kind();
      } else {
        context.push(TokenContext::tpl(start));
      }
      expr_allowed = false;
      return;
    case TokenKind::JSXTagStart:
      // The lower entry stands for the element and the upper for its tag: the `>` of an opening
      // tag pops only the upper, leaving `JSXExpr` for the children.
      context.push(TokenContext{TokenContext::JSXExpr, false, {}});
      context.push(TokenContext{TokenContext::JSXOpeningTag, false, {}});
      expr_allowed = false;
      return;
    case TokenKind::JSXTagEnd: {
      // A closing tag with no element open (`</a>` at the top) would pop the
      // bottom entry and leave later braces and parentheses an empty stack;
      // the bottom entry stays instead, as with a one-entry stack.
      if (context.len() <= 1) {
        expr_allowed = true;
        return;
      }
      const TokenContext::Kind out = context.pop_kind();
      if (out == TokenContext::JSXClosingTag ||
          (out == TokenContext::JSXOpeningTag && prev && prev->is_bin_op(BinOpToken::Div))) {
        // The element ends here, by `</a>` or `<a/>`, so its `JSXExpr` goes too; an expression may
        // follow only among a parent's children.
        if (context.len() > 1) context.pop_kind();
        expr_allowed = context.current_is(TokenContext::JSXExpr);
        return;
      }
      expr_allowed = true;
      return;
    }
    default:
      expr_allowed = Token::kind_before_expr(kind);
      return;
  }
}

}  // namespace lexer::state
}  // namespace kuv_parser
