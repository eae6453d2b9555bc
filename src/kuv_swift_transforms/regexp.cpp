#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_swift_transforms/names.hpp"
#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

namespace build = kuv_ast::build;

namespace {

kuv_ast::ExprOrSpread str_arg(std::string_view text) {
  return build::arg(build::str_expr(kuv_common::InternedStr(text)));
}

}  // namespace

void RegExp::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void RegExp::visit_mut_ident(kuv_ast::Ident& i) { names::rename(i, "RegExp", "KUVRegExp"); }

namespace {

// The pattern and the flags are passed on exactly as written between and
// after the slashes; the runtime class interprets them. Out of line, so that
// the walk's frame, one per level of an expression, stays small.
[[gnu::noinline]] void construct_regexp(kuv_ast::Expr& e, const kuv_ast::Regex& regex) {
  std::vector<kuv_ast::ExprOrSpread> args;
  args.push_back(str_arg(regex.exp.view()));
  args.push_back(str_arg(regex.flags.view()));
  kuv_ast::NewExpr construct{
      .span = regex.span,
      .callee = build::boxed(build::ident_expr("KUVRegExp")),
      .args = std::move(args),
      .type_args = std::nullopt,
  };
  e = std::move(construct);
}

}  // namespace

void RegExp::visit_mut_expr(kuv_ast::Expr& e) {
  const auto* lit = std::get_if<kuv_ast::Lit>(&e);
  const auto* regex = lit != nullptr ? std::get_if<kuv_ast::Regex>(lit) : nullptr;
  if (regex != nullptr) construct_regexp(e, *regex);
  kuv_visit::visit_mut_expr(*this, e);
}

}  // namespace kuv_swift_transforms
