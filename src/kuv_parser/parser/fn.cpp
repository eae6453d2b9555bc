// Functions: declarations, expressions and the function of `export default`,
// all through one routine that differs only in how the result is built, and
// the block form of function bodies.
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "kuv_parser/parser/class_and_fn.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Function;
using kuv_ast::Ident;

namespace parser::class_and_fn {

bool is_simple_param_list(const std::vector<kuv_ast::Param>& params) {
  for (const kuv_ast::Param& param : params) {
    if (param.pat.kind() != kuv_ast::Pat::Kind::Ident) return false;
  }
  return true;
}

SourceSpan span_for_refusal(Parser& p) {
  if (p.input().cur_token() == nullptr) return p.input().prev_span();
  return p.input().cur_span();
}

namespace {

// What one output of `parse_fn` fixes: whether the function is an expression
// (its name is read under its own async and generator flags, and it must have
// a body), whether a name is required, and how the result is built.
struct FnDeclOutput {
  using Value = kuv_ast::Decl;
  static constexpr bool is_fn_expr = false;
  static constexpr bool ident_required = true;
  static PResult<Value> finish_fn(Parser& p, SourceSpan, std::optional<Ident> ident,
                                  Box<Function> fn) {
    if (!ident) return fail(span_for_refusal(p), SyntaxError::ExpectedIdent);
    return stmt_detail::union_result_with<kuv_ast::Decl>([&] {
      return kuv_ast::FnDecl{
          .ident = std::move(*ident), .declare = false, .function = std::move(fn)};
    });
  }
};

struct FnExprOutput {
  using Value = Box<Expr>;
  static constexpr bool is_fn_expr = true;
  static constexpr bool ident_required = false;
  static PResult<Value> finish_fn(Parser& p, SourceSpan, std::optional<Ident> ident,
                                  Box<Function> fn) {
    return expr_detail::boxed_with(
        p, [&] { return kuv_ast::FnExpr{.ident = std::move(ident), .function = std::move(fn)}; });
  }
};

struct FnDefaultOutput {
  using Value = kuv_ast::ExportDefaultDecl;
  static constexpr bool is_fn_expr = false;
  static constexpr bool ident_required = false;
  static PResult<Value> finish_fn(Parser&, SourceSpan span, std::optional<Ident> ident,
                                  Box<Function> fn) {
    return default_export_with(span, [&] {
      return kuv_ast::FnExpr{.ident = std::move(ident), .function = std::move(fn)};
    });
  }
};

// Parser state around a function body: the labels and the pending arrow
// start of the enclosing code are not visible inside it; both come back when
// the body ends.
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

bool is_use_strict_directive(const kuv_ast::Stmt& stmt) {
  const auto* expr_stmt = std::get_if<kuv_ast::ExprStmt>(&stmt.base());
  if (expr_stmt == nullptr) return false;
  const auto* lit = expr_detail::get<Expr::Kind::Lit>(*expr_stmt->expr);
  if (lit == nullptr) return false;
  const auto* str = std::get_if<kuv_ast::Str>(&lit->base());
  if (str == nullptr || !str->raw) return false;
  const std::string_view raw = str->raw->view();
  return raw == "\"use strict\"" || raw == "'use strict'";
}

PResult<std::pair<std::optional<Ident>, Box<Function>>> parse_fn_inner(
    Parser& p, std::optional<BytePosition> start_of_async,
    std::vector<kuv_ast::Decorator> decorators, bool is_fn_expr, bool ident_required) {
  const BytePosition start = start_of_async ? *start_of_async : p.cur_pos();
  const bool is_async = start_of_async.has_value();
  // The caller has seen `function`; only the end of the input or an error
  // token can stand here instead.
  KUV_TRY_VOID(p.cur_required());
  p.advance();
  const bool is_generator = p.eat_bin_op(BinOpToken::Mul);

  std::optional<Ident> ident;
  {
    Context name_ctx = p.ctx();
    if (is_fn_expr) {
      // The name of a function expression belongs to the function itself.
      name_ctx.in_async = is_async;
      name_ctx.in_generator = is_generator;
    }
    name_ctx.in_class_field = false;
    name_ctx.direct_super_allowed = false;
    WithCtx guard(p, name_ctx);
    KUV_TRY(auto name, p.parse_maybe_opt_binding_ident(ident_required));
    ident = std::move(name);
  }

  Context body_ctx = p.ctx();
  body_ctx.in_class_field = false;
  body_ctx.direct_super_allowed = false;
  body_ctx.in_conditional = false;
  WithCtx guard(p, body_ctx);
  KUV_TRY(Box<Function> fn,
          p.parse_fn_args_body(
              std::move(decorators), start, [](Parser& q) { return q.parse_formal_params(); },
              is_async, is_generator));
  if (is_fn_expr && !fn->body) return std::unexpected(p.unexpected("{"));
  return std::pair<std::optional<Ident>, Box<Function>>(std::move(ident), std::move(fn));
}

template <class Out>
PResult<typename Out::Value> parse_fn_as(Parser& p, std::optional<BytePosition> start_of_output,
                                         std::optional<BytePosition> start_of_async,
                                         std::vector<kuv_ast::Decorator> decorators) {
  const BytePosition start = start_of_output ? *start_of_output : p.cur_pos();
  KUV_TRY(auto parts, parse_fn_inner(p, start_of_async, std::move(decorators), Out::is_fn_expr,
                                     Out::ident_required));
  // Built in the result: the node does not move on the way out.
  return Out::finish_fn(p, p.span(start), std::move(parts.first), std::move(parts.second));
}

// `async` then the function: the function starts at `async`.
template <class Out>
PResult<typename Out::Value> parse_async_fn_as(Parser& p,
                                               std::optional<BytePosition> start_of_output,
                                               std::vector<kuv_ast::Decorator> decorators) {
  const BytePosition start_of_async = p.cur_pos();
  if (!p.eat_ident_text("async")) {
    return fail(span_for_refusal(p), SyntaxError::expected("async", p.input().dump_cur()));
  }
  return parse_fn_as<Out>(p, start_of_output, start_of_async, std::move(decorators));
}

}  // namespace

PResult<kuv_ast::Decl> parse_fn_decl(Parser& p, std::vector<kuv_ast::Decorator> decorators) {
  return parse_fn_as<FnDeclOutput>(p, std::nullopt, std::nullopt, std::move(decorators));
}

PResult<kuv_ast::ExportDefaultDecl> parse_default_fn(Parser& p, BytePosition start,
                                                     std::vector<kuv_ast::Decorator> decorators) {
  return parse_fn_as<FnDefaultOutput>(p, start, std::nullopt, std::move(decorators));
}

PResult<kuv_ast::ExportDefaultDecl> parse_default_async_fn(
    Parser& p, BytePosition start, std::vector<kuv_ast::Decorator> decorators) {
  return parse_async_fn_as<FnDefaultOutput>(p, start, std::move(decorators));
}

}  // namespace parser::class_and_fn

