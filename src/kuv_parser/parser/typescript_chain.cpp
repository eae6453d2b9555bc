// The precedence chain of the type grammar, loosest first: conditional types,
// function and constructor types, unions, intersections, the prefix
// operators (`keyof`, `unique`, `readonly`, `infer`), then array and
// indexed-access suffixes over a primary type.
//
// Each step that can nest without passing through brackets (a union member
// is a whole chain again, operators stack, `infer` constraints recurse)
// enters one nesting level, so arbitrarily deep input fails cleanly.
#include <optional>
#include <utility>
#include <vector>

#include "kuv_parser/parser/stmt_util.hpp"
#include "kuv_parser/parser/typescript_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::TsType;
using parser::ts::boxed_type;
using parser::ts::is_lt;
using parser::ts::is_unreserved_word;

namespace {

// Whether a `(` at the head of a type opens a function type's parameters
// rather than a parenthesized type. Runs as an attempt that is always
// dropped. A lexing error met on the way, and a failing modifier, are real
// errors.
PResult<bool> starts_fn_type_params(Parser& parent) {
  // The token after `(` settles `()`, `(...` and a token that starts no
  // parameter at once. Either way the type is read on from the `(` without
  // a change of context or nesting before that token is needed, so taking it
  // from the lexer now reads it as it would have been read then.
  if (const Token* next = parent.input().peek(); next != nullptr) {
    if (next->is(TokenKind::RParen) || next->is(TokenKind::DotDotDot)) return true;
    if (!next->is(TokenKind::Error) && !next->is_word() && !next->is(TokenKind::LBrace) &&
        !next->is(TokenKind::LBracket)) {
      return false;
    }
  }
  PResult<bool> starts = [&parent]() -> PResult<bool> {
    parser::Speculation attempt(parent);
    Parser& p = attempt.parser();
    {
      Context c = p.ctx();
      c.ignore_errors = true;
      p.set_ctx(c);
    }
    p.bump();  // (
    const Token* t = p.input().cur_token();
    if (t != nullptr && t->is(TokenKind::Error)) {
      KUV_TRY(auto ignored, p.cur_required());
      (void)ignored;
    }
    if (p.is(TokenKind::RParen) || p.is(TokenKind::DotDotDot)) return true;

    KUV_TRY(const bool modifier, p.eat_any_ts_modifier());
    (void)modifier;

    t = p.input().cur_token();
    if (t == nullptr) return false;
    if (t->is(TokenKind::Error)) {
      KUV_TRY(auto ignored, p.cur_required());
      (void)ignored;
    }
    if (is_unreserved_word(p, t) || t->is_keyword(Keyword::This)) {
      p.advance();
    } else if (t->is(TokenKind::LBrace) || t->is(TokenKind::LBracket)) {
      if (!p.parse_binding_pat_or_ident()) return false;
    } else {
      return false;
    }

    t = p.input().cur_token();
    if (t == nullptr) return false;
    if (t->is(TokenKind::Colon) || t->is(TokenKind::Comma) || t->is(TokenKind::QuestionMark) ||
        parser::ts::is_plain_assign(t)) {
      return true;
    }
    if (!t->is(TokenKind::RParen)) return false;
    p.advance();
    return p.is(TokenKind::Arrow);
  }();
  if (std::optional<Error> too_deep = parent.too_deep_in_attempt()) [[unlikely]]
    return std::unexpected(std::move(*too_deep));
  return starts;
}

// The members after `first` of a list joined by `op` (`|` or `&`) that began
// at `start`; `first` alone is returned as it is.
template <class Node, class ParseMember>
PResult<Box<TsType>> finish_joined(Parser& p, BytePosition start, BinOpToken op, Box<TsType> first,
                                   ParseMember parse_member) {
  if (!p.is_bin_op(op)) return first;
  std::vector<Box<TsType>> types;
  // Most lists join two or three members; room for three boxes takes the
  // allocator's smallest block, as room for two does.
  types.reserve(3);
  types.push_back(std::move(first));
  while (p.eat_bin_op(op)) {
    KUV_TRY(Box<TsType> next, parse_member(p));
    types.push_back(std::move(next));
  }
  Node node;
  node.span = p.span(start);
  node.types = std::move(types);
  return boxed_type(p, kuv_ast::TsUnionOrIntersectionType(std::move(node)));
}

// Members joined by `op` (`|` or `&`), with an optional leading `op`; one
// member is returned as it is.
template <class Node, class ParseMember>
PResult<Box<TsType>> parse_joined(Parser& p, BinOpToken op, ParseMember parse_member) {
  const BytePosition start = p.cur_pos();
  p.eat_bin_op(op);
  KUV_TRY(Box<TsType> first, parse_member(p));
  return finish_joined<Node>(p, start, op, std::move(first), parse_member);
}

PResult<Box<TsType>> parse_intersection_member(Parser& p) {
  return p.parse_ts_type_operator_or_higher();
}

PResult<Box<TsType>> parse_union_member(Parser& p) {
  return p.parse_ts_intersection_type_or_higher();
}

// The type operator a word names (`keyof`, `unique`, `readonly`); none for
// other words.
std::optional<kuv_ast::TsTypeOperatorOp> type_operator_of(const InternedStr& text) {
  if (KnownWord("keyof").is(text)) return kuv_ast::TsTypeOperatorOp::KeyOf;
  if (KnownWord("unique").is(text)) return kuv_ast::TsTypeOperatorOp::Unique;
  if (KnownWord("readonly").is(text)) return kuv_ast::TsTypeOperatorOp::ReadOnly;
  return std::nullopt;
}

// Whether the token starts a prefix-operator type (`keyof T`, `infer U`...).
bool starts_operator_type(const Token* token) {
  const Word* word = token != nullptr ? token->word() : nullptr;
  if (word == nullptr || !word->is_ident()) return false;
  const InternedStr& text = word->cow();
  return type_operator_of(text).has_value() || KnownWord("infer").is(text);
}

// The array and indexed-access suffixes (`T[]`, `T[K]`) after `type`.
PResult<Box<TsType>> finish_array_suffixes(Parser& p, Box<TsType> type) {
  if (p.input().had_line_break_before_cur() || !p.is(TokenKind::LBracket)) return type;
  ChainLinks links(p, ChainLinks::Order::Counted);
  while (!p.input().had_line_break_before_cur() && p.is(TokenKind::LBracket)) {
    const BytePosition start = type->span().lo;
    p.advance();
    links.begin_link();
    if (p.eat(TokenKind::RBracket)) {
      type =
          boxed_type(p, kuv_ast::TsArrayType{.span = p.span(start), .elem_type = std::move(type)});
    } else {
      KUV_TRY(Box<TsType> index, p.parse_ts_type());
      KUV_TRY_VOID(p.expect(TokenKind::RBracket));
      type = boxed_type(p, kuv_ast::TsIndexedAccessType{.span = p.span(start),
                                                        .readonly = false,
                                                        .obj_type = std::move(type),
                                                        .index_type = std::move(index)});
    }
    KUV_TRY_VOID(links.end_link());
  }
  return type;
}

// `infer U`, with the constraint `extends C` kept only where it cannot be
// the `extends` of an enclosing conditional type.
PResult<Box<TsType>> parse_infer_type(Parser& p) {
  const BytePosition start = p.cur_pos();
  p.bump();  // infer
  KUV_TRY(kuv_ast::Ident name, p.parse_ident_name());
  const auto site = parser::FailedAttempts::Site::InferConstraint;
  KUV_TRY(auto constraint,
          p.try_parse_ts_once(site, [](Parser& q) -> PResult<std::optional<Box<TsType>>> {
            KUV_TRY_VOID(q.expect_keyword(Keyword::Extends));
            KUV_TRY(Box<TsType> type, q.parse_ts_non_conditional_type());
            if (q.ctx().no_conditional_types || !q.is(TokenKind::QuestionMark)) {
              return std::optional<Box<TsType>>(std::move(type));
            }
            return std::optional<Box<TsType>>();
          }));
  kuv_ast::TsTypeParam param;
  param.span = name.span;
  param.name = std::move(name);
  param.constraint = std::move(constraint);
  kuv_ast::TsInferType infer;
  infer.span = p.span(start);
  infer.type_param = std::move(param);
  return boxed_type(p, std::move(infer));
}

// The array suffixes, intersection and union around a primary type read at
// `start`, in the order their levels would have read them.
[[gnu::noinline]] PResult<Box<TsType>> finish_type_levels(Parser& p, BytePosition start,
                                                          Box<TsType> primary) {
  KUV_TRY(Box<TsType> member, finish_array_suffixes(p, std::move(primary)));
  KUV_TRY(Box<TsType> joined,
          finish_joined<kuv_ast::TsIntersectionType>(p, start, BinOpToken::BitAnd,
                                                     std::move(member), parse_intersection_member));
  return finish_joined<kuv_ast::TsUnionType>(p, start, BinOpToken::BitOr, std::move(joined),
                                             parse_union_member);
}

}  // namespace

