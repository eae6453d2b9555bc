// Object literals, object binding patterns and property names.
//
// One entry loop serves both results: an object literal keeps entries that
// only make sense in a pattern (`{ a = 1 }`) so that it can still become one
// when an `=` or `=>` follows; the pattern reader is used where the grammar
// already knows that it stands in a binding position.
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_parser/parser/class_and_fn.hpp"
#include "kuv_parser/parser/expr_util.hpp"
#include "kuv_parser/parser/pat.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Pat;
using parser::stmt_detail::BuiltBy;

namespace {

constexpr std::string_view kLongEntryExpectation =
    "... , *,  (, [, :, , ?, =, an identifier, public, protected, private, readonly, <.";
constexpr std::string_view kShortEntryExpectation = "... , *,  (, [, :, , ?, = or an identifier";

// The `{ ... }` loop shared by literals and patterns reads the entries into
// the list it is given (the node's own, for a literal built in its box) and
// answers with the span from `{` to `}` and the comma directly before the
// `}`, if any.
struct ObjectEnds {
  SourceSpan span;
  std::optional<SourceSpan> trailing_comma;
};

template <class Entry, class ParseEntry>
PResult<ObjectEnds> parse_object_entries(Parser& p, std::vector<Entry>& entries,
                                         ParseEntry&& parse_entry) {
  Context c = p.ctx();
  c.set_expect_colon(false);
  WithCtx guard(p, c);

  ObjectEnds out;
  const BytePosition start = p.cur_pos();
  p.bump();  // `{`
  for (;;) {
    if (p.eat(TokenKind::RBrace)) break;
    // The entry moves from its result straight into the list.
    PResult<Entry> entry = parse_entry();
    if (!entry) return std::unexpected(std::move(entry.error()));
    // After the first entry the list takes room for a second if a comma
    // follows, so that short lists are not moved to a larger one.
    if (entries.empty()) entries.reserve(p.is(TokenKind::Comma) ? 2 : 1);
    entries.push_back(std::move(*entry));
    if (p.is(TokenKind::RBrace)) continue;
    if (!p.is(TokenKind::Comma)) {
      return fail(p.input().cur_span(), SyntaxError::expected(",", p.input().dump_cur()));
    }
    const SourceSpan comma = p.bump().span;
    if (p.is(TokenKind::RBrace)) out.trailing_comma = comma;
  }
  out.span = p.span(start);
  return out;
}

bool is_ident_key(const kuv_ast::PropName& key) {
  return key.kind() == kuv_ast::PropName::Kind::Ident;
}

const kuv_ast::Ident& ident_key(const kuv_ast::PropName& key) {
  return std::get<kuv_ast::Ident>(key);
}

// The same tests on a key kept as the identifier it is, and the name a key
// becomes in its property.
bool is_ident_key(const kuv_ast::Ident&) { return true; }
const kuv_ast::Ident& ident_key(const kuv_ast::Ident& key) { return key; }
kuv_ast::PropName prop_name(kuv_ast::Ident& key) {
  return kuv_ast::PropName(std::in_place_index<0>, key);
}
kuv_ast::PropName prop_name(kuv_ast::PropName& key) { return std::move(key); }

// The current word as a name; the caller has checked that it is one.
kuv_ast::Ident take_word_name(Parser& p) {
  TokenAndSpan t = p.bump();
  return kuv_ast::Ident::new_(t.token.word()->cow(), t.span);
}

// A word as a property name, read as `parse_prop_name` reads it.
kuv_ast::Ident parse_word_prop_name(Parser& p) {
  Context c = p.ctx();
  c.in_property_name = true;
  WithCtx guard(p, c);
  return take_word_name(p);
}

// Whether the parameter is a `this` parameter, which accessor counts skip.
bool is_this_param(const kuv_ast::Param& param) {
  const auto* id = std::get_if<kuv_ast::BindingIdent>(&param.pat.base());
  return id != nullptr && KnownWord("this").is(id->id.sym);
}

size_t count_value_params(const std::vector<kuv_ast::Param>& params) {
  size_t n = 0;
  for (const kuv_ast::Param& param : params) {
    if (!is_this_param(param)) ++n;
  }
  return n;
}

enum class FnKind { Method, Getter, Setter };

// The signature and body of an object-literal method, getter or setter, with
// the accessor checks run as soon as the parameter list is read.
PResult<Box<kuv_ast::Function>> parse_method_function(Parser& p, BytePosition start, bool is_async,
                                                      bool is_generator, FnKind kind,
                                                      SourceSpan key_span) {
  Context c = p.ctx();
  c.direct_super_allowed = true;
  c.in_class_field = false;
  WithCtx guard(p, c);
  auto parse_params = [kind, key_span](Parser& q) -> PResult<std::vector<kuv_ast::Param>> {
    KUV_TRY(auto params, q.parse_formal_params());
    if (kind == FnKind::Getter) {
      if (count_value_params(params) != 0) q.emit_err(key_span, SyntaxError::GetterParam);
    } else if (kind == FnKind::Setter) {
      if (count_value_params(params) != 1) q.emit_err(key_span, SyntaxError::SetterParam);
      if (!params.empty() && params.front().pat.kind() == Pat::Kind::Rest) {
        q.emit_err(params.front().span, SyntaxError::RestPatInSetter);
      }
      if (q.syntax().typescript() && q.target() == kuv_ast::EsVersion::Es3)
        q.emit_err(key_span, SyntaxError::TS1056);
    }
    return params;
  };
  KUV_TRY(auto fn, p.parse_fn_args_body({}, start, parse_params, is_async, is_generator));
  if (kind == FnKind::Getter && p.syntax().typescript() && p.target() == kuv_ast::EsVersion::Es3) {
    p.emit_err(key_span, SyntaxError::TS1056);
  }
  return fn;
}

PResult<kuv_ast::PropOrSpread> method_prop(Parser& p, BytePosition start, kuv_ast::PropName key,
                                           bool is_async, bool is_generator) {
  const SourceSpan key_span = key.span();
  KUV_TRY(auto fn,
          parse_method_function(p, start, is_async, is_generator, FnKind::Method, key_span));
  kuv_ast::MethodProp method{.key = std::move(key), .function = std::move(fn)};
  return kuv_ast::PropOrSpread(Box<kuv_ast::Prop>(kuv_ast::Prop(std::move(method))));
}

PResult<kuv_ast::PropOrSpread> accessor_prop(Parser& p, BytePosition start, kuv_ast::PropName key,
                                             FnKind kind) {
  const SourceSpan key_span = key.span();
  KUV_TRY(auto fn, parse_method_function(p, start, false, false, kind, key_span));
  if (kind == FnKind::Getter) {
    kuv_ast::GetterProp getter;
    getter.span = p.span(start);
    getter.key = std::move(key);
    getter.type_ann = std::move(fn->return_type);
    getter.body = std::move(fn->body);
    return kuv_ast::PropOrSpread(Box<kuv_ast::Prop>(kuv_ast::Prop(std::move(getter))));
  }
  kuv_ast::SetterProp setter;
  setter.span = p.span(start);
  setter.key = std::move(key);
  if (fn->params.empty()) {
    setter.param = Box<Pat>(Pat(kuv_ast::Invalid{.span = key_span}));
  } else {
    setter.param = Box<Pat>(std::move(fn->params.front().pat));
  }
  setter.body = std::move(fn->body);
  return kuv_ast::PropOrSpread(Box<kuv_ast::Prop>(kuv_ast::Prop(std::move(setter))));
}

kuv_ast::PropOrSpread prop_entry(kuv_ast::Prop prop) {
  return kuv_ast::PropOrSpread(Box<kuv_ast::Prop>(std::move(prop)));
}

// An entry whose property is the node `make()` returns, built in its box and
// the box in the result: a property name moves by its kind, so the node is
// not made first and moved through a `Prop` into the box.
template <class Make>
PResult<kuv_ast::PropOrSpread> prop_entry_with(Make&& make) {
  using Node = std::invoke_result_t<Make&>;
  constexpr size_t kProp = parser::expr_detail::union_index<kuv_ast::Prop, Node>();
  constexpr size_t kBoxedProp =
      parser::expr_detail::union_index<kuv_ast::PropOrSpread, kuv_ast::Prop>();
  return PResult<kuv_ast::PropOrSpread>(
      std::in_place, std::in_place_index<kBoxedProp>,
      Box<kuv_ast::Prop>::make(std::in_place_index<kProp>, BuiltBy{std::forward<Make>(make)}));
}

// Whether the token may follow a literal entry's key under TypeScript.
bool may_follow_key(const Token& t, bool ident_key) {
  switch (t.kind()) {
    case TokenKind::LParen:
    case TokenKind::LBracket:
    case TokenKind::Colon:
    case TokenKind::Comma:
    case TokenKind::QuestionMark:
    case TokenKind::Word:
    case TokenKind::Str:
    case TokenKind::Num:
      return true;
    case TokenKind::AssignOp:
      return t.is_assign_op(kuv_ast::AssignOp::Assign);
    case TokenKind::BinOp:
      return t.is_bin_op(BinOpToken::Mul) || t.is_bin_op(BinOpToken::Lt);
    case TokenKind::RBrace:
      return ident_key;
    default:
      return false;
  }
}

// One entry of an object pattern.
PResult<kuv_ast::ObjectPatProp> parse_object_pat_prop(Parser& p) {
  const BytePosition start = p.cur_pos();
  if (p.is(TokenKind::DotDotDot)) {
    const SourceSpan dot3 = p.bump().span;
    KUV_TRY(Pat arg, p.parse_binding_pat_or_ident());
    kuv_ast::RestPat rest;
    rest.span = p.span(start);
    rest.dot3_token = dot3;
    rest.arg = Box<Pat>(std::move(arg));
    return kuv_ast::ObjectPatProp(std::move(rest));
  }
  KUV_TRY(kuv_ast::PropName key, p.parse_prop_name());
  if (p.eat(TokenKind::Colon)) {
    KUV_TRY(Pat value, p.parse_binding_element());
    return kuv_ast::ObjectPatProp(
        kuv_ast::KeyValuePatProp{.key = std::move(key), .value = Box<Pat>(std::move(value))});
  }
  if (!is_ident_key(key)) return std::unexpected(p.unexpected("an identifier"));
  kuv_ast::Ident id = ident_key(key);
  std::optional<Box<Expr>> value;
  if (p.is(TokenKind::AssignOp) && p.input().cur_token()->is_assign_op(kuv_ast::AssignOp::Assign)) {
    p.advance();
    auto in_guard = p.include_in_expr(true);
    KUV_TRY(auto dflt, p.parse_assignment_expr());
    value = std::move(dflt);
  } else if (p.ctx().is_reserved_word(id.sym)) {
    p.emit_err(id.span, SyntaxError::ReservedWordInObjShorthandOrPat);
  }
  kuv_ast::AssignPatProp prop;
  prop.span = p.span(start);
  prop.key = std::move(id);
  prop.value = std::move(value);
  return kuv_ast::ObjectPatProp(std::move(prop));
}

}  // namespace

