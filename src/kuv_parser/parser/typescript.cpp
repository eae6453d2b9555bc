// The layer between the statement, class and expression grammars and the
// type grammar: annotations (`: T`), return annotations that may be type
// predicates (`x is T`, `asserts x`, `asserts x is T`), type-parameter
// declarations with their modifiers, type-argument lists, modifier words, the
// heritage list after `extends` or `implements`, and the generic async arrow
// whose head is read speculatively.
//
// Every list here is read with `in_type` set, so the lexer gives `<` and `>`
// as single tokens and `>>` closes two lists.
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_parser/parser/typescript_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::TsType;
using parser::ts::boxed_type;
using parser::ts::is_gt;
using parser::ts::is_lt;
using parser::ts::is_unreserved_word;

namespace parser::ts {

std::string_view intro_token_text(const Token& token) {
  if (const Word* word = token.word()) {
    if (word->is_keyword()) return word->as_keyword().text();
  }
  if (const auto* assign = token.get_if<tok::AssignOp>()) return assign_op_text(assign->op);
  if (const auto* bin = token.get_if<tok::BinOp>()) return bin_op_text(bin->op);
  return Parser::token_kind_text(token.kind());
}

PResult<std::optional<Box<TsType>>> eat_then_type(Parser& p, const Token& token) {
  auto guard = p.in_type();
  const Token* cur = p.input().cur_token();
  if (cur == nullptr || !(*cur == token)) return std::optional<Box<TsType>>();
  p.advance();
  KUV_TRY(auto type, p.parse_ts_type());
  return std::optional<Box<TsType>>(std::move(type));
}

PResult<Box<TsType>> expect_then_type(Parser& p, const Token& token, std::string_view expected) {
  auto guard = p.in_type();
  const Token* cur = p.input().cur_token();
  if (cur == nullptr || !(*cur == token)) {
    if (cur != nullptr && cur->is(TokenKind::Error)) {
      KUV_TRY(auto ignored, p.cur_required());
      (void)ignored;
    }
    return std::unexpected(p.unexpected(expected));
  }
  p.advance();
  return p.parse_ts_type();
}

}  // namespace parser::ts

