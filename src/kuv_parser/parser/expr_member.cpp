// Left-hand-side expressions: `new` and `new.target`, the callees `super` and
// `import`, member accesses, calls, optional chains, the TypeScript non-null
// operator, type arguments on calls and instantiation expressions, and the
// tagged templates that follow an expression.
//
// A chain of suffixes (`a.b.c(...)[d]...`) is read in a loop, one suffix per
// round, so that long chains cost no stack. Each link spans from the start of
// the whole chain.
#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Callee;
using kuv_ast::Expr;
using kuv_ast::TsTypeParamInstantiation;
using parser::expr_detail::boxed;
using parser::expr_detail::boxed_with;
using parser::expr_detail::get;

namespace {

using TypeArgs = Box<TsTypeParamInstantiation>;

enum class CalleeKind { Super, Import, Expr };

// What the next suffix of a chain applies to: the chain read so far, or the
// keyword `super` or `import` that begins one. Only a call keeps it as a
// `Callee`, so the chain is not moved through one per suffix.
struct ChainHead {
  CalleeKind kind;
  SourceSpan keyword;  // `super` or `import`
  Box<Expr>* expr;     // the chain so far, for `CalleeKind::Expr`
};

// The head as a call's callee; an expression head is moved out.
Callee take_callee(const ChainHead& head) {
  switch (head.kind) {
    case CalleeKind::Super:
      return Callee(kuv_ast::Super{.span = head.keyword});
    case CalleeKind::Import:
      return Callee(kuv_ast::Import{.span = head.keyword});
    case CalleeKind::Expr:
      break;
  }
  return Callee(std::in_place_index<2>, std::move(*head.expr));
}

// Reads call arguments, from the `(` on, into `args` (empty).
PResult<void> read_args_into(Parser& p, std::vector<kuv_ast::ExprOrSpread>& args,
                             bool is_dynamic_import) {
  KUV_TRY(auto depth, p.enter_nesting());
  Context c = p.ctx();
  c.set_expect_colon(false);
  // Every argument allows `in`: set once for the list, not per argument (the
  // parentheses and commas between them read no flag of the context).
  c.include_in = true;
  WithCtx guard(p, c);

  const BytePosition args_start = p.cur_pos();
  KUV_TRY_VOID(p.expect(TokenKind::LParen));
  bool first = true;
  while (p.input().cur_token() != nullptr && !p.is(TokenKind::RParen)) {
    if (!first) {
      KUV_TRY_VOID(p.expect(TokenKind::Comma));
      if (p.is(TokenKind::RParen)) {
        if (is_dynamic_import && !p.syntax().import_assertions()) {
          return fail(p.span(args_start), SyntaxError::TrailingCommaInsideImport);
        }
        break;
      }
    }
    first = false;
    if (p.is(TokenKind::DotDotDot)) {
      KUV_TRY(auto arg, p.parse_expr_or_spread());
      args.push_back(std::move(arg));
    } else {
      // The commonest argument is built in place, not handed up as a pair.
      KUV_TRY(auto expr, p.parse_assignment_expr());
      // Most calls have one or two arguments: after the first, the list
      // takes room for a second if a comma follows, so that neither is
      // moved to a larger list.
      if (args.empty()) args.reserve(p.is(TokenKind::Comma) ? 2 : 1);
      args.push_back(kuv_ast::ExprOrSpread{.spread = std::nullopt, .expr = std::move(expr)});
    }
  }
  return p.expect(TokenKind::RParen);
}

// The call of the callee `make_callee()` makes, spanning from `start`, with
// its arguments read from the `(` on. The call is built in its box first
// and the arguments are read straight into its list: neither the list nor
// the node is moved on the way.
template <class MakeCallee>
[[gnu::always_inline]] inline PResult<Box<Expr>> read_call(Parser& p, BytePosition start,
                                                           MakeCallee&& make_callee,
                                                           std::optional<TypeArgs> type_args,
                                                           bool is_dynamic_import) {
  Box<Expr> call = boxed_with(p, [&] {
    return kuv_ast::CallExpr{
        .span = {}, .callee = make_callee(), .args = {}, .type_args = std::move(type_args)};
  });
  kuv_ast::CallExpr& node = *get<Expr::Kind::Call>(*call);
  KUV_TRY_VOID(read_args_into(p, node.args, is_dynamic_import));
  node.span = p.span(start);
  return call;
}

// Whether type arguments just read, with `next` after them, are those of an
// instantiation expression: not when the token after `>` shows that `<` and
// `>` were comparison operators, or that a call or a tagged template follows.
PResult<bool> ends_instantiation(Parser& q, const Token* next) {
  if (next == nullptr) return true;
  if (next->is_bin_op(BinOpToken::Lt) || next->is_bin_op(BinOpToken::Gt) ||
      next->is_bin_op(BinOpToken::RShift) || next->is_bin_op(BinOpToken::Add) ||
      next->is_bin_op(BinOpToken::Sub) || next->is(TokenKind::LParen) ||
      next->is(TokenKind::BackQuote)) {
    return false;
  }
  if (q.input().had_line_break_before_cur() || next->is(TokenKind::BinOp)) return true;
  KUV_TRY(bool starts, q.is_start_of_expr());
  return !starts;
}

// Reads type arguments at the current `<`, noting whether that failed.
struct TypeArgsReader {
  bool failed = false;
  PResult<TypeArgs> operator()(Parser& q) {
    auto args = q.parse_ts_type_args();
    if (!args) failed = true;
    return args;
  }
};

// `try_parse_ts_once` for an attempt that begins by reading type arguments
// at the current `<`: `attempt(q, read)` reads them with `read(q)`. A
// failure of that read is shared by every such attempt at this token.
template <class F>
auto try_type_args_attempt(Parser& p, parser::FailedAttempts::Site site, F&& attempt) {
  using R = std::invoke_result_t<F&, Parser&, TypeArgsReader&>;
  using T = typename parser::OptionalValue<R>::type;
  const auto shared = parser::FailedAttempts::Site::TypeArgs;
  if (!p.syntax().typescript() || p.known_to_fail(shared)) return PResult<std::optional<T>>();
  TypeArgsReader read;
  auto value = p.speculate_once(site, [&](Parser& q) { return attempt(q, read); });
  if (value && !*value && read.failed) p.share_failure(site, shared);
  return value;
}

// Type arguments in front of something that is not a call: kept unless the
// token after `>` shows otherwise (`ends_instantiation`).
PResult<std::optional<TypeArgs>> try_instantiation_type_args(Parser& p) {
  const auto site = parser::FailedAttempts::Site::InstantiationTypeArgs;
  return try_type_args_attempt(
      p, site, [](Parser& q, TypeArgsReader& read) -> PResult<std::optional<TypeArgs>> {
        KUV_TRY(auto args, read(q));
        KUV_TRY(bool kept, ends_instantiation(q, q.input().cur_token()));
        if (!kept) return std::optional<TypeArgs>();
        return std::optional<TypeArgs>(std::move(args));
      });
}

// Type arguments after an expression that no call may follow within the
// chain being read, for a caller that makes the call itself: read once, and
// kept either as an instantiation or, when a call's `(` follows, as the
// type arguments of the caller's call (stored in `call_type_args`). The same
// text is otherwise read three times: as an instantiation, as a member
// suffix and, by the caller, as the call's type arguments; the first two
// are refused by the `(`, and the third reads what the first had read.
PResult<std::optional<TypeArgs>> try_instantiation_or_call_type_args(
    Parser& p, std::optional<TypeArgs>* call_type_args) {
  if (call_type_args == nullptr) return try_instantiation_type_args(p);
  struct Read {
    TypeArgs args;
    bool call;
  };
  const auto site = parser::FailedAttempts::Site::InstantiationOrCallTypeArgs;
  KUV_TRY(auto read,
          try_type_args_attempt(
              p, site, [](Parser& q, TypeArgsReader& read_args) -> PResult<std::optional<Read>> {
                KUV_TRY(auto args, read_args(q));
                if (q.is(TokenKind::LParen))
                  return std::optional<Read>(Read{std::move(args), true});
                KUV_TRY(bool kept, ends_instantiation(q, q.input().cur_token()));
                if (!kept) return std::optional<Read>();
                return std::optional<Read>(Read{std::move(args), false});
              }));
  if (!read) return std::optional<TypeArgs>();
  if (read->call) {
    *call_type_args = std::move(read->args);
    return std::optional<TypeArgs>();
  }
  return std::optional<TypeArgs>(std::move(read->args));
}

// Type arguments that are kept only when a call's `(` follows them.
PResult<std::optional<TypeArgs>> try_call_type_args(Parser& p) {
  const auto site = parser::FailedAttempts::Site::CallTypeArgs;
  return try_type_args_attempt(
      p, site, [](Parser& q, TypeArgsReader& read) -> PResult<std::optional<TypeArgs>> {
        KUV_TRY(auto args, read(q));
        if (!q.is(TokenKind::LParen)) return std::optional<TypeArgs>();
        return std::optional<TypeArgs>(std::move(args));
      });
}

// What type arguments after a member access began, in a chain that calls
// may continue.
struct AfterMemberTypeArgs {
  enum class Kind : uint8_t { Instantiation, Call, Template };
  Kind kind;
  TypeArgs type_args;
  std::vector<kuv_ast::ExprOrSpread> call_args;
};

// Type arguments after a member access in a chain that calls may continue,
// read once: kept as the member's instantiation, as the type arguments of a
// call of it, or of a tagged template (read by the caller). Tried first as
// an instantiation alone, they would be refused by the `(` or the template
// after `>`, and read again as the next suffix of the chain.
PResult<std::optional<AfterMemberTypeArgs>> try_type_args_after_member(Parser& p) {
  using After = AfterMemberTypeArgs;
  const auto site = parser::FailedAttempts::Site::TypeArgsAfterMember;
  return try_type_args_attempt(
      p, site, [](Parser& q, TypeArgsReader& read) -> PResult<std::optional<After>> {
        KUV_TRY(auto args, read(q));
        if (q.is(TokenKind::LParen)) {
          KUV_TRY(auto call_args, q.parse_args(false));
          return std::optional<After>(
              After{After::Kind::Call, std::move(args), std::move(call_args)});
        }
        if (q.is(TokenKind::BackQuote))
          return std::optional<After>(After{After::Kind::Template, std::move(args), {}});
        KUV_TRY(bool kept, ends_instantiation(q, q.input().cur_token()));
        if (!kept) return std::optional<After>();
        return std::optional<After>(After{After::Kind::Instantiation, std::move(args), {}});
      });
}

// Whether `expr` is an optional chain or a member chain built on one.
const Expr* optional_chain_below(const Expr& expr) {
  const Expr* cur = &expr;
  for (;;) {
    if (cur->kind() == Expr::Kind::OptChain) return cur;
    const auto* member = get<Expr::Kind::Member>(*cur);
    if (member == nullptr) return nullptr;
    cur = &*member->obj;
  }
}

// What a speculative `<...>` after an expression callee turned out to be.
struct TypeArgsSuffix {
  std::optional<Box<kuv_ast::ArrowExpr>> arrow;
  std::optional<TypeArgs> type_args;
  std::optional<std::vector<kuv_ast::ExprOrSpread>> call_args;  // absent: a template follows
};

// `call_type_args` (only with `no_call`): see
// `try_instantiation_or_call_type_args`. Once it is set, the chain stops at
// the `(` that follows.
PResult<std::pair<Box<Expr>, bool>> parse_one_subscript(
    Parser& p, BytePosition start, ChainHead head, bool no_call, bool no_computed_member,
    std::optional<TypeArgs>* call_type_args = nullptr);

// `member` (spanning from `start`) followed by `after`, what the type
// arguments after it began; without them the `<` ends the chain.
PResult<std::pair<Box<Expr>, bool>> finish_member_with_type_args(
    Parser& p, BytePosition start, Box<Expr> member, std::optional<AfterMemberTypeArgs> after) {
  using Result = std::pair<Box<Expr>, bool>;
  if (!after) return Result(std::move(member), false);
  switch (after->kind) {
    case AfterMemberTypeArgs::Kind::Instantiation:
      return Result(boxed(p, kuv_ast::TsInstantiation{.span = p.span(start),
                                                      .expr = std::move(member),
                                                      .type_args = std::move(after->type_args)}),
                    true);
    case AfterMemberTypeArgs::Kind::Call:
      return Result(boxed(p, kuv_ast::CallExpr{.span = p.span(start),
                                               .callee = Callee(std::move(member)),
                                               .args = std::move(after->call_args),
                                               .type_args = std::move(after->type_args)}),
                    true);
    case AfterMemberTypeArgs::Kind::Template:
      break;
  }
  Context c = p.ctx();
  c.set_expect_colon(false);
  WithCtx guard(p, c);
  KUV_TRY(auto tagged, p.parse_tagged_tpl(std::move(member), std::move(after->type_args)));
  return Result(boxed(p, std::move(tagged)), true);
}

bool super_access_allowed(Parser& p) {
  return p.ctx().direct_super_allowed || p.syntax().allow_super_outside_method();
}

// The type arguments an instantiation after a member may hand on to the
// caller's call (see `try_instantiation_or_call_type_args`): not after `?.`,
// nor on an optional chain, which `new` refuses before it reads them.
std::optional<TypeArgs>* hand_on(std::optional<TypeArgs>* call_type_args, const ChainHead& head,
                                 const std::optional<SourceSpan>& question_dot) {
  if (call_type_args == nullptr || question_dot) return nullptr;
  return optional_chain_below(**head.expr) ? nullptr : call_type_args;
}

PResult<std::pair<Box<Expr>, bool>> finish_member_suffix(
    Parser& p, BytePosition start, const ChainHead& head, bool no_call,
    const std::optional<SourceSpan>& question_dot, std::optional<TypeArgs>* call_type_args,
    kuv_ast::MemberProp prop, bool private_name);

// `.name`, `.#name` and `?.name`, after the `.` (consumed).
PResult<std::pair<Box<Expr>, bool>> parse_dot_suffix(Parser& p, BytePosition start,
                                                     const ChainHead& head, bool no_call,
                                                     const std::optional<SourceSpan>& question_dot,
                                                     std::optional<TypeArgs>* call_type_args) {
  using Result = std::pair<Box<Expr>, bool>;
  const bool ts = p.syntax().typescript();
  const CalleeKind kind = head.kind;
  if (kind == CalleeKind::Import) {
    if (!p.eat_ident_text("meta")) return std::unexpected(p.unexpected("meta"));
    const SourceSpan meta_span = p.span(start);
    if (!p.ctx().can_be_module) p.emit_err(meta_span, SyntaxError::ImportMetaInScript);
    if (ts && p.is_type_args_open()) KUV_TRY_VOID(try_instantiation_type_args(p));
    return Result(boxed(p, kuv_ast::MetaPropExpr{.span = meta_span,
                                                 .kind = kuv_ast::MetaPropKind::ImportMeta}),
                  true);
  }

  const bool private_name = p.is(TokenKind::Hash);
  kuv_ast::MemberProp prop;
  if (private_name) {
    KUV_TRY(auto name, p.parse_private_name());
    prop = kuv_ast::MemberProp(std::move(name));
  } else {
    KUV_TRY(auto name, p.parse_ident_name());
    prop = kuv_ast::MemberProp(std::move(name));
  }
  return finish_member_suffix(p, start, head, no_call, question_dot, call_type_args,
                              std::move(prop), private_name);
}

// A member access once its name or computed key `prop` is read (after `.`,
// `?.`, `[...]` or `?.[...]`).
PResult<std::pair<Box<Expr>, bool>> finish_member_suffix(
    Parser& p, BytePosition start, const ChainHead& head, bool no_call,
    const std::optional<SourceSpan>& question_dot, std::optional<TypeArgs>* call_type_args,
    kuv_ast::MemberProp prop, bool private_name) {
  using Result = std::pair<Box<Expr>, bool>;
  Buffer& in = p.input();
  const bool ts = p.syntax().typescript();
  const CalleeKind kind = head.kind;
  const SourceSpan member_span = p.span(start);
  const bool after_member = ts && p.is_type_args_open() && !no_call && kind == CalleeKind::Expr;
  std::optional<AfterMemberTypeArgs> after;
  std::optional<TypeArgs> post;
  if (after_member) {
    KUV_TRY(after, try_type_args_after_member(p));
  } else if (ts && p.is_type_args_open()) {
    KUV_TRY(post,
            try_instantiation_or_call_type_args(p, hand_on(call_type_args, head, question_dot)));
  }

  if (kind == CalleeKind::Super) {
    if (!super_access_allowed(p)) return fail(in.cur_span(), SyntaxError::InvalidSuper);
    if (question_dot) {
      return fail(in.cur_span(),
                  no_call ? SyntaxError::InvalidSuperCall : SyntaxError::InvalidSuper);
    }
    if (private_name) return fail(in.cur_span(), SyntaxError::InvalidSuperCall);
    auto* computed = std::get_if<kuv_ast::ComputedPropName>(&prop);
    kuv_ast::SuperPropExpr node{
        .span = member_span,
        .obj = kuv_ast::Super{.span = head.keyword},
        .prop = computed != nullptr
                    ? kuv_ast::SuperProp(std::move(*computed))
                    : kuv_ast::SuperProp(std::move(std::get<kuv_ast::Ident>(prop)))};
    return Result(boxed(p, std::move(node)), true);
  }
  kuv_ast::MemberExpr member{
      .span = member_span, .obj = std::move(*head.expr), .prop = std::move(prop)};
  Box<Expr> result =
      question_dot
          ? boxed(p, kuv_ast::OptChainExpr{.span = member_span,
                                           .question_dot_token = *question_dot,
                                           .base = kuv_ast::OptChainBase(std::move(member))})
          : boxed(p, std::move(member));
  if (after_member)
    return finish_member_with_type_args(p, start, std::move(result), std::move(after));
  if (post)
    result = boxed(
        p, kuv_ast::TsInstantiation{
               .span = p.span(start), .expr = std::move(result), .type_args = std::move(*post)});
  return Result(std::move(result), true);
}

// `.name` after an expression, the commonest suffix: the plain name is read
// here and built into its box at once; `.#name` and type arguments after
// the name take the general route.
PResult<std::pair<Box<Expr>, bool>> parse_plain_member(Parser& p, BytePosition start,
                                                       Box<Expr>& obj, bool no_call,
                                                       std::optional<TypeArgs>* call_type_args) {
  using Result = std::pair<Box<Expr>, bool>;
  p.advance();
  const Token* token = p.input().cur_token();
  const Word* word = token != nullptr ? token->word() : nullptr;
  const ChainHead head{CalleeKind::Expr, SourceSpan(), &obj};
  if (word == nullptr)
    return parse_dot_suffix(p, start, head, no_call, std::nullopt, call_type_args);
  const InternedStr sym = word->cow();
  const BytePosition name_start = p.cur_pos();
  p.advance();
  const SourceSpan name_span = p.span(name_start);
  if (p.syntax().typescript() && p.is_type_args_open()) {
    kuv_ast::MemberProp prop(std::in_place_index<0>,
                             kuv_ast::Ident{.span = name_span, .sym = sym, .optional = false});
    return finish_member_suffix(p, start, head, no_call, std::nullopt, call_type_args,
                                std::move(prop), false);
  }
  return Result(
      boxed_with(p,
                 [&] {
                   return kuv_ast::MemberExpr{
                       .span = p.span(start),
                       .obj = std::move(obj),
                       .prop = kuv_ast::MemberProp(
                           std::in_place_index<0>,
                           kuv_ast::Ident{.span = name_span, .sym = sym, .optional = false})};
                 }),
      true);
}

// Whether a suffix may begin at `token` after an expression. Any other token
// ends the chain whatever the context: the general step would find nothing
// to read there.
[[gnu::always_inline]] inline bool may_continue_chain(const Token& token) {
  switch (token.kind()) {
    case TokenKind::Dot:
    case TokenKind::LParen:
    case TokenKind::LBracket:
    case TokenKind::QuestionMark:
    case TokenKind::Bang:
    case TokenKind::BackQuote:
    case TokenKind::Error:
      return true;
    case TokenKind::BinOp: {
      const BinOpToken op = token.get_if<tok::BinOp>()->op;
      return op == BinOpToken::Lt || op == BinOpToken::LShift;
    }
    default:
      return false;
  }
}

// The suffixes after `expr`, which starts at `start`.
//
// `lhs_call` (only with `no_call`): the chain is the member expression of a
// whole left-hand side that starts where it does, whose caller would go on
// with `finish_lhs_call`. At a `(` for which no type arguments are pending
// (in `call_type_args`) that call is the same as the one this loop makes
// once calls are allowed, so the loop makes it, goes on as a chain that
// calls may continue, and sets `*lhs_call`: the caller then has nothing left
// to read, and the chain is not handed out and back in again.
PResult<Box<Expr>> parse_subscripts_from(Parser& p, BytePosition start, Box<Expr> expr,
                                         bool no_call, bool no_computed_member,
                                         std::optional<TypeArgs>* call_type_args,
                                         bool* lhs_call = nullptr) {
  Buffer& in = p.input();
  ChainLinks links(p, ChainLinks::Order::Uncounted);
  for (;;) {
    const Token* token = in.cur_token();
    if (token == nullptr) return expr;
    const Expr* before = &*expr;
    switch (token->kind()) {
      case TokenKind::Dot: {
        // `.name`, unless `?.` rules apply (they begin at `?`, not here).
        links.begin_link();
        KUV_TRY(auto step,
                parse_plain_member(p, start, expr, no_call, no_call ? call_type_args : nullptr));
        KUV_TRY_VOID(links.end_link(step.second || &*step.first != before));
        if (!step.second) return std::move(step.first);
        expr = std::move(step.first);
        continue;
      }
      case TokenKind::LParen: {
        if (no_call) {
          // `import(...)` written as a name is left to `finish_lhs_call`.
          if (lhs_call == nullptr || (call_type_args != nullptr && call_type_args->has_value()) ||
              parser::expr_detail::is_ident_word(*expr, "import"))
            return expr;
          *lhs_call = true;
          no_call = false;
          call_type_args = nullptr;
          lhs_call = nullptr;
        }
        links.begin_link();
        KUV_TRY(expr, read_call(
                          p, start, [&] { return Callee(std::in_place_index<2>, std::move(expr)); },
                          std::nullopt, false));
        KUV_TRY_VOID(links.end_link());
        continue;
      }
      default:
        if (!may_continue_chain(*token)) return expr;
        break;
    }
    links.begin_link();
    KUV_TRY(auto step,
            parse_one_subscript(p, start, ChainHead{CalleeKind::Expr, SourceSpan(), &expr}, no_call,
                                no_computed_member, call_type_args));
    KUV_TRY_VOID(links.end_link(step.second || &*step.first != before));
    if (!step.second) return std::move(step.first);
    expr = std::move(step.first);
  }
}

// The suffixes after `expr`.
PResult<Box<Expr>> parse_subscripts_of(Parser& p, Box<Expr> expr, bool no_call,
                                       bool no_computed_member,
                                       std::optional<TypeArgs>* call_type_args = nullptr) {
  // Most expressions have no suffix: their start is not even looked up.
  const Token* token = p.input().cur_token();
  if (token == nullptr || !may_continue_chain(*token)) return expr;
  const BytePosition start = expr->span().lo;
  return parse_subscripts_from(p, start, std::move(expr), no_call, no_computed_member,
                               call_type_args);
}

// The suffixes after the keyword `super` or `import` at `keyword`.
PResult<Box<Expr>> parse_subscripts_of_keyword(Parser& p, CalleeKind kind, SourceSpan keyword,
                                               bool no_call, bool no_computed_member,
                                               std::optional<TypeArgs>* call_type_args = nullptr) {
  KUV_TRY(auto step, parse_one_subscript(p, keyword.lo, ChainHead{kind, keyword, nullptr}, no_call,
                                         no_computed_member, call_type_args));
  if (!step.second) return std::move(step.first);
  return parse_subscripts_from(p, keyword.lo, std::move(step.first), no_call, no_computed_member,
                               call_type_args);
}

PResult<std::pair<Box<Expr>, bool>> parse_one_subscript(Parser& p, BytePosition start,
                                                        ChainHead head, bool no_call,
                                                        bool no_computed_member,
                                                        std::optional<TypeArgs>* call_type_args) {
  using Result = std::pair<Box<Expr>, bool>;
  Buffer& in = p.input();
  const bool ts = p.syntax().typescript();
  const CalleeKind kind = head.kind;
  // Only a plain expression callee, whose suffixes report no error after
  // their type arguments, hands them on; the others keep the general path.
  if (!no_call || kind != CalleeKind::Expr) call_type_args = nullptr;

  if (const Token* token = in.cur_token(); token != nullptr && token->is(TokenKind::Error)) {
    auto failed = p.cur_required();
    return std::unexpected(std::move(failed.error()));
  }

  if (ts) {
    // `e!`
    if (!in.had_line_break_before_cur() && p.is(TokenKind::Bang)) {
      in.iter().set_expr_allowed(false);
      p.advance();
      if (kind == CalleeKind::Super) {
        return fail(in.cur_span(),
                    SyntaxError::ts_non_null_assertion_not_allowed(InternedStr("super")));
      }
      if (kind == CalleeKind::Import) {
        return fail(in.cur_span(),
                    SyntaxError::ts_non_null_assertion_not_allowed(InternedStr("import")));
      }
      return Result(
          boxed(p, kuv_ast::TsNonNullExpr{.span = p.span(start), .expr = std::move(*head.expr)}),
          true);
    }

    // `f<T>(...)`, `f<T>` followed by a template, `async <T>(...) => ...`.
    if (kind == CalleeKind::Expr && p.is_type_args_open()) {
      const Expr& callee_expr = **head.expr;
      const bool maybe_async_arrow = !no_call && p.state().potential_arrow_start == start &&
                                     parser::expr_detail::is_ident_word(callee_expr, "async");
      // What the attempt may read depends on these two flags, so each
      // combination is remembered apart.
      const auto site = maybe_async_arrow ? parser::FailedAttempts::Site::MemberTypeArgsAsyncArrow
                        : no_call         ? parser::FailedAttempts::Site::MemberTypeArgsNoCall
                                          : parser::FailedAttempts::Site::MemberTypeArgs;
      auto read_suffix = [&](Parser& q,
                             TypeArgsReader& read) -> PResult<std::optional<TypeArgsSuffix>> {
        KUV_TRY(auto type_args, read(q));
        if (!no_call && q.is(TokenKind::LParen)) {
          KUV_TRY(auto args, q.parse_args(false));
          return std::optional<TypeArgsSuffix>(
              TypeArgsSuffix{std::nullopt, std::move(type_args), std::move(args)});
        }
        if (q.is(TokenKind::BackQuote)) {
          // The template itself is read after the attempt, so that a refusal
          // of tagged templates reaches the caller.
          return std::optional<TypeArgsSuffix>(
              TypeArgsSuffix{std::nullopt, std::move(type_args), std::nullopt});
        }
        return std::unexpected(q.unexpected("("));
      };
      std::optional<TypeArgsSuffix> suffix;
      if (maybe_async_arrow) {
        // The arrow is tried first, so a failure of the type arguments alone
        // does not decide this attempt.
        KUV_TRY(suffix,
                p.try_parse_ts_once(site, [&](Parser& q) -> PResult<std::optional<TypeArgsSuffix>> {
                  KUV_TRY(auto arrow, q.try_parse_ts_generic_async_arrow_fn(start));
                  if (arrow)
                    return std::optional<TypeArgsSuffix>(TypeArgsSuffix{std::move(*arrow), {}, {}});
                  TypeArgsReader read;
                  return read_suffix(q, read);
                }));
      } else {
        KUV_TRY(suffix, try_type_args_attempt(p, site, read_suffix));
      }
      if (suffix) {
        if (suffix->arrow) return Result(boxed(p, std::move(**suffix->arrow)), true);
        if (suffix->call_args) {
          kuv_ast::CallExpr call{.span = p.span(start),
                                 .callee = take_callee(head),
                                 .args = std::move(*suffix->call_args),
                                 .type_args = std::move(suffix->type_args)};
          return Result(boxed(p, std::move(call)), true);
        }
        Context c = p.ctx();
        c.set_expect_colon(false);
        WithCtx guard(p, c);
        KUV_TRY(auto tagged,
                p.parse_tagged_tpl(std::move(*head.expr), std::move(suffix->type_args)));
        return Result(boxed(p, std::move(tagged)), true);
      }
    }
  }

  // Type arguments of an instantiation expression, used only when no further
  // member or call follows.
  std::optional<TypeArgs> pending;
  if (ts && p.is_type_args_open()) KUV_TRY(pending, try_instantiation_type_args(p));

  if (kind == CalleeKind::Import && !p.is(TokenKind::Dot) && !p.is(TokenKind::LParen)) {
    return std::unexpected(p.unexpected("`.` or `(`"));
  }

  std::optional<SourceSpan> question_dot;
  if (p.is(TokenKind::QuestionMark)) {
    const Token* next = in.peek();
    if (next != nullptr && next->is(TokenKind::Dot)) {
      question_dot = in.cur_span();
      p.advance();
    }
  }

  // `[e]` and `?.[e]`
  if (!no_computed_member) {
    bool computed = false;
    if (question_dot) {
      const Token* next = in.peek();
      if (p.is(TokenKind::Dot) && next != nullptr && next->is(TokenKind::LBracket)) {
        p.advance();
        computed = true;
      }
    } else {
      computed = p.is(TokenKind::LBracket);
    }
    if (computed) {
      const BytePosition bracket = p.cur_pos();
      p.advance();
      auto read_prop = [&p]() -> PResult<Box<Expr>> {
        KUV_TRY(auto depth, p.enter_nesting());
        WithCtx guard = p.include_in_expr(true);
        return p.parse_expr();
      };
      KUV_TRY(Box<Expr> prop, read_prop());
      KUV_TRY_VOID(p.expect(TokenKind::RBracket));
      kuv_ast::ComputedPropName computed_name{.span = p.span(bracket), .expr = std::move(prop)};
      return finish_member_suffix(p, start, head, no_call, question_dot, call_type_args,
                                  kuv_ast::MemberProp(std::move(computed_name)), false);
    }
  }

  // `(args)` and `?.(args)`
  bool call = false;
  if (question_dot) {
    const Token* next = in.peek();
    if (p.is(TokenKind::Dot) && next != nullptr &&
        (next->is(TokenKind::LParen) ||
         (ts && (next->is_bin_op(BinOpToken::Lt) || next->is_bin_op(BinOpToken::LShift))))) {
      p.advance();
      call = true;
    }
  } else {
    call = !no_call && p.is(TokenKind::LParen);
  }
  if (call) {
    std::optional<TypeArgs> type_args;
    if (ts && p.is_type_args_open()) {
      KUV_TRY(type_args, p.parse_ts_type_args());
    }
    if (!question_dot) {
      KUV_TRY(auto made, read_call(
                             p, start, [&] { return take_callee(head); }, std::nullopt,
                             kind == CalleeKind::Import));
      return Result(std::move(made), true);
    }
    KUV_TRY(auto args, p.parse_args(kind == CalleeKind::Import));
    if (kind != CalleeKind::Expr) return fail(in.cur_span(), SyntaxError::SuperCallOptional);
    const SourceSpan call_span = p.span(start);
    kuv_ast::OptCall opt_call{.span = call_span,
                              .callee = std::move(*head.expr),
                              .args = std::move(args),
                              .type_args = std::move(type_args)};
    return Result(
        boxed(p, kuv_ast::OptChainExpr{.span = call_span,
                                       .question_dot_token = *question_dot,
                                       .base = kuv_ast::OptChainBase(std::move(opt_call))}),
        true);
  }

  // `.name`, `.#name`, `?.name`
  if (p.is(TokenKind::Dot)) {
    p.advance();
    return parse_dot_suffix(p, start, head, no_call, question_dot, call_type_args);
  }

  switch (kind) {
    case CalleeKind::Super:
      return fail(in.cur_span(),
                  no_call ? SyntaxError::InvalidSuperCall : SyntaxError::InvalidSuper);
    case CalleeKind::Import:
      return fail(in.cur_span(), SyntaxError::InvalidImport);
    case CalleeKind::Expr:
      break;
  }
  Box<Expr> expr = std::move(*head.expr);
  if (pending)
    expr = boxed(
        p, kuv_ast::TsInstantiation{
               .span = p.span(start), .expr = std::move(expr), .type_args = std::move(*pending)});
  if (p.is(TokenKind::BackQuote)) {
    Context c = p.ctx();
    c.set_expect_colon(false);
    WithCtx guard(p, c);
    KUV_TRY(auto tagged, p.parse_tagged_tpl(std::move(expr), std::nullopt));
    return Result(boxed(p, std::move(tagged)), true);
  }
  return Result(std::move(expr), false);
}

// How a member expression's suffixes are read by `parse_member_suffixes`.
struct MemberSuffixes {
  // The primary expression's span is known to begin at the member
  // expression's start, so it is not looked up.
  bool obj_at_start = false;
  // The member expression is a whole left-hand side's: set when the chain
  // took the left-hand side's call (see `lhs_call` of
  // `parse_subscripts_from`).
  bool* lhs_call = nullptr;
};

// What follows a primary expression `obj` (starting at `start`) in a member
// expression: type arguments of an instantiation, and the suffixes up to a
// call's `(`.
PResult<Box<Expr>> parse_member_suffixes(Parser& p, BytePosition start, Box<Expr> obj,
                                         std::optional<TypeArgs>* call_type_args,
                                         MemberSuffixes how = {}) {
  // Type arguments open at a `<` or `<<`, which may also begin a suffix.
  const Token* token = p.input().cur_token();
  if (token == nullptr || !may_continue_chain(*token)) return obj;
  if (p.syntax().typescript() && p.is_type_args_open()) {
    KUV_TRY(auto type_args, try_instantiation_or_call_type_args(p, call_type_args));
    if (type_args) {
      obj = boxed(p, kuv_ast::TsInstantiation{.span = p.span(start),
                                              .expr = std::move(obj),
                                              .type_args = std::move(*type_args)});
      how.obj_at_start = true;
    }
    token = p.input().cur_token();
    if (token == nullptr || !may_continue_chain(*token)) return obj;
  }
  const BytePosition chain_start = how.obj_at_start ? start : obj->span().lo;
  return parse_subscripts_from(p, chain_start, std::move(obj), true, false, call_type_args,
                               chain_start == start ? how.lhs_call : nullptr);
}

// The left-hand-side expression after its member expression `callee`
// (starting at `start`, and followed by `type_args` when they were read for
// a call): the call and the suffixes after it.
PResult<Box<Expr>> finish_lhs_call(Parser& p, BytePosition start, Box<Expr> callee,
                                   std::optional<TypeArgs> type_args);

// Nothing is left to read unless a call's `(` or type arguments follow
// (type arguments already read for a call are followed by its `(`).
[[gnu::always_inline]] inline PResult<Box<Expr>> finish_lhs_expr(
    Parser& p, BytePosition start, Box<Expr> callee, std::optional<TypeArgs> type_args) {
  const Token* token = p.input().cur_token();
  if (token == nullptr) return callee;
  if (!token->is(TokenKind::LParen) && !token->is_bin_op(BinOpToken::Lt) &&
      !token->is_bin_op(BinOpToken::LShift)) {
    return callee;
  }
  return finish_lhs_call(p, start, std::move(callee), std::move(type_args));
}

PResult<Box<Expr>> finish_lhs_call(Parser& p, BytePosition start, Box<Expr> callee,
                                   std::optional<TypeArgs> type_args) {
  if (!type_args && p.syntax().typescript() && p.is_type_args_open())
    KUV_TRY(type_args, try_call_type_args(p));

  if (const auto* new_expr = get<Expr::Kind::New>(*callee); new_expr != nullptr && !new_expr->args)
    return callee;

  if (!p.is(TokenKind::LParen)) return callee;
  const bool dynamic_import = parser::expr_detail::is_ident_word(*callee, "import");
  KUV_TRY(auto call, read_call(
                         p, start,
                         [&] {
                           return dynamic_import
                                      ? Callee(kuv_ast::Import{.span = callee->span()})
                                      : Callee(std::in_place_index<2>, std::move(callee));
                         },
                         std::move(type_args), dynamic_import));
  return parse_subscripts_from(p, start, std::move(call), false, false, nullptr);
}

// An identifier reference: no JSX tag, and the layers between here and the
// primary expression have nothing to do with it before it is read. Inlined
// into both entries, so that neither takes a frame more.
[[gnu::always_inline]] inline PResult<Box<Expr>> lhs_expr_after_ident(Parser& p, BytePosition start,
                                                                      Box<Expr> obj);

[[gnu::always_inline]] inline PResult<Box<Expr>> lhs_expr_at_ident(Parser& p) {
  const BytePosition start = p.cur_pos();
  KUV_TRY(auto obj,
          parser::expr_detail::read_plain_ident_ref(p, parser::expr_detail::arrow_allowed_here(p)));
  return lhs_expr_after_ident(p, start, std::move(obj));
}

// `lhs_expr_at_ident` once the name (starting at `start`), or the arrow it
// began, has been read as `obj`.
[[gnu::always_inline]] inline PResult<Box<Expr>> lhs_expr_after_ident(Parser& p, BytePosition start,
                                                                      Box<Expr> obj) {
  if (obj->kind() == Expr::Kind::Arrow) return obj;
  // A lone reference, the commonest, ends here without a call.
  if (const Token* token = p.input().cur_token(); token == nullptr || !may_continue_chain(*token))
    return obj;
  // The chain's first operand, a name, is as high as nothing.
  HeightScope height(p);
  std::optional<TypeArgs> type_args;
  bool called = false;
  // Without type arguments after the name, the suffixes start at once.
  const bool type_args_open = p.syntax().typescript() && p.is_type_args_open();
  KUV_TRY(auto callee,
          type_args_open
              ? parse_member_suffixes(p, start, std::move(obj), &type_args,
                                      {.obj_at_start = true, .lhs_call = &called})
              : parse_subscripts_from(p, start, std::move(obj), true, false, &type_args, &called));
  if (called) return callee;
  return finish_lhs_expr(p, start, std::move(callee), std::move(type_args));
}

// The left-hand side from its primary expression on, once no other form
// can begin at the current token. Inlined into both entries.
[[gnu::always_inline]] inline PResult<Box<Expr>> lhs_expr_at_primary(Parser& p) {
  const BytePosition start = p.cur_pos();
  HeightScope height(p);
  KUV_TRY(auto obj, p.parse_primary_expr());
  if (obj->kind() == Expr::Kind::Arrow) return obj;
  // No suffix and no call can follow (both begin with a token that may
  // continue a chain).
  if (const Token* token = p.input().cur_token(); token == nullptr || !may_continue_chain(*token))
    return obj;
  std::optional<TypeArgs> type_args;
  bool called = false;
  KUV_TRY(auto callee, parse_member_suffixes(p, start, std::move(obj), &type_args,
                                             {.obj_at_start = false, .lhs_call = &called}));
  if (called) return callee;
  return finish_lhs_expr(p, start, std::move(callee), std::move(type_args));
}

// What follows `cond`, the conditional-or-lower expression (starting at
// `start`) of an assignment expression read at its first token: only a
// conditional's `?` or an assignment operator continues it.
[[gnu::always_inline]] inline PResult<Box<Expr>> finish_read_at_top(Parser& p, BytePosition start,
                                                                    Box<Expr> cond) {
  if (cond->kind() == Expr::Kind::Arrow) return cond;
  const Token* next = p.input().cur_token();
  if (next == nullptr || !(next->is(TokenKind::QuestionMark) || next->is(TokenKind::AssignOp)))
    return cond;
  return parser::expr_detail::finish_assignment_expr_base(p, start, std::move(cond));
}

}  // namespace

