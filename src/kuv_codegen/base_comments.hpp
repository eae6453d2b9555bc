// Comments: the store hands each one out once (taking removes it), so a
// comment asked for by several nested printers is written by the first.
#pragma once

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

template <class Derived>
Res EmitterBase<Derived>::emit_leading_comments(BytePosition pos, bool is_end) {
  if (pos.value == 0 || !comments) return {};
  const BytePosition at = is_end ? pos - 1 : pos;
  for (const auto& c : comments->take_leading(at)) KUV_CODEGEN_TRY(write_comment(derived(), c));
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::emit_trailing_comments_of_pos(BytePosition pos, bool prefix_space) {
  if (pos.value == 0 || !comments) return {};
  for (const auto& c : comments->take_trailing(pos)) {
    if (prefix_space && !config.minify) KUV_CODEGEN_TRY(derived().writer->write_comment(" "));
    KUV_CODEGEN_TRY(write_comment(derived(), c));
  }
  return {};
}

template <class Derived>
bool EmitterBase<Derived>::has_leading_comment(const kuv_ast::Expr& expr) const {
  return kuv_codegen::has_leading_comment(comments.get(), expr);
}

}  // namespace kuv_codegen
