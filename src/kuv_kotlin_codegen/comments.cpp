#include "kuv_kotlin_codegen/emitter.hpp"

// Comments: the store hands each one out once (taking removes it), so a
// comment asked for by several nested printers is written by the first.
namespace kuv_kotlin_codegen {

namespace {

Res write_comment(Emitter& e, const kuv_common::SourceComment& c) {
  KUV_KT_TRY(e.srcmap(c.span.lo));
  if (c.kind == kuv_common::CommentKind::Block) {
    KUV_KT_TRY(e.writer->write_comment("/*"));
    KUV_KT_TRY(e.writer->write_comment(c.text.view()));
    if (c.span.hi.value > 2) KUV_KT_TRY(e.writer->add_srcmap(c.span.hi - 2));
    KUV_KT_TRY(e.writer->write_comment("*/"));
    return e.formatting_space();
  }
  KUV_KT_TRY(e.writer->write_comment("//"));
  KUV_KT_TRY(e.writer->write_comment(c.text.view()));
  KUV_KT_TRY(e.srcmap(c.span.hi));
  return e.writer->write_line();
}

}  // namespace

bool Emitter::has_leading_comment(const kuv_ast::Expr& expr) const {
  return kuv_utils::codegen::has_leading_comment(comments.get(), expr);
}

// The printers both emitters share.
#include "kuv_utils/printer_comments.inc"

}  // namespace kuv_kotlin_codegen
