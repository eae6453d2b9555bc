// The tightest-binding types, which need no operator around them: keyword
// types, type references and dotted names, literal and template-literal
// types, negative numeric literal types, `import(...)` types, `typeof`
// queries, `this` and its predicates, tuples, parenthesized types, and the
// decision between a mapped type and a type literal at `{`.
#include <array>
#include <string>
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

// The message text for both "no type starts here" exits of the slow path, one for words and one
// for other tokens. A new kind of type start has to be added here as well.
constexpr std::string_view kTypeStart =
    "an identifier, void, yield, null, await, break, a string literal, a numeric literal, true, "
    "false, `, -, "
    "import, this, typeof, {, [, (";

// The keyword type a word names. The word is found by its interned handle
// in a small table of the keyword types: a type name's text is not read,
// which for most names would be the only read of its interned entry during
// the parse.
[[gnu::always_inline]] inline std::optional<kuv_ast::TsKeywordTypeKind> keyword_kind(
    const Word& word) {
  using K = kuv_ast::TsKeywordTypeKind;
  // `void` and `null` are not identifiers to the lexer, so they are answered before the identifier
  // test below, which would turn them away. That is also why the table does not list them.
  if (word.is_keyword(Keyword::Void)) return K::TsVoidKeyword;
  if (word.kind() == Word::Kind::Null) return K::TsNullKeyword;
  if (!word.is_ident()) return std::nullopt;
  struct Entry {
    KnownWord word;
    K::Value kind;
  };
  // The order of the entries is free, since each kind is placed by its word's index. The set is
  // not: it must match the keyword types among the known words exactly.
  static constexpr Entry kWords[] = {
      {"any", K::TsAnyKeyword},
      {"boolean", K::TsBooleanKeyword},
      {"bigint", K::TsBigIntKeyword},
      {"never", K::TsNeverKeyword},
      {"number", K::TsNumberKeyword},
      {"object", K::TsObjectKeyword},
      {"string", K::TsStringKeyword},
      {"symbol", K::TsSymbolKeyword},
      {"unknown", K::TsUnknownKeyword},
      {"undefined", K::TsUndefinedKeyword},
      {"intrinsic", K::TsIntrinsicKeyword},
  };
  // The kinds by the words' places among the keyword types of the known
  // words; every place is filled, so no word is left out.
  static constexpr size_t kTypes = known_words_detail::kCount - known_words_detail::kTypesBegin;
  // Evaluated while compiling, where reaching a `throw` is a compile error, so a wrong table
  // cannot be built. An index below `kTypesBegin` wraps to a huge unsigned number and is caught by
  // the same `at >= kTypes` test as one that is too large.
  static constexpr std::array<K::Value, kTypes> kKinds = [] {
    std::array<K::Value, kTypes> kinds{};
    std::array<bool, kTypes> seen{};
    for (const Entry& entry : kWords) {
      const size_t at = entry.word.index() - known_words_detail::kTypesBegin;
      if (at >= kTypes || seen[at]) throw "not a keyword type, or named twice";
      seen[at] = true;
      kinds[at] = entry.kind;
    }
    for (bool s : seen) {
      if (!s) throw "a keyword type without a kind";
    }
    return kinds;
  }();
  // The index counts from the first known word, not from the first keyword type, hence the
  // subtraction below. A negative index means the name is no keyword type, and the caller reads it
  // as a reference.
  const int index = keyword_type_index(word.cow());
  if (index < 0) return std::nullopt;
  return kKinds[static_cast<size_t>(index) - known_words_detail::kTypesBegin];
}

// Words that start a keyword type or a type reference.
bool starts_type_name(const Word& word) {
  // Other keywords that can open a type, such as `this`, `typeof` and `import`, are left out on
  // purpose. They are no names, and the slow path handles them one by one.
  if (word.is_ident() || word.kind() == Word::Kind::Null) return true;
  return word.is_keyword(Keyword::Void) || word.is_keyword(Keyword::Yield) ||
         word.is_keyword(Keyword::Await) || word.is_keyword(Keyword::Break);
}

