/*
 * Moves the types of `$watch` handler parameters out of the parameter list and into `let`
 * declarations at the head of the handler body. The visitor recognises the call and the handler
 * form, the adapter for that form checks the parameter count, and both adapters share one
 * insertion routine, which has `pat_to_decl` rewrite each pattern. The walk enters the call after
 * the rewrite, so it also reaches the inserted declarations and `$watch` calls nested in the
 * handler.
 */
#include "kuv_transforms/watch_call_expr.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "kuv_common/interned_str.hpp"

namespace kuv_transforms {
namespace watch {
namespace {

using kuv_common::InternedStr;

// The support object's conversion for a parameter type (`convert` + name),
// empty when the type has none and is asserted instead.
std::string_view conversion_name(const kuv_ast::TsType& type) {
  // The element type plays no part: `string[]` gives "Array", while the reference `Array<string>`
  // reaches the name list below, matches nothing there and is asserted.
  if (std::holds_alternative<kuv_ast::TsArrayType>(type)) return "Array";
  if (const auto* keyword = std::get_if<kuv_ast::TsKeywordType>(&type)) {
    switch (keyword->kind) {
      case kuv_ast::TsKeywordTypeKind::TsNumberKeyword:
        return "Number";
      case kuv_ast::TsKeywordTypeKind::TsBooleanKeyword:
        return "Bool";
      case kuv_ast::TsKeywordTypeKind::TsStringKeyword:
        return "String";
      default:
        return {};
    }
  }
  const auto* ref = std::get_if<kuv_ast::TsTypeRef>(&type);
  if (ref == nullptr) return {};
  const auto* name = std::get_if<kuv_ast::Ident>(&ref->type_name);
  if (name == nullptr) return {};
  const std::string_view text = name->sym.view();
  if (text == "Number" || text == "NSNumber") return "Number";
  if (text == "Boolean") return "Bool";
  // These names serve as their own suffix, so the view comes from the type's symbol and not from a
  // literal. The caller has to keep the type node until the view has been used.
  if (text == "String" || text == "Double" || text == "Float" || text == "Int") return text;
  return {};
}

kuv_ast::Box<kuv_ast::Expr> convert_call(std::string_view conversion, kuv_ast::Ident arg) {
  std::vector<kuv_ast::ExprOrSpread> args;
  args.push_back(kuv_ast::ExprOrSpread{.spread = std::nullopt,
                                       .expr = kuv_ast::Box<kuv_ast::Expr>(std::move(arg))});
  kuv_ast::MemberExpr callee{
      .span = {},
      .obj = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Ident::new_(InternedStr("KUViOS"), {})),
      .prop = kuv_ast::Ident::new_(InternedStr("convert" + std::string(conversion)), {}),
  };
  return kuv_ast::Box<kuv_ast::Expr>(kuv_ast::CallExpr{
      .span = {},
      .callee = kuv_ast::Box<kuv_ast::Expr>(std::move(callee)),
      .args = std::move(args),
      .type_args = std::nullopt,
  });
}

// Declarations land at the head of the body in parameter order.
void insert_decls(kuv_ast::Pat* first, kuv_ast::Pat* second, std::vector<kuv_ast::Stmt>& stmts,
                  bool is_ios) {
  // `at` advances on insertion, not per parameter: for `(a: string, b: number)` the declarations
  // go to 0 and 1, but if `a` has no type, that of `b` goes to 0.
  size_t at = 0;
  for (kuv_ast::Pat* pat : {first, second}) {
    if (pat == nullptr) continue;
    if (std::optional<kuv_ast::Stmt> decl = pat_to_decl(*pat, is_ios)) {
      stmts.insert(stmts.begin() + static_cast<std::ptrdiff_t>(at++), std::move(*decl));
    }
  }
}

}  // namespace

std::optional<kuv_ast::Stmt> pat_to_decl(kuv_ast::Pat& pat, bool is_ios) {
  auto* binding = std::get_if<kuv_ast::BindingIdent>(&pat);
  // A destructured parameter or one with a default value is no `BindingIdent`, so it stays as
  // written, as does an untyped name.
  if (binding == nullptr || !binding->type_ann) return std::nullopt;
  // Name and type must be taken out before `pat` is overwritten, because `binding` points into
  // `pat`. The old identifier then names the `let`, so the handler's statements go on using the
  // name they were written with.
  kuv_ast::Ident former = binding->id;
  kuv_ast::Box<kuv_ast::TsType> type = std::move((*binding->type_ann)->type_ann);
  const kuv_ast::Ident renamed =
      kuv_ast::Ident::new_(InternedStr("__" + former.sym.str()), kuv_common::SourceSpan{});
  pat = kuv_ast::BindingIdent::from(renamed);

  // With `v: number[]`, iOS yields `KUViOS.convertArray(__v)` and other targets `__v as number[]`.
  // The type is moved away only in the branch where `conversion` is empty, so the view is not used
  // after its source has gone.
  const std::string_view conversion = is_ios ? conversion_name(*type) : std::string_view();
  kuv_ast::Box<kuv_ast::Expr> init = !conversion.empty()
                                         ? convert_call(conversion, renamed)
                                         : kuv_ast::Box<kuv_ast::Expr>(kuv_ast::TsAsExpr{
                                               .span = {},
                                               .expr = kuv_ast::Box<kuv_ast::Expr>(renamed),
                                               .type_ann = std::move(type),
                                           });
  std::vector<kuv_ast::VarDeclarator> decls;
  decls.push_back(kuv_ast::VarDeclarator{
      .span = {},
      .name = kuv_ast::BindingIdent::from(std::move(former)),
      .init = std::move(init),
      .definite = false,
  });
  return kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::VarDecl{
      .span = {}, .kind = kuv_ast::VarDeclKind::Let, .declare = false, .decls = std::move(decls)}));
}