PResult<Box<Expr>> Parser::parse_subscripts(Box<Expr> callee, bool no_call,
                                            bool no_computed_member) {
  return parse_subscripts_of(*this, std::move(callee), no_call, no_computed_member);
}

PResult<Box<Expr>> Parser::parse_subscript_chain(BytePosition start, Box<Expr> callee,
                                                 bool no_call) {
  ChainLinks links(*this, ChainLinks::Order::Uncounted);
  for (;;) {
    const Expr* before = &*callee;
    links.begin_link();
    KUV_TRY(auto step,
            parse_one_subscript(*this, start, ChainHead{CalleeKind::Expr, SourceSpan(), &callee},
                                no_call, true));
    KUV_TRY_VOID(links.end_link(step.second || &*step.first != before));
    callee = std::move(step.first);
    if (!step.second) return callee;
  }
}

// Whether anything that reads on after a name in an assignment expression
// (a member or call suffix, a postfix update, a binary operator, a
// conditional or an assignment) may begin at `token`. A lexing error is
// reported by those readers.
[[gnu::always_inline]] inline bool may_continue_after_name(const Token& token) {
  switch (token.kind()) {
    case TokenKind::BinOp:
    case TokenKind::Word:
    case TokenKind::PlusPlus:
    case TokenKind::MinusMinus:
    case TokenKind::AssignOp:
      return true;
    default:
      return may_continue_chain(token);
  }
}

