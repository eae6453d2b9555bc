// The members of object types and interfaces (call, construct, index, getter,
// setter, property and method signatures), mapped types, and the TypeScript
// declarations the dialect keeps (enums, interfaces, type aliases, abstract
// classes) or refuses (import-equals, ambient `declare`, `global` blocks).
//
// Namespace and module declarations are not part of the dialect: `namespace`
// and `module` stay ordinary identifiers, so `namespace N {}` fails where
// the expression statement `namespace` ought to end.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/number_text.hpp"
#include "kuv_parser/parser/class_and_fn.hpp"
#include "kuv_parser/parser/stmt_util.hpp"
#include "kuv_parser/parser/typescript_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Ident;
using kuv_ast::TsType;
using kuv_ast::TsTypeElement;
using parser::expr_detail::boxed;
using parser::stmt_detail::emplace_union_with;
using parser::stmt_detail::expect_punct;
using parser::stmt_detail::expect_terminator;
using parser::stmt_detail::expect_word;
using parser::stmt_detail::lexing_error_here;
using parser::stmt_detail::union_result_with;
using parser::ts::is_lt;
using parser::ts::is_plain_assign;
using parser::ts::is_unreserved_word;

namespace {

namespace cf = parser::class_and_fn;

// ---- Member keys and signatures ---------------------------------------------------

struct MemberKey {
  // True just for the bracket form, so `["a"]` and `"a"` both carry a string key and differ in
  // this flag. Every signature built from the key copies the flag along with it.
  bool computed = false;
  Box<Expr> key;
};

// The key of a type member: `[expr]`, a string or numeric literal, `#name`
// (recorded as not allowed) or any word.
PResult<MemberKey> parse_property_name(Parser& p) {
  // The bracket form returns before the property-name context below is set up, so the expression
  // inside is read in the caller's context. One assignment expression is read, and the `]` has to
  // follow it directly.
  if (p.eat(TokenKind::LBracket)) {
    KUV_TRY(Box<Expr> key, p.parse_assignment_expr());
    KUV_TRY_VOID(expect_punct(p, TokenKind::RBracket));
    return MemberKey{true, std::move(key)};
  }
  Context ctx = p.ctx();
  ctx.in_property_name = true;
  // The context is switched before the key's token is asked for and holds until the key is parsed.
  // The guard is a local, so the former context is back on each way out, failures included.
  WithCtx guard(p, ctx);
  KUV_TRY(const Token* token, p.cur_required());
  if (token->is(TokenKind::Str) || token->is(TokenKind::Num)) {
    KUV_TRY(Box<Expr> key, p.parse_member_expr_or_new_expr());
    return MemberKey{false, std::move(key)};
  }
  // The error is recorded and the key is still returned, so the member is built and the rest of
  // the body is parsed. A failure here would end the whole object type at the first `#name`.
  if (token->is(TokenKind::Hash)) {
    KUV_TRY(kuv_ast::PrivateName name, p.parse_private_name());
    p.emit_err(name.span, SyntaxError::PrivateNameInInterface);
    return MemberKey{false, boxed(p, std::move(name))};
  }
  KUV_TRY(Ident name, p.parse_ident_name());
  return MemberKey{false, boxed(p, std::move(name))};
}

enum class SignatureKind { Call, Construct };

// `(params): R` with optional type parameters, after `new` for a construct
// signature.
PResult<TsTypeElement> parse_signature_member(Parser& p, SignatureKind kind) {
  // Taken before `new`, so the span of a construct signature covers the keyword as well.
  const BytePosition start = p.cur_pos();
  if (kind == SignatureKind::Construct) {
    // Asked first so that a token the lexer could not read is reported as its own error, not as a
    // missing `new`. The same check stands before the other "expected" messages in these parsers.
    if (auto error = lexing_error_here(p)) return std::unexpected(std::move(*error));
    KUV_TRY_VOID(p.expect_keyword(Keyword::New));
  }
  std::optional<Box<kuv_ast::TsTypeParamDecl>> type_params;
  // Signatures and methods read their type parameters with the flags `(false, true)`, while
  // aliases and interfaces pass `(true, false)`. The two flags have to be kept as a pair when a
  // call is copied from one place to the other.
  if (is_lt(p.input().cur_token())) {
    KUV_TRY(auto params, p.parse_ts_type_params(false, true));
    type_params = std::move(params);
  }
  KUV_TRY_VOID(expect_punct(p, TokenKind::LParen));
  // The list reader takes the closing `)` too: the opening one is expected here, but the next
  // thing looked at is the `:` of the return type. A second check for `)` would fail on
  // well-formed input.
  KUV_TRY(std::vector<kuv_ast::TsFnParam> params, p.parse_ts_binding_list_for_signature());
  std::optional<Box<kuv_ast::TsTypeAnn>> type_ann;
  if (p.is(TokenKind::Colon)) {
    KUV_TRY(auto ann, p.parse_ts_type_or_type_predicate_ann(TokenKind::Colon));
    type_ann = std::move(ann);
  }
  // The separator is read before the span is measured, so for `(a: T): U;` the signature's span
  // takes in the `;`. The other members follow the same order.
  KUV_TRY_VOID(p.parse_ts_type_member_semicolon());
  // Built in the result: the member does not move into it.
  if (kind == SignatureKind::Call) {
    return union_result_with<TsTypeElement>([&] {
      return kuv_ast::TsCallSignatureDecl{.span = p.span(start),
                                          .params = std::move(params),
                                          .type_ann = std::move(type_ann),
                                          .type_params = std::move(type_params)};
    });
  }
  // Same parts as the call signature, under another node type. The parts are moved inside the
  // builder, so `params`, `type_ann` and `type_params` must not be used after this point.
  return union_result_with<TsTypeElement>([&] {
    return kuv_ast::TsConstructSignatureDecl{.span = p.span(start),
                                             .params = std::move(params),
                                             .type_ann = std::move(type_ann),
                                             .type_params = std::move(type_params)};
  });
}

constexpr KnownWord kReadonlyOnly[] = {"readonly"};

// `get key(): T` or `set key(param)`, tried on a copy. A `readonly` before
// the accessor (`outer_readonly`, already read) stays on the signature, whose
// span then starts at it.
PResult<std::optional<TsTypeElement>> try_parse_accessor_signature(Parser& p, BytePosition start,
                                                                   bool outer_readonly) {
  // The lambda must work on `q` alone, since reading from `p` would consume tokens that a dropped
  // attempt has to give back. `get: string` and `get(): T` show why: `get` is eaten, no key
  // follows, and the caller then reads `get` as an ordinary name.
  return p.try_parse_ts(
      [start, outer_readonly](Parser& q) -> PResult<std::optional<TsTypeElement>> {
        const BytePosition accessor_start = q.cur_pos();
        KUV_TRY(auto inner_readonly, q.parse_ts_modifier(kReadonlyOnly, false));
        const bool readonly = outer_readonly || inner_readonly.has_value();
        // With `readonly get x(): T` the caller has read `readonly`, so the span starts at its
        // `start`. A `readonly` read by the line above lies after `accessor_start` and is covered
        // without help.
        const BytePosition sig_start = outer_readonly ? start : accessor_start;
        const bool getter = q.eat_ident_text("get");
        // A word that is neither `get` nor `set` ends the attempt here with a failure. From this
        // point on, `getter` being false means that `set` has been eaten.
        if (!getter) KUV_TRY_VOID(expect_word(q, "set"));
        KUV_TRY(MemberKey key, parse_property_name(q));
        const bool optional = q.eat(TokenKind::QuestionMark);
        KUV_TRY_VOID(expect_punct(q, TokenKind::LParen));
        if (getter) {
          // A getter takes no parameters, so the `)` must come straight after the `(`. The setter
          // path leaves its `)` to the list reader instead.
          KUV_TRY_VOID(expect_punct(q, TokenKind::RParen));
          KUV_TRY(auto type_ann, q.try_parse_ts_type_ann());
          KUV_TRY_VOID(q.parse_ts_type_member_semicolon());
          return std::optional<TsTypeElement>(
              TsTypeElement(kuv_ast::TsGetterSignature{.span = q.span(sig_start),
                                                       .readonly = readonly,
                                                       .key = std::move(key.key),
                                                       .computed = key.computed,
                                                       .optional = optional,
                                                       .type_ann = std::move(type_ann)}));
        }
        KUV_TRY(std::vector<kuv_ast::TsFnParam> params, q.parse_ts_binding_list_for_signature());
        // This check must stay ahead of the `front()` below, which is undefined on an empty list.
        // The error points at the last token read, the `)` of `set x()`.
        if (params.empty()) return fail(q.input().prev_span(), SyntaxError::SetterParamRequired);
        KUV_TRY_VOID(q.parse_ts_type_member_semicolon());
        return std::optional<TsTypeElement>(
            TsTypeElement(kuv_ast::TsSetterSignature{.span = q.span(sig_start),
                                                     .readonly = readonly,
                                                     .key = std::move(key.key),
                                                     .computed = key.computed,
                                                     .optional = optional,
                                                     .param = std::move(params.front())}));
      });
}

// Appends the member in `member` to `members`.
PResult<void> add_member(std::vector<TsTypeElement>& members, PResult<TsTypeElement>&& member) {
  if (!member) return std::unexpected(std::move(member.error()));
  members.push_back(std::move(*member));
  return {};
}

// One member of an object type or interface body, with its separator,
// appended to `members`. Property and method signatures, nearly all members,
// are built in their slot: a member moves by its kind.
PResult<void> parse_type_member(Parser& p, std::vector<TsTypeElement>& members) {
  const Token* token = p.input().cur_token();
  // A `(` or `<` in first place can begin no key, so one token settles it: `(a: T): U` and `<T>(a:
  // T): U` are call signatures.
  if (token != nullptr && (token->is(TokenKind::LParen) || is_lt(token))) {
    return add_member(members, parse_signature_member(p, SignatureKind::Call));
  }
  if (token != nullptr && token->is_keyword(Keyword::New)) {
    const Token* next = p.input().peek();
    // `new` is a construct signature just when `(` or `<` comes next. In `new: T` or `new?: T` it
    // is a property name, so the word is left in place for the key parser below.
    if (next != nullptr && (next->is(TokenKind::LParen) || is_lt(next))) {
      return add_member(members, parse_signature_member(p, SignatureKind::Construct));
    }
  }

  // Taken before `readonly`, so the spans of index, method and property signatures begin at the
  // modifier when there is one.
  const BytePosition start = p.cur_pos();
  KUV_TRY(auto readonly_word, p.parse_ts_modifier(kReadonlyOnly, false));
  const bool readonly = readonly_word.has_value();

  // Has to run before the key parser, because both forms open with `[`. For `[k: string]: T` the
  // key parser would read `k` as a computed key and then fail at the `:`, where it wants `]`.
  KUV_TRY(auto index, p.try_parse_ts_index_signature(start, readonly, false));
  if (index) {
    members.emplace_back(std::move(*index));
    return {};
  }

  // The copy is made only where an accessor can start.
  if (p.syntax().typescript() &&
      (p.is_ident_text("get") || p.is_ident_text("set") || p.is_ident_text("readonly"))) {
    KUV_TRY(auto accessor, try_parse_accessor_signature(p, start, readonly));
    if (accessor) {
      members.push_back(std::move(*accessor));
      return {};
    }
  }

  KUV_TRY(MemberKey key, parse_property_name(p));
  const bool optional = p.eat(TokenKind::QuestionMark);
  // A method cannot be `readonly`. `readonly a()` goes down the property path and fails at the
  // `(`, where a separator is expected. If the `(` stands on a new line, the property ends there
  // and the `(` opens a call signature as the next member.
  if (!readonly && (p.is(TokenKind::LParen) || is_lt(p.input().cur_token()))) {
    std::optional<Box<kuv_ast::TsTypeParamDecl>> type_params;
    if (is_lt(p.input().cur_token())) {
      KUV_TRY(auto params, p.parse_ts_type_params(false, true));
      type_params = std::move(params);
    }
    KUV_TRY_VOID(expect_punct(p, TokenKind::LParen));
    KUV_TRY(std::vector<kuv_ast::TsFnParam> params, p.parse_ts_binding_list_for_signature());
    std::optional<Box<kuv_ast::TsTypeAnn>> type_ann;
    if (p.is(TokenKind::Colon)) {
      KUV_TRY(auto ann, p.parse_ts_type_or_type_predicate_ann(TokenKind::Colon));
      type_ann = std::move(ann);
    }
    KUV_TRY_VOID(p.parse_ts_type_member_semicolon());
    // By now the separator has been read and nothing further can fail, so no half-built member is
    // left in the list. The key and the other parts are moved from inside the builder.
    emplace_union_with(members, [&] {
      return kuv_ast::TsMethodSignature{.span = p.span(start),
                                        .readonly = false,
                                        .key = std::move(key.key),
                                        .computed = key.computed,
                                        .optional = optional,
                                        .params = std::move(params),
                                        .type_ann = std::move(type_ann),
                                        .type_params = std::move(type_params)};
    });
    return {};
  }

  std::optional<Box<kuv_ast::TsTypeAnn>> type_ann;
  if (p.is(TokenKind::Colon)) {
    // The first argument says whether the colon is still to be eaten: true here, where it is the
    // current token, and false where the caller has consumed it, as for index signature
    // parameters. The second is the position where the annotation's span starts.
    KUV_TRY(auto ann, p.parse_ts_type_ann(true, p.cur_pos()));
    type_ann = std::move(ann);
  }
  KUV_TRY_VOID(p.parse_ts_type_member_semicolon());
  // `init`, `params` and `type_params` are left empty, as nothing above reads them for a property.
  // An initializer such as `a: T = 1` stops earlier, at the separator check.
  emplace_union_with(members, [&] {
    return kuv_ast::TsPropertySignature{.span = p.span(start),
                                        .readonly = readonly,
                                        .key = std::move(key.key),
                                        .computed = key.computed,
                                        .optional = optional,
                                        .init = std::nullopt,
                                        .params = {},
                                        .type_ann = std::move(type_ann),
                                        .type_params = std::nullopt};
  });
  return {};
}

// `+`, `-` or nothing before a mapped type's `readonly` or `?`.
std::optional<kuv_ast::TruePlusMinus> eat_plus_minus(Parser& p) {
  if (p.eat_bin_op(BinOpToken::Add)) return kuv_ast::TruePlusMinus::Plus;
  if (p.eat_bin_op(BinOpToken::Sub)) return kuv_ast::TruePlusMinus::Minus;
  return std::nullopt;
}

// ---- Declarations ---------------------------------------------------------------

// `type Name<T> = Type`, after the word `type`.
PResult<Box<kuv_ast::TsTypeAliasDecl>> parse_type_alias(Parser& p, BytePosition start) {
  KUV_TRY(Ident id, p.parse_ident_name());
  std::optional<Box<kuv_ast::TsTypeParamDecl>> type_params;
  if (is_lt(p.input().cur_token())) {
    KUV_TRY(auto params, p.parse_ts_type_params(true, false));
    type_params = std::move(params);
  }
  KUV_TRY(Box<TsType> type_ann, p.expect_then_parse_ts_type(TokenKind::AssignOp));
  // The terminator is read before the node is built, so `type A = B;` has the `;` inside its span.
  // A failure here gives up the whole alias.
  KUV_TRY_VOID(expect_terminator(p));
  return Box<kuv_ast::TsTypeAliasDecl>(
      kuv_ast::TsTypeAliasDecl{.span = p.span(start),
                               .declare = false,
                               .id = std::move(id),
                               .type_params = std::move(type_params),
                               .type_ann = std::move(type_ann)});
}

// Whether the declaration word is followed by a name: a word that is not
// reserved. A lexing error there is the answer's failure.
PResult<bool> name_follows(Parser& p) {
  const Token* token = p.input().cur_token();
  // At the end of input there is no name, which is an answer and not a failure: a lone `type` then
  // stays an expression.
  if (token == nullptr) return false;
  if (token->is(TokenKind::Error)) {
    // `cur_required` turns the error token into a failure, and KUV_TRY returns it. Without this
    // the bad token would count as "no name" and the lexer's message would be lost at this point.
    KUV_TRY(auto ignored, p.cur_required());
    (void)ignored;
  }
  return is_unreserved_word(p, token);
}

// The type names an interface may not take.
bool is_reserved_interface_name(std::string_view name) {
  static constexpr std::string_view kNames[] = {"any",    "number",  "intrinsic", "boolean",
                                                "string", "void",    "bigint",    "object",
                                                "symbol", "unknown", "never",     "null"};
  for (std::string_view reserved : kNames) {
    if (reserved == name) return true;
  }
  return false;
}

// A numeric enum member name as the string member it becomes: the value's
// shortest positional digits, and the source text in double quotes.
kuv_ast::Str numeric_member_name(SourceSpan span, const tok::Num& num) {
  std::string raw;
  // Room for the source text and its two quotes, so the appends below do not grow the string.
  raw.reserve(num.raw.size() + 2);
  raw.push_back('"');
  raw.append(num.raw);
  raw.push_back('"');
  kuv_ast::Str name;
  name.span = span;
  name.value = InternedStr(kuv_ast::number_display(num.value));
  name.raw = NodeText(raw);
  return name;
}

}  // namespace