// `is T` after a `this` (or `asserts this`) at a type position.
PResult<Box<TsType>> parse_this_type_predicate(Parser& p, BytePosition start, bool asserts,
                                               kuv_ast::TsThisType this_type) {
  std::optional<Box<kuv_ast::TsTypeAnn>> type_ann;
  // The type may be missing: `asserts this` alone gives a predicate without an annotation. For a
  // plain `this` the caller has already seen `is`, so the branch is taken.
  if (p.eat_ident_text("is")) {
    auto guard = p.in_type();
    KUV_TRY(auto ann, p.parse_ts_type_ann(false, p.cur_pos()));
    type_ann = std::move(ann);
  }
  kuv_ast::TsTypePredicate pred;
  pred.span = p.span(start);
  pred.asserts = asserts;
  pred.param_name = kuv_ast::TsThisTypeOrIdent(std::move(this_type));
  pred.type_ann = std::move(type_ann);
  return boxed_type(p, std::move(pred));
}

PResult<Box<TsType>> parse_lit_type(Parser& p, BytePosition start) {
  KUV_TRY(kuv_ast::Lit lit, p.parse_lit());
  kuv_ast::TsLit ts_lit;
  switch (lit.kind()) {
    case kuv_ast::Lit::Kind::Str:
      ts_lit = kuv_ast::TsLit(std::move(std::get<kuv_ast::Str>(lit)));
      break;
    case kuv_ast::Lit::Kind::Num:
      ts_lit = kuv_ast::TsLit(std::move(std::get<kuv_ast::Number>(lit)));
      break;
    case kuv_ast::Lit::Kind::BigInt:
      ts_lit = kuv_ast::TsLit(std::move(std::get<kuv_ast::BigInt>(lit)));
      break;
    // Callers come here on a string, number, bigint, `true` or `false` token, so a boolean is what
    // remains. A call on another literal token would make `std::get` throw.
    default:
      ts_lit = kuv_ast::TsLit(std::move(std::get<kuv_ast::Bool>(lit)));
      break;
  }
  return boxed_type(p, kuv_ast::TsLitType{.span = p.span(start), .lit = std::move(ts_lit)});
}

// `-1` and `-1n`: the literal keeps its own span; the type spans the minus.
PResult<Box<TsType>> parse_negative_lit_type(Parser& p, BytePosition start) {
  p.bump();  // -
  KUV_TRY(const Token* token, p.cur_required());
  // The minus has been consumed by now and is not given back: `-a` at a type position is a
  // failure, not an operator.
  if (!token->is(TokenKind::Num) && !token->is(TokenKind::BigInt)) {
    return std::unexpected(p.unexpected("numeric literal or bigint literal"));
  }
  KUV_TRY(kuv_ast::Lit lit, p.parse_lit());
  kuv_ast::TsLit ts_lit;
  if (auto* num = std::get_if<kuv_ast::Number>(&lit.base())) {
    // For `-1.5` the value becomes -1.5 and the raw text `1.5` becomes `-1.5`. Without raw text
    // the digits come from the value negated back, so that the minus added below is the sole one.
    num->value = -num->value;
    const std::string text = num->raw ? std::string(num->raw->view()) : float_display(-num->value);
    num->raw = NodeText("-" + text);
    ts_lit = kuv_ast::TsLit(std::move(*num));
  } else {
    auto& big = std::get<kuv_ast::BigInt>(lit);
    // The text is taken before the value is negated. The other way round `to_string` would bring
    // its own minus and the result would have two.
    const std::string text = big.raw ? std::string(big.raw->view()) : big.value.to_string();
    big.value = big.value.negated();
    big.raw = NodeText("-" + text);
    ts_lit = kuv_ast::TsLit(std::move(big));
  }
  return boxed_type(p, kuv_ast::TsLitType{.span = p.span(start), .lit = std::move(ts_lit)});
}

