// The names the modules of a bundle ask of each other by name must exist:
// linking binds an imported name to the declaration the other module
// exports under it, and a name nobody exports would be left bound to
// nothing, or to whatever unexported declaration happens to share its text.
#pragma once

#include <vector>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_common/error.hpp"

namespace kuv_bundler {

// Refuses the first name that a module of `reached` (in that order, each
// module's names in source order) imports or passes on by name from a
// bundled module that does not export it: "the module <path> does not
// export <name>" at the specifier. Only modules whose exports are all
// known are asked: ES modules whose `export *` chains reach no package.
// Names reached through `export *` (cycles included) count, `default`
// excepted, as do types. Reads the records and top-level items loading
// left; each module's own table is built once, and the names its stars
// reach once, when a specifier first needs them.
kuv_common::Result<void> refuse_missing_exports(const Bundler& bundler,
                                                const std::vector<ModuleId>& reached);

}  // namespace kuv_bundler
