/*
 * Prints functions from their keywords to their bodies, along with parameters and decorator lists.
 * A function expression writes its own head, then passes through emit_fn_trailing for parameters
 * and return type, and emit_fn_body for the block. One is_async value decides both the coroutine
 * wrapper and in_async_body, so the returns printed inside agree with the block around them.
 */
#include "kuv_kotlin_codegen/emitter.hpp"

// Functions, parameters and decorators: the tail every function-like form
// ends in (parameters, return type, body), decorators as Kotlin annotations
// on their own lines, and private names.
namespace kuv_kotlin_codegen {

namespace {

constexpr uint32_t kFnParamList = ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems;

// The Kotlin form of an async body: the block runs as a deferred value.
constexpr std::string_view kAsyncWrapper = " = CoroutineScope(Dispatchers.Default).async";

}  // namespace

Res Emitter::emit_fn_expr(const kuv_ast::FnExpr& expr) {
  const kuv_ast::Function& fn = *expr.function;
  KUV_CODEGEN_TRY(emit_fn_start(fn));
  if (fn.is_async) {
    KUV_CODEGEN_TRY(keyword("suspend"));
    KUV_CODEGEN_TRY(space());
  }
  KUV_CODEGEN_TRY(keyword("fun"));
  if (fn.is_generator) KUV_CODEGEN_TRY(punct("*"));
  // Kotlin puts type parameters before the name, as in "fun <T> name(...)".
  if (fn.type_params) {
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(emit_ts_type_param_decl(**fn.type_params));
  }
  if (expr.ident) {
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(emit_ident(*expr.ident));
  }
  return emit_fn_trailing(fn);
}

Res Emitter::emit_fn_trailing(const kuv_ast::Function& fn) {
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_list(fn.span, fn.params, kFnParamList));
  KUV_CODEGEN_TRY(punct(")"));
  if (fn.return_type) {
    KUV_CODEGEN_TRY(punct(":"));
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(emit_ts_type_ann(**fn.return_type));
  }
  // A bodiless function ends after its signature, so even an async one gets no coroutine wrapper.
  if (!fn.body) return writer->write_semi(std::nullopt);
  return emit_fn_body(*fn.body, fn.is_async);
}

Res Emitter::emit_fn_body(const kuv_ast::BlockStmt& body, bool is_async) {
  // The wrapper follows the return type, giving "fun f(): T =
  // CoroutineScope(Dispatchers.Default).async {".
  if (is_async) KUV_CODEGEN_TRY(punct(kAsyncWrapper));
  KUV_CODEGEN_TRY(formatting_space());
  const bool outer = in_async_body;
  in_async_body = is_async;
  // The result is held rather than returned at once, so the flag is restored even when the block
  // fails to print.
  Res printed = emit_block_stmt(body);
  in_async_body = outer;
  return printed;
}

Res Emitter::emit_param(const kuv_ast::Param& param) {
  KUV_CODEGEN_TRY(emit_leading_comments(param.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(param.span.lo));
  KUV_CODEGEN_TRY(emit_decorator_list(param.decorators));
  KUV_CODEGEN_TRY(emit_pat(param.pat));
  return srcmap(param.span.hi);
}

Res Emitter::emit_decorator_expr(const kuv_ast::Expr& expr) {
  const bool object_args = has_object_lit_first_arg(expr);
  // While set, entry_value_after_equals() is true, so object entries print as "key = value", like
  // named annotation arguments.
  if (object_args) decorator_call_object_args = true;
  KUV_CODEGEN_TRY(emit_expr(expr));
  if (object_args) decorator_call_object_args = false;
  return {};
}

Res Emitter::emit_decorator_list(const std::vector<kuv_ast::Decorator>& decorators) {
  if (decorators.empty()) return {};
  // Breaks go before, between and after the decorators: two decorators ask for three, and an empty
  // list for none.
  KUV_CODEGEN_TRY(formatting_line());
  bool first = true;
  for (const auto& decorator : decorators) {
    if (!first) KUV_CODEGEN_TRY(formatting_line());
    first = false;
    KUV_CODEGEN_TRY(emit_decorator(decorator));
    if (comments) KUV_CODEGEN_TRY(emit_trailing_comments_of_pos(decorator.span.hi, false));
  }
  return formatting_line();
}

}  // namespace kuv_kotlin_codegen