// ---- Object type members ------------------------------------------------------------

PResult<std::vector<TsTypeElement>> Parser::parse_ts_object_type_members() {
  // The guard holds its level until the function returns, so object types inside member types
  // count on top of it. Input nested too deeply ends in a failure here instead of exhausting the
  // stack.
  KUV_TRY(DepthGuard depth, enter_nesting());
  KUV_TRY_VOID(expect_punct(*this, TokenKind::LBrace));
  std::vector<TsTypeElement> members;
  // Object types and interfaces most often have two members: a body that has
  // any starts with room for two instead of growing into them.
  if (!is(TokenKind::RBrace)) members.reserve(2);
  while (!eat(TokenKind::RBrace)) KUV_TRY_VOID(parse_type_member(*this, members));
  return members;
}

// `[name: T]: U` at the current `[`; none when the bracket opens a computed
// key instead. Class bodies read their index signatures here too, with their
// own start and modifiers.
PResult<std::optional<kuv_ast::TsIndexSignature>> Parser::try_parse_ts_index_signature(
    BytePosition start, bool readonly, bool is_static) {
  using Found = std::optional<kuv_ast::TsIndexSignature>;
  // The answer comes in three steps: this token, the next one on the buffer, then a look ahead on
  // a copy. Until all three agree nothing is consumed, and an empty result leaves the parser at
  // the `[`.
  if (!is(TokenKind::LBracket)) return Found();
  // A name that is not reserved, then `:` or `,`. The token after `[` is
  // judged first on the buffer, so the common computed key costs no copy.
  const Token* next = input_.peek();
  // An error token is let through on purpose, since the look ahead below turns it into a failure.
  // Answering "none" would hide it behind whatever the computed key parser says.
  if (next == nullptr || (!next->is(TokenKind::Error) && !is_unreserved_word(*this, next))) {
    return Found();
  }
  {
    parser::Speculation look(*this);
    Parser& copy = look.parser();
    Context quiet = copy.ctx();
    // The copy reads tokens that the parser itself reads again afterwards, so errors met while
    // looking must not be recorded.
    quiet.ignore_errors = true;
    copy.set_ctx(quiet);
    copy.bump();
    if (auto error = lexing_error_here(copy)) return std::unexpected(std::move(*error));
    copy.bump();
    // After `[` and the name, `[key: string]` shows a `:` and is an index signature. `[key]`,
    // `[a.b]` and `[a + b]` show something else and return none, with the copy dropped.
    if (!copy.is(TokenKind::Colon) && !copy.is(TokenKind::Comma)) return Found();
  }
  // The decision is final from here: whatever fails below is returned as an error, with no way
  // back to the computed key reading.
  advance();
  const BytePosition name_start = cur_pos();
  KUV_TRY(Ident name, parse_ident_name());
  // Kept so that the annotation's span starts at the separator, which is already consumed when the
  // type is read.
  const BytePosition separator = cur_pos();
  if (is(TokenKind::Comma)) {
    advance();
    // The comma is recorded as an error and then takes the place of the colon: what follows it is
    // read as the parameter's type, so parsing can go on.
    emit_err(name.span, SyntaxError::TS1096);
  } else {
    KUV_TRY_VOID(expect_punct(*this, TokenKind::Colon));
  }
  KUV_TRY(Box<kuv_ast::TsTypeAnn> param_ann, parse_ts_type_ann(false, separator));
  // Widens the identifier over its annotation. With `[key: string]` at offset 0, the name alone
  // spans 1 to 4 and now spans 1 to 12. It must come before the `]` is read, or the span would
  // take that in as well.
  name.span = span(name_start);
  kuv_ast::BindingIdent param{.id = std::move(name), .type_ann = std::move(param_ann)};
  KUV_TRY_VOID(expect_punct(*this, TokenKind::RBracket));
  KUV_TRY(auto type_ann, try_parse_ts_type_ann());
  KUV_TRY_VOID(parse_ts_type_member_semicolon());

  kuv_ast::TsIndexSignature signature;
  signature.params.emplace_back(std::move(param));
  signature.type_ann = std::move(type_ann);
  signature.readonly = readonly;
  signature.is_static = is_static;
  signature.span = span(start);
  return Found(std::move(signature));
}