namespace parser {

std::optional<Error> check_return_annotation(Syntax syntax, const kuv_ast::Function& fn) {
  if (fn.return_type || !fn.body) return std::nullopt;
  const std::vector<kuv_ast::Stmt>& stmts = fn.body->stmts;
  for (auto it = stmts.rbegin(); it != stmts.rend(); ++it) {
    const auto* ret = std::get_if<kuv_ast::ReturnStmt>(&it->base());
    if (ret == nullptr) continue;
    if (!ret->arg || !syntax.typescript()) return std::nullopt;
    const Expr::Kind kind = (*ret->arg)->kind();
    if (kind == Expr::Kind::Object || kind == Expr::Kind::TsAs) return std::nullopt;
    return Error(fn.span, SyntaxError::KUVReturnType);
  }
  return std::nullopt;
}

PResult<Pat> parse_object_pat(Parser& p) {
  KUV_TRY(auto depth, p.enter_nesting());
  std::vector<kuv_ast::ObjectPatProp> props;
  KUV_TRY(auto object, parse_object_entries(p, props, [&p] { return parse_object_pat_prop(p); }));
  for (size_t i = 0; i + 1 < props.size(); ++i) {
    if (const auto* rest = std::get_if<kuv_ast::RestPat>(&props[i].base())) {
      p.emit_err(rest->span, SyntaxError::NonLastRestParam);
    }
  }
  if (!props.empty()) {
    if (const auto* rest = std::get_if<kuv_ast::RestPat>(&props.back().base())) {
      if (rest->arg->kind() != Pat::Kind::Ident)
        return fail(rest->span, SyntaxError::DotsWithoutIdentifier);
      if (object.trailing_comma)
        p.emit_err(*object.trailing_comma, SyntaxError::CommaAfterRestElement);
    }
  }
  kuv_ast::ObjectPat pat;
  pat.span = object.span;
  pat.props = std::move(props);
  if ((p.syntax().declaration_file() || p.ctx().in_declare) && p.eat(TokenKind::QuestionMark)) {
    pat.optional = true;
  }
  return Pat(std::move(pat));
}

}  // namespace parser

