#include "kuv_ast/build.hpp"
#include "kuv_swift_transforms/names.hpp"
#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

namespace build = kuv_ast::build;

void Date::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// Only a construction whose callee is the bare name: `Date.now()`,
// `new globalThis.Date()` and the type `Date` stay as written.
void Date::visit_mut_new_expr(kuv_ast::NewExpr& e) {
  if (const kuv_ast::Ident* callee = names::ident_named(*e.callee, "Date")) {
    const kuv_common::SourceSpan span = callee->span;
    e.callee = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::MemberExpr{
        .span = span,
        .obj = build::boxed(build::ident_expr("Date", span)),
        .prop = kuv_ast::Ident::new_(kuv_common::InternedStr("init"), span),
    });
  }
  kuv_visit::visit_mut_new_expr(*this, e);
}

}  // namespace kuv_swift_transforms