namespace {

// After the check type of a conditional type, at `extends`: the rest of it.
[[gnu::noinline]] PResult<Box<TsType>> finish_conditional_type(Parser& p, BytePosition start,
                                                               Box<TsType> check) {
  p.advance();
  // The branches are whole types again, so a chain of conditional types
  // (`A extends B ? C : D extends E ? ...`) nests one level per link.
  KUV_TRY(auto depth, p.enter_nesting());
  auto read_extends = [&p] {
    Context inner = p.ctx();
    inner.no_conditional_types = true;
    WithCtx extends_guard(p, inner);
    return p.parse_ts_non_conditional_type();
  };
  KUV_TRY(Box<TsType> extends, read_extends());
  KUV_TRY_VOID(p.expect(TokenKind::QuestionMark));
  KUV_TRY(Box<TsType> true_type, p.parse_ts_type());
  KUV_TRY_VOID(p.expect(TokenKind::Colon));
  KUV_TRY(Box<TsType> false_type, p.parse_ts_type());
  return boxed_type(p, kuv_ast::TsConditionalType{.span = p.span(start),
                                                  .check_type = std::move(check),
                                                  .extends_type = std::move(extends),
                                                  .true_type = std::move(true_type),
                                                  .false_type = std::move(false_type)});
}

// A type that does not start as a lone primary type: a function or
// constructor type, or a union, intersection or operator type with a
// leading `|`, `&` or operator word, or a primary type a `(` or `abstract`
// did not turn into a function or constructor type.
[[gnu::noinline]] PResult<Box<TsType>> parse_non_conditional_type_at_head(Parser& p) {
  bool fn_type = is_lt(p.input().cur_token());
  if (!fn_type && p.is(TokenKind::LParen)) {
    KUV_TRY(fn_type, starts_fn_type_params(p));
  }
  if (fn_type) {
    return boxed_type(p, p.parse_ts_fn_or_constructor_type(true));
  }
  bool ctor_type = p.is_keyword(Keyword::New);
  if (!ctor_type && p.is_ident_text("abstract")) {
    const Token* next = p.input().peek();
    ctor_type = next != nullptr && next->is_keyword(Keyword::New);
  }
  if (ctor_type) {
    return boxed_type(p, p.parse_ts_fn_or_constructor_type(false));
  }
  const Token* token = p.input().cur_token();
  if (token != nullptr && !token->is_bin_op(BinOpToken::BitOr) &&
      !token->is_bin_op(BinOpToken::BitAnd) && !starts_operator_type(token)) {
    const BytePosition start = p.cur_pos();
    HeightScope height(p);
    KUV_TRY(Box<TsType> primary, p.parse_ts_non_array_type());
    return finish_type_levels(p, start, std::move(primary));
  }
  return parse_joined<kuv_ast::TsUnionType>(p, BinOpToken::BitOr, parse_union_member);
}

}  // namespace