namespace {

const Token& extends_token() {
  static const Token token(Word::keyword(Keyword::Extends));
  return token;
}

const Token& assign_token() {
  static const Token token = Token::assign(kuv_ast::AssignOp::Assign);
  return token;
}

// The words a type parameter may be preceded by; all but `in`, `out` and
// `const` are refused on it.
constexpr KnownWord kTypeParamModifiers[] = {
    "public", "private", "protected", "readonly", "abstract", "const", "override", "in", "out"};

// The parameter name of a predicate and the `is T` after it; `start` is
// where the predicate begins (at `asserts` when there is one).
PResult<Box<TsType>> parse_predicate_rest(Parser& p, BytePosition start, bool asserts,
                                          bool has_is) {
  KUV_TRY(kuv_ast::Ident name, p.parse_ident_name());
  std::optional<Box<kuv_ast::TsTypeAnn>> type_ann;
  if (has_is) {
    KUV_TRY(auto is_word, p.cur_required());
    (void)is_word;
    p.refuse_escaped_word();
    p.advance();
    KUV_TRY(auto ann, p.parse_ts_type_ann(false, p.cur_pos()));
    type_ann = std::move(ann);
  }
  kuv_ast::TsTypePredicate pred;
  pred.span = p.span(start);
  pred.asserts = asserts;
  pred.param_name = kuv_ast::TsThisTypeOrIdent(std::move(name));
  pred.type_ann = std::move(type_ann);
  return boxed_type(p, std::move(pred));
}

// `name is` on one line, `name` not reserved.
bool is_predicate_head(Parser& p) {
  if (!is_unreserved_word(p, p.input().cur_token())) return false;
  const Token* next = p.input().peek();
  if (next == nullptr || next->word() == nullptr || !KnownWord("is").is_ident(*next->word()))
    return false;
  return !p.input().has_linebreak_between_cur_and_peeked();
}

// One type parameter, read into a new last entry of `params`: the entry is
// filled where it lies instead of being built and moved into the list. On a
// failure the list is left to be dropped with the error.
PResult<void> parse_type_param(Parser& p, bool permit_in_out, bool permit_const,
                               std::vector<kuv_ast::TsTypeParam>& params) {
  const BytePosition start = p.cur_pos();
  kuv_ast::TsTypeParam& param = params.emplace_back();
  for (;;) {
    KUV_TRY(auto word, p.parse_ts_modifier(kTypeParamModifiers, false));
    if (!word) break;
    const SourceSpan at = p.input().prev_span();
    const InternedStr& text = word->sym();
    if (*word == "const") {
      if (permit_const) {
        param.is_const = true;
      } else {
        p.emit_err(at, SyntaxError::ts1277(text));
      }
    } else if (*word == "in") {
      if (!permit_in_out) {
        p.emit_err(at, SyntaxError::ts1274(text));
      } else if (param.is_in) {
        p.emit_err(at, SyntaxError::ts1030(text));
      } else if (param.is_out) {
        p.emit_err(at, SyntaxError::ts1029(text, InternedStr("out")));
      } else {
        param.is_in = true;
      }
    } else if (*word == "out") {
      if (!permit_in_out) {
        p.emit_err(at, SyntaxError::ts1274(text));
      } else if (param.is_out) {
        p.emit_err(at, SyntaxError::ts1030(text));
      } else {
        param.is_out = true;
      }
    } else {
      p.emit_err(at, SyntaxError::ts1273(text));
    }
  }
  KUV_TRY(param.name, p.parse_ident_name());
  // Most parameters have neither part. The list is read in a type context
  // already, so testing the token before entering the reader sees the token
  // the reader would.
  if (p.is_keyword(Keyword::Extends)) {
    KUV_TRY(param.constraint, parser::ts::eat_then_type(p, extends_token()));
  }
  const Token* next = p.input().cur_token();
  if (next != nullptr && next->is_assign_op(kuv_ast::AssignOp::Assign)) {
    KUV_TRY(param.default_, parser::ts::eat_then_type(p, assign_token()));
  }
  param.span = p.span(start);
  return {};
}

// A `,` continues a list closed by `>`; anything else but `>` is refused.
PResult<bool> list_continues(Parser& p) {
  if (p.eat(TokenKind::Comma)) return true;
  if (is_gt(p.input().cur_token())) return false;
  return fail(p.input().cur_span(), SyntaxError::expected(",", p.input().dump_cur()));
}

struct ArrowHead {
  Box<kuv_ast::TsTypeParamDecl> type_params;
  std::vector<kuv_ast::Pat> params;
  std::optional<Box<kuv_ast::TsTypeAnn>> return_type;
};

}  // namespace

// ---- Annotations ----------------------------------------------------------------

PResult<Box<kuv_ast::TsTypeAnn>> Parser::parse_ts_type_ann(bool eat_colon, BytePosition start) {
  auto guard = in_type();
  if (eat_colon) {
    KUV_TRY(auto colon, cur_required());
    (void)colon;
    advance();
  }
  KUV_TRY(auto type, parse_ts_type());
  return Box<kuv_ast::TsTypeAnn>(
      kuv_ast::TsTypeAnn{.span = span(start), .type_ann = std::move(type)});
}

PResult<std::optional<Box<kuv_ast::TsTypeAnn>>> Parser::try_parse_ts_type_ann() {
  if (!is(TokenKind::Colon)) return std::optional<Box<kuv_ast::TsTypeAnn>>();
  KUV_TRY(auto ann, parse_ts_type_ann(true, cur_pos()));
  return std::optional<Box<kuv_ast::TsTypeAnn>>(std::move(ann));
}

