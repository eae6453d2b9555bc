// Deep copy and deep comparison of arbitrarily deep trees without deep native
// recursion. Both run ordinary recursion until a fixed number of nested
// unions is active on the thread; below that, the copy or comparison of a
// union is put on a per-thread work list that the outermost operation drains
// in a loop. Shallow trees pay one thread-local counter per union; a chain of
// 100,000 nested expressions uses a bounded amount of stack.
#pragma once

#include <cstdint>

#include "kuv_ast/box.hpp"

namespace kuv_ast {

// The thread's switch for hygiene-insensitive equality: while it is on,
// eq_ignore_span compares identifiers by text alone. Set it only through
// EqIgnoreCtxtScope.
bool EQ_IGNORE_SPAN_IGNORE_CTXT() noexcept;

// Sets the switch for the lifetime of the scope and restores the previous
// value on every exit path.
class EqIgnoreCtxtScope {
 public:
  explicit EqIgnoreCtxtScope(bool on = true) noexcept;
  ~EqIgnoreCtxtScope();
  EqIgnoreCtxtScope(const EqIgnoreCtxtScope&) = delete;
  EqIgnoreCtxtScope& operator=(const EqIgnoreCtxtScope&) = delete;

 private:
  bool previous_;
};

namespace detail {

// Nested unions handled by plain recursion before work is deferred.
inline constexpr uint32_t kDeepLimit = 1000;

struct CopyEntry {
  void* dst;
  const void* src;
  void (*copy)(void*, const void*);
};

struct CopyState {
  uint32_t depth;
  bool draining;
  DeferStack<CopyEntry, 16> pending;
};

inline thread_local constinit CopyState tl_copy{};

void drain_copies(CopyState& st);
void abandon_copies(CopyState& st) noexcept;

// Copies `src` into `dst`, which holds its union's default variant. Deferred
// entries point into the tree under construction, whose nodes do not move
// until the outermost copy returns.
template <class U>
void copy_union(U& dst, const U& src) {
  CopyState& st = tl_copy;
  if (st.depth >= kDeepLimit) {
    st.pending.push(CopyEntry{&dst, &src, [](void* d, const void* s) {
                                static_cast<U*>(d)->copy_from_(*static_cast<const U*>(s));
                              }});
    return;
  }
  const bool root = st.depth == 0 && !st.draining;
  try {
    ++st.depth;
    dst.copy_from_(src);
    --st.depth;
    if (root) drain_copies(st);
  } catch (...) {
    if (root) {
      abandon_copies(st);
    } else {
      --st.depth;
    }
    throw;
  }
}

using EqFn = bool (*)(const void*, const void*);

struct EqEntry {
  const void* a;
  const void* b;
  EqFn eq;
};

struct EqState {
  uint32_t depth;
  bool draining;
  DeferStack<EqEntry, 16> pending;
};

inline thread_local constinit EqState tl_eq{};

bool drain_eq(EqState& st, bool result);

template <class U>
bool eq_union(const U& a, const U& b, EqFn eq) {
  EqState& st = tl_eq;
  if (st.depth >= kDeepLimit) {
    // Counted as equal for now; the outermost comparison checks it later.
    st.pending.push(EqEntry{&a, &b, eq});
    return true;
  }
  const bool root = st.depth == 0 && !st.draining;
  ++st.depth;
  bool r = eq(&a, &b);
  --st.depth;
  if (root) r = drain_eq(st, r);
  return r;
}

}  // namespace detail
}  // namespace kuv_ast