PResult<void> Parser::parse_ts_type_member_semicolon() {
  // At most one separator is taken. A second one, as in `a: T;;`, is left for the next member's
  // key parser.
  if (eat(TokenKind::Comma) || eat(TokenKind::Semi)) return {};
  const Token* token = input_.cur_token();
  // These three end a member without a separator, and nothing is consumed. The `}` belongs to the
  // caller's loop, and the end of input is for the caller to report. The null test must come
  // first, since the token is read right after it.
  if (token == nullptr || token->is(TokenKind::RBrace) || input_.had_line_break_before_cur())
    return {};
  if (auto error = lexing_error_here(*this)) return std::unexpected(std::move(*error));
  return fail(input_.cur_span(), SyntaxError::expected(";", input_.dump_cur()));
}

PResult<kuv_ast::TsMappedType> Parser::parse_ts_mapped_type() {
  KUV_TRY(DepthGuard depth, enter_nesting());
  const BytePosition start = cur_pos();
  KUV_TRY_VOID(expect_punct(*this, TokenKind::LBrace));

  // A sign has to be followed by `readonly`, so `{ + [K in T]: U }` fails on the next line.
  // Without a sign the word is optional.
  std::optional<kuv_ast::TruePlusMinus> readonly = eat_plus_minus(*this);
  if (readonly) {
    KUV_TRY_VOID(expect_word(*this, "readonly"));
  } else if (eat_ident_text("readonly")) {
    readonly = kuv_ast::TruePlusMinus::True;
  }

  KUV_TRY_VOID(expect_punct(*this, TokenKind::LBracket));
  const BytePosition param_start = cur_pos();
  KUV_TRY(Ident name, parse_ident_name());
  // Built once and shared by later calls. It is compared with the current token and never changed
  // here.
  static const Token in_keyword(Word::keyword(Keyword::In));
  KUV_TRY(Box<TsType> constraint, parser::ts::expect_then_type(*this, in_keyword, "in"));
  kuv_ast::TsTypeParam type_param;
  // Measured after the constraint and before `as`, so in `[K in T as U]` the type parameter spans
  // `K in T` and the renaming type stays outside.
  type_param.span = span(param_start);
  type_param.name = std::move(name);
  type_param.constraint = std::move(constraint);

  std::optional<Box<TsType>> name_type;
  // The `as` clause stands inside the brackets and gives the type of the resulting key. The type
  // context is entered just for it and left at the end of this block.
  if (eat_ident_text("as")) {
    auto guard = in_type();
    KUV_TRY(Box<TsType> type, parse_ts_type());
    name_type = std::move(type);
  }
  KUV_TRY_VOID(expect_punct(*this, TokenKind::RBracket));

  // Works like `readonly` above: `-?` gives `Minus`, `+?` gives `Plus`, and a bare `?` gives
  // `True`. A sign without the `?` is a failure.
  std::optional<kuv_ast::TruePlusMinus> optional = eat_plus_minus(*this);
  if (optional) {
    KUV_TRY_VOID(expect_punct(*this, TokenKind::QuestionMark));
  } else if (eat(TokenKind::QuestionMark)) {
    optional = kuv_ast::TruePlusMinus::True;
  }

  KUV_TRY(std::optional<Box<TsType>> type_ann, eat_then_parse_ts_type(TokenKind::Colon));

  // One `;` may stand before the `}`, but a comma may not: `{ [K in T]: U, }` fails with "expected
  // ;". After a line break or at the end of input the message asks for the `}` instead.
  if (!eat(TokenKind::RBrace)) {
    if (eat(TokenKind::Semi) || input_.cur_token() == nullptr ||
        input_.had_line_break_before_cur()) {
      KUV_TRY_VOID(expect_punct(*this, TokenKind::RBrace));
    } else {
      if (auto error = lexing_error_here(*this)) return std::unexpected(std::move(*error));
      return fail(input_.cur_span(), SyntaxError::expected(";", input_.dump_cur()));
    }
  }
  return kuv_ast::TsMappedType{.span = span(start),
                               .readonly = readonly,
                               .type_param = std::move(type_param),
                               .name_type = std::move(name_type),
                               .optional = optional,
                               .type_ann = std::move(type_ann)};
}