PResult<Box<TsType>> parse_tpl_lit_type(Parser& p, BytePosition start) {
  p.bump();  // `
  std::vector<Box<TsType>> types;
  std::vector<kuv_ast::TplElement> quasis;
  KUV_TRY(kuv_ast::TplElement first, p.parse_tpl_element(false));
  quasis.push_back(std::move(first));
  // Text pieces and types alternate, with one piece more than there are types: `a${T}b` gives the
  // pieces `a` and `b` and the type `T`. The first piece is read before the loop, so `back()` has
  // an element to look at.
  while (!quasis.back().tail) {
    KUV_TRY_VOID(p.expect(TokenKind::DollarLBrace));
    KUV_TRY(Box<TsType> type, p.parse_ts_type());
    types.push_back(std::move(type));
    KUV_TRY_VOID(p.expect(TokenKind::RBrace));
    KUV_TRY(kuv_ast::TplElement quasi, p.parse_tpl_element(false));
    quasis.push_back(std::move(quasi));
  }
  KUV_TRY_VOID(p.expect(TokenKind::BackQuote));
  // One span serves both the literal type and the template inside it, from the opening backquote
  // to the closing one.
  const SourceSpan span = p.span(start);
  kuv_ast::TsTplLitType tpl{.span = span, .types = std::move(types), .quasis = std::move(quasis)};
  return boxed_type(p, kuv_ast::TsLitType{.span = span, .lit = kuv_ast::TsLit(std::move(tpl))});
}

// Whether `{` opens a mapped type (`{ [K in T]: U }`, with an optional
// `readonly`, `+readonly` or `-readonly`). Runs as an attempt that is
// dropped.
PResult<bool> starts_mapped_type(Parser& parent) {
  // Most object types are told by the token after `{`. Both readings enter
  // one level of nesting and then read that token in the same context, so
  // taking it from the lexer now reads it as it would have been read then,
  // unless that level is refused.
  if (parent.nesting_depth() < kMaxNestingDepth) {
    const Token* next = parent.input().peek();
    if (next == nullptr) return false;
    const Word* word = next->word();
    // A mapped type can go on from `{` with `[`, `+`, `-` or `readonly`. So `{ a: T }` and `{}`
    // are answered here without a copy. An error token is passed on to the attempt below.
    if (!next->is(TokenKind::Error) && !next->is(TokenKind::LBracket) &&
        !next->is_bin_op(BinOpToken::Add) && !next->is_bin_op(BinOpToken::Sub) &&
        !(word != nullptr && KnownWord("readonly").is_ident(*word))) {
      return false;
    }
  }
  parser::Speculation attempt(parent);
  Parser& p = attempt.parser();
  {
    Context c = p.ctx();
    // The attempt is dropped whatever it finds, and the same tokens are read again by the chosen
    // parser, which records their errors.
    c.ignore_errors = true;
    p.set_ctx(c);
  }
  p.bump();  // {
  // A sign followed by `readonly` settles it, since no object type member starts with `+` or `-`.
  // What comes after is left to the mapped type parser to check.
  if (p.is_bin_op(BinOpToken::Add) || p.is_bin_op(BinOpToken::Sub)) {
    p.advance();
    return p.is_ident_text("readonly");
  }
  // The word is optional, so the result is not looked at. `{ readonly a: T }` gets past here and
  // is turned away by the missing `[`.
  p.eat_ident_text("readonly");
  if (!p.eat(TokenKind::LBracket)) return false;
  const Token* t = p.input().cur_token();
  if (t != nullptr && t->is(TokenKind::Error)) {
    KUV_TRY(auto ignored, p.cur_required());
    (void)ignored;
  }
  if (!is_unreserved_word(p, t)) return false;
  p.advance();
  // The word after the name decides: `{ [K in T]: U }` is mapped, while `{ [k: string]: U }` and
  // `{ [k]: U }` are object types with an index signature and a computed key.
  return p.is_keyword(Keyword::In);
}