PResult<Box<kuv_ast::TsTypeAnn>> Parser::parse_ts_type_or_type_predicate_ann(
    TokenKind return_token) {
  auto guard = in_type();
  const BytePosition return_start = cur_pos();
  if (!eat(return_token)) {
    const Token* cur = input_.cur_token();
    if (cur != nullptr && cur->is(TokenKind::Error)) {
      KUV_TRY(auto ignored, cur_required());
      (void)ignored;
    }
    return fail(input_.cur_span(),
                SyntaxError::expected(token_kind_text(return_token), input_.dump_cur()));
  }

  const BytePosition pred_start = cur_pos();
  bool asserts = false;
  if (is_ident_text("asserts") && is_unreserved_word(*this, input_.peek())) {
    refuse_escaped_word();
    advance();
    asserts = true;
    KUV_TRY(auto next, cur_required());
    (void)next;
  }
  const bool has_is = is_predicate_head(*this);
  if (!asserts && !has_is) return parse_ts_type_ann(false, return_start);

  KUV_TRY(auto pred, parse_predicate_rest(*this, pred_start, asserts, has_is));
  return Box<kuv_ast::TsTypeAnn>(
      kuv_ast::TsTypeAnn{.span = span(return_start), .type_ann = std::move(pred)});
}

PResult<std::optional<Box<kuv_ast::TsTypeAnn>>> Parser::try_parse_ts_type_or_type_predicate_ann() {
  if (!is(TokenKind::Colon)) return std::optional<Box<kuv_ast::TsTypeAnn>>();
  KUV_TRY(auto ann, parse_ts_type_or_type_predicate_ann(TokenKind::Colon));
  return std::optional<Box<kuv_ast::TsTypeAnn>>(std::move(ann));
}

// ---- A type after a given token ---------------------------------------------------

// A kind names the token these two take, the assignment-operator kind
// standing for the plain `=`.
PResult<std::optional<Box<TsType>>> Parser::eat_then_parse_ts_type(TokenKind kind) {
  if (kind == TokenKind::AssignOp) return parser::ts::eat_then_type(*this, assign_token());
  return parser::ts::eat_then_type(*this, Token::punct(kind));
}

PResult<Box<TsType>> Parser::expect_then_parse_ts_type(TokenKind kind) {
  if (kind == TokenKind::AssignOp) return parser::ts::expect_then_type(*this, assign_token(), "=");
  const Token token = Token::punct(kind);
  return parser::ts::expect_then_type(*this, token, token_kind_text(kind));
}

PResult<Box<TsType>> Parser::next_then_parse_ts_type() {
  auto guard = in_type();
  KUV_TRY(auto token, cur_required());
  (void)token;
  advance();
  return parse_ts_type();
}

// ---- Type parameters and type arguments ----------------------------------------------

PResult<Box<kuv_ast::TsTypeParamDecl>> Parser::parse_ts_type_params(bool permit_in_out,
                                                                    bool permit_const) {
  auto guard = in_type();
  return ts_in_no_context([&](Parser& p) -> PResult<Box<kuv_ast::TsTypeParamDecl>> {
    const BytePosition start = p.cur_pos();
    const Token* open = p.input().cur_token();
    if (!is_lt(open) && !p.is(TokenKind::JSXTagStart)) {
      if (open != nullptr && open->is(TokenKind::Error)) {
        KUV_TRY(auto ignored, p.cur_required());
        (void)ignored;
      }
      return std::unexpected(p.unexpected("< (jsx tag start)"));
    }
    p.advance();
    KUV_TRY(auto depth, p.enter_nesting());
    // Most lists have one parameter: room for it is made at once rather
    // than by growing the list on its first entry.
    std::vector<kuv_ast::TsTypeParam> params;
    params.reserve(1);
    while (!is_gt(p.input().cur_token())) {
      KUV_TRY_VOID(parse_type_param(p, permit_in_out, permit_const, params));
      KUV_TRY(const bool more, list_continues(p));
      if (!more) break;
    }
    p.advance();
    return Box<kuv_ast::TsTypeParamDecl>(
        kuv_ast::TsTypeParamDecl{.span = p.span(start), .params = std::move(params)});
  });
}

PResult<std::optional<Box<kuv_ast::TsTypeParamDecl>>> Parser::try_parse_ts_type_params(
    bool permit_in_out, bool permit_const) {
  if (!is_lt(input_.cur_token())) return std::optional<Box<kuv_ast::TsTypeParamDecl>>();
  KUV_TRY(auto params, parse_ts_type_params(permit_in_out, permit_const));
  return std::optional<Box<kuv_ast::TsTypeParamDecl>>(std::move(params));
}

