// Class members: the member prefix (decorators, `declare`, accessibility,
// `static`), the modifier list, and the choice between static blocks, index
// signatures, methods, constructors, accessors and properties, with the
// contextual words that are names rather than modifiers.
#include "kuv_parser/parser/class_member.hpp"

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_parser/parser/class_and_fn.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::ClassMember;
using kuv_ast::Expr;
using kuv_ast::Ident;

namespace parser::class_member {

namespace {

// A member's key: `#name` or a public property name.
using MemberKey = std::variant<kuv_ast::PrivateName, kuv_ast::PropName>;

// A class member holding `node`, made in the result: members are large and
// move by their kind, through a call.
template <class Node>
PResult<ClassMember> member_result(Node&& node) {
  // A named object passed here deduces `Node` as a reference type, so the reference and const are
  // stripped before the alternative is looked up.
  constexpr size_t kIndex =
      parser::expr_detail::union_index<ClassMember, std::remove_cvref_t<Node>>();
  return PResult<ClassMember>(std::in_place, std::in_place_index<kIndex>, std::forward<Node>(node));
}

// `MemberKey` has two alternatives, so once the private name is ruled out the `std::get` finds a
// `PropName`.
SourceSpan key_span(const MemberKey& key) {
  if (const auto* name = std::get_if<kuv_ast::PrivateName>(&key)) return name->span;
  return std::get<kuv_ast::PropName>(key).span();
}

// Null for a private name and for a public key that is not an identifier, such as a string. The
// pointer refers into `key`, so use it before the key is moved on.
const Ident* public_ident_key(const MemberKey& key) {
  const auto* name = std::get_if<kuv_ast::PropName>(&key);
  return name != nullptr ? std::get_if<Ident>(&name->base()) : nullptr;
}

Ident* public_ident_key(MemberKey& key) {
  auto* name = std::get_if<kuv_ast::PropName>(&key);
  return name != nullptr ? std::get_if<Ident>(&name->base()) : nullptr;
}

// Neither `#get` nor `"get"` matches the word `get`, which keeps such keys from being taken for
// the start of an accessor.
bool is_public_ident_key(const MemberKey& key, KnownWord text) {
  const Ident* id = public_ident_key(key);
  return id != nullptr && text.is(id->sym);
}

// The identifier `constructor` or the string "constructor".
bool is_constructor_key(const MemberKey& key) {
  // `#constructor` is no constructor key. It is an error that `parse_class_prop_name` records, and
  // the member goes on as an ordinary private one.
  const auto* name = std::get_if<kuv_ast::PropName>(&key);
  if (name == nullptr) return false;
  if (const auto* id = std::get_if<Ident>(&name->base()))
    return KnownWord("constructor").is(id->sym);
  if (const auto* str = std::get_if<kuv_ast::Str>(&name->base()))
    return str->value.view() == "constructor";
  return false;
}

// Makes a name out of a contextual word that has already been consumed, once the token after it
// shows that the word was no modifier. The caller passes the span because the word is no longer
// current.
MemberKey ident_key(KnownWord word, SourceSpan span) {
  return MemberKey(kuv_ast::PropName(Ident::new_(word.sym(), span)));
}

// Looks at the token after a member's name and consumes nothing. Under TypeScript a type-parameter
// list may open the method, and its `<` can arrive either as an operator or as a JSX tag start.
bool is_method_start(Parser& p) {
  return p.is(TokenKind::LParen) ||
         (p.syntax().typescript() && (p.is_bin_op(BinOpToken::Lt) || p.is(TokenKind::JSXTagStart)));
}

// Whether the token after a name shows that the member is a property; nothing is consumed. With
// `asi`, a line break or the end of input also ends the member. Without it they do not, which
// matters for `get`: in `get`, line break, `x() {}`, the strict test says no and the accessor rule
// can claim the word.
bool is_class_property(Parser& p, bool asi) {
  if (p.syntax().typescript() && (p.is(TokenKind::Bang) || p.is(TokenKind::Colon))) return true;
  const Token* token = p.input().cur_token();
  if (token != nullptr &&
      (token->is_assign_op(kuv_ast::AssignOp::Assign) || token->is(TokenKind::RBrace))) {
    return true;
  }
  if (asi)
    return token == nullptr || token->is(TokenKind::Semi) || p.input().had_line_break_before_cur();
  return token != nullptr && token->is(TokenKind::Semi);
}

// A private name spelled `#constructor` is recorded as an error but still returned, so the rest of
// the member is read normally.
PResult<MemberKey> parse_class_prop_name(Parser& p) {
  if (p.is(TokenKind::Hash)) {
    KUV_TRY(kuv_ast::PrivateName name, p.parse_private_name());
    if (KnownWord("constructor").is(name.id.sym))
      p.emit_err(name.span, SyntaxError::PrivateConstructor);
    return MemberKey(std::move(name));
  }
  KUV_TRY(kuv_ast::PropName name, p.parse_prop_name());
  return MemberKey(std::move(name));
}

// TypeScript's `this` parameter only declares a type and receives no argument, so the accessor
// rules must not count it.
bool is_this_param(const kuv_ast::Param& param) {
  const auto* id = std::get_if<kuv_ast::BindingIdent>(&param.pat.base());
  return id != nullptr && KnownWord("this").is(id->id.sym);
}

// For `set x(this: T, v)` the result is 1, and for `get x(this: T)` it is 0, so both satisfy the
// accessor rules in `make_method`.
size_t count_value_params(const std::vector<kuv_ast::Param>& params) {
  size_t n = 0;
  for (const kuv_ast::Param& param : params) {
    if (!is_this_param(param)) ++n;
  }
  return n;
}

// What the member parser hands to `make_method`.
struct MethodPrefix {
  // These are handed to the function node rather than to the method node, so `make_method` moves
  // them out when it reads the function.
  std::vector<kuv_ast::Decorator> decorators;
  MemberKey key;
  // Where the whole member begins, decorators included; the spans of the function and the method
  // start here.
  BytePosition start;
  bool is_static = false;
  std::optional<kuv_ast::Accessibility> accessibility;
  bool is_abstract = false;
  bool is_optional = false;
  bool is_override = false;
  kuv_ast::MethodKind kind = kuv_ast::MethodKind::Method;
  bool is_async = false;
  bool is_generator = false;
  // The `get` or `set` word of an accessor.
  SourceSpan accessor_span;
};

// Reads everything after the key, from the parameters to the body, and wraps it as a private or a
// public method. The caller has already consumed the modifiers, the key and an optional `?`.
PResult<ClassMember> make_method(Parser& p, MethodPrefix prefix) {
  const bool ts = p.syntax().typescript();
  // The function is read into its result: a box made first would hold an
  // empty function only to drop it.
  auto read_fn = [&]() -> PResult<Box<kuv_ast::Function>> {
    // `super` members are allowed in a method whatever the surrounding code permits. The guard
    // lives only inside this lambda, so the checks after `read_fn` run in the caller's context.
    Context method_ctx = p.ctx();
    method_ctx.direct_super_allowed = true;
    WithCtx guard(p, method_ctx);
    // Copied so that the parameter reader holds no reference to `prefix`, whose decorators are
    // moved away in the same call that receives the reader.
    const kuv_ast::MethodKind kind = prefix.kind;
    const SourceSpan accessor = prefix.accessor_span;
    auto read_params = [kind, accessor](Parser& q) -> PResult<std::vector<kuv_ast::Param>> {
      KUV_TRY(std::vector<kuv_ast::Param> params, q.parse_formal_params());
      if (kind == kuv_ast::MethodKind::Getter) {
        // A wrong parameter count is recorded at the `get` or `set` word and parsing goes on, so
        // the body is still read.
        if (count_value_params(params) != 0) q.emit_err(accessor, SyntaxError::GetterParam);
      } else if (kind == kuv_ast::MethodKind::Setter) {
        if (count_value_params(params) != 1) q.emit_err(accessor, SyntaxError::SetterParam);
        // A rest parameter counts as one value, so `set x(...v)` passes the count above and needs
        // this test of its own.
        if (!params.empty() && params.front().pat.kind() == kuv_ast::Pat::Kind::Rest) {
          q.emit_err(params.front().pat.span(), SyntaxError::RestPatInSetter);
        }
      }
      return params;
    };
    return p.parse_fn_args_body(std::move(prefix.decorators), prefix.start, read_params,
                                prefix.is_async, prefix.is_generator);
  };
  KUV_TRY(Box<kuv_ast::Function> fn, read_fn());
  // The return rule ran inside the signature-and-body routine; the getter
  // rule comes after it.
  if (prefix.kind == kuv_ast::MethodKind::Getter && !fn->return_type && ts) {
    // Unlike the parameter errors, this one ends the member: no method node is returned for a
    // getter that lacks a return type.
    return fail(p.span(prefix.start), SyntaxError::KUVGetterType);
  }
  const SourceSpan span = p.span(prefix.start);
  // A method with a private or a public name, made in the result.
  auto method = [&]<class Method>(std::type_identity<Method>, auto&& key) {
    // `fn` and the key are moved out, even though the key arrives as an lvalue, so this lambda can
    // run only once. Both calls below return straight away.
    return member_result(Method{.span = span,
                                .key = std::move(key),
                                .function = std::move(fn),
                                .kind = prefix.kind,
                                .is_static = prefix.is_static,
                                .accessibility = prefix.accessibility,
                                .is_abstract = prefix.is_abstract,
                                .is_optional = prefix.is_optional,
                                .is_override = prefix.is_override});
  };
  if (auto* name = std::get_if<kuv_ast::PrivateName>(&prefix.key)) {
    return method(std::type_identity<kuv_ast::PrivateMethod>(), *name);
  }
  // The error is recorded, and the method is still returned with its body.
  if (prefix.is_abstract && fn->body) p.emit_err(span, SyntaxError::TS1245);
  return method(std::type_identity<kuv_ast::ClassMethod>(),
                std::get<kuv_ast::PropName>(prefix.key));
}

// What the member parser hands to `make_property`.
struct PropertyPrefix {
  // Position of the member's first token, so the property's span takes in its decorators and
  // modifiers.
  BytePosition start;
  std::vector<kuv_ast::Decorator> decorators;
  std::optional<kuv_ast::Accessibility> accessibility;
  bool is_static = false;
  bool is_optional = false;
  bool readonly = false;
  bool declare = false;
  bool is_abstract = false;
  bool is_override = false;
};

// Reads what follows a property's name, in this order: a refused `!`, a type, an initializer and
// the terminator. The caller has already consumed the name and any `?`.
PResult<ClassMember> make_property(Parser& p, PropertyPrefix prefix, MemberKey key) {
  const bool ts = p.syntax().typescript();
  const bool is_private = std::holds_alternative<kuv_ast::PrivateName>(key);
  // This fails rather than records. A private `#constructor` passes because its error was recorded
  // when the name was read.
  if (!is_private && is_constructor_key(key))
    return fail(key_span(key), SyntaxError::PropertyNamedConstructor);
  if (is_private) {
    // Both modifiers are reported and then dropped: the private property built below gets neither
    // flag.
    if (prefix.declare)
      p.emit_err(key_span(key), SyntaxError::private_name_modifier(InternedStr("declare")));
    if (prefix.is_abstract)
      p.emit_err(key_span(key), SyntaxError::private_name_modifier(InternedStr("abstract")));
  }
  // The dialect has no definite-assignment marks.
  if (ts && !prefix.is_optional && p.is(TokenKind::Bang))
    return fail(p.bump().span, SyntaxError::KUVDefinite);

  std::optional<Box<kuv_ast::TsTypeAnn>> type_ann;
  if (p.is(TokenKind::Colon)) {
    KUV_TRY(auto ann, p.parse_ts_type_ann(true, p.cur_pos()));
    type_ann = std::move(ann);
  }

  std::optional<Box<Expr>> value;
  {
    // `include_in` is switched on so that `a = "k" in o` reads as one initializer even when the
    // class stands where `in` is otherwise held back, such as the head of a `for` loop.
    Context field_ctx = p.ctx();
    field_ctx.include_in = true;
    field_ctx.in_class_field = true;
    WithCtx guard(p, field_ctx);
    const Token* token = p.input().cur_token();
    if (token != nullptr && token->is_assign_op(kuv_ast::AssignOp::Assign)) {
      p.advance();
      KUV_TRY(Box<Expr> init, p.parse_assignment_expr());
      value = std::move(init);
    }
    // A property ends at `;`, which is consumed, or at `}`, a line break or the end of input,
    // which are left alone. In `a = 1 b = 2` the token `b` follows on the same line, so TS1005 is
    // recorded and `b` is left for the next member.
    if (!p.eat(TokenKind::Semi)) {
      // Fetched again because the initializer may have moved the parser past the token read
      // earlier.
      token = p.input().cur_token();
      if (token != nullptr && !token->is(TokenKind::RBrace) &&
          !p.input().had_line_break_before_cur()) {
        p.emit_err(p.input().cur_span(), SyntaxError::TS1005);
      }
    }
  }
  // Taken after the terminator was handled, so that a consumed `;` belongs to the property's span.
  const SourceSpan span = p.span(prefix.start);
  if (auto* name = std::get_if<kuv_ast::PrivateName>(&key)) {
    kuv_ast::PrivateProp prop;
    prop.span = span;
    prop.key = std::move(*name);
    prop.value = std::move(value);
    prop.type_ann = std::move(type_ann);
    prop.is_static = prefix.is_static;
    prop.decorators = std::move(prefix.decorators);
    prop.accessibility = prefix.accessibility;
    prop.is_optional = prefix.is_optional;
    prop.is_override = prefix.is_override;
    prop.readonly = prefix.readonly;
    // A `!` after the name never leads to a definite property: under TypeScript it has already
    // failed above, and elsewhere it is not consumed as a mark.
    prop.definite = false;
    return member_result(std::move(prop));
  }
  // Recorded only; the property keeps both its abstract flag and its value.
  if (prefix.is_abstract && value) p.emit_err(span, SyntaxError::TS1267);
  kuv_ast::ClassProp prop;
  prop.span = span;
  prop.key = std::get<kuv_ast::PropName>(std::move(key));
  prop.value = std::move(value);
  prop.type_ann = std::move(type_ann);
  prop.is_static = prefix.is_static;
  prop.decorators = std::move(prefix.decorators);
  prop.accessibility = prefix.accessibility;
  prop.is_abstract = prefix.is_abstract;
  prop.is_optional = prefix.is_optional;
  prop.is_override = prefix.is_override;
  prop.readonly = prefix.readonly;
  prop.declare = prefix.declare;
  prop.definite = false;
  return member_result(std::move(prop));
}

// A property named by a contextual word (`declare`, `static`): a following
// `?` makes it optional under TypeScript.
PResult<ClassMember> make_word_property(Parser& p, PropertyPrefix prefix, MemberKey key) {
  // The mark is kept in two places, the property's flag and the identifier inside the key, and
  // both must be set before `make_property` takes them over.
  if (p.syntax().typescript() && p.eat(TokenKind::QuestionMark)) {
    prefix.is_optional = true;
    if (Ident* id = public_ident_key(key)) id->optional = true;
  }
  return make_property(p, std::move(prefix), std::move(key));
}

// Everything the member prefix read.
struct Prefix {
  // Taken before the decorators are read, so it is the start of the member and not of its name.
  BytePosition start;
  std::vector<kuv_ast::Decorator> decorators;
  // Present only when `declare` turned out to be a modifier. Its presence serves as the flag and
  // its span as the place for errors.
  std::optional<SourceSpan> declare_token;
  std::optional<kuv_ast::Accessibility> accessibility;
  // Empty when `static` was the member's name, or when the word is left for the modifier list to
  // read.
  std::optional<SourceSpan> static_token;
};

// True for an empty list and for `(a, b)`, false for `(a, { b })`. Parameter properties such as
// `public a` are passed over and do not make the list non-simple.
bool is_simple_ctor_params(const std::vector<kuv_ast::ParamOrTsParamProp>& params) {
  for (const kuv_ast::ParamOrTsParamProp& param : params) {
    const auto* plain = std::get_if<kuv_ast::Param>(&param.base());
    if (plain != nullptr && plain->pat.kind() != kuv_ast::Pat::Kind::Ident) return false;
  }
  return true;
}

struct ConstructorPrefix {
  // Start of the whole member, used for its span and for the `override` error.
  BytePosition start;
  std::optional<kuv_ast::Accessibility> accessibility;
  bool is_optional = false;
  bool is_override = false;
  bool is_abstract = false;
  // The `static` word, whether the prefix or the modifier list read it.
  std::optional<SourceSpan> static_span;
  // The last word that the modifier list read, whichever it was. It is set whenever `is_abstract`
  // is, since the same loop records both.
  std::optional<SourceSpan> modifier_span;
};

// Runs from the token after the key to the end of the body. Type parameters, a return type and
// misplaced modifiers are reported but leave no trace in the node, while a missing body fails.
PResult<ClassMember> parse_constructor(Parser& p, const ConstructorPrefix& prefix, MemberKey key) {
  const bool ts = p.syntax().typescript();
  // Recorded before the signature is read, so it appears even when the constructor later fails for
  // want of a body.
  if (ts && prefix.is_override) {
    p.emit_err(p.span(prefix.start), SyntaxError::ts1089(InternedStr("override")));
  }
  if (ts && p.is_bin_op(BinOpToken::Lt)) {
    const BytePosition lt_start = p.cur_pos();
    const Token* after = p.input().peek();
    // An empty list is consumed by hand and gets two errors: TS1098 over the whole `<>` and TS1092
    // on the `>` alone.
    if (after != nullptr && after->is_bin_op(BinOpToken::Gt)) {
      p.advance();
      const BytePosition gt_start = p.cur_pos();
      p.advance();
      p.emit_err(p.span(lt_start), SyntaxError::TS1098);
      p.emit_err(p.span(gt_start), SyntaxError::TS1092);
    } else {
      KUV_TRY(auto type_params, p.try_parse_ts_type_params(false, true));
      if (type_params) {
        // The list is read only to get past it. `constructor<T, U>()` records TS1092 twice, once
        // at each parameter.
        for (const kuv_ast::TsTypeParam& param : (*type_params)->params)
          p.emit_err(param.span, SyntaxError::TS1092);
      }
    }
  }
  KUV_TRY_VOID(p.expect(TokenKind::LParen));
  KUV_TRY(std::vector<kuv_ast::ParamOrTsParamProp> params, p.parse_constructor_params());
  KUV_TRY_VOID(p.expect(TokenKind::RParen));
  if (ts && p.is(TokenKind::Colon)) {
    // The annotation is parsed so that the body can be reached, then reported and discarded.
    KUV_TRY(Box<kuv_ast::TsTypeAnn> ann, p.parse_ts_type_ann(true, p.cur_pos()));
    p.emit_err(ann->type_ann->span(), SyntaxError::TS1093);
  }
  KUV_TRY(std::optional<kuv_ast::BlockStmt> body,
          p.parse_fn_body_block(false, false, is_simple_ctor_params(params)));
  // A signature without a body, such as `constructor(a: T);`, stops here, so the `static` and
  // `abstract` errors below are recorded only for constructors that have one.
  if (!body) return fail(key_span(key), SyntaxError::KUVConstructor);
  if (prefix.static_span)
    p.emit_err(*prefix.static_span, SyntaxError::ts1089(InternedStr("static")));
  if (prefix.modifier_span && prefix.is_abstract)
    p.emit_err(*prefix.modifier_span, SyntaxError::TS1242);
  kuv_ast::Constructor ctor;
  ctor.span = p.span(prefix.start);
  // Cannot miss: `is_constructor_key` accepts only public names, and the caller tests it before
  // coming here.
  ctor.key = std::get<kuv_ast::PropName>(std::move(key));
  ctor.params = std::move(params);
  ctor.body = std::move(body);
  ctor.accessibility = prefix.accessibility;
  ctor.is_optional = prefix.is_optional;
  return member_result(std::move(ctor));
}

// Reads the member after its prefix: modifiers, then static block, index signature, generator,
// key, and finally whatever the token after the key selects. The order of the tests carries
// meaning, since `get`, `set` and `async` are first read as ordinary keys and become special only
// when the method and property tests have turned them down.
PResult<ClassMember> parse_class_member_with_is_static(Parser& p, Prefix prefix) {
  static constexpr KnownWord kModifiers[] = {"abstract", "readonly", "override", "static"};
  static constexpr KnownWord kAsyncModifiers[] = {"override"};
  const bool ts = p.syntax().typescript();
  const BytePosition start = prefix.start;

  bool is_static = prefix.static_token.has_value();
  std::optional<SourceSpan> static_span = prefix.static_token;
  bool is_abstract = false;
  bool is_override = false;
  std::optional<SourceSpan> readonly;
  std::optional<SourceSpan> modifier_span;
  const bool declare = prefix.declare_token.has_value();

  // Takes one modifier per pass and ends at the first token that is not one. Misplaced words are
  // recorded as errors and the loop goes on.
  for (;;) {
    KUV_TRY(std::optional<KnownWord> word, p.parse_ts_modifier(kModifiers, true));
    if (!word) break;
    // The word has just been consumed, so its span must be taken before anything else advances.
    const SourceSpan ws = p.input().prev_span();
    modifier_span = ws;
    if (*word == "abstract") {
      // A repeated or late `abstract` has no effect beyond its error: after `override abstract x`
      // the member is not abstract.
      if (is_abstract) {
        p.emit_err(ws, SyntaxError::ts1030(InternedStr("abstract")));
      } else if (is_override) {
        p.emit_err(ws, SyntaxError::ts1029(InternedStr("abstract"), InternedStr("override")));
      } else {
        is_abstract = true;
      }
    } else if (*word == "override") {
      // `override` must come before `readonly` and cannot join `declare`. In either case the flag
      // stays false, so the later steps treat the member as having no `override`.
      if (is_override) {
        p.emit_err(ws, SyntaxError::ts1030(InternedStr("override")));
      } else if (readonly) {
        p.emit_err(ws, SyntaxError::ts1029(InternedStr("override"), InternedStr("readonly")));
      } else if (declare) {
        p.emit_err(ws, SyntaxError::ts1243(InternedStr("override"), InternedStr("declare")));
      } else {
        is_override = true;
      }
    } else if (*word == "readonly") {
      if (readonly) {
        p.emit_err(ws, SyntaxError::ts1030(InternedStr("readonly")));
      } else {
        readonly = ws;
      }
    } else if (*word == "static") {
      // Here the word still counts after the error: `override static m() {}` gives a static
      // method.
      if (is_override)
        p.emit_err(ws, SyntaxError::ts1029(InternedStr("static"), InternedStr("override")));
      is_static = true;
      // Keeps the earliest `static`, which may come from the prefix, as the place where a
      // constructor reports it.
      if (!static_span) static_span = ws;
    }
  }

  // `static {` after the modifiers: a static block.
  if (is_static && p.is(TokenKind::LBrace)) {
    if (prefix.declare_token) p.emit_err(*prefix.declare_token, SyntaxError::TS1184);
    // The prefix keeps which accessibility word was read but not where it stood, so the error goes
    // on the `{`.
    if (prefix.accessibility) p.emit_err(p.input().cur_span(), SyntaxError::TS1184);
    return p.parse_static_block(start);
  }
  // Covers a `static` that the modifier loop left unread. The peek settles that a block follows
  // before anything is consumed.
  if (p.is_ident_text("static")) {
    const Token* after = p.input().peek();
    if (after != nullptr && after->is(TokenKind::LBrace)) {
      if (modifier_span) p.emit_err(*modifier_span, SyntaxError::TS1184);
      if (prefix.static_token) p.emit_err(*prefix.static_token, SyntaxError::TS1184);
      // Takes no span, so it must run while the word is still the current token.
      p.refuse_escaped_word();
      p.advance();
      return p.parse_static_block(start);
    }
  }

  // A `[` may also open a computed name, as in `[a]() {}`. An empty result means the member is no
  // index signature, and its key is read below.
  if (!prefix.accessibility && ts && !is_abstract && !is_override) {
    KUV_TRY(auto signature, p.try_parse_ts_index_signature(start, readonly.has_value(), is_static));
    if (signature) return member_result(std::move(*signature));
  }

  // Methods are static whenever a `static` word was read, in the prefix or
  // among the modifiers (`abstract static m()` is a static method).
  auto method_prefix = [&](MemberKey key) {
    // Moves the decorators out, so it can serve only one method; each use below returns at once.
    // Kind, `async`, generator and optional flags stay at their defaults for the caller to set.
    MethodPrefix m;
    m.decorators = std::move(prefix.decorators);
    m.key = std::move(key);
    m.start = start;
    m.is_static = is_static;
    m.accessibility = prefix.accessibility;
    m.is_abstract = is_abstract;
    m.is_override = is_override;
    return m;
  };

  if (p.is_bin_op(BinOpToken::Mul)) {
    p.advance();
    KUV_TRY(MemberKey key, parse_class_prop_name(p));
    // For a generator, `readonly` and the name `constructor` are recorded and reading goes on:
    // `*constructor() {}` still yields a method node, not a constructor.
    if (readonly) p.emit_err(p.span(start), SyntaxError::ReadOnlyMethod);
    if (is_constructor_key(key)) p.emit_err(p.span(start), SyntaxError::GeneratorConstructor);
    MethodPrefix m = method_prefix(std::move(key));
    m.is_generator = true;
    return make_method(p, std::move(m));
  }

  // `readonly: T` after `readonly`: the word is the name. Only then is a key
  // made from it; every other member reads its key.
  PResult<MemberKey> key_read = readonly && (p.is(TokenKind::Bang) || p.is(TokenKind::Colon))
                                    ? PResult<MemberKey>(ident_key("readonly", *readonly))
                                    : parse_class_prop_name(p);
  if (!key_read) return std::unexpected(std::move(key_read.error()));
  MemberKey key = std::move(*key_read);

  bool is_optional = false;
  // `a?` marks both the member and its key's identifier, before the next token decides between
  // method and property.
  if (ts && p.eat(TokenKind::QuestionMark)) {
    is_optional = true;
    if (Ident* id = public_ident_key(key)) id->optional = true;
  }

  // Tested ahead of the accessor and `async` rules, so `get() {}` and `async() {}` are plain
  // methods with those names.
  if (is_method_start(p)) {
    if (prefix.declare_token) p.emit_err(*prefix.declare_token, SyntaxError::TS1031);
    // Fails outright, so a `readonly` constructor is refused here as well and never reaches
    // `parse_constructor`.
    if (readonly) return fail(p.span(start), SyntaxError::ReadOnlyMethod);
    if (is_constructor_key(key)) {
      ConstructorPrefix c;
      c.start = start;
      c.accessibility = prefix.accessibility;
      c.is_optional = is_optional;
      c.is_override = is_override;
      c.is_abstract = is_abstract;
      c.static_span = static_span;
      c.modifier_span = modifier_span;
      return parse_constructor(p, c, std::move(key));
    }
    MethodPrefix m = method_prefix(std::move(key));
    m.is_optional = is_optional;
    return make_method(p, std::move(m));
  }

  // `get` and `set` introduce an accessor unless the next token makes them a property name, as in
  // `get = 1` or `get;`. A line break alone does not, so `get`, line break, `x() {}` is an
  // accessor. A break followed by `*` does: `get`, line break, `*g() {}` is a property and then a
  // generator.
  const bool is_accessor = (is_public_ident_key(key, "get") || is_public_ident_key(key, "set")) &&
                           !is_class_property(p, false) &&
                           !(p.input().had_line_break_before_cur() && p.is_bin_op(BinOpToken::Mul));

  // The looser test accepts a line break as the end, so accessors have to be excluded first or
  // `get` with its name on the next line would become a property.
  if (!is_accessor && is_class_property(p, true)) {
    PropertyPrefix prop;
    prop.start = start;
    prop.decorators = std::move(prefix.decorators);
    prop.accessibility = prefix.accessibility;
    prop.is_static = is_static;
    prop.is_optional = is_optional;
    prop.readonly = readonly.has_value();
    prop.declare = declare;
    prop.is_abstract = is_abstract;
    prop.is_override = is_override;
    return make_property(p, std::move(prop), std::move(key));
  }

  // An `async` followed by a line break has already been returned as a property by the test above.
  if (is_public_ident_key(key, "async") && !p.input().had_line_break_before_cur()) {
    // Runs only once the word acts as a modifier; a member that is merely named `async` has
    // returned by now.
    p.refuse_escaped_word_at(key_span(key), "async");
    if (ts) {
      // `async override m()` has the words in the wrong order. The error is recorded and the
      // method still counts as an override.
      KUV_TRY(std::optional<KnownWord> word, p.parse_ts_modifier(kAsyncModifiers, false));
      if (word) {
        p.emit_err(p.input().prev_span(),
                   SyntaxError::ts1029(InternedStr("override"), InternedStr("async")));
        is_override = true;
      }
    }
    const bool is_generator = p.eat_bin_op(BinOpToken::Mul);
    KUV_TRY(MemberKey method_key, parse_class_prop_name(p));
    // Unlike a generator with that name, an async constructor ends the member.
    if (is_constructor_key(method_key))
      return fail(key_span(method_key), SyntaxError::AsyncConstructor);
    if (readonly) return fail(p.span(start), SyntaxError::ReadOnlyMethod);
    if (ts && p.eat(TokenKind::QuestionMark)) is_optional = true;
    MethodPrefix m = method_prefix(std::move(method_key));
    m.is_override = is_override;
    m.is_optional = is_optional;
    m.is_async = true;
    m.is_generator = is_generator;
    return make_method(p, std::move(m));
  }

  if (is_accessor) {
    // `key` holds the word `get` or `set` here; the accessor's real name is read into
    // `accessor_key`. This span goes along so that `make_method` can report parameter errors at
    // the word.
    const SourceSpan accessor_span = key_span(key);
    const bool is_getter = is_public_ident_key(key, "get");
    p.refuse_escaped_word_at(accessor_span, is_getter ? "get" : "set");
    KUV_TRY(MemberKey accessor_key, parse_class_prop_name(p));
    // Recorded only, whereas `readonly` on a plain or async method fails.
    if (readonly) p.emit_err(accessor_span, SyntaxError::GetterSetterCannotBeReadonly);
    if (is_constructor_key(accessor_key))
      p.emit_err(accessor_span, SyntaxError::ConstructorAccessor);
    MethodPrefix m = method_prefix(std::move(accessor_key));
    m.is_optional = is_optional;
    m.kind = is_getter ? kuv_ast::MethodKind::Getter : kuv_ast::MethodKind::Setter;
    m.accessor_span = accessor_span;
    return make_method(p, std::move(m));
  }

  // A key was read but nothing that may follow one came next. In `foo bar`, on one line, `foo` is
  // the key and the error falls on `bar`.
  return std::unexpected(p.unexpected("* for generator, private key, identifier or async"));
}

}  // namespace

// Settles the contextual words that come first and passes the rest on. `declare` and `static` are
// each consumed before their role is known, and the token after them decides: a method or property
// start makes the word the member's name, anything else makes it a modifier.
PResult<ClassMember> parse_class_member(Parser& p) {
  const bool ts = p.syntax().typescript();
  Prefix prefix;
  prefix.start = p.cur_pos();
  KUV_TRY_VOID(p.parse_decorators_into(prefix.decorators, false));
  const BytePosition start = prefix.start;

  bool declare_read = false;
  SourceSpan declare_word;
  if (ts) {
    bool declare_first = false;
    if (p.is_ident_text("declare")) {
      declare_word = p.bump().span;
      declare_read = declare_first = true;
    }
    // `declare` is accepted on either side of the accessibility word, so both `declare public x`
    // and `public declare x` are read. `declare_first` leaves a second `declare` to the repeat
    // check below.
    KUV_TRY(auto accessibility, p.parse_access_modifier());
    prefix.accessibility = accessibility;
    if (!declare_first && p.is_ident_text("declare")) {
      declare_word = p.bump().span;
      declare_read = true;
    }
    if (declare_read) KUV_TRY_VOID(p.eat_repeated_modifier("declare"));
  }

  if (declare_read) {
    // `declare` may be the member's name.
    MemberKey key = ident_key("declare", p.span(start));
    if (is_method_start(p)) {
      MethodPrefix m;
      m.decorators = std::move(prefix.decorators);
      m.key = std::move(key);
      m.start = start;
      m.accessibility = prefix.accessibility;
      return make_method(p, std::move(m));
    }
    // A line break counts as an end here, so `declare`, line break, `x` gives a property named
    // `declare` and then a separate member `x`.
    if (is_class_property(p, true) || (ts && p.is(TokenKind::QuestionMark))) {
      PropertyPrefix prop;
      prop.start = start;
      prop.decorators = std::move(prefix.decorators);
      prop.accessibility = prefix.accessibility;
      return make_word_property(p, std::move(prop), std::move(key));
    }
    p.refuse_escaped_word_at(declare_word, "declare");
    // Runs from the start of the member, so errors reported on it also cover any decorators or
    // accessibility word before `declare`.
    prefix.declare_token = p.span(start);
  }

  // Outside the TypeScript branch, since `static` is a modifier in plain JavaScript too.
  if (p.is_ident_text("static")) {
    const BytePosition static_start = p.cur_pos();
    p.advance();
    const SourceSpan static_token = p.span(static_start);
    bool is_property = false;
    if (is_method_start(p)) {
      // `static()`: a method named `static`, which is not static.
      MethodPrefix m;
      m.decorators = std::move(prefix.decorators);
      m.key = ident_key("static", static_token);
      m.start = start;
      m.accessibility = prefix.accessibility;
      return make_method(p, std::move(m));
    }
    if (is_class_property(p, true)) {
      // With a line break between `static` and `{`, the test above says property; the brace
      // overrules it, so the member is still read as a static block.
      is_property = !p.is(TokenKind::LBrace);
    } else if (ts && p.is(TokenKind::QuestionMark)) {
      is_property = true;
    }
    if (is_property) {
      PropertyPrefix prop;
      prop.start = start;
      prop.decorators = std::move(prefix.decorators);
      prop.accessibility = prefix.accessibility;
      // In `declare static;` the first word is a modifier and the second the name, so the property
      // is declared but not static.
      prop.declare = prefix.declare_token.has_value();
      return make_word_property(p, std::move(prop), ident_key("static", static_token));
    }
    p.refuse_escaped_word_at(static_token, "static");
    prefix.static_token = static_token;
  }

  return parse_class_member_with_is_static(p, std::move(prefix));
}

}  // namespace parser::class_member

