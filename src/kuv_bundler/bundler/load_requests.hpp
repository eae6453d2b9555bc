// The modules a module has evaluated before its own body runs, and the order
// in which a program's modules run their bodies.
//
// A module asks for the modules its import and re-export declarations name,
// in the order they are written; a module already on the way (a cycle) is
// not asked again. An import that brings only types, or whose bindings no
// value reads, asks for nothing: it is erased from the program that runs, as
// `import type` and `export type … from` are. Where modules import each
// other, this order decides which of them runs its effects first, and the
// bundle keeps it.
#pragma once

#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_bundler {

// The source texts of `module`'s import and re-export declarations: those
// that ask for their module at load, in written order, and those erased
// from the program that runs; each once in its list.
struct LoadRequestSources {
  std::vector<kuv_common::InternedStr> asked;
  std::vector<kuv_common::InternedStr> erased;
};
LoadRequestSources load_request_sources(const kuv_ast::Module& module);

}  // namespace kuv_bundler