PResult<Box<TsType>> Parser::parse_ts_type() {
  const BytePosition start = cur_pos();
  Context c = ctx();
  c.no_conditional_types = false;
  WithCtx guard(*this, c);

  // Every exit returns `check`, so a type that is no conditional type is
  // read straight into the caller's result.
  PResult<Box<TsType>> check = parse_ts_non_conditional_type();
  if (!check || input_.cur_token() == nullptr || input_.had_line_break_before_cur() ||
      !is_keyword(Keyword::Extends)) {
    return check;
  }
  check = finish_conditional_type(*this, start, std::move(*check));
  return check;
}

PResult<Box<TsType>> Parser::parse_ts_non_conditional_type() {
  KUV_TRY(auto depth, enter_nesting());
  // Most types are one primary type: a token that starts no function or
  // constructor type and no leading `|`, `&` or prefix operator. Then the
  // union, intersection and operator levels would each only pass the
  // primary on, so it is read here and the levels are finished around it,
  // in the order they would have been. Everything else is read out of line.
  const Token* token = input_.cur_token();
  if (token == nullptr || is_lt(token) || token->is(TokenKind::LParen) ||
      token->is_keyword(Keyword::New) || is_ident_text("abstract") ||
      token->is_bin_op(BinOpToken::BitOr) || token->is_bin_op(BinOpToken::BitAnd) ||
      starts_operator_type(token)) {
    return parse_non_conditional_type_at_head(*this);
  }
  const BytePosition start = cur_pos();
  HeightScope height(*this);
  // Every exit returns `type`, so the primary is read straight into the
  // caller's result.
  PResult<Box<TsType>> type = parse_ts_non_array_type();
  if (!type) return type;
  // Nearly always the token after it continues none of the levels.
  const Token* next = input_.cur_token();
  if (next == nullptr || !(next->is(TokenKind::LBracket) || next->is_bin_op(BinOpToken::BitAnd) ||
                           next->is_bin_op(BinOpToken::BitOr))) {
    return type;
  }
  type = finish_type_levels(*this, start, std::move(*type));
  return type;
}