PResult<Box<kuv_ast::TsTypeParamInstantiation>> Parser::parse_ts_type_args() {
  return remembering_failure(parser::FailedAttempts::Site::TypeArgs,
                             [](Parser& p) { return p.read_ts_type_args(); });
}

PResult<Box<kuv_ast::TsTypeParamInstantiation>> Parser::read_ts_type_args() {
  // The lexer read `<<` before anyone knew a list opens here; only its first
  // `<` belongs to this list, the second opens the type parameters of the
  // first argument. Callers that may see `<<` as a shift try this on a copy.
  input_.split_shift_left();
  const BytePosition start = cur_pos();
  std::vector<Box<TsType>> params;
  {
    auto guard = in_type();
    KUV_TRY_VOID(ts_in_no_context([&](Parser& p) -> PResult<void> {
      KUV_TRY_VOID(p.expect_bin_op(BinOpToken::Lt));
      KUV_TRY(auto depth, p.enter_nesting());
      // Nearly every list has one to three arguments; room for three boxes
      // takes the allocator's smallest block, as room for one does, and
      // spares the list its regrowth.
      params.reserve(3);
      while (!is_gt(p.input().cur_token())) {
        KUV_TRY(auto type, p.parse_ts_type());
        params.push_back(std::move(type));
        KUV_TRY(const bool more, list_continues(p));
        if (!more) break;
      }
      return {};
    }));
  }
  // What follows `>` is read as if no expression could start there, so that
  // `f<T> / 2` divides.
  input_.iter().set_expr_allowed(false);
  KUV_TRY_VOID(expect_bin_op(BinOpToken::Gt));
  return Box<kuv_ast::TsTypeParamInstantiation>(
      kuv_ast::TsTypeParamInstantiation{.span = span(start), .params = std::move(params)});
}

// ---- Modifiers ------------------------------------------------------------------------

PResult<std::optional<KnownWord>> Parser::parse_ts_modifier(
    std::span<const KnownWord> allowed, bool stop_on_start_of_class_static_block) {
  if (!syntax().typescript()) return std::optional<KnownWord>();
  KUV_TRY(const Token* token, cur_required());
  const Word* word = token->word();
  if (word == nullptr) return std::optional<KnownWord>();
  if (!word->is_ident() && !word->is_keyword(Keyword::In) && !word->is_keyword(Keyword::Const)) {
    return std::optional<KnownWord>();
  }
  // Interned texts are unique: one handle comparison per allowed word.
  const InternedStr& text = word->cow();
  std::optional<KnownWord> match;
  for (const KnownWord candidate : allowed) {
    if (candidate.is(text)) {
      match = candidate;
      break;
    }
  }
  if (!match) return std::optional<KnownWord>();
  const SourceSpan word_span = input_.cur_span();
  // The word is a modifier when a name, a key or a member body follows it on
  // the same line. Nothing changes the context between the word and that
  // token, so it is read now as it would be once the word is consumed.
  const Token* next = input_.peek();
  if (stop_on_start_of_class_static_block && *match == "static" && next != nullptr &&
      next->is(TokenKind::LBrace)) {
    return std::optional<KnownWord>();
  }
  if (next == nullptr || input_.has_linebreak_between_cur_and_peeked()) {
    return std::optional<KnownWord>();
  }
  bool is_modifier;
  switch (next->kind()) {
    case TokenKind::LBracket:
    case TokenKind::LBrace:
    case TokenKind::DotDotDot:
    case TokenKind::Hash:
    case TokenKind::Word:
    case TokenKind::Str:
    case TokenKind::Num:
    case TokenKind::BigInt:
      is_modifier = true;
      break;
    default:
      is_modifier = next->is_bin_op(BinOpToken::Mul);
      break;
  }
  if (!is_modifier) return std::optional<KnownWord>();
  advance();
  refuse_escaped_word_at(word_span, match->text());
  return match;
}

// ---- Heritage lists ---------------------------------------------------------------------

