// The thread-scoped state of a request, carried into the jobs it starts on
// other threads. A job runs on whichever pool thread takes it, so what the
// request installed on its own thread (hygiene globals, diagnostic handler,
// the interning generation) must be installed on that thread for the job and
// taken away after it: a pool thread runs jobs of many requests in turn, and
// nothing of one may be seen by the next.
//
// `capture()` reads the calling thread's state; a `Scope` installs a captured
// state for its lifetime, exactly as captured (what the thread had installed
// is hidden, including by "nothing" where the capture found nothing), and
// restores the thread's own state on every exit path. The pool
// (parallel.hpp) installs one around every job; components with more
// thread-scoped state extend it (the bundler's JobState).
#pragma once

#include <cstdint>

#include "kuv_common/diagnostics.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_common {

class ThreadState {
 public:
  static ThreadState capture();

  class Scope {
   public:
    explicit Scope(const ThreadState& state);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    HygieneScope hygiene_;
    HandlerScope handler_;
    InternScope interning_;
  };

  HygieneGlobals* hygiene() const { return hygiene_; }
  DiagnosticHandler* handler() const { return handler_; }
  uint32_t intern_generation() const { return intern_generation_; }

 private:
  HygieneGlobals* hygiene_ = nullptr;
  DiagnosticHandler* handler_ = nullptr;
  uint32_t intern_generation_ = 0;
};

}  // namespace kuv_common
