/*
 * Records class names on object literals and infers missing return types from them. Function
 * declarations and class methods first go through a scan of their own body's statements, then
 * through the ordinary walk. That walk replaces typed assertions by their literals, which drops
 * the assertion node and its type. The scan therefore has to see a body before the walk does.
 */
#include "kuv_transforms/json.hpp"

#include <optional>
#include <vector>

#include "kuv_common/interned_str.hpp"
#include "kuv_common/shared_str.hpp"

namespace kuv_transforms {
namespace {

using kuv_common::InternedStr;

// The class that `{...} as T` names: T's identifier, when T is a plain
// (unqualified) type reference. Type arguments do not matter.
const kuv_ast::Ident* typed_literal_class(const kuv_ast::TsAsExpr& as) {
  if (std::get_if<kuv_ast::ObjectLit>(&*as.expr) == nullptr) return nullptr;
  const auto* ref = std::get_if<kuv_ast::TsTypeRef>(&*as.type_ann);
  if (ref == nullptr) return nullptr;
  return std::get_if<kuv_ast::Ident>(&ref->type_name);
}

kuv_ast::TsTypeRef type_ref(InternedStr name) {
  return kuv_ast::TsTypeRef{
      .span = {},
      .type_name = kuv_ast::Ident::new_(name, {}),
      .type_params = std::nullopt,
  };
}

}  // namespace

namespace json {

void add_return_type(kuv_ast::Function& function, std::string name, bool deferred) {
  if (function.return_type || !function.body) return;
  std::optional<InternedStr> chosen;
  const std::vector<kuv_ast::Stmt>& stmts = function.body->stmts;
  // Scanned backwards, and a return that decides nothing is passed over, so with `return {} as T;
  // return x;` the class is still T. Only the body's own statements are looked at: a return inside
  // an `if` is not seen.
  for (auto it = stmts.rbegin(); it != stmts.rend() && !chosen; ++it) {
    const auto* ret = std::get_if<kuv_ast::ReturnStmt>(&*it);
    if (ret == nullptr || !ret->arg) continue;
    const kuv_ast::Expr& arg = **ret->arg;
    if (const auto* as = std::get_if<kuv_ast::TsAsExpr>(&arg)) {
      if (const kuv_ast::Ident* cls = typed_literal_class(*as)) chosen = cls->sym;
    } else if (std::holds_alternative<kuv_ast::ObjectLit>(arg)) {
      chosen = InternedStr(name);
    }
  }
  if (!chosen) return;
  kuv_ast::TsTypeRef ref = type_ref(*chosen);
  // With `deferred` set, an async function returning `{...} as T` gets `Deferred<T>`; one that is
  // not async gets plain `T`.
  if (deferred && function.is_async) {
    std::vector<kuv_ast::Box<kuv_ast::TsType>> args;
    args.emplace_back(kuv_ast::TsType(std::move(ref)));
    ref = type_ref(InternedStr("Deferred"));
    ref.type_params = kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>(
        kuv_ast::TsTypeParamInstantiation{.span = {}, .params = std::move(args)});
  }
  function.return_type = kuv_ast::Box<kuv_ast::TsTypeAnn>(kuv_ast::TsTypeAnn{
      .span = {}, .type_ann = kuv_ast::Box<kuv_ast::TsType>(kuv_ast::TsType(std::move(ref)))});
}

}  // namespace json

void Json::visit_mut_fn_decl(kuv_ast::FnDecl& decl) {
  // Must come before the walk, which turns a returned `{...} as T` into a bare literal; the scan
  // would then choose the JSON class instead of T.
  json::add_return_type(*decl.function, json_class_, deferred_async_);
  kuv_visit::visit_mut_fn_decl(*this, decl);
}

void Json::visit_mut_class_method(kuv_ast::ClassMethod& method) {
  json::add_return_type(*method.function, json_class_, deferred_async_);
  kuv_visit::visit_mut_class_method(*this, method);
}

void Json::visit_mut_expr(kuv_ast::Expr& expr) {
  if (auto* as = std::get_if<kuv_ast::TsAsExpr>(&expr)) {
    visit_mut_as_expr(expr, *as);
  } else {
    kuv_visit::visit_mut_expr(*this, expr);
  }
}

// Out of line, so that the walk's frame, one per level of an expression,
// stays small.
[[gnu::noinline]] void Json::visit_mut_as_expr(kuv_ast::Expr& expr, kuv_ast::TsAsExpr& as) {
  const kuv_ast::Ident* cls = typed_literals_ ? typed_literal_class(as) : nullptr;
  if (cls == nullptr) {
    // The assertion stays; its type is not walked.
    visit_mut_expr(*as.expr);
    return;
  }
  // The literal is moved out and the name read before `expr` is assigned, since that assignment
  // destroys the assertion holding both.
  kuv_ast::ObjectLit lit = std::move(std::get<kuv_ast::ObjectLit>(*as.expr));
  lit.super_class = kuv_ast::NodeText(cls->sym.view());
  expr = std::move(lit);
  // Walks the literal in its new place, so that typed literals nested in its property values are
  // converted too.
  kuv_visit::visit_mut_object_lit(*this, std::get<kuv_ast::ObjectLit>(expr));
}

}  // namespace kuv_transforms
