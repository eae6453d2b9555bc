/*
 * Writes source comments into the Swift output, before or after the node being printed. The two
 * emit methods take the comments stored at a byte position and pass each to write_comment, which
 * records positions as it writes.
 */
#include "kuv_swift_codegen/emitter.hpp"

// Comments: the store hands each one out once (taking removes it), so a
// comment asked for by several nested printers is written by the first.
namespace kuv_swift_codegen {

namespace {

Res write_comment(Emitter& e, const kuv_common::SourceComment& c) {
  KUV_SW_TRY(e.srcmap(c.span.lo));
  if (c.kind == kuv_common::CommentKind::Block) {
    KUV_SW_TRY(e.writer->write_comment("/*"));
    KUV_SW_TRY(e.writer->write_comment(c.text.view()));
    if (c.span.hi.value > 2) KUV_SW_TRY(e.writer->add_srcmap(c.span.hi - 2));
    KUV_SW_TRY(e.writer->write_comment("*/"));
    return e.formatting_space();
  }
  KUV_SW_TRY(e.writer->write_comment("//"));
  KUV_SW_TRY(e.writer->write_comment(c.text.view()));
  KUV_SW_TRY(e.srcmap(c.span.hi));
  // A line break in minified output too, since code on the same line would become part of the
  // comment.
  return e.writer->write_line();
}

}  // namespace

Res Emitter::emit_leading_comments(BytePosition pos, bool is_end) {
  if (pos.value == 0 || !comments) return {};
  // An end position lies one past the last byte, so the lookup moves back by one; the zero test
  // above keeps this from going below 0.
  const BytePosition at = is_end ? pos - 1 : pos;
  for (const auto& c : comments->take_leading(at)) KUV_SW_TRY(write_comment(*this, c));
  return {};
}

Res Emitter::emit_trailing_comments_of_pos(BytePosition pos, bool prefix_space) {
  if (pos.value == 0 || !comments) return {};
  for (const auto& c : comments->take_trailing(pos)) {
    if (prefix_space && !config.minify) KUV_SW_TRY(writer->write_comment(" "));
    KUV_SW_TRY(write_comment(*this, c));
  }
  return {};
}

bool Emitter::has_leading_comment(const kuv_ast::Expr& expr) const {
  return kuv_utils::codegen::has_leading_comment(comments.get(), expr);
}

}  // namespace kuv_swift_codegen
