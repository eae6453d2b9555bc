// Binding positions: binding identifiers, array and object binding patterns,
// elements with defaults, single formal parameters with their annotations,
// optional marks and modifier words, the parameter lists of functions and
// constructors, and the strict-mode check of arrow parameters.
//
// The dialect requires an annotation on a parameter written `name = value`
// (the default alone does not say which type the parameter has); destructured
// parameters, rest parameters and plain names are exempt.
#include "kuv_parser/parser/pat.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "kuv_parser/parser/expr_util.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Pat;

namespace {

bool is_plain_assign(Parser& p) {
  const Token* t = p.input().cur_token();
  return t != nullptr && t->is_assign_op(kuv_ast::AssignOp::Assign);
}

// Widens the span of an identifier, array, object or rest pattern.
void set_pat_span(Pat& pat, SourceSpan span) {
  switch (pat.kind()) {
    case Pat::Kind::Ident:
      std::get<kuv_ast::BindingIdent>(pat).id.span = span;
      break;
    case Pat::Kind::Array:
      std::get<kuv_ast::ArrayPat>(pat).span = span;
      break;
    case Pat::Kind::Object:
      std::get<kuv_ast::ObjectPat>(pat).span = span;
      break;
    case Pat::Kind::Rest:
      std::get<kuv_ast::RestPat>(pat).span = span;
      break;
    case Pat::Kind::Assign:
      std::get<kuv_ast::AssignPat>(pat).span = span;
      break;
    default:
      break;
  }
}

// Reads `: T` with the colon's start as the annotation's start.
PResult<Box<kuv_ast::TsTypeAnn>> parse_colon_type_ann(Parser& p) {
  const BytePosition colon = p.cur_pos();
  auto guard = p.in_type();
  return p.parse_ts_type_ann(true, colon);
}

PResult<Pat> parse_array_binding_pat(Parser& p) {
  KUV_TRY(auto depth, p.enter_nesting());
  const BytePosition start = p.cur_pos();
  p.bump();  // `[`
  std::vector<std::optional<Pat>> elems;
  size_t pending_holes = 0;
  std::optional<SourceSpan> rest_span;
  for (;;) {
    const Token* t = p.input().cur_token();
    if (t == nullptr) break;
    if (t->is(TokenKind::Error)) {
      KUV_TRY(auto ignored, p.cur_required());
      (void)ignored;
    }
    if (p.is(TokenKind::RBracket)) break;
    if (rest_span) p.emit_err(*rest_span, SyntaxError::NonLastRestParam);
    if (p.eat(TokenKind::Comma)) {
      ++pending_holes;
      continue;
    }
    for (; pending_holes > 0; --pending_holes) elems.emplace_back(std::nullopt);

    const BytePosition elem_start = p.cur_pos();
    bool was_rest = false;
    if (p.is(TokenKind::DotDotDot)) {
      const SourceSpan dot3 = p.bump().span;
      KUV_TRY(Pat arg, p.parse_binding_pat_or_ident());
      kuv_ast::RestPat rest;
      rest.span = p.span(elem_start);
      rest.dot3_token = dot3;
      rest.arg = Box<Pat>(std::move(arg));
      rest_span = rest.span;
      elems.emplace_back(Pat(std::move(rest)));
      was_rest = true;
    } else {
      KUV_TRY(Pat elem, p.parse_binding_element());
      elems.emplace_back(std::move(elem));
    }

    if (p.is(TokenKind::RBracket)) continue;
    if (!p.is(TokenKind::Comma)) {
      return fail(p.input().cur_span(), SyntaxError::expected(",", p.input().dump_cur()));
    }
    const SourceSpan comma = p.bump().span;
    if (was_rest && p.is(TokenKind::RBracket))
      p.emit_err(comma, SyntaxError::CommaAfterRestElement);
  }
  KUV_TRY_VOID(p.expect(TokenKind::RBracket));
  kuv_ast::ArrayPat pat;
  pat.span = p.span(start);
  pat.elems = std::move(elems);
  if ((p.syntax().declaration_file() || p.ctx().in_declare) && p.eat(TokenKind::QuestionMark)) {
    pat.optional = true;
  }
  return Pat(std::move(pat));
}

void check_strict_binding(Parser& p, const kuv_ast::Ident& id) {
  if (KnownWord("eval").is(id.sym) || KnownWord("arguments").is(id.sym))
    p.emit_strict_mode_err(id.span, SyntaxError::EvalAndArgumentsInStrict);
}

// Reports every binding named "eval" or "arguments"; whether there was none.
bool check_strict_pat(Parser& p, const Pat& pat) {
  switch (pat.kind()) {
    case Pat::Kind::Ident: {
      const kuv_ast::Ident& id = std::get<kuv_ast::BindingIdent>(pat).id;
      check_strict_binding(p, id);
      return !(KnownWord("eval").is(id.sym) || KnownWord("arguments").is(id.sym));
    }
    case Pat::Kind::Array: {
      bool ok = true;
      for (const auto& elem : std::get<kuv_ast::ArrayPat>(pat).elems) {
        if (elem) ok = check_strict_pat(p, *elem) && ok;
      }
      return ok;
    }
    case Pat::Kind::Rest:
      return check_strict_pat(p, *std::get<kuv_ast::RestPat>(pat).arg);
    case Pat::Kind::Assign:
      return check_strict_pat(p, *std::get<kuv_ast::AssignPat>(pat).left);
    case Pat::Kind::Object: {
      bool ok = true;
      for (const auto& prop : std::get<kuv_ast::ObjectPat>(pat).props) {
        if (const auto* kv = std::get_if<kuv_ast::KeyValuePatProp>(&prop.base())) {
          ok = check_strict_pat(p, *kv->value) && ok;
        } else if (const auto* rest = std::get_if<kuv_ast::RestPat>(&prop.base())) {
          ok = check_strict_pat(p, *rest->arg) && ok;
        } else if (const auto* assign = std::get_if<kuv_ast::AssignPatProp>(&prop.base())) {
          check_strict_binding(p, assign->key);
          ok = ok && !(KnownWord("eval").is(assign->key.sym) ||
                       KnownWord("arguments").is(assign->key.sym));
        }
      }
      return ok;
    }
    default:
      return true;
  }
}

// `...arg` in a parameter list, with the checks on what may not follow a rest
// parameter. `check_tail` is false for constructors, where an `=` is left to
// the list's comma test.
PResult<Pat> parse_rest_param(Parser& p, BytePosition pat_start, bool check_tail,
                              std::optional<SourceSpan>& rest_span) {
  const SourceSpan dot3 = p.bump().span;
  KUV_TRY(Pat arg, p.parse_binding_pat_or_ident());
  if (check_tail && is_plain_assign(p)) {
    p.advance();
    KUV_TRY(auto dflt, p.parse_assignment_expr());
    p.emit_err(arg.span(), SyntaxError::TS1048);
    kuv_ast::AssignPat assign;
    assign.span = p.span(pat_start);
    assign.left = Box<Pat>(std::move(arg));
    assign.right = std::move(dflt);
    arg = Pat(std::move(assign));
  }
  std::optional<Box<kuv_ast::TsTypeAnn>> type_ann;
  if (p.syntax().typescript() && p.is(TokenKind::Colon)) {
    KUV_TRY(auto ann, parse_colon_type_ann(p));
    type_ann = std::move(ann);
  }
  kuv_ast::RestPat rest;
  rest.span = p.span(pat_start);
  rest.dot3_token = dot3;
  rest.arg = Box<Pat>(std::move(arg));
  rest.type_ann = std::move(type_ann);
  rest_span = rest.span;
  if (check_tail && p.syntax().typescript() && p.is(TokenKind::QuestionMark)) {
    p.emit_err(p.bump().span, SyntaxError::TS1047);
  }
  return Pat(std::move(rest));
}

// After a parameter: `)` ends the list, `,` continues it (a comma right
// before `)` after a rest parameter is reported).
PResult<void> after_param(Parser& p, bool was_rest) {
  if (p.is(TokenKind::RParen)) return {};
  if (!p.is(TokenKind::Comma))
    return fail(p.input().cur_span(), SyntaxError::expected(",", p.input().dump_cur()));
  const SourceSpan comma = p.bump().span;
  if (was_rest && p.is(TokenKind::RParen)) p.emit_err(comma, SyntaxError::CommaAfterRestElement);
  return {};
}

// Whether a parameter list loop should go on: a token is left and it is not
// `)`. A lexing-error token fails.
PResult<bool> more_params(Parser& p) {
  const Token* t = p.input().cur_token();
  if (t == nullptr) return false;
  if (t->is(TokenKind::Error)) {
    KUV_TRY(auto ignored, p.cur_required());
    (void)ignored;
  }
  return !p.is(TokenKind::RParen);
}

}  // namespace

