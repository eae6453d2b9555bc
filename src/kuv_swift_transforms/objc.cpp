#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_swift_transforms/names.hpp"
#include "kuv_swift_transforms/passes.hpp"
#include "kuv_transforms/component_case.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_swift_transforms {

namespace build = kuv_ast::build;

namespace {

using kuv_common::InternedStr;

// The class declaration of a top-level item: a plain statement or an export
// of the declaration (a default export is a class expression and does not
// count).
kuv_ast::ClassDecl* top_level_class(kuv_ast::ModuleItem& item) {
  kuv_ast::Decl* decl = kuv_utils::top_level_decl(item);
  return decl != nullptr ? std::get_if<kuv_ast::ClassDecl>(decl) : nullptr;
}

// An object type alias made class: exactly one decorator, `TypeAlias`.
bool is_type_alias_class(const kuv_ast::ClassDecl& decl) {
  const std::vector<kuv_ast::Decorator>& decorators = decl.class_->decorators;
  return decorators.size() == 1 && names::ident_named(*decorators[0].expr, "TypeAlias") != nullptr;
}

// The class names that get an explicit Objective-C name: type alias classes
// and the local names of export lists, in module order.
std::vector<std::string> exposed_names(kuv_ast::Module& m) {
  std::vector<std::string> names;
  for (kuv_ast::ModuleItem& item : m.body) {
    if (const kuv_ast::ClassDecl* decl = top_level_class(item)) {
      if (is_type_alias_class(*decl)) names.push_back(decl->ident.sym.str());
      continue;
    }
    const auto* module_decl = std::get_if<kuv_ast::ModuleDecl>(&item);
    const auto* list =
        module_decl != nullptr ? std::get_if<kuv_ast::NamedExport>(module_decl) : nullptr;
    if (list == nullptr) continue;
    for (const kuv_ast::ExportSpecifier& specifier : list->specifiers) {
      const auto* named = std::get_if<kuv_ast::ExportNamedSpecifier>(&specifier);
      const auto* local = named != nullptr ? std::get_if<kuv_ast::Ident>(&named->orig) : nullptr;
      if (local != nullptr) names.push_back(local->sym.str());
    }
  }
  return names;
}

// `static s_<name>(params) { return <name>(args); }` for a top-level
// function: parameters that are not plain names are left out of both
// lists, and a parameter named like the function is renamed `<name>$1` so
// that the call still reaches the function.
kuv_ast::ClassMember wrapper(const kuv_ast::FnDecl& decl) {
  const kuv_ast::Function& fn = *decl.function;
  const std::string_view name = decl.ident.sym.view();
  std::vector<kuv_ast::Param> params;
  std::vector<kuv_ast::ExprOrSpread> args;
  for (const kuv_ast::Param& p : fn.params) {
    if (!std::holds_alternative<kuv_ast::BindingIdent>(p.pat)) continue;
    kuv_ast::Param copy = p;
    kuv_ast::Ident& id = std::get<kuv_ast::BindingIdent>(copy.pat).id;
    if (id.sym.view() == name) id.sym = InternedStr(std::string(name) + "$1");
    args.push_back(build::arg(build::ident_expr(id.sym, id.span)));
    params.push_back(std::move(copy));
  }
  auto call = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::CallExpr{
      .span = {},
      .callee = kuv_ast::Box<kuv_ast::Expr>(decl.ident),
      .args = std::move(args),
      .type_args = std::nullopt,
  });
  if (fn.is_async) {
    call = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::AwaitExpr{.span = {}, .arg = std::move(call)});
  }
  std::vector<kuv_ast::Stmt> body;
  body.push_back(kuv_ast::ReturnStmt{.span = {}, .arg = std::move(call)});
  return kuv_ast::ClassMethod{
      .span = {},
      .key = kuv_ast::Ident::new_(InternedStr("s_" + std::string(name)), {}),
      .function = kuv_ast::Box<kuv_ast::Function>(kuv_ast::Function{
          .params = std::move(params),
          .decorators = fn.decorators,
          .span = {},
          .body = kuv_ast::BlockStmt{.span = {}, .stmts = std::move(body)},
          .is_generator = fn.is_generator,
          .is_async = fn.is_async,
          .type_params = fn.type_params,
          .return_type = fn.return_type,
      }),
      .kind = kuv_ast::MethodKind::Method,
      .is_static = true,
      .accessibility = std::nullopt,
  };
}

