// Turning the planned modules into bundles.
#pragma once

#include "kuv_ast/ast.hpp"

namespace kuv_bundler {

// Turns the entry's exported declarations into plain ones: the print chain
// drops export declarations whole, and a bundle's entry keeps what it
// declares. `export default class C {}` becomes `class C {}`, and a named default
// function likewise.
void unwrap_exports(kuv_ast::Module& module);

}  // namespace kuv_bundler