// An optional label (`a:`, `a?:`, `...a:`) in front of a tuple element; the
// attempt consumes nothing when no label is there.
PResult<std::optional<kuv_ast::Pat>> try_parse_tuple_label(Parser& p, BytePosition start) {
  // A word that a `:` or `?` does not follow is no label; the token after it
  // is read in the same context whether or not the word is consumed first,
  // so it is judged on the buffer without an attempt.
  const Token* t = p.input().cur_token();
  if (t == nullptr) return std::optional<kuv_ast::Pat>();
  // A token that is not a word, such as `...`, goes straight to the attempt, because a label may
  // follow it.
  if (t->is_word()) {
    const Token* next = p.input().peek();
    if (next == nullptr || !(next->is(TokenKind::Colon) || next->is(TokenKind::QuestionMark))) {
      return std::optional<kuv_ast::Pat>();
    }
  }
  // A `?` does not settle it: `[a?: T]` has a label, `[a?]` is an optional type. In the second
  // case the `:` is missing, the attempt fails and is dropped, and the element is read again as a
  // type.
  return p.try_parse_ts([start](Parser& q) -> PResult<std::optional<kuv_ast::Pat>> {
    std::optional<SourceSpan> dots;
    if (q.is(TokenKind::DotDotDot)) dots = q.bump().span;
    KUV_TRY(kuv_ast::Ident name, q.parse_ident_name());
    if (q.is(TokenKind::QuestionMark)) {
      q.advance();
      name.optional = true;
      // Widens the name over its `?`, so that `a?` is one identifier span.
      name.span = SourceSpan(name.span.lo, q.last_pos());
    }
    KUV_TRY_VOID(q.expect(TokenKind::Colon));
    kuv_ast::Pat id(kuv_ast::BindingIdent::from(std::move(name)));
    if (!dots) return std::optional<kuv_ast::Pat>(std::move(id));
    kuv_ast::RestPat rest;
    // Starts at the element's first token, which is the `...` itself, since a rest label begins
    // with the dots.
    rest.span = q.span(start);
    rest.dot3_token = *dots;
    rest.arg = Box<kuv_ast::Pat>(std::move(id));
    return std::optional<kuv_ast::Pat>(kuv_ast::Pat(std::move(rest)));
  });
}

PResult<kuv_ast::TsTupleElement> parse_tuple_element(Parser& p) {
  const BytePosition start = p.cur_pos();
  KUV_TRY(std::optional<kuv_ast::Pat> label, try_parse_tuple_label(p, start));
  Box<TsType> type;
  // The dots are seen here just when no label took them. `...T` becomes a rest type, whereas in
  // `...a: T` the rest lies in the label's pattern and the type is plain `T`.
  if (p.eat(TokenKind::DotDotDot)) {
    KUV_TRY(Box<TsType> inner, p.parse_ts_type());
    type = boxed_type(p, kuv_ast::TsRestType{.span = p.span(start), .type_ann = std::move(inner)});
  } else {
    KUV_TRY(type, p.parse_ts_type());
    // The `?` is taken after a complete type, which is then moved into the wrapper. A `?` that
    // belongs to a label has been consumed with the label.
    if (p.eat(TokenKind::QuestionMark))
      type = boxed_type(
          p, kuv_ast::TsOptionalType{.span = p.span(start), .type_ann = std::move(type)});
  }
  return kuv_ast::TsTupleElement{
      .span = p.span(start), .label = std::move(label), .ty = std::move(type)};
}

