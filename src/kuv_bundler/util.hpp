// The two small tree builders of every linking step: a declarator that
// binds a name to a value, and the one-declarator `const` statement that
// holds it. Statements the linker makes carry its own context on their span,
// which is how later steps tell them from the modules' own.
#pragma once

#include <string>
#include <string_view>

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_common/span.hpp"

namespace kuv_bundler {

// `target = value`: the target's text and context on an empty span, no type,
// the value as given (an `Id` becomes an identifier on an empty span, an
// identifier keeps its own span).
kuv_ast::VarDeclarator assign_to(kuv_ast::Expr value, const Id& target);
kuv_ast::VarDeclarator assign_to(const Id& value, const Id& target);
kuv_ast::VarDeclarator assign_to(const kuv_ast::Ident& value, const Id& target);

// `const <declarator>;` on an empty span in `ctxt`.
kuv_ast::ModuleItem into_module_item(kuv_ast::VarDeclarator declarator,
                                     kuv_common::HygieneContext ctxt);

// The source string of an import declaration, of an `export { ... } from`
// or of an `export * from`: what names another module's file. None for
// every other item.
kuv_ast::Str* import_source(kuv_ast::ModuleItem& item);
const kuv_ast::Str* import_source(const kuv_ast::ModuleItem& item);

// The empty context with a fresh mark of the installed hygiene globals
// applied: a context no other name has.
kuv_common::HygieneContext fresh_context();

// The name a merged module is recorded under: the text as given.
inline std::string adjust_canonicalization(std::string_view text) { return std::string(text); }

}  // namespace kuv_bundler