PResult<Box<Expr>> Parser::parse_object() {
  KUV_TRY(auto depth, enter_nesting());
  // The literal is built in its box first and its entries are read straight
  // into its list.
  Box<Expr> object = parser::expr_detail::boxed_with(
      *this, [] { return kuv_ast::ObjectLit{.span = {}, .props = {}}; });
  kuv_ast::ObjectLit& node = *parser::expr_detail::get<Expr::Kind::Object>(*object);
  KUV_TRY(auto ends,
          parse_object_entries(*this, node.props, [this] { return parse_object_prop(); }));
  if (ends.trailing_comma) state_.trailing_commas.insert(ends.span.lo, *ends.trailing_comma);
  node.span = ends.span;
  return object;
}

PResult<kuv_ast::PropName> Parser::parse_prop_name() {
  Context c = ctx();
  c.in_property_name = true;
  WithCtx guard(*this, c);

  KUV_TRY(const Token* token, cur_required());
  const BytePosition start = cur_pos();
  switch (token->kind()) {
    // Each name is made in the result: a name moves by its kind.
    case TokenKind::Str: {
      TokenAndSpan t = bump();
      auto& str = *t.token.get_if<tok::Str>();
      return PResult<kuv_ast::PropName>(
          std::in_place,
          kuv_ast::Str{.span = t.span, .value = std::move(str.value), .raw = NodeText(str.raw)});
    }
    case TokenKind::Num: {
      TokenAndSpan t = bump();
      auto& num = *t.token.get_if<tok::Num>();
      return PResult<kuv_ast::PropName>(
          std::in_place,
          kuv_ast::Number{.span = t.span, .value = num.value, .raw = NodeText(num.raw)});
    }
    case TokenKind::BigInt: {
      TokenAndSpan t = bump();
      auto& big = *t.token.get_if<tok::BigInt>();
      return PResult<kuv_ast::PropName>(
          std::in_place,
          kuv_ast::BigInt{.span = t.span, .value = std::move(big.value), .raw = NodeText(big.raw)});
    }
    case TokenKind::Word:
      return PResult<kuv_ast::PropName>(std::in_place, take_word_name(*this));
    case TokenKind::LBracket: {
      KUV_TRY(auto depth, enter_nesting());
      advance();
      const BytePosition inner_start = cur_pos();
      // The key is read into its result: a box declared first would make a
      // placeholder node only to drop it.
      auto read_key = [&]() -> PResult<Box<Expr>> {
        auto in_guard = include_in_expr(true);
        KUV_TRY(auto first, parse_assignment_expr());
        if (!syntax().typescript() || !is(TokenKind::Comma)) return first;
        std::vector<Box<Expr>> exprs;
        exprs.push_back(std::move(first));
        while (eat(TokenKind::Comma)) {
          KUV_TRY(auto next, parse_assignment_expr());
          exprs.push_back(std::move(next));
        }
        const SourceSpan seq_span = span(inner_start);
        emit_err(seq_span, SyntaxError::TS1171);
        return Box<Expr>(Expr(kuv_ast::SeqExpr{.span = seq_span, .exprs = std::move(exprs)}));
      };
      KUV_TRY(Box<Expr> expr, read_key());
      KUV_TRY_VOID(expect(TokenKind::RBracket));
      return PResult<kuv_ast::PropName>(
          std::in_place, kuv_ast::ComputedPropName{.span = span(start), .expr = std::move(expr)});
    }
    default:
      return std::unexpected(
          unexpected("identifier, string literal, numeric literal or [ for the computed key"));
  }
}

