// Names that modules pass on with `export *`, declared once everything is
// merged into the entry: each name exported by a re-exported module is
// declared again in the re-exporters' export contexts along the chains
// planning recorded, where something reads it or a namespace object lists
// every name passed on; the objects of wrapped modules get the names their
// own `export *` declarations pass on, and names a chain can only have
// taken from a package are imported from it.
#pragma once

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/chunk/ctx.hpp"
#include "kuv_bundler/modules.hpp"
#include "kuv_common/error.hpp"

namespace kuv_bundler {

// Rewrites the merged collection of an entry in place, after the import
// declarations have become aliases and before aliases are inlined. Empties
// `ctx.wrapped_star_exports`; reads `ctx.context_remap` only. Fails on an
// export list naming a binding with a string, and on a name that the
// `export *` chain of its module could take from more than one package.
// `entry_export` is the entry's export context, whose every name is the
// bundle's interface.
kuv_common::Result<void> inject_reexports(const Bundler& bundler, Ctx& ctx,
                                          kuv_common::HygieneContext entry_export, Modules& entry);

}  // namespace kuv_bundler
