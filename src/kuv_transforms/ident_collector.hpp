// Source-map names: which identifier name begins at which source position.
// A source map can name the identifier each mapping points at; the drivers
// collect the table after the pass chain, from the tree that is printed, and
// the map builder looks each mapping's source position up in it.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

struct BytePositionHash {
  size_t operator()(kuv_common::BytePosition pos) const noexcept { return pos.value; }
};

// Start position of an identifier's span -> its name.
using IdentNames =
    std::unordered_map<kuv_common::BytePosition, kuv_common::InternedStr, BytePositionHash>;

// Records every identifier the walk meets outside type syntax: bindings,
// references, property and member names written as identifiers, labels, JSX
// names. Names that occur only in types are left out: a type has no place in
// the printed code that a mapping could name.
//
// Identifiers that passes create carry the dummy span, so they all share
// position 0; the last one visited holds that entry (no mapping is ever made
// for position 0, so it is never looked up).
class IdentCollector : public kuv_visit::VisitSkipAllTypes<IdentCollector> {
 public:
  IdentNames names;

  // A later identifier at the same position replaces the earlier one.
  void visit_ident(const kuv_ast::Ident& ident) {
    names.insert_or_assign(ident.span.lo, ident.sym);
  }

  // Walks every item of the module.
  void collect(const kuv_ast::Module& module);

  // The name recorded at exactly `pos`, if any.
  std::optional<kuv_common::InternedStr> name_at(kuv_common::BytePosition pos) const;
};

// A fresh collector's table after walking `module`.
IdentNames collect_ident_names(const kuv_ast::Module& module);

}  // namespace kuv_transforms