PResult<Box<TsType>> parse_tuple_type(Parser& p, BytePosition start) {
  p.bump();  // [
  std::vector<kuv_ast::TsTupleElement> elems;
  while (!p.is(TokenKind::RBracket)) {
    KUV_TRY(kuv_ast::TsTupleElement elem, parse_tuple_element(p));
    elems.push_back(std::move(elem));
    // Going back to the loop condition lets a trailing comma pass: in `[A, ]` the next token is
    // the `]` and the loop ends.
    if (p.eat(TokenKind::Comma)) continue;
    if (p.is(TokenKind::RBracket)) break;
    return fail(p.input().cur_span(), SyntaxError::expected(",", p.input().dump_cur()));
  }
  p.bump();  // ]
  // The rule is checked once the tuple is complete, so the error spans all of it. `[A?, B]` is
  // refused, while `[A?, ...B[]]` is accepted because a rest type may follow an optional one.
  bool seen_optional = false;
  for (const kuv_ast::TsTupleElement& elem : elems) {
    const TsType::Kind kind = elem.ty->kind();
    if (kind == TsType::Kind::TsOptionalType) {
      seen_optional = true;
    } else if (seen_optional && kind != TsType::Kind::TsRestType) {
      return fail(p.span(start), SyntaxError::TsRequiredAfterOptional);
    }
  }
  return boxed_type(p, kuv_ast::TsTupleType{.span = p.span(start), .elem_types = std::move(elems)});
}

// `void` cannot start a type name: reported over the gap after it.
void check_void_name(Parser& p, const kuv_ast::Ident& first) {
  // `void` alone is a keyword type and does not get here through a type position, but `void.a` is
  // read as a name and does. The error is recorded and the name is kept.
  if (KnownWord("void").is(first.sym)) {
    const BytePosition here = p.cur_pos();
    const BytePosition end = p.last_pos();
    // The next token's start and the last token's end are put in ascending order, since a span
    // runs from its lower to its higher position.
    p.emit_err(here <= end ? SourceSpan(here, end) : SourceSpan(end, here), SyntaxError::TS1005);
  }
}

// The parts after `.` of a dotted name whose first part is `first`.
PResult<kuv_ast::TsEntityName> parse_entity_name_rest(Parser& p, kuv_ast::Ident first,
                                                      bool allow_reserved_words) {
  using kuv_ast::TsEntityName;
  constexpr size_t kIdent = parser::expr_detail::union_index<TsEntityName, kuv_ast::Ident>();
  constexpr size_t kQualified =
      parser::expr_detail::union_index<TsEntityName, kuv_ast::TsQualifiedName>();
  // Every exit returns `result`: the name grows where it lies, in the
  // caller's result, and each link moves it once, into its new left side.
  PResult<TsEntityName> result(std::in_place, std::in_place_index<kIdent>, std::move(first));
  // Refers into `result`, so it is dead as soon as an error is assigned there. This is why each
  // such assignment is followed at once by a return.
  TsEntityName& name = *result;
  while (p.eat(TokenKind::Dot)) {
    // Position of the token after the dot. It marks the empty span of the error when no name
    // follows.
    const BytePosition dot_end = p.cur_pos();
    const Token* t = p.input().cur_token();
    if (t != nullptr && (t->is_word() || t->is(TokenKind::Hash))) {
      PResult<kuv_ast::Ident> right =
          allow_reserved_words ? p.parse_ident_name() : p.parse_ident(false, false);
      if (!right) {
        result = std::unexpected(std::move(right.error()));
        return result;
      }
      // Names nest to the left: `a.b.c` starts as `a`, becomes `a.b`, and that becomes the left
      // side of `(a.b).c`. The link must be complete before `name` is replaced below, because it
      // takes the old value out of `name`.
      Box<kuv_ast::TsQualifiedName> link =
          Box<kuv_ast::TsQualifiedName>::make(parser::stmt_detail::BuiltBy{[&] {
            return kuv_ast::TsQualifiedName{.left = std::move(name), .right = std::move(*right)};
          }});
      name.emplace<kQualified>(std::move(link));
      continue;
    }
    if (t != nullptr && t->is(TokenKind::Error)) {
      // A token the lexer could not read is reported as such, ahead of the missing-name error
      // below.
      if (PResult<const Token*> failed = p.cur_required(); !failed) {
        result = std::unexpected(std::move(failed.error()));
        return result;
      }
    }
    // In `a.)` the error is recorded and `a` is returned as the name, so the dangling dot does not
    // cost the type around it.
    p.emit_err(SourceSpan(dot_end, dot_end), SyntaxError::TS1003);
    return result;
  }
  return result;
}

}  // namespace

