/*
 * Replaces each alias of an object type, such as `type P = { a: string }`, with a class
 * declaration of the same name. The visitor finds the alias inside a module item, moves its name
 * and type literal into `create_class_by_typealias`, and overwrites the item with the result.
 * Property and method signatures become class members there, and the base class and callback type
 * names come from the pass's settings. The conversion consumes the alias, so nothing may read it
 * afterwards.
 */
#include "kuv_transforms/typealias.hpp"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_transforms/namespace_items.hpp"

namespace kuv_transforms {
namespace typealias {
namespace {

// The identifier key of a signature, or null for a string, number or other
// key (those produce no member).
kuv_ast::Ident* ident_key(kuv_ast::Box<kuv_ast::Expr>& key) {
  return std::get_if<kuv_ast::Ident>(&key->base());
}

// Tests the outermost type alone: `() => void` counts, while a union that contains it does not.
bool is_function_type(const kuv_ast::TsTypeAnn& ann) {
  return std::holds_alternative<kuv_ast::TsFnOrConstructorType>(ann.type_ann->base());
}

// A property typed as a function, such as `done: () => void`, gets `callback_class` as its type,
// and the function's parameters and result are dropped. Other types move over unchanged, so a
// nested type literal stays a type literal. A property without a type stays without one.
kuv_ast::ClassMember property(std::string_view callback_class, kuv_ast::TsPropertySignature& sig,
                              kuv_ast::Ident key) {
  std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>> type_ann = std::move(sig.type_ann);
  if (type_ann && is_function_type(**type_ann)) {
    // Copied out first, because the annotation it belongs to is replaced below.
    const kuv_common::SourceSpan span = (*type_ann)->span;
    kuv_ast::TsType callback = kuv_ast::TsTypeRef{
        .span = span,
        .type_name = kuv_ast::Ident::new_(kuv_common::InternedStr(callback_class), span),
        .type_params = std::nullopt,
    };
    type_ann = kuv_ast::Box<kuv_ast::TsTypeAnn>(kuv_ast::TsTypeAnn{
        .span = span, .type_ann = kuv_ast::Box<kuv_ast::TsType>(std::move(callback))});
  }
  return kuv_ast::ClassProp{
      .span = sig.span,
      .key = std::move(key),
      .value = std::nullopt,
      .type_ann = std::move(type_ann),
      .is_optional = sig.optional,
      .readonly = sig.readonly,
  };
}

// The result has no body, and its return type is moved out of the signature, so each signature can
// be converted once.
kuv_ast::ClassMember method(kuv_ast::TsMethodSignature& sig, kuv_ast::Ident key) {
  // Only plain named parameters carry over; destructured and rest ones have
  // no single name to give the method's parameter.
  std::vector<kuv_ast::Param> params;
  for (kuv_ast::TsFnParam& param : sig.params) {
    auto* binding = std::get_if<kuv_ast::BindingIdent>(&param.base());
    // `f(a, { b }, ...c)` therefore becomes a method with the single parameter `a`.
    if (binding == nullptr) continue;
    const kuv_common::SourceSpan span = binding->id.span;
    params.push_back(kuv_ast::Param{.span = span, .pat = std::move(*binding)});
  }
  return kuv_ast::ClassMethod{
      .span = sig.span,
      .key = std::move(key),
      .function = kuv_ast::Box<kuv_ast::Function>(kuv_ast::Function{
          .params = std::move(params),
          .span = sig.span,
          .body = std::nullopt,
          .return_type = std::move(sig.type_ann),
      }),
      .kind = kuv_ast::MethodKind::Method,
      .is_optional = sig.optional,
  };
}

// The alias of a module item that qualifies: a type-literal alias, declared
// plainly or exported.
kuv_ast::TsTypeAliasDecl* object_alias(kuv_ast::ModuleItem& item) {
  // The pointer returned points into `item` and dangles once the item is overwritten. Null means
  // the item is to be left as it is.
  kuv_ast::Decl* decl = nullptr;
  if (auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base())) {
    decl = std::get_if<kuv_ast::Decl>(&stmt->base());
  } else if (auto* module_decl = std::get_if<kuv_ast::ModuleDecl>(&item.base())) {
    if (auto* exported = std::get_if<kuv_ast::ExportDecl>(&module_decl->base())) {
      decl = &exported->decl;
    }
  }
  if (decl == nullptr) return nullptr;
  auto* alias = std::get_if<kuv_ast::Box<kuv_ast::TsTypeAliasDecl>>(&decl->base());
  if (alias == nullptr) return nullptr;
  // The caller takes the type out with `std::get<TsTypeLit>`, which would throw for an alias of
  // any other type, such as `type Id = string`.
  if (!std::holds_alternative<kuv_ast::TsTypeLit>((*alias)->type_ann->base())) return nullptr;
  return alias->get();
}

}  // namespace

kuv_ast::Decl create_class_by_typealias(std::string_view callback_class,
                                        std::string_view base_class, bool call_base_constructor,
                                        kuv_ast::Ident ident, kuv_ast::TsTypeLit literal) {
  std::vector<kuv_ast::ClassMember> body;
  // Members keep their source order. Elements other than property and method signatures, and
  // signatures whose key is not an identifier, add nothing to the class.
  for (kuv_ast::TsTypeElement& member : literal.members) {
    if (auto* sig = std::get_if<kuv_ast::TsPropertySignature>(&member.base())) {
      if (kuv_ast::Ident* key = ident_key(sig->key)) {
        body.push_back(property(callback_class, *sig, std::move(*key)));
      }
    } else if (auto* sig = std::get_if<kuv_ast::TsMethodSignature>(&member.base())) {
      if (kuv_ast::Ident* key = ident_key(sig->key)) body.push_back(method(*sig, std::move(*key)));
    }
  }
  // The superclass is either the bare name or, with `call_base_constructor`, a call without
  // arguments: `Base` or `Base()`. The name has an empty span, having no place in the source.
  kuv_ast::Expr base = kuv_ast::Ident::new_(kuv_common::InternedStr(base_class), {});
  if (call_base_constructor) {
    base = kuv_ast::CallExpr{.callee = kuv_ast::Box<kuv_ast::Expr>(std::move(base)),
                             .args = {},
                             .type_args = std::nullopt};
  }
  // Every class built here carries this decorator, which sets it apart from a class written out in
  // the source.
  std::vector<kuv_ast::Decorator> decorators;
  decorators.push_back(kuv_ast::Decorator{.expr = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Ident::new_(
                                              kuv_common::InternedStr("TypeAlias"), {}))});
  return kuv_ast::ClassDecl{
      .ident = std::move(ident),
      .declare = false,
      .class_ = kuv_ast::Box<kuv_ast::Class>(kuv_ast::Class{
          .span = literal.span,
          .decorators = std::move(decorators),
          .body = std::move(body),
          .companion = {},
          .super_class = kuv_ast::Box<kuv_ast::Expr>(std::move(base)),
      }),
  };
}

}  // namespace typealias

void TypeAlias::visit_mut_module(kuv_ast::Module& module) {
  kuv_visit::visit_mut_module(*this, module);
}

void TypeAlias::visit_mut_module_item(kuv_ast::ModuleItem& item) {
  // Namespace bodies first; nothing else can hold a module item.
  if (is_namespace_item(item)) kuv_visit::visit_mut_module_item(*this, item);
  kuv_ast::TsTypeAliasDecl* alias = typealias::object_alias(item);
  if (alias == nullptr) return;
  // The alias's `export`, `declare` and type parameters are dropped.
  kuv_ast::Decl decl = typealias::create_class_by_typealias(
      callback_class_, base_class_, call_base_constructor_, std::move(alias->id),
      std::get<kuv_ast::TsTypeLit>(std::move(alias->type_ann->base())));
  // The name and the literal were moved into `decl` beforehand, so replacing the item, which
  // destroys the old alias, loses nothing the class needs. An exported alias also ends up as a
  // plain statement.
  item = kuv_ast::Stmt(std::move(decl));
}

}  // namespace kuv_transforms
