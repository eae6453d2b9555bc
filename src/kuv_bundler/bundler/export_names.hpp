// The names a bundle exports, given to its bindings. Only the entry's
// exports are left in a bundle, and the host calls them by their names, but
// the printed outputs keep no export lists: a binding exported under a name
// other than its own must print under that name. So before hygiene, a
// binding that `export { h as k }` exports under one other name takes that
// name (every reference follows it); a variable exported under several
// names keeps the first and gains `const <name> = <binding>` for each other
// one, placed where the export list stands; anything else exported under
// several names, and a variable that is assigned (a second name would be a
// copy, not the live binding), is refused, naming both names. The default
// export keeps its own form.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/error.hpp"

namespace kuv_bundler {

kuv_common::Result<void> give_exported_names(const Bundler& bundler, kuv_ast::Module& module);

}  // namespace kuv_bundler
