// Primary expressions: the bottom of the expression chain. Most forms are
// handed to the grammar that owns them (literals, templates, objects,
// parentheses and arrows, functions, classes); this file builds `this`, array
// literals, regular expressions, identifier references, single-parameter
// arrows, `async as T` and private names.
#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using parser::expr_detail::boxed;
using parser::expr_detail::boxed_with;
using parser::expr_detail::parse_single_param_arrow;

namespace {

// The words `null`, `true` and `false` have word kinds of their own, so they are tested here and
// not as keywords. Regular expressions are absent because at this point the lexer has produced
// only `/` or `/=`; `parse_primary_expr` rereads those further down.
bool is_literal_token(const Token& token) {
  if (token.is(TokenKind::Str) || token.is(TokenKind::Num) || token.is(TokenKind::BigInt))
    return true;
  const Word* word = token.word();
  return word != nullptr && (word->kind() == Word::Kind::Null || word->kind() == Word::Kind::True ||
                             word->kind() == Word::Kind::False);
}

// Records the flag errors of a regular-expression literal: unknown flag
// characters once, and the first known flag that repeats once.
void check_regex_flags(Parser& p, std::string_view flags, SourceSpan span) {
  static constexpr std::string_view kKnown = "dgimsuy";
  bool unknown = false;
  // One slot for each character of `kKnown`, at the same index, so a flag added to that string
  // gets its slot without another change.
  bool seen[kKnown.size()] = {};
  std::optional<char> duplicate;
  for (char c : flags) {
    const size_t index = kKnown.find(c);
    if (index == std::string_view::npos) {
      unknown = true;
      continue;
    }
    // The test comes before the mark, so a first occurrence does not count as a repeat. For
    // `gxgii`, `x` sets `unknown`, the second `g` becomes `duplicate`, and the second `i` is
    // ignored because `duplicate` is already set: two errors in all, both on the span passed in.
    if (seen[index] && !duplicate) duplicate = c;
    seen[index] = true;
  }
  if (unknown) p.emit_err(span, SyntaxError::UnknownRegExpFlags);
  if (duplicate)
    p.emit_err(span, SyntaxError::duplicated_reg_exp_flags(static_cast<char32_t>(*duplicate)));
}

}  // namespace

// The array literal at the current `[`.
static PResult<Box<Expr>> parse_array_lit(Parser& p) {
  const BytePosition start = p.cur_pos();
  // The level is held by `depth` until the function returns, so nested arrays such as `[[[` count
  // against the nesting limit while their elements are being read.
  KUV_TRY(auto depth, p.enter_nesting());
  Context c = p.ctx();
  c.set_expect_colon(false);
  WithCtx guard(p, c);
  p.advance();

  std::vector<std::optional<kuv_ast::ExprOrSpread>> elems;
  while (p.input().cur_token() != nullptr && !p.is(TokenKind::RBracket)) {
    // A comma where an element should begin is a hole. `[a,,b]` gives `a`, a hole, `b`: the first
    // comma is consumed after `a` below, the second arrives here. `[,]` gives one hole, and `[a,]`
    // gives just `a`.
    if (p.is(TokenKind::Comma)) {
      p.advance();
      elems.emplace_back(std::nullopt);
      continue;
    }
    {
      // Inside the brackets `in` is an operator again, even when the array stands in a `for` head.
      // The block ends the guard before the separator is examined.
      WithCtx in = p.include_in_expr(true);
      KUV_TRY(auto elem, p.parse_expr_or_spread());
      elems.emplace_back(std::move(elem));
    }
    // At the end of the input the closing `]` is what is missing.
    if (p.input().cur_token() == nullptr || p.is(TokenKind::RBracket)) break;
    if (p.is(TokenKind::Comma)) {
      // The span must be taken before `advance` moves past the comma. It is recorded under the
      // position of the `[`, and only when the comma follows an element: in `[a,,]` the last comma
      // makes a hole and is not recorded.
      const SourceSpan comma = p.input().cur_span();
      p.advance();
      if (p.is(TokenKind::RBracket)) p.state().trailing_commas.insert(start, comma);
      continue;
    }
    // The current token is neither a comma, nor `]`, nor the end of the input, so this call is
    // here to produce the error for a missing separator, as in `[a b]`.
    KUV_TRY_VOID(p.expect(TokenKind::Comma));
  }
  KUV_TRY_VOID(p.expect(TokenKind::RBracket));
  return boxed(p, kuv_ast::ArrayLit{.span = p.span(start), .elems = std::move(elems)});
}

