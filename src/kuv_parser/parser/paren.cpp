// A `(` in expression position opens either a parenthesized expression or the
// parameter list of an arrow function, and the grammar learns which only at
// the `)` (or later, at a return annotation and its `=>`). The items are read
// once in a form that can still become either, and converted when the
// decision is made; only the two speculative return-annotation attempts
// convert a copy, because the list must stay usable if they are abandoned.
#include <utility>
#include <vector>

#include "kuv_parser/parser/expr_util.hpp"
#include "kuv_parser/parser/pat.hpp"

namespace kuv_parser {

namespace expr_detail = parser::expr_detail;
using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Pat;
using parser::expr::PatOrExprOrSpread;
using parser::expr::PatternRole;

namespace {

using Items = std::vector<PatOrExprOrSpread>;

bool all_ident_params(const std::vector<Pat>& params) {
  for (const Pat& param : params) {
    if (param.kind() != Pat::Kind::Ident) return false;
  }
  return true;
}

bool is_ident_ref(Parser& p, const Token* t) {
  const Word* word = t != nullptr ? t->word() : nullptr;
  return word != nullptr && !p.ctx().is_reserved_word(word->cow());
}

// Whether the current token is a line away from the previous one, or missing.
bool line_break_or_end(Parser& p) {
  return p.input().cur_token() == nullptr || p.input().had_line_break_before_cur();
}

// An arrow function built in its box from the parts read for it: the body,
// which moves by its kind, moves once, into place.
Box<Expr> boxed_arrow(Parser& p, SourceSpan span, std::vector<Pat>& params,
                      kuv_ast::BlockStmtOrExpr& body, bool is_async,
                      std::optional<Box<kuv_ast::TsTypeAnn>> return_type) {
  return expr_detail::boxed_with(p, [&] {
    return kuv_ast::ArrowExpr{.span = span,
                              .params = std::move(params),
                              .body = std::move(body),
                              .is_async = is_async,
                              .is_generator = false,
                              .type_params = std::nullopt,
                              .return_type = std::move(return_type)};
  });
}

// Reads `: T` as a return annotation, with `in_type` set.
PResult<Box<kuv_ast::TsTypeAnn>> parse_return_ann(Parser& p) {
  auto guard = p.in_type();
  return p.parse_ts_type_or_type_predicate_ann(TokenKind::Colon);
}

// Records that `{ a = 1 }` stood in a parenthesized expression: the entry is
// valid only in a pattern. Entries deeper inside are left to the statement.
void report_assign_props(Parser& p, const Items& items) {
  for (const PatOrExprOrSpread& item : items) {
    const kuv_ast::ExprOrSpread* e = item.expr();
    if (e == nullptr) continue;
    const auto* object = expr_detail::get<Expr::Kind::Object>(*e->expr);
    if (object == nullptr) continue;
    for (const kuv_ast::PropOrSpread& entry : object->props) {
      const auto* prop = std::get_if<Box<kuv_ast::Prop>>(&entry.base());
      if (prop != nullptr && (*prop)->kind() == kuv_ast::Prop::Kind::Assign) {
        p.emit_err((*prop)->span(), SyntaxError::AssignProperty);
        p.settle_cover_init((*prop)->span());
      }
    }
  }
}

// The `?` after an item in a parenthesized list: an optional mark when `,`,
// `:`, `)` or `=` follows, else (without a spread) the start of a
// conditional. Gives whether the item is optional; may replace `arg`.
PResult<bool> parse_item_question(Parser& p, BytePosition start,
                                  const std::optional<SourceSpan>& spread, Box<Expr>& arg) {
  if (!p.is(TokenKind::QuestionMark)) return false;
  const Token* next = p.input().peek();
  const bool marks_optional =
      next != nullptr &&
      (next->is(TokenKind::Comma) || next->is(TokenKind::Colon) || next->is(TokenKind::RParen) ||
       next->is_assign_op(kuv_ast::AssignOp::Assign));
  if (marks_optional) {
    const SourceSpan question = p.bump().span;
    KUV_TRY(auto ignored, p.cur_required());
    (void)ignored;
    if (spread) p.emit_err(question, SyntaxError::TS1047);
    if (arg->kind() != Expr::Kind::Ident) {
      const BytePosition lo = spread ? spread->lo : arg->span().lo;
      return fail(SourceSpan(lo, arg->span().hi), SyntaxError::TsBindingPatCannotBeOptional);
    }
    return true;
  }
  if (spread) return false;

  p.bump();  // `?`
  KUV_TRY(auto cons, expr_detail::parse_cond_cons(p));
  KUV_TRY_VOID(p.expect(TokenKind::Colon));
  KUV_TRY(auto alt, expr_detail::parse_cond_alt(p, true));
  kuv_ast::CondExpr cond;
  cond.span = SourceSpan(start, alt->span().hi);
  cond.test = std::move(arg);
  cond.cons = std::move(cons);
  cond.alt = std::move(alt);
  arg = expr_detail::boxed(p, std::move(cond));
  return false;
}

// The rest of an item that proved to be a pattern (`a?`, `a: T`, `...a: T`),
// read onto the pattern made from its expression.
PResult<void> finish_reparsed_item(Parser& p, BytePosition pat_start,
                                   const std::optional<SourceSpan>& spread, bool optional,
                                   Pat& pat) {
  if (optional) {
    if (auto* id = std::get_if<kuv_ast::BindingIdent>(&pat.base())) id->id.optional = true;
  }
  if (spread) {
    kuv_ast::RestPat rest;
    rest.span = p.span(pat_start);
    rest.dot3_token = *spread;
    rest.arg = Box<Pat>(std::move(pat));
    pat = Pat(std::move(rest));
  }
  if (p.is(TokenKind::Colon)) {
    std::optional<Box<kuv_ast::TsTypeAnn>>* slot = nullptr;
    switch (pat.kind()) {
      case Pat::Kind::Ident:
        slot = &std::get<kuv_ast::BindingIdent>(pat).type_ann;
        break;
      case Pat::Kind::Array:
        slot = &std::get<kuv_ast::ArrayPat>(pat).type_ann;
        break;
      case Pat::Kind::Object:
        slot = &std::get<kuv_ast::ObjectPat>(pat).type_ann;
        break;
      case Pat::Kind::Rest:
        slot = &std::get<kuv_ast::RestPat>(pat).type_ann;
        break;
      case Pat::Kind::Assign:
        slot = &std::get<kuv_ast::AssignPat>(pat).type_ann;
        break;
      default:
        break;
    }
    if (slot != nullptr) {
      const BytePosition colon = p.cur_pos();
      auto read_ann = [&p, colon] {
        auto guard = p.in_type();
        return p.parse_ts_type_ann(true, colon);
      };
      KUV_TRY(*slot, read_ann());
      const SourceSpan widened = p.span(pat_start);
      switch (pat.kind()) {
        case Pat::Kind::Ident:
          std::get<kuv_ast::BindingIdent>(pat).id.span = widened;
          break;
        case Pat::Kind::Array:
          std::get<kuv_ast::ArrayPat>(pat).span = widened;
          break;
        case Pat::Kind::Object:
          std::get<kuv_ast::ObjectPat>(pat).span = widened;
          break;
        case Pat::Kind::Rest:
          std::get<kuv_ast::RestPat>(pat).span = widened;
          break;
        case Pat::Kind::Assign:
          std::get<kuv_ast::AssignPat>(pat).span = widened;
          break;
        default:
          break;
      }
    }
  }
  const Token* t = p.input().cur_token();
  if (t != nullptr && t->is_assign_op(kuv_ast::AssignOp::Assign)) {
    p.advance();
    KUV_TRY(auto dflt, p.parse_assignment_expr());
    kuv_ast::AssignPat assign;
    assign.span = p.span(pat_start);
    assign.left = Box<Pat>(std::move(pat));
    assign.right = std::move(dflt);
    pat = Pat(std::move(assign));
  }
  return {};
}

// An item that proved to be a pattern, made from its expression `arg`.
PResult<Pat> finish_pattern_item(Parser& p, BytePosition pat_start,
                                 const std::optional<SourceSpan>& spread, Box<Expr> arg,
                                 bool optional) {
  // Every exit returns `result`: the pattern is finished where it was made,
  // in the caller's result.
  PResult<Pat> result = p.reparse_expr_as_pat(PatternRole::BindingPattern, std::move(arg));
  if (!result) return result;
  if (PResult<void> done = finish_reparsed_item(p, pat_start, spread, optional, *result); !done)
    result = std::unexpected(std::move(done.error()));
  return result;
}

// Whether `items`, a consequent's `(...)`, make a parenthesized expression
// whose reading records nothing: no pattern, spread or object literal.
bool plain_paren_items(const Items& items) {
  if (items.empty()) return false;
  for (const PatOrExprOrSpread& item : items) {
    const kuv_ast::ExprOrSpread* e = item.expr();
    if (e == nullptr || e->spread || e->expr->kind() == Expr::Kind::Object) return false;
  }
  return true;
}

// The name of the return annotation `: T` when it is a name alone, written
// as it reads, that an expression reads as nothing but an identifier
// reference (or an arrow's lone parameter), with no check that could record
// an error: a type's name, or a keyword type other than `void` and `null`.
std::optional<InternedStr> lone_name_annotation(const kuv_ast::TsTypeAnn& ann) {
  const kuv_ast::TsType& type = *ann.type_ann;
  std::optional<InternedStr> sym;
  if (const auto* ref = std::get_if<kuv_ast::TsTypeRef>(&type.base())) {
    const auto* ident = std::get_if<kuv_ast::Ident>(&ref->type_name);
    if (ref->type_params || ident == nullptr || ident->span != ref->span) return std::nullopt;
    sym = ident->sym;
  } else if (const auto* keyword = std::get_if<kuv_ast::TsKeywordType>(&type.base())) {
    using Kind = kuv_ast::TsKeywordTypeKind;
    if (keyword->kind == Kind::TsVoidKeyword || keyword->kind == Kind::TsNullKeyword)
      return std::nullopt;
    sym = InternedStr(keyword->kind.as_str());
  } else {
    return std::nullopt;
  }
  const SourceSpan span = type.span();
  if (span.hi.value - span.lo.value != sym->view().size() ||
      reserved_class(*sym) != ReservedClass::None || KnownWord("async").is(*sym) ||
      KnownWord("static").is(*sym) || KnownWord("arguments").is(*sym) ||
      KnownWord("eval").is(*sym))
    return std::nullopt;
  return sym;
}

// What the arrow tried in a conditional's consequent made: the arrow, or the
// alternative `T => body` when the conditional's `:` is missing after the
// body of `(x): T => body` (see `try_arrow_in_conditional`).
struct ArrowInConditional {
  Box<Expr> expr;
  bool is_alt;
};

// The arrow inside a conditional's branch, `c ? (x): T => x : y`, tried on a
// copy of the parser: the `:` after the `)` is either a return annotation or
// the conditional's own colon.
//
// In a consequent the arrow must be followed by the conditional's `:`. When
// it is not, the conditional reads `(x)` as its consequent and `T => body` as
// its alternative, and that alternative's body is the text just read as the
// arrow's body. It is read the same way whenever the annotation is a lone
// name read the same as an expression, nothing was recorded before the body,
// the alternative allows `in` as the consequent does, and the body never
// looked at whether a `:` must follow it (the one thing that differs between
// the two places): then the body is kept as the alternative's instead of
// being read again. A chain `c ? (x): T => c ? (x): T => ...` is read once,
// where reading each body again made it cost with the square of its length.
PResult<std::optional<ArrowInConditional>> try_arrow_in_conditional(
    Parser& self, BytePosition expr_start, std::optional<SourceSpan> async_span, const Items& items,
    const std::optional<SourceSpan>& trailing_comma) {
  const bool wants_colon_after = self.ctx().expect_colon_for_conditional;
  const Parser::ConsSlot* slot = self.cons_slot;
  const bool may_be_alt = wants_colon_after && slot != nullptr && slot->start == expr_start &&
                          slot->ctx == self.ctx() && slot->alt_include_in && !async_span &&
                          !trailing_comma && plain_paren_items(items);
  const auto site = parser::FailedAttempts::Site::ArrowInConditional;
  return self.speculate_once(site, [&](Parser& p) -> PResult<std::optional<ArrowInConditional>> {
    const RecordedErrors& errors = p.input().iter().recorded_errors();
    const size_t errors_before = errors.errors().size() + errors.module_errors().size();
    KUV_TRY(auto return_type, parse_return_ann(p));
    // The annotation's name, when it reads as an arrow's lone parameter too,
    // and `=>` follows on its line.
    std::optional<SourceSpan> name;
    std::optional<InternedStr> sym;
    if (may_be_alt && !p.input().had_line_break_before_cur()) sym = lone_name_annotation(*return_type);
    if (sym) name = return_type->type_ann->span();
    KUV_TRY_VOID(p.expect(TokenKind::Arrow));
    if (async_span) p.refuse_escaped_word_at(*async_span, "async");
    KUV_TRY(auto params, p.parse_paren_items_as_params(Items(items), trailing_comma));
    if (errors.errors().size() + errors.module_errors().size() != errors_before) name.reset();
    const bool simple = all_ident_params(params);
    const bool read_before = std::exchange(p.inherited_colon_read, false);
    PResult<kuv_ast::BlockStmtOrExpr> body = [&] {
      Context c = p.ctx();
      c.colon_from_cons_arrow = name.has_value();
      WithCtx guard(p, c);
      return p.parse_fn_body_arrow(async_span.has_value(), simple);
    }();
    const bool colon_read = std::exchange(p.inherited_colon_read, read_before);
    if (!body) return std::unexpected(std::move(body.error()));
    if (wants_colon_after && !p.is(TokenKind::Colon)) {
      if (!name || colon_read || body->kind() != kuv_ast::BlockStmtOrExpr::Kind::Expr)
        return std::unexpected(p.unexpected("fail"));
      // The alternative `T => body`, as the conditional would read it.
      kuv_ast::ArrowExpr arrow;
      arrow.params.emplace_back(kuv_ast::BindingIdent::from(
          kuv_ast::Ident{.span = *name, .sym = *sym, .optional = false}));
      arrow.body = std::move(*body);
      arrow.span = p.span(name->lo);
      p.state().potential_arrow_start = name->lo;
      return std::optional<ArrowInConditional>(
          ArrowInConditional{expr_detail::boxed(p, std::move(arrow)), true});
    }
    return std::optional<ArrowInConditional>(ArrowInConditional{
        boxed_arrow(p, p.span(expr_start), params, *body, async_span.has_value(),
                    std::move(return_type)),
        false});
  });
}

// `(...): T =>`: the annotation counts only when `=>` follows it.
PResult<std::optional<Box<kuv_ast::TsTypeAnn>>> try_return_annotation(Parser& self) {
  return self.speculate([](Parser& p) -> PResult<std::optional<Box<kuv_ast::TsTypeAnn>>> {
    KUV_TRY(auto return_type, parse_return_ann(p));
    if (!p.is(TokenKind::Arrow)) return std::unexpected(p.unexpected("fail"));
    return std::optional<Box<kuv_ast::TsTypeAnn>>(std::move(return_type));
  });
}

// The "use strict" statement of a body's directive prologue (the leading
// string-literal statements), if there is one.
const kuv_ast::Stmt* use_strict_directive(const kuv_ast::BlockStmt& block) {
  for (const kuv_ast::Stmt& stmt : block.stmts) {
    const auto* expr_stmt = std::get_if<kuv_ast::ExprStmt>(&stmt.base());
    if (expr_stmt == nullptr) return nullptr;
    const auto* lit = expr_detail::get<Expr::Kind::Lit>(*expr_stmt->expr);
    const auto* str = lit != nullptr ? std::get_if<kuv_ast::Str>(&lit->base()) : nullptr;
    if (str == nullptr) return nullptr;
    if (str->raw && (str->raw->view() == "\"use strict\"" || str->raw->view() == "'use strict'"))
      return &stmt;
  }
  return nullptr;
}

// Parser state of the code around a function body, put back when the body
// ends: labels and the pending arrow start are not visible inside it.
class FreshFnState {
 public:
  explicit FreshFnState(parser::State& state)
      : state_(state), labels_(std::move(state.labels)), arrow_start_(state.potential_arrow_start) {
    state_.labels.clear();
    state_.potential_arrow_start.reset();
  }
  ~FreshFnState() {
    state_.labels = std::move(labels_);
    state_.potential_arrow_start = arrow_start_;
  }
  FreshFnState(const FreshFnState&) = delete;
  FreshFnState& operator=(const FreshFnState&) = delete;

