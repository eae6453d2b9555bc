// The thread-scoped state that every job of the bundler runs with: the
// request's own (kuv_common::ThreadState) and the bundler's: the helper
// usage record of the module being worked on and the switch for
// hygiene-insensitive equality. The bundler starts parallel work only through
// the pool with this state type (`parallel_map<JobState>(...)` and the rest),
// so a job sees what the code that started it had installed, and a pool
// thread keeps nothing of it afterwards.
#pragma once

#include "kuv_ast/deep.hpp"
#include "kuv_common/thread_state.hpp"
#include "kuv_transforms_base/helpers/record.hpp"

namespace kuv_bundler {

class JobState {
 public:
  static JobState capture();

  class Scope {
   public:
    explicit Scope(const JobState& state);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    kuv_common::ThreadState::Scope base_;
    kuv_transforms_base::helpers::HelpersScope helpers_;
    kuv_ast::EqIgnoreCtxtScope eq_ignore_ctxt_;
  };

  const kuv_common::ThreadState& base() const { return base_; }
  const kuv_transforms_base::helpers::Helpers* helpers() const { return helpers_; }
  bool eq_ignore_ctxt() const { return eq_ignore_ctxt_; }

 private:
  kuv_common::ThreadState base_;
  const kuv_transforms_base::helpers::Helpers* helpers_ = nullptr;
  bool eq_ignore_ctxt_ = false;
};

}  // namespace kuv_bundler