// Wrappers of the functions declared as plain top-level statements (not
// exported), in module order.
std::vector<kuv_ast::ClassMember> wrappers(const kuv_ast::Module& m) {
  std::vector<kuv_ast::ClassMember> out;
  for (const kuv_ast::ModuleItem& item : m.body) {
    const auto* stmt = std::get_if<kuv_ast::Stmt>(&item);
    const auto* decl = stmt != nullptr ? std::get_if<kuv_ast::Decl>(stmt) : nullptr;
    const auto* fn = decl != nullptr ? std::get_if<kuv_ast::FnDecl>(decl) : nullptr;
    if (fn != nullptr) out.push_back(wrapper(*fn));
  }
  return out;
}

kuv_ast::ModuleItem wrapper_class(std::vector<kuv_ast::ClassMember> members) {
  return kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::ClassDecl{
      .ident = kuv_ast::Ident::new_(InternedStr("IndexSwift"), {}),
      .declare = false,
      .class_ = kuv_ast::Box<kuv_ast::Class>(kuv_ast::Class{
          .span = {},
          .decorators = {},
          .body = std::move(members),
      }),
  }));
}

template <class Member>
void make_public(Member& member) {
  if (!member.accessibility) member.accessibility = kuv_ast::Accessibility::Public;
}

}  // namespace

namespace objc {

void create_objc(kuv_ast::ClassDecl& decl, std::string prefix,
                 const std::vector<std::string>& exposed) {
  kuv_ast::Class& cls = *decl.class_;
  // A generic class cannot be seen from Objective-C at all.
  if (cls.type_params) return;
  if (!cls.super_class) cls.super_class = build::boxed(build::ident_expr("NSObject"));

  const std::string_view name = decl.ident.sym.view();
  kuv_ast::Box<kuv_ast::Expr> objc = build::boxed(build::ident_expr("objc"));
  if (std::ranges::find(exposed, name) != exposed.end()) {
    std::vector<kuv_ast::ExprOrSpread> args;
    args.push_back(
        build::arg(build::ident_expr(prefix + kuv_transforms::component::upper_case_first(name))));
    objc = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::CallExpr{
        .span = {}, .callee = std::move(objc), .args = std::move(args), .type_args = std::nullopt});
  }
  cls.decorators.push_back(kuv_ast::Decorator{.span = {}, .expr = std::move(objc)});
  cls.decorators.push_back(
      kuv_ast::Decorator{.span = {}, .expr = build::boxed(build::ident_expr("objcMembers"))});

  // Private names, index signatures, static blocks and empty members have no
  // access to give.
  for (kuv_ast::ClassMember& member : cls.body) {
    if (auto* ctor = std::get_if<kuv_ast::Constructor>(&member)) {
      make_public(*ctor);
    } else if (auto* method = std::get_if<kuv_ast::ClassMethod>(&member)) {
      make_public(*method);
    } else if (auto* prop = std::get_if<kuv_ast::ClassProp>(&member)) {
      make_public(*prop);
    }
  }
}

}  // namespace objc

void Objc::visit_mut_module(kuv_ast::Module& m) {
  std::vector<std::string> exposed = exposed_names(m);
  if (std::vector<kuv_ast::ClassMember> members = wrappers(m); !members.empty()) {
    m.body.push_back(wrapper_class(std::move(members)));
    exposed.emplace_back("IndexSwift");
  }
  for (kuv_ast::ModuleItem& item : m.body) {
    if (kuv_ast::ClassDecl* decl = top_level_class(item))
      objc::create_objc(*decl, prefix_, exposed);
  }
  // Nothing below the top level changes: no further walk.
}

}  // namespace kuv_swift_transforms