// ---- Declarations -----------------------------------------------------------------

PResult<std::optional<kuv_ast::Decl>> Parser::parse_ts_expr_stmt(
    std::vector<kuv_ast::Decorator> decorators, Ident expr) {
  // Both refusals return a failure, so no declaration is tried for these words and nothing after
  // them is parsed here.
  if (KnownWord("declare").is(expr.sym))
    return fail(cf::span_for_refusal(*this), SyntaxError::KUVDeclare);
  if (KnownWord("global").is(expr.sym))
    return fail(cf::span_for_refusal(*this), SyntaxError::KUVGlobal);
  // The word has been consumed as an expression, hence the `false`. Its start is passed on so that
  // the declaration's span begins at the word and not after it.
  KUV_TRY(std::optional<kuv_ast::Decl> decl,
          parse_ts_decl(expr.span.lo, std::move(decorators), expr.sym, false));
  // Checked once a declaration has been found: a word spelled with escapes is a valid identifier
  // in an expression statement, but not a valid declaration word.
  if (decl) refuse_escaped_word_at(expr.span, expr.sym.view());
  return decl;
}

PResult<std::optional<kuv_ast::Decl>> Parser::parse_ts_decl(
    BytePosition start, std::vector<kuv_ast::Decorator> decorators, InternedStr value, bool next) {
  using Result = std::optional<kuv_ast::Decl>;
  // `next` says where the parser stands: true when the declaration word is still the current
  // token, false when it is already consumed. An empty result means "not a declaration", and each
  // such exit comes before any token is consumed here.
  const InternedStr& word = value;
  if (KnownWord("abstract").is(word)) {
    if (next) {
      refuse_escaped_word();
      advance();
    } else if (!is_keyword(Keyword::Class) || input_.had_line_break_before_cur()) {
      return Result();
    }
    KUV_TRY(kuv_ast::Decl decl,
            cf::parse_class_decl(*this, start, start, std::move(decorators), true));
    return Result(std::move(decl));
  }
  const bool is_enum = KnownWord("enum").is(word);
  const bool is_interface = KnownWord("interface").is(word);
  if (!is_enum && !is_interface && !KnownWord("type").is(word)) return Result();
  if (next) {
    refuse_escaped_word();
    advance();
  } else {
    // Tells `type A = B` from uses of the word as an identifier. In `type = 5` the current token
    // is `=`, so the answer is none and the caller keeps its expression.
    KUV_TRY(const bool named, name_follows(*this));
    if (!named) return Result();
  }
  if (is_enum) {
    // An enum reached through this method is not const: `is_const` is set by other callers of the
    // enum parser.
    KUV_TRY(Box<kuv_ast::TsEnumDecl> decl, parse_ts_enum_decl(start, false));
    return Result(kuv_ast::Decl(std::move(decl)));
  }
  if (is_interface) {
    KUV_TRY(Box<kuv_ast::TsInterfaceDecl> decl, parse_ts_interface_decl(start));
    return Result(kuv_ast::Decl(std::move(decl)));
  }
  KUV_TRY(Box<kuv_ast::TsTypeAliasDecl> decl, parse_type_alias(*this, start));
  return Result(kuv_ast::Decl(std::move(decl)));
}

