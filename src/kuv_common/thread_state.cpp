/*
 * Snapshots the calling thread's request state, which a Scope's three members then install on
 * another thread.
 */
#include "kuv_common/thread_state.hpp"

namespace kuv_common {

// Hygiene and handler are kept as raw pointers, so both objects must outlive every Scope using
// them.
ThreadState ThreadState::capture() {
  ThreadState state;
  state.hygiene_ = HygieneGlobals::installed();
  state.handler_ = DiagnosticHandler::installed();
  state.intern_generation_ = InternScope::installed();
  return state;
}

ThreadState::Scope::Scope(const ThreadState& state)
    : hygiene_(state.hygiene_), handler_(state.handler_), interning_(state.intern_generation_) {}

}  // namespace kuv_common
