#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

namespace build = kuv_ast::build;

void AsyncAvailable::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// The arguments are identifiers holding the attribute's text as it prints
// (`iOS 13.0.0`, `*`), not strings: the printer writes identifiers as they
// are.
void AsyncAvailable::visit_mut_function(kuv_ast::Function& f) {
  if (f.is_async) {
    std::vector<kuv_ast::ExprOrSpread> args;
    args.push_back(build::arg(build::ident_expr("iOS 13.0.0")));
    args.push_back(build::arg(build::ident_expr("*")));
    f.decorators.push_back(kuv_ast::Decorator{
        .span = {},
        .expr = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::CallExpr{
            .span = {},
            .callee = build::boxed(build::ident_expr("available")),
            .args = std::move(args),
            .type_args = std::nullopt,
        }),
    });
  }
  kuv_visit::visit_mut_function(*this, f);
}

}  // namespace kuv_swift_transforms