PResult<std::optional<kuv_ast::Decl>> Parser::try_parse_ts_export_decl(
    std::vector<kuv_ast::Decorator> decorators, InternedStr value) {
  if (!syntax().typescript()) return std::optional<kuv_ast::Decl>();
  // The word is still unread on the copy, which is why `next` is true. The decorators are moved
  // from inside the attempt, so they cannot be used again after it.
  return try_parse_ts([&](Parser& p) -> PResult<std::optional<kuv_ast::Decl>> {
    const BytePosition start = p.cur_pos();
    return p.parse_ts_decl(start, std::move(decorators), value, true);
  });
}

PResult<Box<kuv_ast::TsEnumDecl>> Parser::parse_ts_enum_decl(BytePosition start, bool is_const) {
  KUV_TRY(DepthGuard depth, enter_nesting());
  KUV_TRY(Ident id, parse_ident_name());
  KUV_TRY_VOID(expect_punct(*this, TokenKind::LBrace));

  std::vector<kuv_ast::TsEnumMember> members;
  while (!is(TokenKind::RBrace)) {
    const BytePosition member_start = cur_pos();
    // Fails at the end of input, and that is what stops the loop on an unclosed enum.
    KUV_TRY(const Token* token, cur_required());

    std::optional<kuv_ast::TsEnumMemberId> member_id;
    if (token->is(TokenKind::LBracket)) {
      advance();
      KUV_TRY(Box<Expr> computed, parse_expr());
      (void)computed;
      // Recorded, not returned, so later members are still read. For `[a]` the error spans `[a`,
      // while the identifier made after the `]` spans all of `[a]`.
      emit_err(span(member_start), SyntaxError::TS1164);
      KUV_TRY_VOID(expect_punct(*this, TokenKind::RBracket));
      member_id.emplace(Ident{.span = span(member_start), .sym = InternedStr(), .optional = false});
    } else if (token->is(TokenKind::Str)) {
      KUV_TRY(kuv_ast::Lit lit, parse_lit());
      member_id.emplace(std::move(std::get<kuv_ast::Str>(lit)));
    } else if (const auto* num = token->get_if<tok::Num>()) {
      // Copied because `num` points into the current token, which the next line moves past.
      const tok::Num number = *num;
      advance();
      const SourceSpan number_span = span(member_start);
      emit_err(number_span, SyntaxError::TS2452);
      member_id.emplace(numeric_member_name(number_span, number));
    } else {
      KUV_TRY(Ident name, parse_ident_name());
      member_id.emplace(std::move(name));
    }

    std::optional<Box<Expr>> init;
    const Token* after = input_.cur_token();
    if (is_plain_assign(after)) {
      advance();
      KUV_TRY(Box<Expr> value, parse_assignment_expr());
      init = std::move(value);
    } else if (after != nullptr && !after->is(TokenKind::Comma) && !after->is(TokenKind::RBrace)) {
      // A member name followed by another token: the token is dropped and
      // read as the missing comma.
      if (auto error = lexing_error_here(*this)) return std::unexpected(std::move(*error));
      // Saved before the token is dropped. The error below is an empty span at this position,
      // marking where the comma should have stood.
      const BytePosition dropped_at = cur_pos();
      advance();
      input_.store(Token::punct(TokenKind::Comma));
      emit_err(SourceSpan(dropped_at, dropped_at), SyntaxError::TS1005);
    }
    // The dereference of `member_id` holds because each branch above has either filled it or
    // returned.
    members.push_back(kuv_ast::TsEnumMember{
        .span = span(member_start), .id = std::move(*member_id), .init = std::move(init)});

    if (eat(TokenKind::Comma)) continue;
    if (is(TokenKind::RBrace)) break;
    if (auto error = lexing_error_here(*this)) return std::unexpected(std::move(*error));
    const Token* cur = input_.cur_token();
    const SourceSpan at = cur != nullptr ? input_.cur_span() : input_.prev_span();
    // Reached after an initializer: in `A = 1 B` the error is recorded, nothing is consumed, and
    // the loop reads `B` as the next member. At the end of input the span falls back to the last
    // token, and the next pass fails.
    emit_err(at,
             SyntaxError::expected(",", cur != nullptr ? cur->debug_text() : std::string("EOF")));
  }
  // Both ways out of the loop leave the `}` as the current token, so it is taken without a check.
  advance();
  return Box<kuv_ast::TsEnumDecl>(kuv_ast::TsEnumDecl{.span = span(start),
                                                      .declare = false,
                                                      .is_const = is_const,
                                                      .id = std::move(id),
                                                      .members = std::move(members)});
}

