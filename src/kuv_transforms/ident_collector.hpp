// Source-map names: which identifier name begins at which source position.
// A source map can name the identifier each mapping points at; the drivers
// collect the table after the pass chain, from the tree that is printed, and
// the map builder looks each mapping's source position up in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

// Start position of an identifier's span -> its name. Entries are appended
// in walk order and sorted once (`seal`); where several share a position,
// the one appended last holds it. A module has about one identifier in six
// bytes of source and a map asks once per mapping, so the table is a flat
// sorted array (not a node per entry), and a lookup first tries the place
// of the previous one: a map asks mostly in increasing position order.
class IdentNames {
 public:
  void insert(kuv_common::BytePosition pos, kuv_common::InternedStr name) {
    entries_.push_back({pos.value, name});
    sealed_ = false;
  }
  // Sorts by position, keeping the last entry of each position. Lookups
  // need a sealed table.
  void seal();

  // The name recorded at exactly `pos`. Not for concurrent use: it keeps
  // the place of the previous lookup.
  std::optional<kuv_common::InternedStr> find(kuv_common::BytePosition pos) const;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Every entry in position order (sealed tables only).
  const std::vector<std::pair<uint32_t, kuv_common::InternedStr>>& entries() const {
    return entries_;
  }

 private:
  std::vector<std::pair<uint32_t, kuv_common::InternedStr>> entries_;
  bool sealed_ = true;
  mutable size_t hint_ = 0;
};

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

  void visit_ident(const kuv_ast::Ident& ident) { names.insert(ident.span.lo, ident.sym); }

  // Walks every item of the module, then seals the table.
  void collect(const kuv_ast::Module& module);
};

// A fresh collector's table after walking `module`.
IdentNames collect_ident_names(const kuv_ast::Module& module);

}  // namespace kuv_transforms
