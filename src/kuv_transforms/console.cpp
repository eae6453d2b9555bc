#include "kuv_transforms/console.hpp"

#include <string>

namespace kuv_transforms {

namespace {

// The `console` identifier of a call `console.<name>(...)`, if it is one.
const kuv_ast::Ident* console_object(const kuv_ast::CallExpr& call) {
  const auto* callee = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&call.callee);
  if (callee == nullptr) return nullptr;
  const auto* member = std::get_if<kuv_ast::MemberExpr>(&**callee);
  if (member == nullptr || !std::holds_alternative<kuv_ast::Ident>(member->prop)) return nullptr;
  const auto* object = std::get_if<kuv_ast::Ident>(&*member->obj);
  if (object == nullptr || object->sym.view() != "console") return nullptr;
  return object;
}

}  // namespace

std::optional<uint32_t> Console::line_of(kuv_common::BytePosition pos) const {
  if (pos.value == 0 || !source_registry_) return std::nullopt;
  const std::optional<kuv_common::SourceLocation> location = source_registry_->lookup(pos);
  // A line of another file would be reported under this file's name.
  if (!location || location->file != file_) return std::nullopt;
  return location->line_number();
}

// Out of line, so that the walk's frame, one per link of a call chain, stays
// small.
[[gnu::noinline]] void Console::add_location(kuv_ast::CallExpr& call,
                                             const kuv_ast::Ident& object) const {
  const std::optional<uint32_t> line = line_of(object.span.lo);
  if (!line) return;
  const std::string location = " at " + file_name_ + ":" + std::to_string(*line);
  call.args.push_back(kuv_ast::ExprOrSpread{
      .spread = std::nullopt,
      .expr = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Expr(kuv_ast::Lit(kuv_ast::Str{
          .span = {},
          .value = kuv_common::InternedStr(location),
          .raw = std::nullopt,
      }))),
  });
}

void Console::visit_mut_call_expr(kuv_ast::CallExpr& call) {
  if (const kuv_ast::Ident* object = console_object(call)) add_location(call, *object);
  kuv_visit::visit_mut_call_expr(*this, call);
}

}  // namespace kuv_transforms