PResult<Box<kuv_ast::TsInterfaceDecl>> Parser::parse_ts_interface_decl(BytePosition start) {
  KUV_TRY(Ident id, parse_ident_name());
  if (is_reserved_interface_name(id.sym.view())) emit_err(id.span, SyntaxError::TS2427);

  std::optional<Box<kuv_ast::TsTypeParamDecl>> type_params;
  if (is_lt(input_.cur_token())) {
    KUV_TRY(auto params, parse_ts_type_params(true, false));
    type_params = std::move(params);
  }

  std::vector<kuv_ast::TsExprWithTypeArgs> extends;
  if (eat_keyword(Keyword::Extends)) {
    KUV_TRY(auto list, parse_ts_delimited_list_inner());
    extends = std::move(list);
  }
  // In `interface A extends B extends C {}` the first list, `B`, is kept. The second is recorded
  // as an error and its tokens are skipped up to the `{`. The null test ends the skipping at the
  // end of input, where the body parser then fails.
  if (is_keyword(Keyword::Extends)) {
    emit_err(input_.cur_span(), SyntaxError::TS1172);
    while (input_.cur_token() != nullptr && !is(TokenKind::LBrace)) {
      if (auto error = lexing_error_here(*this)) return std::unexpected(std::move(*error));
      advance();
    }
  }

  // Taken at the `{`, so the body's span covers both braces, while the declaration's span starts
  // at `start`.
  const BytePosition body_start = cur_pos();
  std::vector<TsTypeElement> members;
  {
    auto guard = in_type();
    KUV_TRY(auto parsed, parse_ts_object_type_members());
    members = std::move(parsed);
  }
  return Box<kuv_ast::TsInterfaceDecl>(kuv_ast::TsInterfaceDecl{
      .span = span(start),
      .id = std::move(id),
      .declare = false,
      .type_params = std::move(type_params),
      .extends = std::move(extends),
      .body = kuv_ast::TsInterfaceBody{.span = span(body_start), .body = std::move(members)}});
}