PResult<Box<Expr>> parser::expr_detail::parse_assignment_expr_at_ident(Parser& p) {
  const BytePosition start = p.cur_pos();
  p.state().potential_arrow_start = start;
  const bool include_in = p.ctx().include_in;
  PResult<Box<Expr>> name = read_plain_ident_ref(p, arrow_allowed_here(p));
  // A lone name before a token that nothing continues it with (a comma, a
  // closing bracket, a semicolon) is the whole expression: each layer below
  // would only look at that token and hand the name up.
  if (name && (*name)->kind() != Expr::Kind::Arrow) {
    const Token* next = p.input().cur_token();
    if (next == nullptr || !may_continue_after_name(*next)) return name;
  }
  KUV_TRY(auto cond, read_bin_expr_from(p, include_in, [&]() -> PResult<Box<Expr>> {
            KUV_TRY(auto obj, std::move(name));
            KUV_TRY(auto expr, lhs_expr_after_ident(p, start, std::move(obj)));
            add_postfix_update(p, expr);
            return expr;
          }));
  return finish_read_at_top(p, start, std::move(cond));
}

PResult<Box<Expr>> parser::expr_detail::parse_assignment_expr_at_primary(Parser& p) {
  const BytePosition start = p.cur_pos();
  // Of these tokens only `(` may begin an arrow.
  if (p.is(TokenKind::LParen)) {
    p.state().potential_arrow_start = start;
  } else {
    p.state().potential_arrow_start.reset();
  }
  KUV_TRY(auto cond, read_bin_expr(p, [&p]() -> PResult<Box<Expr>> {
            KUV_TRY(auto expr, lhs_expr_at_primary(p));
            add_postfix_update(p, expr);
            return expr;
          }));
  return finish_read_at_top(p, start, std::move(cond));
}