PResult<kuv_ast::BindingIdent> Parser::parse_binding_ident(bool this_param) {
  if (!this_param && is_keyword(Keyword::This))
    return fail(input_.cur_span(), SyntaxError::ExpectedIdent);
  PResult<kuv_ast::Ident> read = parse_ident(true, true);
  if (!read) return std::unexpected(std::move(read.error()));
  const kuv_ast::Ident& id = *read;
  if (KnownWord("arguments").is(id.sym) || KnownWord("eval").is(id.sym))
    emit_strict_mode_err(id.span, SyntaxError::EvalAndArgumentsInStrict);
  const Context c = ctx();
  if ((c.in_async && KnownWord("await").is(id.sym)) ||
      (c.in_generator && KnownWord("yield").is(id.sym))) {
    emit_err(id.span, SyntaxError::ExpectedIdent);
  }
  // The binding is built in the result from the name where it was read.
  return PResult<kuv_ast::BindingIdent>(std::in_place, parser::stmt_detail::BuiltBy{[&] {
                                          return kuv_ast::BindingIdent{.id = std::move(*read),
                                                                       .type_ann = std::nullopt};
                                        }});
}

PResult<Pat> Parser::parse_binding_pat_or_ident(bool this_param) {
  KUV_TRY(const Token* token, cur_required());
  switch (token->kind()) {
    case TokenKind::Word: {
      // Made in the result: the pattern is not built first and moved in.
      PResult<kuv_ast::BindingIdent> id = parse_binding_ident(this_param);
      if (!id) return std::unexpected(std::move(id.error()));
      return PResult<Pat>(std::in_place, std::in_place_index<0>, std::move(*id));
    }
    case TokenKind::LBracket:
      return parse_array_binding_pat(*this);
    case TokenKind::LBrace:
      return parser::parse_object_pat(*this);
    default:
      return std::unexpected(unexpected("yield, an identifier, [ or {"));
  }
}

