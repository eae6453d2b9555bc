// Request work on a large stack of its own: each worker thread keeps one
// and switches onto it for a request and back (run_on_work_stack), in user
// space; the stack's deep pages and the allocator's freed pages are given
// back after requests that used many.
#include <jemalloc/jemalloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/detail/fcontext.hpp>

// AddressSanitizer, where the build has it: it is told of each stack switch.
#if defined(__SANITIZE_ADDRESS__)
#define KUV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KUV_ASAN 1
#endif
#endif
#if KUV_ASAN
#include <sanitizer/common_interface_defs.h>
#define KUV_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_address))
#else
#define KUV_NO_SANITIZE_ADDRESS
#endif

#include <cstring>
#include <exception>
#include <string>

#include "kuv_binding_node/task.hpp"
#include "kuv_common/failure.hpp"

namespace kuv_binding_node {

namespace {

TaskOutcome run_guarded(TaskWork& fn) {
  try {
    return fn();
  } catch (...) {
    return TaskOutcome::failure(Status::GenericFailure,
                                kuv_common::report_internal_failure(std::current_exception()));
  }
}

// A large stack kept for one host worker thread, on which that thread runs
// its request work: the thread switches onto it for a job and back when the
// job is done. Made on the worker's first request and reused by all later
// ones, so its pages stay warm. A switch saves and loads a few registers in
// user space (no system call: the signal mask is left as it is, which the
// work never changes), a few nanoseconds; handing the job to another thread
// would cost two thread wake-ups per request, which short requests feel the
// most.
class WorkStack {
 public:
  // None when no stack can be had (the work then runs on the caller's).
  static WorkStack* for_this_thread();

  TaskOutcome run(TaskWork& fn) {
    const uint64_t before = allocated_ ? *allocated_ : 0;
    job_ = &fn;
    void* fake_stack = nullptr;
    fiber_start(&fake_stack, stack_, stack_size_);
    work_ = boost::context::detail::jump_fcontext(work_, this).fctx;
    fiber_finish(fake_stack, nullptr, nullptr);
    if (wrote_below_kept()) trim_stack();
    if (allocated_ && *allocated_ - before >= kPurgeAfterBytes) purge_arena();
    return std::move(outcome_);
  }

 private:
  // Stack pages below this depth that a deep request wrote to are given back
  // after it: the usual request stays far above it.
  static constexpr size_t kKeptStack = size_t{1} << 20;
  // The band just below the kept part that is read after each request to
  // tell whether it went deeper (see wrote_below_kept).
  static constexpr size_t kWatchedBytes = size_t{8} << 10;

  // The work stack's side: runs each job it is switched to, then switches
  // back. It never returns, so the context stays ready for the next job.
  // Nothing is thrown across a switch: run_guarded catches everything.
  static void entry(boost::context::detail::transfer_t from) noexcept {
    auto* self = static_cast<WorkStack*>(from.data);
    self->host_ = from.fctx;
    const void* host_bottom = nullptr;
    size_t host_size = 0;
    fiber_finish(nullptr, &host_bottom, &host_size);
    for (;;) {
      self->outcome_ = run_guarded(*self->job_);
      void* fake_stack = nullptr;
      fiber_start(&fake_stack, host_bottom, host_size);
      self->host_ = boost::context::detail::jump_fcontext(self->host_, nullptr).fctx;
      fiber_finish(fake_stack, &host_bottom, &host_size);
    }
  }

  // AddressSanitizer keeps its own record of the stack a thread runs on (to
  // check accesses to it, and to clear it when an exception unwinds): each
  // switch tells it which stack is entered. Nothing without it.
  static void fiber_start([[maybe_unused]] void** fake_stack, [[maybe_unused]] const void* bottom,
                          [[maybe_unused]] size_t size) {
#if KUV_ASAN
    __sanitizer_start_switch_fiber(fake_stack, bottom, size);
#endif
  }
  static void fiber_finish([[maybe_unused]] void* fake_stack,
                           [[maybe_unused]] const void** old_bottom,
                           [[maybe_unused]] size_t* old_size) {
#if KUV_ASAN
    __sanitizer_finish_switch_fiber(fake_stack, old_bottom, old_size);
#endif
  }