void params_to_stmts(std::vector<kuv_ast::Param>& params, std::vector<kuv_ast::Stmt>& stmts,
                     bool is_ios) {
  if (params.empty() || params.size() > 2) return;
  insert_decls(&params[0].pat, params.size() == 2 ? &params[1].pat : nullptr, stmts, is_ios);
}

void pats_to_stmts(std::vector<kuv_ast::Pat>& pats, std::vector<kuv_ast::Stmt>& stmts,
                   bool is_ios) {
  if (pats.empty() || pats.size() > 2) return;
  insert_decls(&pats[0], pats.size() == 2 ? &pats[1] : nullptr, stmts, is_ios);
}

}  // namespace watch

void WatchCallExpr::visit_mut_call_expr(kuv_ast::CallExpr& call) {
  const auto* callee = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&call.callee);
  const auto* member = callee != nullptr ? std::get_if<kuv_ast::MemberExpr>(&**callee) : nullptr;
  const auto* prop = member != nullptr ? std::get_if<kuv_ast::Ident>(&member->prop) : nullptr;
  if (prop != nullptr && prop->sym.view() == "$watch" && call.args.size() == 2) {
    kuv_ast::Expr& handler = *call.args[1].expr;
    if (auto* arrow = kuv_ast::get_node_if<kuv_ast::ArrowExpr>(&handler)) {
      // An arrow whose body is a bare expression has no statement list to take the declarations,
      // so its parameters keep their types.
      if (auto* body = std::get_if<kuv_ast::BlockStmt>(&arrow->body)) {
        watch::pats_to_stmts(arrow->params, body->stmts, is_ios_);
      }
    } else if (auto* fn = std::get_if<kuv_ast::FnExpr>(&handler);
               fn != nullptr && fn->function->body) {
      watch::params_to_stmts(fn->function->params, fn->function->body->stmts, is_ios_);
    }
  }
  // Runs for each call, matching or not; without it the walk would stop at the outermost call. The
  // handler's renamed parameters carry no type by now, so nothing is moved twice.
  kuv_visit::visit_mut_call_expr(*this, call);
}

}  // namespace kuv_transforms
