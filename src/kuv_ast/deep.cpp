#include "kuv_ast/deep.hpp"

namespace kuv_ast {

namespace {
thread_local bool tl_ignore_ctxt = false;
}

bool EQ_IGNORE_SPAN_IGNORE_CTXT() noexcept { return tl_ignore_ctxt; }

EqIgnoreCtxtScope::EqIgnoreCtxtScope(bool on) noexcept : previous_(tl_ignore_ctxt) {
  tl_ignore_ctxt = on;
}

EqIgnoreCtxtScope::~EqIgnoreCtxtScope() { tl_ignore_ctxt = previous_; }

namespace detail {

void drain_copies(CopyState& st) {
  st.draining = true;
  while (!st.pending.empty()) {
    CopyEntry e = st.pending.pop();
    e.copy(e.dst, e.src);
  }
  st.pending.release();
  st.draining = false;
}

void abandon_copies(CopyState& st) noexcept {
  // The unfinished targets still hold their placeholders and are destroyed
  // with the partial copy by the unwinding caller.
  st.pending.clear();
  st.depth = 0;
  st.draining = false;
}

bool drain_eq(EqState& st, bool result) {
  st.draining = true;
  while (!st.pending.empty()) {
    EqEntry e = st.pending.pop();
    if (result) result = e.eq(e.a, e.b);
  }
  st.pending.release();
  st.draining = false;
  return result;
}

}  // namespace detail
}  // namespace kuv_ast