  // After a request that allocated this much (a syntax tree of megabytes of
  // source), the pages it freed are given back at once instead of after
  // the allocator's usual delay: the host is about to build the result's
  // string, and a peak of both would double the request's memory. Reusing
  // them would have saved little next to such a request's own work.
  static constexpr uint64_t kPurgeAfterBytes = uint64_t{64} << 20;

  // The allocator's count of bytes this thread allocated; none when it
  // keeps no count.
  static const uint64_t* allocated_counter() {
    uint64_t* counter = nullptr;
    size_t size = sizeof counter;
    if (kuvje_mallctl("thread.allocatedp", &counter, &size, nullptr, 0) != 0) return nullptr;
    return counter;
  }

  static void purge_arena() {
    unsigned arena = 0;
    size_t size = sizeof arena;
    if (kuvje_mallctl("thread.arena", &arena, &size, nullptr, 0) != 0) return;
    std::string name = "arena." + std::to_string(arena) + ".purge";
    kuvje_mallctl(name.c_str(), nullptr, nullptr, nullptr, 0);
  }

  // Whether the last request wrote below the kept part of the stack, read
  // without a system call. The watched band just below it holds zeros until
  // a frame is written there: it starts so, and is given back with the rest
  // after each deep request (a page never written reads as zeros without
  // taking memory). Every frame holds at least its return address, so a
  // request that went deeper wrote into the band, unless a single frame of
  // its own without writes spans all of it; such a request keeps its pages
  // until the next deep one. Read around the sanitizer: the band may hold
  // the remains of frames it still marks.
  KUV_NO_SANITIZE_ADDRESS bool wrote_below_kept() const {
    // Four independent lanes of two words, so that loads need not wait on
    // one another.
    using Words = uint64_t __attribute__((vector_size(16)));
    const char* band = stack_ + stack_size_ - kKeptStack - kWatchedBytes;
    Words any[4] = {};
    for (size_t i = 0; i < kWatchedBytes; i += sizeof any) {
      for (size_t k = 0; k < 4; ++k) {
        Words words;
        std::memcpy(&words, band + i + k * sizeof words, sizeof words);
        any[k] |= words;
      }
    }
    const Words all = any[0] | any[1] | any[2] | any[3];
    return (all[0] | all[1]) != 0;
  }

  // Returns the pages of a deep request's stack to the system, so that one
  // deeply nested input does not keep its stack resident for the life of
  // the process.
  void trim_stack() {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    char* low = stack_ + page;  // above the guard page
    char* keep = stack_ + stack_size_ - kKeptStack;
    ::madvise(low, static_cast<size_t>(keep - low), MADV_DONTNEED);
  }

  boost::context::detail::fcontext_t host_ = nullptr, work_ = nullptr;
  TaskWork* job_ = nullptr;
  TaskOutcome outcome_;
  const uint64_t* allocated_ = nullptr;
  char* stack_ = nullptr;
  size_t stack_size_ = 0;
};

WorkStack* WorkStack::for_this_thread() {
  // Worker threads live as long as the process; so does each
  // one's stack (it is never freed).
  thread_local WorkStack* made = nullptr;
  thread_local bool unavailable = false;
  if (made || unavailable) return made;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // The lowest page is a guard: an overflow faults instead of running into
  // other memory. Pages are committed only when touched.
  void* stack = ::mmap(nullptr, kWorkStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    unavailable = true;
    return nullptr;
  }
  ::mprotect(stack, page, PROT_NONE);
  auto* work = new WorkStack;
  work->stack_ = static_cast<char*>(stack);
  work->stack_size_ = kWorkStackSize;
  work->allocated_ = allocated_counter();
  // The context starts at the stack's top; it runs entry() on the first
  // switch.
  work->work_ = boost::context::detail::make_fcontext(work->stack_ + kWorkStackSize,
                                                      kWorkStackSize, &WorkStack::entry);
  made = work;
  return made;
}

}  // namespace

TaskOutcome run_on_work_stack(TaskWork& fn) {
  if (WorkStack* stack = WorkStack::for_this_thread()) return stack->run(fn);
  return run_guarded(fn);  // no stack to be had: run on this one
}

}  // namespace kuv_binding_node