PResult<Box<TsType>> Parser::parse_ts_non_array_type() {
  // Most types are a name: a keyword type or a reference, read at once.
  const Token* token = input_.cur_token();
  const Word* word = token != nullptr ? token->word() : nullptr;
  // `asserts` is a name too, but `asserts this` is a predicate, so the word is sent to the slow
  // path, which looks at the token after it.
  if (word == nullptr || !starts_type_name(*word) || KnownWord("asserts").is_ident(*word)) {
    return parse_ts_non_array_type_slow();
  }
  if (auto kind = keyword_kind(*word)) {
    const Token* next = input_.peek();
    // A keyword followed by a dot is the first part of a dotted name, so `string.x` is a reference
    // and `string` a keyword type. The same test stands in the slow path.
    if (next == nullptr || !next->is(TokenKind::Dot)) {
      const BytePosition start = cur_pos();
      advance();
      const SourceSpan keyword = span(start);
      constexpr size_t kKeyword =
          parser::expr_detail::union_index<TsType, kuv_ast::TsKeywordType>();
      return Box<TsType>::make_at(node_cursor(), std::in_place_index<kKeyword>,
                                  kuv_ast::TsKeywordType{.span = keyword, .kind = *kind});
    }
  }
  return parse_ts_type_ref();
}

PResult<Box<TsType>> Parser::parse_ts_non_array_type_slow() {
  const BytePosition start = cur_pos();
  KUV_TRY(const Token* token, cur_required());

  if (const Word* word = token->word()) {
    if (starts_type_name(*word)) {
      if (KnownWord("asserts").is_ident(*word)) {
        const Token* next = input_.peek();
        if (next != nullptr && next->is_keyword(Keyword::This)) {
          // Must come before the `advance`, while `asserts` is still the current token. Where
          // `this` does not follow, the word is an ordinary name and may be written with escapes.
          refuse_escaped_word();
          advance();
          KUV_TRY(kuv_ast::TsThisType this_type, parse_ts_this_type_node());
          return parse_this_type_predicate(*this, start, true, this_type);
        }
      }
      if (auto kind = keyword_kind(*word)) {
        const Token* next = input_.peek();
        if (next == nullptr || !next->is(TokenKind::Dot)) {
          advance();
          return boxed_type(*this, kuv_ast::TsKeywordType{.span = span(start), .kind = *kind});
        }
      }
      return parse_ts_type_ref();
    }
    if (word->kind() == Word::Kind::True || word->kind() == Word::Kind::False)
      return parse_lit_type(*this, start);
    if (word->is_keyword(Keyword::Import)) {
      return boxed_type(*this, parse_ts_import_type());
    }
    if (word->is_keyword(Keyword::TypeOf)) {
      return boxed_type(*this, parse_ts_type_query());
    }
    if (word->is_keyword(Keyword::This)) {
      KUV_TRY(kuv_ast::TsThisType this_type, parse_ts_this_type_node());
      // `is` has to stand on the same line. After a line break `this` is complete, and the `is`
      // belongs to whatever comes next, such as a member of that name.
      if (!input_.had_line_break_before_cur() && is_ident_text("is")) {
        return parse_this_type_predicate(*this, start, false, this_type);
      }
      return boxed_type(*this, this_type);
    }
    return std::unexpected(unexpected(kTypeStart));
  }

  switch (token->kind()) {
    case TokenKind::Str:
    case TokenKind::Num:
    case TokenKind::BigInt:
      return parse_lit_type(*this, start);
    case TokenKind::BackQuote:
      return parse_tpl_lit_type(*this, start);
    case TokenKind::LBrace: {
      // Decided without consuming anything: both parsers below expect the `{` themselves.
      KUV_TRY(const bool mapped, starts_mapped_type(*this));
      if (mapped) {
        return boxed_type(*this, parse_ts_mapped_type());
      }
      KUV_TRY(std::vector<kuv_ast::TsTypeElement> members, parse_ts_object_type_members());
      return boxed_type(*this,
                        kuv_ast::TsTypeLit{.span = span(start), .members = std::move(members)});
    }
    case TokenKind::LBracket:
      return parse_tuple_type(*this, start);
    case TokenKind::LParen: {
      advance();
      KUV_TRY(Box<TsType> inner, parse_ts_type());
      KUV_TRY_VOID(expect(TokenKind::RParen));
      return boxed_type(
          *this, kuv_ast::TsParenthesizedType{.span = span(start), .type_ann = std::move(inner)});
    }
    default:
      // Operators share one token kind, so the minus is tested here and not by a case of its own.
      if (token->is_bin_op(BinOpToken::Sub)) return parse_negative_lit_type(*this, start);
      return std::unexpected(unexpected(kTypeStart));
  }
}

