// Function printers both targets share.
#pragma once

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

// Prints three small pieces both targets need alike: a `#` name, an `@` decorator with its own
// line end, and the opening of a function. Leading comments go out first and the start position is
// marked after them, so that the mark falls on the token and not on a comment.
template <class Derived>
Res EmitterBase<Derived>::emit_private_name(const kuv_ast::PrivateName& name) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(name.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(name.span.lo));
  KUV_CODEGEN_TRY(derived().punct("#"));
  KUV_CODEGEN_TRY(derived().emit_ident(name.id));
  return derived().srcmap(name.span.hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_decorator(const kuv_ast::Decorator& decorator) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(decorator.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(decorator.span.lo));
  KUV_CODEGEN_TRY(derived().punct("@"));
  KUV_CODEGEN_TRY(derived().emit_decorator_expr(*decorator.expr));
  KUV_CODEGEN_TRY(derived().writer->write_line());
  return derived().srcmap(decorator.span.hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_fn_start(const kuv_ast::Function& fn) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(fn.span.lo, false));
  // A semicolon the writer still holds back must be out before the function's start is marked.
  KUV_CODEGEN_TRY(derived().writer->commit_pending_semi());
  return derived().srcmap(fn.span.lo);
}

}  // namespace kuv_codegen