PResult<kuv_ast::TsFnOrConstructorType> Parser::parse_ts_fn_or_constructor_type(bool is_fn_type) {
  const BytePosition start = cur_pos();
  bool is_abstract = false;
  if (!is_fn_type) {
    if (eat_ident_text("abstract")) is_abstract = true;
    KUV_TRY_VOID(expect_keyword(Keyword::New));
  }
  std::optional<Box<kuv_ast::TsTypeParamDecl>> type_params;
  if (is_lt(input_.cur_token())) {
    KUV_TRY(type_params, parse_ts_type_params(false, true));
  }
  KUV_TRY_VOID(expect(TokenKind::LParen));
  KUV_TRY(std::vector<kuv_ast::TsFnParam> params, parse_ts_binding_list_for_signature());
  // Read into its result: a box declared first would make a placeholder
  // node only to drop it.
  auto read_return_type = [this] {
    auto guard = in_type();
    return parse_ts_type_or_type_predicate_ann(TokenKind::Arrow);
  };
  KUV_TRY(Box<kuv_ast::TsTypeAnn> type_ann, read_return_type());
  // Built in the result: the node does not move into it.
  if (is_fn_type) {
    return parser::stmt_detail::union_result_with<kuv_ast::TsFnOrConstructorType>([&] {
      return kuv_ast::TsFnType{.span = span(start),
                               .params = std::move(params),
                               .type_params = std::move(type_params),
                               .type_ann = std::move(type_ann)};
    });
  }
  return parser::stmt_detail::union_result_with<kuv_ast::TsFnOrConstructorType>([&] {
    return kuv_ast::TsConstructorType{.span = span(start),
                                      .params = std::move(params),
                                      .type_params = std::move(type_params),
                                      .type_ann = std::move(type_ann),
                                      .is_abstract = is_abstract};
  });
}

PResult<Box<TsType>> Parser::parse_ts_intersection_type_or_higher() {
  return parse_joined<kuv_ast::TsIntersectionType>(*this, BinOpToken::BitAnd,
                                                   parse_intersection_member);
}

PResult<Box<TsType>> Parser::parse_ts_type_operator_or_higher() {
  const Token* token = input_.cur_token();
  const Word* word = token != nullptr ? token->word() : nullptr;
  if (word != nullptr && word->is_ident()) {
    const InternedStr& text = word->cow();
    const std::optional<kuv_ast::TsTypeOperatorOp> op = type_operator_of(text);
    if (op) {
      KUV_TRY(auto depth, enter_nesting());
      const BytePosition start = cur_pos();
      refuse_escaped_word();
      advance();
      KUV_TRY(Box<TsType> operand, parse_ts_type_operator_or_higher());
      return boxed_type(*this, kuv_ast::TsTypeOperator{
                                   .span = span(start), .op = *op, .type_ann = std::move(operand)});
    }
    if (KnownWord("infer").is(text)) {
      KUV_TRY(auto depth, enter_nesting());
      refuse_escaped_word();
      return parse_infer_type(*this);
    }
  }

  HeightScope height(*this);
  KUV_TRY(Box<TsType> type, parse_ts_non_array_type());
  return finish_array_suffixes(*this, std::move(type));
}

}  // namespace kuv_parser
