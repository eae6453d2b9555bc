// Putting the modules of one merged entry into one item list, each after the
// modules it depends on (`Modules::sort` does this after it has put every
// module's prepended and appended items in place).
#pragma once

#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_bundler/modules/module_order.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_common/span.hpp"

namespace kuv_bundler {

// Whether the item is the empty statement (an empty block is not).
bool is_empty_stmt(const kuv_ast::ModuleItem& item);

// The items of `modules`, ordered by `ModuleOrder` from a queue of the
// modules in the order their bodies run (`run.ranks`), then `entry`, then
// the modules in their list order. Each group takes the items of its
// modules in the order they run (modules without a rank last, from last id
// to first), without empty statements; a group of one module that depends
// on nothing keeps its items as they are, any other goes through
// `sort_stmts`. Ids without a module add nothing, and a module's items are
// taken once: the modules are left with empty bodies.
kuv_common::Result<std::vector<kuv_ast::ModuleItem>> order_modules(
    kuv_common::HygieneContext link_ctxt, ModuleId entry,
    kuv_common::OrderedMap<ModuleId, kuv_ast::Module>& modules, const ModuleGraph& graph,
    const RunOrder& run);

}  // namespace kuv_bundler
