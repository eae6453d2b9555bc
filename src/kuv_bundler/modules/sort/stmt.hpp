// Statement ordering: the item lists of a group of modules that depend on
// each other, put into one list.
#pragma once

#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/span.hpp"

namespace kuv_bundler {

// One list holding every item of `lists` exactly once. Items whose span
// carries `link_ctxt` are the ones the linker made.
//
// For now this only concatenates the lists in the order given (module
// ordering hands them over in the reverse of a group's order). Ordering the
// statements by what each needs at load time is still to come; it is the
// one place that will then fail (an export specifier naming a string).
kuv::Result<std::vector<kuv_ast::ModuleItem>> sort_stmts(
    kuv_common::HygieneContext link_ctxt, std::vector<std::vector<kuv_ast::ModuleItem>> lists);

}  // namespace kuv_bundler