// The caller has read the parameter and must have checked that the current token is `=>`, since
// the first step consumes that token without a test.
PResult<Box<Expr>> parser::expr_detail::parse_single_param_arrow(Parser& p, BytePosition start,
                                                                 kuv_ast::Ident ident) {
  p.advance();
  // The error is emitted, not returned, so the body is still parsed and an arrow node is still
  // built.
  if (p.ctx().strict && (KnownWord("eval").is(ident.sym) || KnownWord("arguments").is(ident.sym))) {
    p.emit_strict_mode_err(ident.span, SyntaxError::EvalAndArgumentsInStrict);
  }
  // The body may itself be an arrow, as in `a => b => c`, so each arrow takes one nesting level
  // while its body is read.
  KUV_TRY(auto depth, p.enter_nesting());
  KUV_TRY(auto body, p.parse_fn_body_arrow(false, true));
  kuv_ast::ArrowExpr arrow;
  arrow.params.emplace_back(kuv_ast::BindingIdent::from(std::move(ident)));
  arrow.body = std::move(body);
  arrow.span = p.span(start);
  return boxed(p, std::move(arrow));
}

PResult<Box<Expr>> parser::expr_detail::parse_plain_ident_ref(Parser& p, bool arrow_allowed) {
  return read_plain_ident_ref(p, arrow_allowed);
}