PResult<Box<Expr>> Parser::parse_lhs_expr() {
  const BytePosition start = cur_pos();
  HeightScope height(*this);

  if (const Token* token = input_.cur_token(); token != nullptr) {
    const Word* word = token->word();
    if (word != nullptr && parser::expr_detail::is_plain_ident_word(*word))
      return lhs_expr_at_ident(*this);
  }

  if (syntax().jsx()) {
    const Token* token = input_.cur_token();
    if (token != nullptr) {
      bool tag = token->is(TokenKind::JSXTagStart);
      if (token->is_bin_op(BinOpToken::Lt)) {
        const Token* next = input_.peek();
        tag = next == nullptr || !next->is(TokenKind::Bang);
      }
      if (tag) return parse_jsx_element();
      if (token->is(TokenKind::JSXText)) {
        KUV_TRY(auto text, parse_jsx_text());
        return boxed(*this, kuv_ast::Lit(std::move(text)));
      }
    }
  }

  if (is_keyword(Keyword::Super)) {
    const SourceSpan keyword = input_.cur_span();
    advance();
    return parse_subscripts_of_keyword(*this, CalleeKind::Super, keyword, false, false);
  }
  if (is_keyword(Keyword::Import)) {
    const SourceSpan keyword = input_.cur_span();
    advance();
    return parse_subscripts_of_keyword(*this, CalleeKind::Import, keyword, false, false);
  }

  if (is_keyword(Keyword::New)) {
    std::optional<TypeArgs> type_args;
    KUV_TRY(auto callee, parse_member_expr_or_new_expr(&type_args));
    if (callee->kind() == Expr::Kind::Arrow) return callee;
    return finish_lhs_expr(*this, start, std::move(callee), std::move(type_args));
  }
  // A primary expression and its suffixes, as `parse_member_expr_or_new_expr`
  // reads them, in a chain that may take the left-hand side's call.
  return lhs_expr_at_primary(*this);
}