namespace {

// At the `=` after a binding that began at `start`: the default, which makes
// `pat` an assignment pattern where it lies.
PResult<void> read_binding_default(Parser& p, Pat& pat, BytePosition start) {
  p.advance();
  PResult<Box<Expr>> right = [&p] {
    auto in_guard = p.include_in_expr(true);
    return p.parse_assignment_expr();
  }();
  if (!right) return std::unexpected(std::move(right.error()));
  kuv_ast::AssignPat assign;
  assign.span = p.span(start);
  if (p.ctx().in_declare) p.emit_err(assign.span, SyntaxError::TS2371);
  assign.left = Box<Pat>(std::move(pat));
  assign.right = std::move(*right);
  pat.emplace<kuv_ast::AssignPat>(std::move(assign));
  return {};
}

}  // namespace

PResult<Pat> Parser::parse_binding_element(bool this_param) {
  const BytePosition start = cur_pos();
  // Every exit returns `result`, so it is built in the caller's slot and the
  // pattern never moves on the common path.
  PResult<Pat> result = parse_binding_pat_or_ident(this_param);
  if (!result || !is_plain_assign(*this)) return result;
  if (PResult<void> read = read_binding_default(*this, *result, start); !read)
    result = std::unexpected(std::move(read.error()));
  return result;
}

PResult<bool> Parser::eat_any_ts_modifier_at() {
  if (!syntax().typescript()) return false;
  KUV_TRY(const Token* token, cur_required());
  const Word* word = token->word();
  if (word == nullptr || !word->is_ident()) return false;
  const InternedStr& name = word->cow();
  if (!KnownWord("public").is(name) && !KnownWord("protected").is(name) &&
      !KnownWord("private").is(name) && !KnownWord("readonly").is(name)) {
    return false;
  }
  const Token* next = input_.peek();
  if (next == nullptr ||
      !(next->is_word() || next->is(TokenKind::LBrace) || next->is(TokenKind::LBracket))) {
    return false;
  }
  static constexpr KnownWord kModifiers[] = {"public", "protected", "private", "readonly"};
  // Only whether a modifier stood here matters; the word itself is dropped.
  auto ignored = parse_ts_modifier(kModifiers, false);
  (void)ignored;
  return true;
}