 private:
  parser::State& state_;
  std::vector<InternedStr> labels_;
  std::optional<BytePosition> arrow_start_;
};

}  // namespace

PResult<kuv_ast::BlockStmtOrExpr> Parser::parse_fn_body_arrow(bool is_async,
                                                              bool is_simple_parameter_list) {
  constexpr size_t kBlockBody =
      expr_detail::union_index<kuv_ast::BlockStmtOrExpr, kuv_ast::BlockStmt>();
  constexpr size_t kExprBody = expr_detail::union_index<kuv_ast::BlockStmtOrExpr, Expr>();
  KUV_TRY(auto depth, enter_nesting());
  Context c = ctx();
  c.in_async = is_async;
  c.in_generator = false;
  c.continue_allowed = false;
  c.break_allowed = false;
  c.in_function = true;
  WithCtx guard(*this, c);
  FreshFnState fresh(state_);

  if (is(TokenKind::LBrace)) {
    if (syntax().typescript() && ctx().in_declare) emit_err(input_.cur_span(), SyntaxError::TS1183);
    KUV_TRY(kuv_ast::BlockStmt block, parse_block(true));
    // A body cannot turn strict after parameters whose defaults or patterns
    // were already read as sloppy code.
    if (!is_simple_parameter_list) {
      if (const kuv_ast::Stmt* directive = use_strict_directive(block)) {
        emit_err(directive->span(), SyntaxError::IllegalLanguageModeDirective);
      }
    }
    // Made in the result: a body moves by its kind, through a call.
    return PResult<kuv_ast::BlockStmtOrExpr>(std::in_place, std::in_place_index<kBlockBody>,
                                             std::move(block));
  }
  KUV_TRY(auto expr, parse_assignment_expr());
  return PResult<kuv_ast::BlockStmtOrExpr>(std::in_place, std::in_place_index<kExprBody>,
                                           std::move(expr));
}

PResult<std::pair<std::vector<PatOrExprOrSpread>, std::optional<SourceSpan>>>
Parser::parse_args_or_pats_inner() {
  KUV_TRY_VOID(expect(TokenKind::LParen));
  Items items;
  std::optional<SourceSpan> trailing_comma;
  const bool ts = syntax().typescript();

  for (;;) {
    const Token* cur = input_.cur_token();
    if (cur == nullptr || cur->is(TokenKind::RParen)) break;

    const BytePosition start = cur_pos();
    state_.potential_arrow_start = start;
    KUV_TRY(const bool has_modifier, eat_any_ts_modifier());
    const BytePosition pat_start = cur_pos();

    std::optional<SourceSpan> spread;
    // The item's expression, read into its result: a box declared first
    // would make a placeholder node only to drop it.
    auto read_arg = [&]() -> PResult<Box<Expr>> {
      const Token* t = input_.cur_token();
      if (ts && (is_ident_ref(*this, t) || (t != nullptr && t->is(TokenKind::DotDotDot) &&
                                            is_ident_ref(*this, input_.peek())))) {
        if (is(TokenKind::DotDotDot)) spread = bump().span;
        if (spread) {
          auto in_guard = include_in_expr(true);
          return parse_bin_expr();
        }
        KUV_TRY(auto e, parse_bin_expr());
        if (!is(TokenKind::AssignOp)) return e;
        return finish_assignment_expr(start, std::move(e));
      }
      auto in_guard = include_in_expr(true);
      KUV_TRY(kuv_ast::ExprOrSpread e, parse_expr_or_spread());
      spread = e.spread;
      return std::move(e.expr);
    };
    KUV_TRY(Box<Expr> arg, read_arg());

    bool optional = false;
    if (ts) {
      KUV_TRY(const bool marked, parse_item_question(*this, start, spread, arg));
      optional = marked;
    }

    if (optional || (ts && is(TokenKind::Colon))) {
      PResult<Pat> pat = finish_pattern_item(*this, pat_start, spread, std::move(arg), optional);
      if (!pat) return std::unexpected(std::move(pat.error()));
      if (has_modifier) emit_err(span(start), SyntaxError::TS2369);
      items.emplace_back(std::move(*pat));
    } else {
      if (has_modifier) emit_err(span(start), SyntaxError::TS2369);
      items.emplace_back(kuv_ast::ExprOrSpread{.spread = spread, .expr = std::move(arg)});
    }

    // A `=>` that the item left alone: the item was an identifier with a line
    // break before the arrow. Reading the whole list so far as the arrow's
    // head would silently build a different expression than the one written,
    // so the break is reported and the arrow is built from that identifier
    // alone, to keep the parse going. Any other item leaves the `=>` to the
    // comma test below.
    if (is(TokenKind::Arrow)) {
      const kuv_ast::ExprOrSpread* last = items.back().expr();
      if (last != nullptr && !last->spread && last->expr->kind() == Expr::Kind::Ident &&
          input_.had_line_break_before_cur()) {
        const SourceSpan arrow_token = bump().span;
        emit_err(arrow_token, SyntaxError::LineBreakBeforeArrow);
        kuv_ast::Ident id =
            std::move(*expr_detail::get<Expr::Kind::Ident>(*items.back().expr()->expr));
        std::vector<Pat> params;
        params.emplace_back(kuv_ast::BindingIdent::from(std::move(id)));
        KUV_TRY(auto body, parse_fn_body_arrow(false, true));
        items.back() = PatOrExprOrSpread(kuv_ast::ExprOrSpread{
            .spread = std::nullopt,
            .expr = boxed_arrow(*this, span(start), params, body, false, std::nullopt)});
      }
    }

    if (!is(TokenKind::RParen)) {
      if (!is(TokenKind::Comma)) {
        if (auto required = cur_required(); !required)
          return std::unexpected(std::move(required.error()));
        return fail(input_.cur_span(), SyntaxError::expected(",", input_.dump_cur()));
      }
      const SourceSpan comma = bump().span;
      if (is(TokenKind::RParen)) trailing_comma = comma;
    }
  }
  KUV_TRY_VOID(expect(TokenKind::RParen));
  return std::pair(std::move(items), trailing_comma);
}

PResult<Box<Expr>> Parser::parse_paren_expr_or_arrow_fn(bool can_be_arrow,
                                                        std::optional<SourceSpan> async_span) {
  KUV_TRY(auto depth, enter_nesting());
  const BytePosition expr_start = async_span ? async_span->lo : cur_pos();
  const bool is_async = async_span.has_value();

  Items items;
  std::optional<SourceSpan> trailing_comma;
  {
    Context c = ctx();
    c.set_expect_colon(false);
    c.include_in = true;
    WithCtx guard(*this, c);
    KUV_TRY(auto list, parse_args_or_pats_inner());
    items = std::move(list.first);
    trailing_comma = list.second;
  }
  bool has_pattern = false;
  for (const PatOrExprOrSpread& item : items) {
    if (item.pat() != nullptr) has_pattern = true;
  }

  const bool ts = syntax().typescript();
  if (ts && ctx().colon_from_cons_arrow && is(TokenKind::Colon)) inherited_colon_read = true;
  // Where the list ends, for a consequent `(x)` whose alternative was read.
  const BytePosition list_end = input_.last_pos();
  if (ts && ctx().in_conditional && is(TokenKind::Colon)) {
    KUV_TRY(auto arrow,
            try_arrow_in_conditional(*this, expr_start, async_span, items, trailing_comma));
    if (arrow && !arrow->is_alt) return std::move(arrow->expr);
    if (arrow) {
      // As a parenthesized list is made below, ended at its `)`.
      cons_slot->alt = std::move(arrow->expr);
      const SourceSpan paren_span(expr_start, list_end);
      if (items.size() == 1) {
        return expr_detail::boxed(
            *this, kuv_ast::ParenExpr{.span = paren_span, .expr = std::move(items.front().expr()->expr)});
      }
      std::vector<Box<Expr>> seq;
      seq.reserve(items.size());
      for (PatOrExprOrSpread& item : items) seq.push_back(std::move(item.expr()->expr));
      const SourceSpan seq_span(seq.front()->span().lo, seq.back()->span().hi);
      Box<Expr> sequence =
          expr_detail::boxed(*this, kuv_ast::SeqExpr{.span = seq_span, .exprs = std::move(seq)});
      return expr_detail::boxed(*this,
                                kuv_ast::ParenExpr{.span = paren_span, .expr = std::move(sequence)});
    }
  }

  std::optional<Box<kuv_ast::TsTypeAnn>> return_type;
  if (ts && !ctx().expect_colon_for_conditional && is(TokenKind::Colon))
    KUV_TRY(return_type, try_return_annotation(*this));

  if (has_pattern || return_type || is(TokenKind::Arrow)) {
    if (line_break_or_end(*this)) return fail(span(expr_start), SyntaxError::LineBreakBeforeArrow);
    if (!can_be_arrow) return fail(span(expr_start), SyntaxError::ArrowNotAllowed);
    KUV_TRY_VOID(expect(TokenKind::Arrow));
    if (async_span) refuse_escaped_word_at(*async_span, "async");
    KUV_TRY(auto params, parse_paren_items_as_params(std::move(items), trailing_comma));
    const bool simple = all_ident_params(params);
    PResult<kuv_ast::BlockStmtOrExpr> body = parse_fn_body_arrow(is_async, simple);
    if (!body) return std::unexpected(std::move(body.error()));
    const bool block_body = body->kind() == kuv_ast::BlockStmtOrExpr::Kind::BlockStmt;
    Box<Expr> arrow =
        boxed_arrow(*this, span(expr_start), params, *body, is_async, std::move(return_type));
    if (block_body) {
      KUV_TRY(const Token* next, [&]() -> PResult<const Token*> {
        if (input_.cur_token() == nullptr) return nullptr;
        return cur_required();
      }());
      if (next != nullptr && next->is(TokenKind::BinOp)) {
        // `() => {} + 1`: a block-bodied arrow cannot be an operand.
        emit_err(input_.cur_span(), SyntaxError::TS1005);
        KUV_TRY(auto bin, parse_bin_op_recursively(std::move(arrow), 0));
        if (!(is(TokenKind::Semi) || is(TokenKind::RBrace) || line_break_or_end(*this))) {
          emit_err(input_.cur_span(), SyntaxError::TS1005);
        }
        return bin;
      }
    }
    return arrow;
  }

  report_assign_props(*this, items);
  std::vector<kuv_ast::ExprOrSpread> exprs;
  exprs.reserve(items.size());
  for (PatOrExprOrSpread& item : items) {
    if (const Pat* pat = item.pat()) return fail(pat->span(), SyntaxError::InvalidExpr);
    exprs.push_back(std::move(*item.expr()));
  }

  if (async_span) {
    kuv_ast::CallExpr call;
    call.span = span(expr_start);
    call.callee = kuv_ast::Callee(
        expr_detail::boxed(*this, kuv_ast::Ident::new_(InternedStr("async"), *async_span)));
    call.args = std::move(exprs);
    return expr_detail::boxed(*this, std::move(call));
  }

  if (exprs.empty()) return fail(span(expr_start), SyntaxError::EmptyParenExpr);
  for (const kuv_ast::ExprOrSpread& e : exprs) {
    if (e.spread) return fail(e.expr->span(), SyntaxError::SpreadInParenExpr);
  }
  if (exprs.size() == 1) {
    return expr_detail::boxed(
        *this, kuv_ast::ParenExpr{.span = span(expr_start), .expr = std::move(exprs.front().expr)});
  }
  std::vector<Box<Expr>> seq;
  seq.reserve(exprs.size());
  for (kuv_ast::ExprOrSpread& e : exprs) seq.push_back(std::move(e.expr));
  const SourceSpan seq_span(seq.front()->span().lo, seq.back()->span().hi);
  Box<Expr> sequence =
      expr_detail::boxed(*this, kuv_ast::SeqExpr{.span = seq_span, .exprs = std::move(seq)});
  return expr_detail::boxed(
      *this, kuv_ast::ParenExpr{.span = span(expr_start), .expr = std::move(sequence)});
}

}  // namespace kuv_parser
