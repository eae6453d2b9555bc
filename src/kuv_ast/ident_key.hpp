// The key by which scopes, renaming and the optimizer tell bindings apart:
// the name together with the hygiene context of the identifier's span. Two
// identifiers with the same text in different contexts are different keys.
#pragma once

#include <cstddef>
#include <functional>

#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"

namespace kuv_ast {

struct IdentKey {
  kuv_common::InternedStr sym;
  kuv_common::HygieneContext ctxt;

  IdentKey() = default;
  IdentKey(kuv_common::InternedStr s, kuv_common::HygieneContext c) : sym(s), ctxt(c) {}

  bool operator==(const IdentKey& o) const { return sym == o.sym && ctxt == o.ctxt; }
  // Orders by text, then context: deterministic across runs.
  auto operator<=>(const IdentKey& o) const {
    if (auto c = sym <=> o.sym; c != 0) return c;
    return ctxt <=> o.ctxt;
  }

  size_t hash() const {
    // The interned hash is already well mixed; fold the context in with a
    // multiplicative step so small contexts spread over the word.
    return sym.hash() ^ (static_cast<size_t>(ctxt.value) * 0x9E3779B97F4A7C15ull);
  }
};

}  // namespace kuv_ast

template <>
struct std::hash<kuv_ast::IdentKey> {
  size_t operator()(const kuv_ast::IdentKey& k) const noexcept { return k.hash(); }
};