PResult<std::optional<kuv_ast::Accessibility>> Parser::parse_access_modifier() {
  // `in` and `out` are read here only to be refused: they are consumed, reported and leave the
  // member without an accessibility.
  static constexpr KnownWord kWords[] = {"public", "protected", "private", "in", "out"};
  KUV_TRY(std::optional<KnownWord> word, parse_ts_modifier(kWords, false));
  if (!word) return std::optional<kuv_ast::Accessibility>();
  // Skipped for `in` and `out`, so that the previous token is still the offending word when its
  // error is recorded below.
  if (*word != "in" && *word != "out") KUV_TRY_VOID(eat_repeated_modifier(*word));
  if (*word == "public")
    return std::optional<kuv_ast::Accessibility>(kuv_ast::Accessibility::Public);
  if (*word == "protected")
    return std::optional<kuv_ast::Accessibility>(kuv_ast::Accessibility::Protected);
  if (*word == "private")
    return std::optional<kuv_ast::Accessibility>(kuv_ast::Accessibility::Private);
  emit_err(input_.prev_span(), SyntaxError::ts1274(word->sym()));
  return std::optional<kuv_ast::Accessibility>();
}

// Consumes further copies of a modifier that the caller has already read. For `declare declare
// declare x` the caller takes the first and this loop records an error for each of the other two.
PResult<void> Parser::eat_repeated_modifier(KnownWord word) {
  const KnownWord words[] = {word};
  while (is_ident_text(word)) {
    KUV_TRY(std::optional<KnownWord> again, parse_ts_modifier(words, false));
    // The word may be refused as a modifier even though its text matches. Nothing would then move
    // forward, and without this exit the loop would meet the same word forever.
    if (!again) break;
    emit_err(input_.prev_span(), SyntaxError::ts1030(word.sym()));
  }
  return {};
}

}  // namespace kuv_parser