PResult<Box<TsType>> Parser::parse_ts_type_ref() {
  const BytePosition start = cur_pos();
  // The modifier is consumed and remembered, and its error is recorded near the end, when the span
  // can cover the modifier and the whole reference.
  KUV_TRY(const bool has_modifier, eat_any_ts_modifier());
  PResult<kuv_ast::Ident> first = parse_ident_name();
  if (!first) return std::unexpected(std::move(first.error()));
  check_void_name(*this, *first);
  // Most names are one word, which is kept as an identifier until the
  // reference is built in its box: a name moves by its kind.
  std::optional<PResult<kuv_ast::TsEntityName>> dotted;
  if (is(TokenKind::Dot)) {
    // Reserved words are allowed after a dot in a type reference, hence the `true`. `first` is
    // copied into the call and stays valid.
    dotted.emplace(
        parser::stmt_detail::BuiltBy{[&] { return parse_entity_name_rest(*this, *first, true); }});
    if (!*dotted) return std::unexpected(std::move(dotted->error()));
  }
  std::optional<Box<kuv_ast::TsTypeParamInstantiation>> type_args;
  // A `<` on a new line is not a type argument list. In an interface, `a: Foo` may be followed on
  // the next line by the call signature `<T>(): U`, which would otherwise be swallowed by `Foo`.
  if (!input_.had_line_break_before_cur() && is_lt(input_.cur_token())) {
    KUV_TRY(type_args, parse_ts_type_args());
  }
  if (has_modifier) emit_err(span(start), SyntaxError::TS2369);
  const SourceSpan ref_span = span(start);
  constexpr size_t kTypeRef = parser::expr_detail::union_index<TsType, kuv_ast::TsTypeRef>();
  constexpr size_t kIdentName =
      parser::expr_detail::union_index<kuv_ast::TsEntityName, kuv_ast::Ident>();
  // The builder runs while the box is made and moves `dotted` and `type_args`, so neither may be
  // read after this.
  return Box<TsType>::make_at(
      node_cursor(), std::in_place_index<kTypeRef>, parser::stmt_detail::BuiltBy{[&] {
        if (dotted) {
          return kuv_ast::TsTypeRef{.span = ref_span,
                                    .type_name = std::move(**dotted),
                                    .type_params = std::move(type_args)};
        }
        return kuv_ast::TsTypeRef{
            .span = ref_span,
            .type_name = kuv_ast::TsEntityName(std::in_place_index<kIdentName>, *first),
            .type_params = std::move(type_args)};
      }});
}

PResult<kuv_ast::TsEntityName> Parser::parse_ts_entity_name(bool allow_reserved_words) {
  // The flag governs the parts after a dot, not this first one, which is read as any word in
  // either case. `typeof` passes true, while import qualifiers and import-equals names pass false.
  PResult<kuv_ast::Ident> first = parse_ident_name();
  if (!first) return std::unexpected(std::move(first.error()));
  check_void_name(*this, *first);
  // Most names are one word: made in the result, the name moves once.
  if (!is(TokenKind::Dot)) return PResult<kuv_ast::TsEntityName>(std::in_place, std::move(*first));
  return parse_entity_name_rest(*this, *first, allow_reserved_words);
}