// Reads the whole declaration and then refuses it, so the result is a failure on every path. A
// syntax error inside the declaration is met first and reported in place of the refusal.
PResult<kuv_ast::ModuleDecl> Parser::parse_ts_import_equals_decl(BytePosition start) {
  KUV_TRY(Ident name, parse_ident_name());
  (void)name;
  if (!is_plain_assign(input_.cur_token())) {
    if (auto error = lexing_error_here(*this)) return std::unexpected(std::move(*error));
    return fail(input_.cur_span(), SyntaxError::expected("=", input_.dump_cur()));
  }
  advance();

  // `require` counts as a call just when `(` follows. In `import a = require.b` it is the first
  // part of a dotted name and takes the other branch.
  const Token* next = is_ident_text("require") ? input_.peek() : nullptr;
  if (next != nullptr && next->is(TokenKind::LParen)) {
    refuse_escaped_word();
    advance();
    KUV_TRY_VOID(expect_punct(*this, TokenKind::LParen));
    KUV_TRY(const Token* module, cur_required());
    if (!module->is(TokenKind::Str)) return std::unexpected(unexpected("a string literal"));
    KUV_TRY(kuv_ast::Lit lit, parse_lit());
    (void)lit;
    KUV_TRY_VOID(expect_punct(*this, TokenKind::RParen));
  } else {
    KUV_TRY(kuv_ast::TsEntityName entity, parse_ts_entity_name(false));
    (void)entity;
  }
  // Read before the refusal so that the refused span reaches to the end of the statement,
  // terminator included.
  KUV_TRY_VOID(expect_terminator(*this));
  return fail(span(start), SyntaxError::KUVImportEqualDecl);
}

}  // namespace kuv_parser