// Everything that is not decided by the first token alone: decorated and
// plain class expressions, identifier references and the arrows that start
// with one, private names.
static PResult<Box<Expr>> parse_primary_fallback(Parser& p, BytePosition start,
                                                 bool arrow_allowed) {
  Buffer& in = p.input();
  std::vector<kuv_ast::Decorator> decorators;
  if (p.is(TokenKind::At)) {
    KUV_TRY(decorators, p.parse_decorators(false));
  }

  if (p.is_keyword(Keyword::Class)) {
    std::pair<std::optional<kuv_ast::Ident>, Box<kuv_ast::Class>> parsed;
    {
      // The `in_class` flag covers the class itself and is restored at the end of this block,
      // before the members are examined.
      Context c = p.ctx();
      c.in_class = true;
      WithCtx guard(p, c);
      KUV_TRY(parsed, p.parse_class_inner(start, std::move(decorators), false));
    }
    // Abstract members are parsed like others and reported afterwards, one error for each, so the
    // class expression is still returned.
    for (const kuv_ast::ClassMember& member : parsed.second->body) {
      if (const auto* method = std::get_if<kuv_ast::ClassMethod>(&member)) {
        if (method->is_abstract) p.emit_err(method->span, SyntaxError::TS1244);
      } else if (const auto* prop = std::get_if<kuv_ast::ClassProp>(&member)) {
        if (prop->is_abstract) p.emit_err(prop->span, SyntaxError::TS1244);
      }
    }
    return boxed(p, kuv_ast::ClassExpr{.ident = std::move(parsed.first),
                                       .class_ = std::move(parsed.second)});
  }

  const Token* token = in.cur_token();
  if (token != nullptr && token->is(TokenKind::Error)) {
    auto failed = p.cur_required();
    return std::unexpected(std::move(failed.error()));
  }
  const Word* word = token != nullptr ? token->word() : nullptr;
  // Decides whether the word is read as an identifier reference. `let` goes this way even where it
  // is reserved, and so does `await` under TypeScript syntax, which leaves their diagnosis to the
  // code below and to `parse_ident`. A word that does not qualify ends at the `TS1109` error.
  bool ident_road = false;
  if (word != nullptr) {
    const Context c = p.ctx();
    ident_road = word->is_keyword(Keyword::Let) ||
                 (p.syntax().typescript() &&
                  (!c.is_reserved_word(word->cow()) || word->is_keyword(Keyword::Await))) ||
                 (word->is_ident() && in.iter().in_expr_paren()) ||
                 !c.is_reserved_word(word->cow());
  }

  if (ident_road) {
    const Context c = p.ctx();
    KUV_TRY(kuv_ast::Ident ident, p.parse_ident(!c.in_generator, !c.in_async));
    const InternedStr& name = ident.sym;
    // `parse_ident` has already reported the strict-mode words (`let`,
    // `yield`, `static`, `implements`, ...); only `await` in module code is
    // left to report here, so that no word is reported twice.
    if (KnownWord("await").is(name) && c.module && !c.in_declare) {
      p.emit_strict_mode_err(ident.span, SyntaxError::invalid_ident_in_strict(ident.sym));
    }

    // `async x => ...` and `async as T`.
    if (arrow_allowed && KnownWord("async").is(name) && !in.had_line_break_before_cur() &&
        in.cur_token() != nullptr &&
        (in.cur_token()->is_word() || in.cur_token()->is(TokenKind::Error))) {
      // The condition above lets an error token through so that `cur_required` can return the
      // lexer's failure here. After this line the token is a word, which the dereference below
      // relies on.
      KUV_TRY(const Token* param_token, p.cur_required());
      const Word& param_word = *param_token->word();
      // A reserved word cannot be a parameter. In `async instanceof C` the name is therefore
      // returned as a plain identifier and the operator is left for the caller.
      if (!p.ctx().is_reserved_word(param_word.cow())) {
        // Looks one token past `of`: in `for (async of => x; ...)` the `=>` makes `of` a
        // parameter, while otherwise `of` stays unconsumed for the loop head.
        if (c.in_for_loop_head && KnownWord("of").is_ident(param_word)) {
          const Token* after = in.peek();
          if (after == nullptr || !after->is(TokenKind::Arrow)) {
            // `for (async of ...)`: the head's left side, not an arrow.
            if (!c.in_for_await_head) p.emit_err(ident.span, SyntaxError::TS1106);
            return boxed(p, std::move(ident));
          }
        }
        KUV_TRY(kuv_ast::BindingIdent param, p.parse_binding_ident());
        // The word `as` has already been consumed as a parameter name, and the next token settles
        // its role: `async as => x` is an arrow, `async as T` a type assertion. The binary
        // operator loop never sees this `as`, so the node is built here.
        if (p.syntax().typescript() && KnownWord("as").is(param.id.sym) &&
            !p.is(TokenKind::Arrow)) {
          auto read_type = [&p] {
            WithCtx guard = p.in_type();
            return p.parse_ts_type();
          };
          KUV_TRY(Box<kuv_ast::TsType> type, read_type());
          return boxed(p, kuv_ast::TsAsExpr{.span = p.span(start),
                                            .expr = boxed(p, std::move(ident)),
                                            .type_ann = std::move(type)});
        }
        KUV_TRY_VOID(p.expect(TokenKind::Arrow));
        // Checked only once `=>` has been found, because until then `async` could still have been
        // an ordinary name, for which this check does not apply.
        p.refuse_escaped_word_at(ident.span, "async");
        KUV_TRY(auto depth, p.enter_nesting());
        KUV_TRY(auto body, p.parse_fn_body_arrow(true, true));
        kuv_ast::ArrowExpr arrow;
        arrow.params.emplace_back(std::move(param));
        arrow.body = std::move(body);
        arrow.is_async = true;
        arrow.span = p.span(start);
        return boxed(p, std::move(arrow));
      }
    }

    // `x => ...`
    if (arrow_allowed && !in.had_line_break_before_cur() && p.is(TokenKind::Arrow)) {
      return parse_single_param_arrow(p, start, std::move(ident));
    }
    return boxed(p, std::move(ident));
  }

  if (p.is(TokenKind::Hash)) {
    p.advance();
    KUV_TRY(kuv_ast::Ident name, p.parse_ident_name());
    return boxed(p, kuv_ast::PrivateName{.span = p.span(start), .id = std::move(name)});
  }

  // Reached when no form matched, including at the end of the input, where `parse_primary_expr`
  // passes control here without a token.
  return fail(in.cur_span(), SyntaxError::TS1109);
}

