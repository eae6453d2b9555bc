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

// A comment that would end the line after a keyword such as "return".
bool breaks_line(const kuv_common::SourceComment& c) {
  if (c.kind == kuv_common::CommentKind::Line) return true;
  const std::string_view text = c.text.view();
  return text.find_first_of("\n\r") != std::string_view::npos ||
         text.find("\u2028") != std::string_view::npos ||
         text.find("\u2029") != std::string_view::npos;
}

}  // namespace

Res Emitter::emit_leading_comments(BytePosition pos, bool is_end) {
  if (pos.value == 0 || !comments) return {};
  const BytePosition at = is_end ? pos - 1 : pos;
  for (const auto& c : comments->take_leading(at)) KUV_KT_TRY(write_comment(*this, c));
  return {};
}

Res Emitter::emit_trailing_comments_of_pos(BytePosition pos, bool prefix_space) {
  if (pos.value == 0 || !comments) return {};
  for (const auto& c : comments->take_trailing(pos)) {
    if (prefix_space && !config.minify) KUV_KT_TRY(writer->write_comment(" "));
    KUV_KT_TRY(write_comment(*this, c));
  }
  return {};
}

bool Emitter::has_leading_comment(const kuv_ast::Expr& expr) const {
  if (!comments) return false;
  using K = kuv_ast::Expr::Kind;
  const kuv_ast::Expr* e = &expr;
  while (true) {
    const SourceSpan span = e->span();
    for (const auto& c : comments->get_leading(span.lo)) {
      if (breaks_line(c)) return true;
    }
    switch (e->kind()) {
      case K::Bin:
        e = &*std::get<kuv_ast::BinExpr>(*e).left;
        break;
      case K::Member:
        e = &*std::get<kuv_ast::MemberExpr>(*e).obj;
        break;
      case K::Cond:
        e = &*std::get<kuv_ast::CondExpr>(*e).test;
        break;
      case K::Seq: {
        const auto& seq = std::get<kuv_ast::SeqExpr>(*e);
        if (seq.exprs.empty()) return false;
        e = &*seq.exprs.front();
        break;
      }
      case K::Call: {
        const auto& call = std::get<kuv_ast::CallExpr>(*e);
        if (call.callee.kind() != kuv_ast::Callee::Kind::Expr) {
          return comments->has_leading(span.lo);
        }
        e = &*std::get<kuv_ast::Box<kuv_ast::Expr>>(call.callee);
        break;
      }
      case K::SuperProp:
        return comments->has_leading(span.lo);
      case K::Assign: {
        if (comments->has_leading(span.lo)) return true;
        const auto& assign = std::get<kuv_ast::AssignExpr>(*e);
        if (assign.left.kind() != kuv_ast::PatOrExpr::Kind::Expr) return false;
        e = &*std::get<kuv_ast::Box<kuv_ast::Expr>>(assign.left);
        break;
      }
      default:
        return false;
    }
  }
}

}  // namespace kuv_kotlin_codegen