PResult<kuv_ast::TsThisType> Parser::parse_ts_this_type_node() {
  KUV_TRY_VOID(expect_keyword(Keyword::This));
  // `this` has just been consumed, so its span is that of the previous token. No other token may
  // be read in between.
  return kuv_ast::TsThisType{.span = input_.prev_span()};
}

PResult<kuv_ast::TsTypeQuery> Parser::parse_ts_type_query() {
  const BytePosition start = cur_pos();
  KUV_TRY_VOID(expect_keyword(Keyword::TypeOf));
  kuv_ast::TsTypeQueryExpr expr_name;
  // `typeof import("m")` queries a module, so the import form is tested before the name. The name
  // parser takes any word first and would accept `import` as one.
  if (is_keyword(Keyword::Import)) {
    KUV_TRY(kuv_ast::TsImportType import, parse_ts_import_type());
    expr_name = kuv_ast::TsTypeQueryExpr(std::move(import));
  } else {
    KUV_TRY(kuv_ast::TsEntityName name, parse_ts_entity_name(true));
    expr_name = kuv_ast::TsTypeQueryExpr(std::move(name));
  }
  std::optional<Box<kuv_ast::TsTypeParamInstantiation>> type_args;
  if (is_lt(input_.cur_token())) {
    KUV_TRY(type_args, parse_ts_type_args());
  }
  return kuv_ast::TsTypeQuery{
      .span = span(start), .expr_name = std::move(expr_name), .type_args = std::move(type_args)};
}

PResult<kuv_ast::TsImportType> Parser::parse_ts_import_type() {
  const BytePosition start = cur_pos();
  KUV_TRY(const Token* import_token, cur_required());
  (void)import_token;
  advance();
  KUV_TRY_VOID(expect(TokenKind::LParen));

  input_.cur();
  // At the end of input there is no current token to point at, so the span falls back to the last
  // one. The check right after it then fails.
  const SourceSpan arg_span =
      input_.cur_token() != nullptr ? input_.cur_span() : input_.prev_span();
  KUV_TRY(const Token* arg_token, cur_required());
  kuv_ast::Str arg;
  arg.span = arg_span;
  if (arg_token->is(TokenKind::Str)) {
    // `bump` hands the token over by value, so the string can be moved out of it. The kind was
    // tested above, which is what makes the dereference valid.
    TokenAndSpan consumed = bump();
    auto& str = *consumed.token.get_if<tok::Str>();
    arg.value = std::move(str.value);
    arg.raw = NodeText(str.raw);
  } else {
    // Whatever stands in place of the string is dropped as one token, and an empty string takes
    // its place in the node. The `)` is then expected as usual, so an argument of several tokens
    // fails there.
    advance();
    emit_err(arg_span, SyntaxError::TS1141);
    arg.value = InternedStr("");
    arg.raw = NodeText("\"\"");
  }
  KUV_TRY_VOID(expect(TokenKind::RParen));

  std::optional<kuv_ast::TsEntityName> qualifier;
  if (eat(TokenKind::Dot)) {
    KUV_TRY(qualifier, parse_ts_entity_name(false));
  }
  std::optional<Box<kuv_ast::TsTypeParamInstantiation>> type_args;
  // The same line-break rule as for type references, so a `<` that opens the next member is left
  // alone.
  if (!input_.had_line_break_before_cur() && is_lt(input_.cur_token())) {
    KUV_TRY(type_args, parse_ts_type_args());
  }
  return kuv_ast::TsImportType{.span = span(start),
                               .arg = std::move(arg),
                               .qualifier = std::move(qualifier),
                               .type_args = std::move(type_args)};
}

}  // namespace kuv_parser
