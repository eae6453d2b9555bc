// The two standard sets of do-nothing overrides with which a pass skips the
// type-only parts of a tree, for each interface:
//
//   VisitSkipTypeEntries<V>, VisitMutSkipTypeEntries<V>, FoldSkipTypeEntries<V>
//     the operations through which a walk enters type syntax (annotations,
//     type parameter and argument lists, interfaces, type aliases, index
//     signatures, import-equals module references);
//   VisitSkipAllTypes<V>, VisitMutSkipAllTypes<V>, FoldSkipAllTypes<V>
//     every type-level operation.
//
// A pass derives from one instead of from the plain interface. Either way
// enum and namespace declarations are still walked, and so are the
// expressions of heritage entries and of `as`, `satisfies`, non-null, const
// and angle-bracket assertions; only the type parts beside them are skipped.
#pragma once

#include "kuv_visit/skip_gen.hpp"
#include "kuv_visit/visit.hpp"
