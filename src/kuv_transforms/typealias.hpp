// TypeAlias: a plugin describes the shape of its JSON-like values with
// object type aliases (`type Options = { name: string }`). Each alias whose
// right-hand side is a type literal, at the top level of the module or of a
// namespace, becomes a class of the same name: one property per property
// signature, one body-less method per method signature, function-typed
// properties typed as the runtime callback class. The class extends the
// configured base class and carries the single decorator `TypeAlias`, by
// which the printers recognise it. Aliases in statement lists stay.
#pragma once

#include <string>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class TypeAlias : public kuv_visit::VisitMutSkipTypeEntries<TypeAlias> {
 public:
  // `call_base_constructor`: the extends clause is the call `Base()` rather
  // than the name `Base`.
  TypeAlias(std::string callback_class, std::string base_class, bool call_base_constructor)
      : callback_class_(std::move(callback_class)),
        base_class_(std::move(base_class)),
        call_base_constructor_(call_base_constructor) {}

  void visit_mut_module(kuv_ast::Module& module);
  void visit_mut_module_item(kuv_ast::ModuleItem& item);

  const std::string& callback_class() const { return callback_class_; }
  const std::string& base_class() const { return base_class_; }
  bool call_base_constructor() const { return call_base_constructor_; }

 private:
  std::string callback_class_;
  std::string base_class_;
  bool call_base_constructor_;
};

namespace typealias {

// The class declaration that stands for the alias `ident` of `literal`.
kuv_ast::Decl create_class_by_typealias(std::string_view callback_class,
                                        std::string_view base_class, bool call_base_constructor,
                                        kuv_ast::Ident ident, kuv_ast::TsTypeLit literal);

}  // namespace typealias
}  // namespace kuv_transforms