namespace cf = parser::class_and_fn;

PResult<Box<Expr>> Parser::parse_fn(std::optional<BytePosition> start_of_output,
                                    std::optional<BytePosition> start_of_async,
                                    std::vector<kuv_ast::Decorator> decorators) {
  return cf::parse_fn_as<cf::FnExprOutput>(*this, start_of_output, start_of_async,
                                           std::move(decorators));
}

PResult<Box<Expr>> Parser::parse_async_fn_expr() {
  return cf::parse_async_fn_as<cf::FnExprOutput>(*this, std::nullopt, {});
}

PResult<kuv_ast::Decl> Parser::parse_async_fn_decl(std::vector<kuv_ast::Decorator> decorators) {
  return cf::parse_async_fn_as<cf::FnDeclOutput>(*this, std::nullopt, std::move(decorators));
}

PResult<std::optional<Ident>> Parser::parse_maybe_opt_binding_ident(bool required) {
  if (!required) {
    const Token* token = input_.cur_token();
    const Word* word = token != nullptr ? token->word() : nullptr;
    const bool usable =
        word != nullptr && (!ctx().is_reserved_word(word->cow()) ||
                            (syntax().typescript() && word->is_keyword(Keyword::This)));
    if (!usable) return std::optional<Ident>();
  }
  // A type annotation read with the name is not part of a function or class
  // name and is dropped.
  KUV_TRY(kuv_ast::BindingIdent binding, parse_binding_ident());
  return std::optional<Ident>(std::move(binding.id));
}

PResult<std::optional<kuv_ast::BlockStmt>> Parser::parse_fn_body_block(
    bool is_async, bool is_generator, bool is_simple_parameter_list) {
  const bool ts = syntax().typescript();
  if (ts && ctx().in_declare && is(TokenKind::LBrace))
    emit_err(input_.cur_span(), SyntaxError::TS1183);

  Context body_ctx = ctx();
  body_ctx.in_async = is_async;
  body_ctx.in_generator = is_generator;
  body_ctx.break_allowed = false;
  body_ctx.continue_allowed = false;
  body_ctx.in_function = true;
  body_ctx.in_non_arrow_function = true;
  WithCtx guard(*this, body_ctx);
  cf::FreshFnState fresh(state_);

  if (ts && !is(TokenKind::LBrace)) {
    // Overload signatures and bodiless methods end where a declaration may
    // end.
    const Token* token = input_.cur_token();
    if (token == nullptr || token->is(TokenKind::RBrace) || input_.had_line_break_before_cur()) {
      return std::optional<kuv_ast::BlockStmt>();
    }
    if (token->is(TokenKind::Semi)) {
      advance();
      return std::optional<kuv_ast::BlockStmt>();
    }
  }

  WithCtx in_guard = include_in_expr(true);
  KUV_TRY(kuv_ast::BlockStmt block, parse_block(true));
  if (!is_simple_parameter_list) {
    for (const kuv_ast::Stmt& stmt : block.stmts) {
      if (cf::is_use_strict_directive(stmt)) {
        emit_err(stmt.span(), SyntaxError::IllegalLanguageModeDirective);
        break;
      }
    }
  }
  return std::optional<kuv_ast::BlockStmt>(std::move(block));
}

}  // namespace kuv_parser