namespace {

// What follows the binding of a parameter: its optional mark, annotation and
// default. The pattern is changed where it lies, in the caller's result.
PResult<void> finish_formal_param(Parser& p, Pat& pat, BytePosition start, BytePosition pat_start) {
  bool opt = false;

  if (p.syntax().typescript()) {
    if (p.is(TokenKind::QuestionMark)) {
      const SourceSpan question = p.bump().span;
      switch (pat.kind()) {
        case Pat::Kind::Ident:
          std::get<kuv_ast::BindingIdent>(pat).id.optional = opt = true;
          break;
        case Pat::Kind::Array:
          std::get<kuv_ast::ArrayPat>(pat).optional = opt = true;
          break;
        case Pat::Kind::Object:
          std::get<kuv_ast::ObjectPat>(pat).optional = opt = true;
          break;
        default:
          if (!p.syntax().declaration_file() && !p.ctx().in_declare) {
            return fail(question, SyntaxError::TsBindingPatCannotBeOptional);
          }
          break;
      }
    }
    switch (pat.kind()) {
      case Pat::Kind::Ident:
      case Pat::Kind::Array:
      case Pat::Kind::Object:
      case Pat::Kind::Rest:
        if (p.is(TokenKind::Colon)) {
          KUV_TRY(auto ann, parse_colon_type_ann(p));
          *parser::stmt_detail::type_ann_slot(pat) = std::move(ann);
          set_pat_span(pat, p.span(pat_start));
        }
        break;
      case Pat::Kind::Assign: {
        if (p.is(TokenKind::Colon)) {
          KUV_TRY(auto ann, parse_colon_type_ann(p));
          (void)ann;  // an annotation after the default is reported and dropped
          set_pat_span(pat, p.span(pat_start));
          p.emit_err(pat.span(), SyntaxError::TSTypeAnnotationAfterAssign);
        }
        const auto& assign = std::get<kuv_ast::AssignPat>(pat);
        const auto* left = std::get_if<kuv_ast::BindingIdent>(&assign.left->base());
        if (left != nullptr && !left->type_ann)
          return fail(assign.span, SyntaxError::KUVParameterType);
        break;
      }
      default:
        // Invalid patterns take no annotation; expression patterns do not
        // come out of a binding element.
        break;
    }
  }

  if (is_plain_assign(p)) {
    p.advance();
    if (opt) p.emit_err(pat.span(), SyntaxError::TS1015);
    KUV_TRY(auto right, p.parse_assignment_expr());
    kuv_ast::AssignPat assign;
    assign.span = p.span(start);
    if (p.ctx().in_declare) p.emit_err(assign.span, SyntaxError::TS2371);
    assign.left = Box<Pat>(std::move(pat));
    assign.right = std::move(right);
    pat.emplace<kuv_ast::AssignPat>(std::move(assign));
  }
  return {};
}

}  // namespace

namespace {

// A formal parameter other than a rest parameter, read into `out`, a
// pattern its caller holds (a parameter's entry in its list) that starts as
// the default pattern: a plain name, nearly every parameter, is made there
// and does not move.
PResult<void> read_formal_param_into(Parser& p, Pat& out) {
  const BytePosition start = p.cur_pos();
  KUV_TRY(const bool has_modifiers, p.eat_any_ts_modifier());
  const BytePosition pat_start = p.cur_pos();
  const Token* token = p.input().cur_token();
  if (token != nullptr && token->kind() == TokenKind::Word) {
    PResult<kuv_ast::BindingIdent> id = p.parse_binding_ident(true);
    if (!id) return std::unexpected(std::move(id.error()));
    out.emplace<kuv_ast::BindingIdent>(std::move(*id));
  } else {
    PResult<Pat> pat = p.parse_binding_pat_or_ident(true);
    if (!pat) return std::unexpected(std::move(pat.error()));
    out = std::move(*pat);
  }
  if (is_plain_assign(p)) KUV_TRY_VOID(read_binding_default(p, out, pat_start));
  KUV_TRY_VOID(finish_formal_param(p, out, start, pat_start));
  if (has_modifiers) p.emit_err(p.span(start), SyntaxError::TS2369);
  return {};
}

}  // namespace

PResult<Pat> Parser::parse_formal_param_pat() {
  // Every exit returns `result`, so the pattern is built in the caller's slot
  // and does not move on its way out.
  PResult<Pat> result(std::in_place);
  if (PResult<void> read = read_formal_param_into(*this, *result); !read)
    result = std::unexpected(std::move(read.error()));
  return result;
}

