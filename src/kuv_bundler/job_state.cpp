/*
 * Copies the calling thread's job state into a value, and installs such a value again for as long
 * as a Scope made from it lives.
 */
#include "kuv_bundler/job_state.hpp"

namespace kuv_bundler {

JobState JobState::capture() {
  JobState state;
  state.base_ = kuv_common::ThreadState::capture();
  state.helpers_ = kuv_transforms_base::helpers::HELPERS.installed();
  state.eq_ignore_ctxt_ = kuv_ast::EQ_IGNORE_SPAN_IGNORE_CTXT();
  return state;
}

JobState::Scope::Scope(const JobState& state)
    : base_(state.base_), helpers_(state.helpers_), eq_ignore_ctxt_(state.eq_ignore_ctxt_) {}

}  // namespace kuv_bundler