PResult<Box<Expr>> Parser::parse_member_expr_or_new_expr(std::optional<TypeArgs>* call_type_args) {
  const BytePosition start = cur_pos();
  HeightScope height(*this);

  if (is_keyword(Keyword::New)) {
    KUV_TRY(auto depth, enter_nesting());
    advance();
    if (eat(TokenKind::Dot)) {
      if (!eat_ident_text("target")) return std::unexpected(unexpected("target"));
      const SourceSpan meta_span = span(start);
      const Context c = ctx();
      if (!c.in_class && !c.in_parameters && !c.in_non_arrow_function) {
        emit_err(meta_span, SyntaxError::InvalidNewTarget);
      }
      return parse_subscripts_from(
          *this, start,
          boxed(*this,
                kuv_ast::MetaPropExpr{.span = meta_span, .kind = kuv_ast::MetaPropKind::NewTarget}),
          true, false, call_type_args);
    }

    std::optional<TypeArgs> type_args;
    KUV_TRY(auto callee, parse_member_expr_or_new_expr(&type_args));
    if (callee->kind() == Expr::Kind::Arrow) return callee;
    if (const Expr* chain = optional_chain_below(*callee)) {
      return fail(chain->span(), SyntaxError::OptChainCannotFollowConstructorCall);
    }

    if (!type_args && syntax().typescript() && is_type_args_open())
      KUV_TRY(type_args, try_call_type_args(*this));

    if (!is(TokenKind::LParen)) {
      const SourceSpan new_span(start, callee->span().hi);
      return boxed(*this, kuv_ast::NewExpr{.span = new_span,
                                           .callee = std::move(callee),
                                           .args = std::nullopt,
                                           .type_args = std::nullopt});
    }
    KUV_TRY(auto args, parse_args(false));
    kuv_ast::NewExpr node{.span = span(start),
                          .callee = std::move(callee),
                          .args = std::move(args),
                          .type_args = std::move(type_args)};
    return parse_subscripts_from(*this, start, boxed(*this, std::move(node)), true, false,
                                 call_type_args);
  }

  if (is_keyword(Keyword::Super)) {
    const SourceSpan keyword = input_.cur_span();
    advance();
    return parse_subscripts_of_keyword(*this, CalleeKind::Super, keyword, true, false,
                                       call_type_args);
  }
  if (is_keyword(Keyword::Import)) {
    const SourceSpan keyword = input_.cur_span();
    advance();
    return parse_subscripts_of_keyword(*this, CalleeKind::Import, keyword, true, false,
                                       call_type_args);
  }

  KUV_TRY(auto obj, parse_primary_expr());
  if (obj->kind() == Expr::Kind::Arrow) return obj;
  return parse_member_suffixes(*this, start, std::move(obj), call_type_args);
}

PResult<std::vector<kuv_ast::ExprOrSpread>> Parser::parse_args(bool is_dynamic_import) {
  std::vector<kuv_ast::ExprOrSpread> args;
  KUV_TRY_VOID(read_args_into(*this, args, is_dynamic_import));
  return args;
}

PResult<kuv_ast::ExprOrSpread> Parser::parse_expr_or_spread() {
  if (is(TokenKind::DotDotDot)) {
    const SourceSpan dots = input_.cur_span();
    advance();
    WithCtx in = include_in_expr(true);
    auto expr = parse_assignment_expr();
    if (!expr) {
      Error inner = std::move(expr.error());
      const SourceSpan at = inner.span();
      return fail(
          at, SyntaxError::with_label(std::move(inner), dots, "An expression should follow '...'"));
    }
    return kuv_ast::ExprOrSpread{.spread = dots, .expr = std::move(*expr)};
  }
  KUV_TRY(auto expr, parse_assignment_expr());
  return kuv_ast::ExprOrSpread{.spread = std::nullopt, .expr = std::move(expr)};
}

}  // namespace kuv_parser