PResult<Box<Expr>> Parser::parse_primary_expr() {
  const Token* token = input_.cur_token();
  const BytePosition start = cur_pos();
  // An arrow may begin only at the exact position recorded in the state. With a start recorded at
  // `a` in `a + b => c`, the operand `b` does not match and is read as a plain reference.
  const bool arrow_allowed = state_.potential_arrow_start && *state_.potential_arrow_start == start;
  if (token == nullptr) return parse_primary_fallback(*this, start, arrow_allowed);
  // The brackets and the template are told by their kind alone, before the
  // tests for words and literals.
  switch (token->kind()) {
    case TokenKind::Error: {
      auto failed = cur_required();
      return std::unexpected(std::move(failed.error()));
    }
    case TokenKind::LParen:
      return parse_paren_expr_or_arrow_fn(arrow_allowed, std::nullopt);
    case TokenKind::LBracket:
      return parse_array_lit(*this);
    case TokenKind::LBrace:
      return parse_object();
    case TokenKind::BackQuote: {
      Context c = ctx();
      c.set_expect_colon(false);
      WithCtx guard(*this, c);
      KUV_TRY(auto tpl, parse_tpl(false));
      return boxed(*this, std::move(tpl));
    }
    default:
      break;
  }

  if (token->is_keyword(Keyword::This)) {
    advance();
    return boxed(*this, kuv_ast::ThisExpr{.span = span(start)});
  }
  if (token->is_keyword(Keyword::Function)) return parse_fn(std::nullopt, std::nullopt, {});
  if (is_literal_token(*token)) {
    return parser::expr_detail::parse_lit_expr(*this);
  }

  if (const Word* word = token->word();
      word != nullptr && parser::expr_detail::is_plain_ident_word(*word)) {
    return parser::expr_detail::parse_plain_ident_ref(*this, arrow_allowed);
  }

  // The forms are tried from the most specific: `async function` on one line, then a generic
  // arrow, then `async (`. What remains, such as `async x => x` or the bare name, is left to the
  // fallback.
  if (token->is_ident() && KnownWord("async").is(token->word()->cow())) {
    const Token* next = input_.peek();
    const bool next_on_same_line = !input_.has_linebreak_between_cur_and_peeked();
    if (next != nullptr && next->is_keyword(Keyword::Function) && next_on_same_line) {
      return parse_async_fn_expr();
    }
    if (arrow_allowed && syntax().typescript() && next != nullptr &&
        next->is_bin_op(BinOpToken::Lt)) {
      KUV_TRY(auto arrow,
              speculate_once(parser::FailedAttempts::Site::GenericAsyncArrow,
                             [start](Parser& p) -> PResult<std::optional<Box<Expr>>> {
                               const SourceSpan async_span = p.input().cur_span();
                               p.advance();
                               KUV_TRY(auto generic, p.try_parse_ts_generic_async_arrow_fn(start));
                               // An empty result means that this is not a generic arrow, as in the
                               // comparison `async < b`; it is distinct from an error, which
                               // `KUV_TRY` passes on.
                               if (!generic) return std::optional<Box<Expr>>();
                               p.refuse_escaped_word_at(async_span, "async");
                               return std::optional<Box<Expr>>(boxed(p, std::move(**generic)));
                             }));
      if (arrow) return std::move(*arrow);
      // The attempt has moved through the input, so the earlier `next` pointer must not be reused.
      next = input_.peek();
    }
    if (arrow_allowed && next != nullptr && next->is(TokenKind::LParen) &&
        !input_.has_linebreak_between_cur_and_peeked()) {
      // `async (x)` may turn out to be a call or an arrow. The span is saved before the word is
      // consumed and tells the callee that `async` came first; a plain parenthesis passes
      // `std::nullopt`.
      const SourceSpan async_span = input_.cur_span();
      advance();
      return parse_paren_expr_or_arrow_fn(true, async_span);
    }
    return parse_primary_fallback(*this, start, arrow_allowed);
  }

  // `/=` is included because an expression such as `/=a/` begins with those two characters.
  if (token->is_bin_op(BinOpToken::Div) || token->is_assign_op(kuv_ast::AssignOp::DivAssign)) {
    // The lexer read `/` as an operator; read the same position again as a
    // regular expression.
    // TODO(expr): forget the token with the buffer's drop operation once it
    // exists, so that the previous span stays where it was.
    advance();
    // The request is in force for a single token read and cleared at once, so that a later `/` is
    // read as division again.
    input_.iter().set_regex_request(start);
    const Token* reread = input_.cur_token();
    input_.iter().set_regex_request(std::nullopt);
    if (reread == nullptr || !reread->is(TokenKind::Regex)) {
      return parse_primary_fallback(*this, start, arrow_allowed);
    }
    TokenAndSpan consumed = bump();
    auto& regex = *consumed.token.get_if<tok::Regex>();
    const SourceSpan regex_span = span(start);
    // The flags must be checked before they are moved into the node below, since the check reads
    // them through a view.
    check_regex_flags(*this, regex.flags.view(), regex_span);
    kuv_ast::Regex node;
    node.span = regex_span;
    node.exp = std::move(regex.exp);
    node.flags = std::move(regex.flags);
    return boxed(*this, kuv_ast::Lit(std::move(node)));
  }

  return parse_primary_fallback(*this, start, arrow_allowed);
}

}  // namespace kuv_parser
