// Functions and classes: the entry points that the statement, export and
// expression grammars call, and the shared signature-and-body routine
// `Parser::parse_fn_args_body` (a template, so that every caller can hand in
// its own parameter-list reader).
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_parser/parser/expr_util.hpp"
#include "kuv_parser/parser/parser.hpp"
#include "kuv_parser/parser/pat.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser::parser::class_and_fn {

// `function` declaration at the current `function` token; the name is
// required. A declaration may end without a body (an overload signature).
PResult<kuv_ast::Decl> parse_fn_decl(Parser& p, std::vector<kuv_ast::Decorator> decorators);

// `export default function ...` with the current token `function`; `start`
// is where the export began.
PResult<kuv_ast::ExportDefaultDecl> parse_default_fn(Parser& p, BytePosition start,
                                                     std::vector<kuv_ast::Decorator> decorators);

// `export default async function ...` with the current token `async`.
PResult<kuv_ast::ExportDefaultDecl> parse_default_async_fn(
    Parser& p, BytePosition start, std::vector<kuv_ast::Decorator> decorators);

// A class declaration at the current `class` token. `start` is where the
// construct began (decorators, `export`), `class_start` where the class's own
// span begins; `is_abstract` for `abstract class`.
PResult<kuv_ast::Decl> parse_class_decl(Parser& p, BytePosition start, BytePosition class_start,
                                        std::vector<kuv_ast::Decorator> decorators,
                                        bool is_abstract);

// A class expression at the current `class` token.
PResult<kuv_ast::Box<kuv_ast::Expr>> parse_class_expr(Parser& p, BytePosition start,
                                                      BytePosition class_start,
                                                      std::vector<kuv_ast::Decorator> decorators);

// `export default class ...` / `export default abstract class ...`; the
// export node's span starts at `start`.
PResult<kuv_ast::ExportDefaultDecl> parse_default_class(Parser& p, BytePosition start,
                                                        BytePosition class_start,
                                                        std::vector<kuv_ast::Decorator> decorators,
                                                        bool is_abstract);

// Whether every parameter is a plain identifier pattern.
bool is_simple_param_list(const std::vector<kuv_ast::Param>& params);

// The current token's span, or the last consumed token's at the end of the
// input: where a refusal after a finished construct is reported.
SourceSpan span_for_refusal(Parser& p);

// A default export of the function or class expression `make()` returns,
// spanning `span`, built in the result.
template <class Make>
PResult<kuv_ast::ExportDefaultDecl> default_export_with(SourceSpan span, Make&& make) {
  return PResult<kuv_ast::ExportDefaultDecl>(
      std::in_place, stmt_detail::BuiltBy{[&] {
        return kuv_ast::ExportDefaultDecl{.span = span, .decl = kuv_ast::DefaultDecl(make())};
      }});
}

}  // namespace kuv_parser::parser::class_and_fn

// Declared with the other parser routines, defined here so that each caller
// instantiates it with its own parameter reader: `parse_params` is a callable
// `(Parser&) -> PResult<std::vector<kuv_ast::Param>>`, run with
// `in_parameters` set and `in_function` cleared (accessor checks run inside it).
template <class P>
kuv_parser::PResult<kuv_ast::Box<kuv_ast::Function>> kuv_parser::Parser::parse_fn_args_body(
    std::vector<kuv_ast::Decorator> decorators, BytePosition start, P&& parse_params, bool is_async,
    bool is_generator) {
  KUV_TRY(DepthGuard depth, enter_nesting());
  Context fn_ctx = ctx();
  fn_ctx.in_async = is_async;
  fn_ctx.in_generator = is_generator;
  WithCtx guard(*this, fn_ctx);

  kuv_ast::Function fn;
  fn.decorators = std::move(decorators);
  fn.is_async = is_async;
  fn.is_generator = is_generator;

  if (syntax().typescript()) {
    const bool lt = is_bin_op(BinOpToken::Lt);
    const bool tag_start = !lt && is(TokenKind::JSXTagStart);
    if (lt || tag_start) {
      if (tag_start) {
        // The lexer took `<` for the start of a JSX element and pushed its
        // contexts; they do not apply to a type-parameter list.
        TokenContexts contexts = input_.iter().token_context();
        contexts.pop();
        contexts.pop();
        input_.iter().set_token_context(std::move(contexts));
      }
      WithCtx type_guard = in_type();
      KUV_TRY(auto type_params, parse_ts_type_params(false, true));
      fn.type_params = std::move(type_params);
    }
  }

  KUV_TRY_VOID(expect(TokenKind::LParen));
  {
    Context params_ctx = ctx();
    params_ctx.in_parameters = true;
    params_ctx.in_function = false;
    WithCtx params_guard(*this, params_ctx);
    KUV_TRY(std::vector<kuv_ast::Param> params, parse_params(*this));
    fn.params = std::move(params);
  }
  KUV_TRY_VOID(expect(TokenKind::RParen));

  if (syntax().typescript() && is(TokenKind::Colon)) {
    KUV_TRY(auto return_type, parse_ts_type_or_type_predicate_ann(TokenKind::Colon));
    fn.return_type = std::move(return_type);
  }

  KUV_TRY(auto body, parse_fn_body_block(is_async, is_generator,
                                         parser::class_and_fn::is_simple_param_list(fn.params)));
  fn.body = std::move(body);

  if (syntax().typescript() && !fn.body) {
    for (const kuv_ast::Param& param : fn.params) {
      if (param.pat.kind() == kuv_ast::Pat::Kind::Assign)
        emit_err(param.pat.span(), SyntaxError::TS2371);
    }
  }
  fn.span = span(start);
  if (auto error = parser::check_return_annotation(syntax(), fn))
    return std::unexpected(std::move(*error));
  return kuv_ast::Box<kuv_ast::Function>(std::move(fn));
}
