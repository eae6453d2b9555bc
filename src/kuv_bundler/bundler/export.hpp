// What a module exports: its own top-level names in its export context, and
// the names it passes on from other modules in theirs, grouped by source.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/ordered_map.hpp"

namespace kuv_bundler {

// By source (absent for the module's own exports), in the order the sources
// were first met. Sources compare with their raw text and span, so every
// re-exporting declaration has a group of its own.
using RawExports = kuv_common::OrderedMap<std::optional<kuv_ast::Str>, std::vector<Specifier>>;

// Rewrites the names of the module's export declarations in place (exported
// names to the module's export context, re-exported ones to their module's)
// and collects them. Expects the bundler's globals installed. Fails on a
// form bundling does not support: an exported enum or namespace, a string
// as a name.
kuv_common::Result<RawExports> analyze_exports(Bundler& bundler, const kuv_common::FileName& path,
                                               kuv_common::HygieneContext export_ctxt,
                                               kuv_ast::Module& module);

// The module's export record and the files its re-exports name, resolved in
// parallel; the first failure in source order.
kuv_common::Result<std::pair<Exports, Dependencies>> resolve_exports(
    const Bundler& bundler, const kuv_common::FileName& base, const RawExports& raw);

}  // namespace kuv_bundler
