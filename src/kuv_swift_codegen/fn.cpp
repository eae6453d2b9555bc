#include "kuv_swift_codegen/emitter.hpp"

// Functions, parameters and decorators: the tail every function-like form
// ends in (parameters with argument labels, effects, return type, body),
// decorators as Swift attributes on their own lines, and private names.
// Argument labels and `@escaping` come from parameter decorators, which are
// never printed as attributes.
namespace kuv_swift_codegen {

namespace {

constexpr uint32_t kFnParamList = ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems;

bool is_ident_named(const kuv_ast::Expr& expr, std::string_view name) {
  const auto* ident = std::get_if<kuv_ast::Ident>(&expr);
  return ident != nullptr && ident->sym.view() == name;
}

// The label of `@argumentLabel("x")`: a call of that name with exactly one
// string argument; anything else is no label.
const kuv_ast::Str* argument_label(const kuv_ast::Expr& expr) {
  const auto* call = std::get_if<kuv_ast::CallExpr>(&expr);
  if (call == nullptr || call->args.size() != 1 || call->args.front().spread) return nullptr;
  const auto* callee = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&call->callee);
  if (callee == nullptr || !is_ident_named(**callee, "argumentLabel")) return nullptr;
  const auto* lit = std::get_if<kuv_ast::Lit>(&*call->args.front().expr);
  return lit == nullptr ? nullptr : std::get_if<kuv_ast::Str>(lit);
}

}  // namespace

Res Emitter::emit_fn_expr(const kuv_ast::FnExpr& expr) {
  const kuv_ast::Function& fn = *expr.function;
  KUV_CODEGEN_TRY(emit_fn_start(fn));
  KUV_CODEGEN_TRY(keyword("func"));
  if (fn.is_generator) KUV_CODEGEN_TRY(punct("*"));
  if (expr.ident) {
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(emit_ident(*expr.ident));
  }
  return emit_fn_trailing(fn);
}

Res Emitter::emit_fn_trailing(const kuv_ast::Function& fn) {
  if (fn.type_params) KUV_CODEGEN_TRY(emit_ts_type_param_decl(**fn.type_params));
  KUV_CODEGEN_TRY(punct("("));
  if (in_setter) bare_params = true;
  KUV_CODEGEN_TRY(emit_list(fn.span, fn.params, kFnParamList));
  if (in_setter) bare_params = false;
  KUV_CODEGEN_TRY(punct(")"));
  if (fn.is_async) {
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(keyword("async"));
  }
  for (const auto& decorator : fn.decorators) {
    if (!is_ignore_decorator(decorator)) continue;
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(keyword("throws"));
    break;
  }
  if (fn.return_type) {
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(punct("->"));
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(emit_ts_type_ann(**fn.return_type));
  }
  if (!fn.body) return writer->write_semi(std::nullopt);
  KUV_CODEGEN_TRY(formatting_space());
  return emit_block_stmt(*fn.body);
}

Res Emitter::emit_param(const kuv_ast::Param& param) {
  KUV_CODEGEN_TRY(emit_leading_comments(param.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(param.span.lo));
  const kuv_ast::Str* label = nullptr;
  for (const auto& decorator : param.decorators) {
    if (is_ident_named(*decorator.expr, "escaping")) {
      escaping_param = true;
    } else if (const kuv_ast::Str* l = argument_label(*decorator.expr)) {
      label = l;
    }
  }
  if (!bare_params) {
    if (label == nullptr) {
      KUV_CODEGEN_TRY(punct("_ "));
    } else if (!label->value.view().empty()) {
      // Written as a name without a source position of its own.
      KUV_CODEGEN_TRY(emit_ident(kuv_ast::Ident::new_(label->value, SourceSpan())));
      KUV_CODEGEN_TRY(punct(" "));
    }
  }
  KUV_CODEGEN_TRY(emit_pat(param.pat));
  return srcmap(param.span.hi);
}

Res Emitter::emit_decorator_expr(const kuv_ast::Expr& expr) {
  const bool object_arg = has_object_lit_first_arg(expr);
  if (object_arg) decorator_object_arg = true;
  // An attribute's name is no reference: a keyword stays as it is.
  if (const auto* name = std::get_if<kuv_ast::Ident>(&expr)) {
    KUV_CODEGEN_TRY(emit_member_ident(*name));
    if (comments) KUV_CODEGEN_TRY(emit_trailing_comments_of_pos(name->span.hi, true));
  } else {
    KUV_CODEGEN_TRY(emit_expr(expr));
  }
  if (object_arg) decorator_object_arg = false;
  return {};
}

Res Emitter::emit_accessibility(const std::optional<kuv_ast::Accessibility>& accessibility) {
  if (!accessibility) return {};
  switch (*accessibility) {
    case kuv_ast::Accessibility::Public:
      KUV_CODEGEN_TRY(keyword("public"));
      break;
    case kuv_ast::Accessibility::Protected:
      KUV_CODEGEN_TRY(keyword("internal"));
      break;
    case kuv_ast::Accessibility::Private:
      KUV_CODEGEN_TRY(keyword("private"));
      break;
  }
  return space();
}

}  // namespace kuv_swift_codegen