PResult<std::vector<kuv_ast::Param>> Parser::parse_formal_params() {
  std::vector<kuv_ast::Param> params;
  std::optional<SourceSpan> rest_span;
  for (;;) {
    KUV_TRY(const bool more, more_params(*this));
    if (!more) break;
    if (rest_span) emit_err(*rest_span, SyntaxError::TS1014);
    const BytePosition param_start = cur_pos();
    std::vector<kuv_ast::Decorator> decorators;
    KUV_TRY_VOID(parse_decorators_into(decorators, false));
    const BytePosition pat_start = cur_pos();
    // Most lists with a parameter have only that one: room for it is made
    // exactly instead of by growing the list on its first entry.
    if (params.empty()) params.reserve(1);
    bool was_rest = false;
    if (is(TokenKind::DotDotDot)) {
      // The pattern stays in its result until it moves into the parameter,
      // which is built in the list: a pattern moves by its kind.
      PResult<Pat> pat = parse_rest_param(*this, pat_start, true, rest_span);
      if (!pat) return std::unexpected(std::move(pat.error()));
      was_rest = pat->kind() == Pat::Kind::Rest;
      params.emplace_back(parser::stmt_detail::BuiltBy{[&] {
        return kuv_ast::Param{
            .span = span(param_start), .decorators = std::move(decorators), .pat = std::move(*pat)};
      }});
    } else {
      // Any other parameter is read into its entry in the list; on a failure
      // the list is dropped with the error.
      kuv_ast::Param& param = params.emplace_back();
      KUV_TRY_VOID(read_formal_param_into(*this, param.pat));
      was_rest = param.pat.kind() == Pat::Kind::Rest;
      param.span = span(param_start);
      param.decorators = std::move(decorators);
    }
    KUV_TRY_VOID(after_param(*this, was_rest));
  }
  return params;
}

PResult<std::vector<kuv_ast::ParamOrTsParamProp>> Parser::parse_constructor_params() {
  std::vector<kuv_ast::ParamOrTsParamProp> params;
  std::optional<SourceSpan> rest_span;
  for (;;) {
    KUV_TRY(const bool more, more_params(*this));
    if (!more) break;
    if (rest_span) emit_err(*rest_span, SyntaxError::TS1014);
    const BytePosition param_start = cur_pos();
    std::vector<kuv_ast::Decorator> decorators;
    KUV_TRY_VOID(parse_decorators_into(decorators, false));
    const BytePosition pat_start = cur_pos();
    if (is(TokenKind::DotDotDot)) {
      KUV_TRY(Pat rest, parse_rest_param(*this, pat_start, false, rest_span));
      params.push_back(kuv_ast::ParamOrTsParamProp(kuv_ast::Param{
          .span = span(param_start), .decorators = std::move(decorators), .pat = std::move(rest)}));
      KUV_TRY_VOID(after_param(*this, true));
      continue;
    }

    std::optional<kuv_ast::Accessibility> accessibility;
    bool is_override = false;
    bool readonly = false;
    if (syntax().typescript()) {
      KUV_TRY(auto access, parse_access_modifier());
      accessibility = access;
      static constexpr KnownWord kOverride[] = {"override"};
      static constexpr KnownWord kReadonly[] = {"readonly"};
      KUV_TRY(auto override_word, parse_ts_modifier(kOverride, false));
      is_override = override_word.has_value();
      if (is_override) KUV_TRY_VOID(eat_repeated_modifier("override"));
      KUV_TRY(auto readonly_word, parse_ts_modifier(kReadonly, false));
      readonly = readonly_word.has_value();
      if (readonly) KUV_TRY_VOID(eat_repeated_modifier("readonly"));
    }
    KUV_TRY(Pat pat, parse_formal_param_pat());
    if (!accessibility && !is_override && !readonly) {
      params.push_back(kuv_ast::ParamOrTsParamProp(kuv_ast::Param{
          .span = span(param_start), .decorators = std::move(decorators), .pat = std::move(pat)}));
    } else {
      kuv_ast::TsParamPropParam param;
      if (auto* id = std::get_if<kuv_ast::BindingIdent>(&pat.base())) {
        param = kuv_ast::TsParamPropParam(std::move(*id));
      } else if (auto* assign = std::get_if<kuv_ast::AssignPat>(&pat.base())) {
        param = kuv_ast::TsParamPropParam(std::move(*assign));
      } else {
        return fail(pat.span(), SyntaxError::TsInvalidParamPropPat);
      }
      kuv_ast::TsParamProp prop;
      prop.span = span(param_start);
      prop.decorators = std::move(decorators);
      prop.accessibility = accessibility;
      prop.is_override = is_override;
      prop.readonly = readonly;
      prop.param = std::move(param);
      params.push_back(kuv_ast::ParamOrTsParamProp(std::move(prop)));
    }
    KUV_TRY_VOID(after_param(*this, false));
  }
  return params;
}

bool Parser::pat_is_valid_argument_in_strict(const Pat& pat) {
  return check_strict_pat(*this, pat);
}

}  // namespace kuv_parser