PResult<kuv_ast::PropOrSpread> Parser::parse_object_prop() {
  const BytePosition start = cur_pos();

  if (is(TokenKind::DotDotDot)) {
    const SourceSpan dot3 = bump().span;
    auto in_guard = include_in_expr(true);
    KUV_TRY(auto expr, parse_assignment_expr());
    return kuv_ast::PropOrSpread(
        kuv_ast::SpreadElement{.dot3_token = dot3, .expr = std::move(expr)});
  }

  if (is_bin_op(BinOpToken::Mul)) {
    advance();
    KUV_TRY(kuv_ast::PropName key, parse_prop_name());
    return method_prop(*this, start, std::move(key), false, true);
  }

  KUV_TRY(const bool has_modifiers, eat_any_ts_modifier());
  const SourceSpan modifiers_span = input_.prev_span();

  // The rest of the entry after its key, which is either a word or another
  // name. A word, nearly every key, stays an identifier until its property
  // is built: a name moves by its kind.
  auto finish_entry = [&](auto& key) -> PResult<kuv_ast::PropOrSpread> {
    if (syntax().typescript()) {
      const Token* t = input_.cur_token();
      if (t == nullptr || !may_follow_key(*t, is_ident_key(key))) {
        emit_err(input_.cur_span(), SyntaxError::TS1005);
        Box<Expr> invalid(Expr(kuv_ast::Invalid{.span = span(start)}));
        return prop_entry(kuv_ast::Prop(
            kuv_ast::KeyValueProp{.key = prop_name(key), .value = std::move(invalid)}));
      }
    }

    if (eat(TokenKind::Colon)) {
      auto in_guard = include_in_expr(true);
      PResult<Box<Expr>> value = parse_assignment_expr();
      if (!value) return std::unexpected(std::move(value.error()));
      return prop_entry_with(
          [&] { return kuv_ast::KeyValueProp{.key = prop_name(key), .value = std::move(*value)}; });
    }

    if (is(TokenKind::LParen) || (syntax().typescript() && is_bin_op(BinOpToken::Lt))) {
      return method_prop(*this, start, prop_name(key), false, false);
    }

    if (!is_ident_key(key)) return std::unexpected(unexpected("identifier"));
    kuv_ast::Ident id = ident_key(key);

    if (is(TokenKind::QuestionMark)) emit_err(bump().span, SyntaxError::TS1162);

    const Token* t = input_.cur_token();
    const bool is_assign = t != nullptr && t->is_assign_op(kuv_ast::AssignOp::Assign);
    if (is_assign || is(TokenKind::Comma) || is(TokenKind::RBrace)) {
      if (ctx().is_reserved_word(id.sym))
        emit_err(id.span, SyntaxError::ReservedWordInObjShorthandOrPat);
      if (is_assign) {
        advance();
        auto in_guard = include_in_expr(true);
        KUV_TRY(auto value, parse_assignment_expr());
        kuv_ast::Prop prop(kuv_ast::AssignProp{.key = std::move(id), .value = std::move(value)});
        note_cover_init(prop.span());
        return prop_entry(std::move(prop));
      }
      return prop_entry_with([&] { return id; });
    }

    const bool is_get = KnownWord("get").is(id.sym);
    const bool is_set = KnownWord("set").is(id.sym);
    const bool is_async = KnownWord("async").is(id.sym);
    if (is_get || is_set || is_async) {
      refuse_escaped_word_at(id.span, id.sym.view());
      if (has_modifiers) emit_err(modifiers_span, SyntaxError::TS1042);
      const bool is_generator = is_async && eat_bin_op(BinOpToken::Mul);
      KUV_TRY(kuv_ast::PropName key2, parse_prop_name());
      if (is_get) return accessor_prop(*this, start, std::move(key2), FnKind::Getter);
      if (is_set) return accessor_prop(*this, start, std::move(key2), FnKind::Setter);
      return method_prop(*this, start, std::move(key2), true, is_generator);
    }
    return std::unexpected(
        unexpected(syntax().typescript() ? kLongEntryExpectation : kShortEntryExpectation));
  };
  if (is(TokenKind::Word)) {
    kuv_ast::Ident key = parse_word_prop_name(*this);
    return finish_entry(key);
  }
  PResult<kuv_ast::PropName> key = parse_prop_name();
  if (!key) return std::unexpected(std::move(key.error()));
  return finish_entry(*key);
}

}  // namespace kuv_parser
