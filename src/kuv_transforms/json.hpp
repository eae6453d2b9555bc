// Object literals as instances of classes. The printers write an object
// literal as an instance of the class recorded on it (`super_class`) or of
// the runtime JSON object class, so this pass
//   - turns `{...} as T` into the literal itself with T recorded as its class
//     (when `typed_literals` is on), and
//   - gives function declarations and class methods without a declared
//     return type the type of the object literal that their body returns:
//     the last top-level `return` of a bare literal or of `{...} as T` decides
//     (the JSON class, or T), wrapped as `Deferred<...>` for async functions
//     when `deferred_async` is on.
#pragma once

#include <string>
#include <utility>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class Json : public kuv_visit::VisitMutSkipTypeEntries<Json> {
 public:
  // `json_class`: the return type for a returned bare literal (may be empty).
  Json(std::string json_class, bool typed_literals, bool deferred_async)
      : json_class_(std::move(json_class)),
        typed_literals_(typed_literals),
        deferred_async_(deferred_async) {}

  void visit_mut_fn_decl(kuv_ast::FnDecl& decl);
  void visit_mut_class_method(kuv_ast::ClassMethod& method);
  void visit_mut_expr(kuv_ast::Expr& expr);

 private:
  // `expr`, a type assertion: a typed literal becomes the literal of its
  // class.
  void visit_mut_as_expr(kuv_ast::Expr& expr, kuv_ast::TsAsExpr& as);

  std::string json_class_;
  bool typed_literals_;
  bool deferred_async_;
};

namespace json {

// Sets the return type of a function that has a body and no return type
// from its top-level `return` statements, scanned from the last (see above).
void add_return_type(kuv_ast::Function& function, std::string name, bool deferred);

}  // namespace json
}  // namespace kuv_transforms