PResult<std::vector<kuv_ast::TsExprWithTypeArgs>> Parser::parse_ts_delimited_list_inner() {
  std::vector<kuv_ast::TsExprWithTypeArgs> list;
  const auto at_end = [this] {
    return is(TokenKind::LBrace) || is_ident_text("implements") || is_keyword(Keyword::Extends);
  };
  while (!at_end()) {
    const BytePosition start = cur_pos();
    KUV_TRY(kuv_ast::Ident id, parse_ident_name());
    Box<Expr> expr = parser::expr_detail::boxed(*this, std::move(id));
    KUV_TRY(expr, parse_subscript_chain(start, std::move(expr), true));
    const Expr::Kind kind = expr->kind();
    if (kind != Expr::Kind::Ident && kind != Expr::Kind::Member &&
        kind != Expr::Kind::TsInstantiation) {
      emit_err(span(start), SyntaxError::TS2499);
    }
    if (auto* inst = parser::expr_detail::get<Expr::Kind::TsInstantiation>(*expr)) {
      const SourceSpan inst_span = inst->span;
      Box<kuv_ast::TsTypeParamInstantiation> args = std::move(inst->type_args);
      Box<Expr> inner = std::move(inst->expr);
      list.push_back(kuv_ast::TsExprWithTypeArgs{
          .span = inst_span, .expr = std::move(inner), .type_args = std::move(args)});
    } else {
      std::optional<Box<kuv_ast::TsTypeParamInstantiation>> args;
      if (is_type_args_open()) {
        KUV_TRY(args, parse_ts_type_args());
      }
      list.push_back(kuv_ast::TsExprWithTypeArgs{
          .span = span(start), .expr = std::move(expr), .type_args = std::move(args)});
    }
    if (eat(TokenKind::Comma)) continue;
    if (at_end()) break;
    return fail(input_.cur_span(), SyntaxError::expected(",", input_.dump_cur()));
  }
  return list;
}

// ---- Generic async arrows ----------------------------------------------------------------

PResult<std::optional<Box<kuv_ast::ArrowExpr>>> Parser::try_parse_ts_generic_async_arrow_fn(
    BytePosition start) {
  using Result = std::optional<Box<kuv_ast::ArrowExpr>>;
  if (!syntax().typescript()) return Result();
  if (!is_lt(input_.cur_token()) && !is(TokenKind::JSXTagStart)) return Result();

  // The parameter defaults may hold further generic async arrows; a head that
  // failed once is not read again when the text around it is reread.
  const auto site = parser::FailedAttempts::Site::GenericAsyncArrowHead;
  KUV_TRY(auto head, speculate_once(site, [](Parser& p) -> PResult<std::optional<ArrowHead>> {
            KUV_TRY(auto type_params, p.parse_ts_type_params(false, false));
            KUV_TRY_VOID(p.expect(TokenKind::LParen));
            KUV_TRY(std::vector<kuv_ast::Param> params, p.parse_formal_params());
            KUV_TRY_VOID(p.expect(TokenKind::RParen));
            auto return_type = p.try_parse_ts_type_or_type_predicate_ann();
            if (!return_type) return std::unexpected(std::move(return_type.error()));
            KUV_TRY_VOID(p.expect(TokenKind::Arrow));
            ArrowHead h{std::move(type_params), {}, std::move(*return_type)};
            h.params.reserve(params.size());
            for (kuv_ast::Param& param : params) h.params.push_back(std::move(param.pat));
            return std::optional<ArrowHead>(std::move(h));
          }));
  if (!head) return Result();

  bool simple = true;
  for (const kuv_ast::Pat& pat : head->params)
    simple = simple && pat.kind() == kuv_ast::Pat::Kind::Ident;
  kuv_ast::BlockStmtOrExpr body;
  {
    Context c = ctx();
    c.in_async = true;
    c.in_generator = false;
    WithCtx guard(*this, c);
    KUV_TRY(auto parsed, parse_fn_body_arrow(true, simple));
    body = std::move(parsed);
  }
  kuv_ast::ArrowExpr arrow;
  arrow.span = span(start);
  arrow.params = std::move(head->params);
  arrow.body = std::move(body);
  arrow.is_async = true;
  arrow.is_generator = false;
  arrow.type_params = std::move(head->type_params);
  arrow.return_type = std::move(head->return_type);
  return Result(Box<kuv_ast::ArrowExpr>(std::move(arrow)));
}

}  // namespace kuv_parser
