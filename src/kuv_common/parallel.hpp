// The process-wide pool of worker threads (oneTBB's work-stealing scheduler)
// and the forms in which work reaches it: a fork-join of two jobs, a map over
// a list, a task scope, and a detached release.
//
// Every form runs as the calling request's parallel work, isolated: a thread
// that waits inside it (for a join, a map or a scope) runs only jobs of that
// same work in the meantime, never another request's, so one request's
// waits cannot be held up by another's long job, and no job sees another
// request's state. A caller that is not a pool thread (a request's worker)
// hands its work to the pool and blocks until it is done; a pool thread that
// waits keeps working. No wait holds a lock.
//
// Every job runs with the state of the thread that started it installed, as
// captured by the state type (kuv_common::ThreadState by default; the
// bundler passes its JobState), and restored afterwards. A job returns a
// value, a Result of one, or nothing; a failure thrown in it reaches the
// waiting caller as that job's error, never std::terminate.
//
// Pool threads have stacks as large as a request's work stack, so recursion
// to the parser's nesting limit and deep chains of nested waits are safe in
// a job. Work handed in from outside the pool runs entirely on pool threads,
// but for a lone job that its caller asks to run in place (`run_here`, a map's
// `lone_item_here`): a request's thread has a stack as large.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <oneapi/tbb/task_group.h>

#include "kuv_common/error.hpp"
#include "kuv_common/thread_state.hpp"

namespace kuv_common::parallel {

// Pool threads' stack: as large as a request's work stack (reserved, and
// committed only as it is touched).
inline constexpr size_t kPoolStackSize = size_t{1} << 30;

// The number of pool threads: `threads`, or the machine's cores for 0. Call
// only while no parallel work runs (start-up, tests, benchmarks).
void set_thread_count(size_t threads);
size_t thread_count();
// Sets the thread count from KUV_THREADS when it holds a positive number
// (taken as it is, even above the machine's cores); returns whether it did.
bool configure_from_env();

// Whether the calling thread is running a job of the pool, rather than work
// of its own (a request's thread, or a job it runs in place).
bool in_pool_job();

// The order in which a map or a scope starts its jobs; tests of determinism
// check that results do not depend on it. Set only while no parallel work
// runs.
enum class JobOrder { List, Reverse, Shuffled };
void set_job_order(JobOrder order, uint64_t seed = 0);

// The state a job runs with: captured on the thread that starts the work,
// installed by a Scope around each job.
template <class S>
concept JobStateType = requires(const S& state) {
  { S::capture() } -> std::same_as<S>;
  requires std::constructible_from<typename S::Scope, const S&>;
};

namespace detail {

bool on_pool_thread();
// Runs `work(arg)` on a pool thread as isolated work and blocks until it
// returns. `work` must not throw.
void run_outside(void (*work)(void*), void* arg);
void enqueue_detached(void (*release)(void*), void* owned);
// Indexes 0..count-1 in the configured start order.
std::vector<size_t> start_order(size_t count);
bool starts_in_list_order();
Error failure_of(std::exception_ptr failure);

// Marks the thread as running a job for the job's lifetime.
class InJob {
 public:
  InJob();
  ~InJob();
  InJob(const InJob&) = delete;
  InJob& operator=(const InJob&) = delete;
};

template <class R>
struct Unwrap {
  using type = R;
};
template <>
struct Unwrap<void> {
  using type = std::monostate;
};
template <class T>
struct Unwrap<Result<T>> {
  using type = T;
};
template <>
struct Unwrap<Result<void>> {
  using type = std::monostate;
};

// The value a job gives when it succeeds.
template <class F, class... A>
using ValueOf = typename Unwrap<std::invoke_result_t<F&, A...>>::type;

// Runs a job with the state installed and turns what it returns or throws
// into a Result, on the calling thread as it is: parallel work the job
// starts goes where the thread's own would.
template <class State, class F, class... A>
Result<ValueOf<F, A...>> call_here(const State& state, F& job, A&&... args) noexcept {
  using R = std::invoke_result_t<F&, A...>;
  try {
    typename State::Scope scope(state);
    if constexpr (std::is_void_v<R>) {
      std::invoke(job, std::forward<A>(args)...);
      return std::monostate{};
    } else if constexpr (std::is_same_v<R, Result<void>>) {
      R outcome = std::invoke(job, std::forward<A>(args)...);
      if (!outcome) return std::unexpected(std::move(outcome).error());
      return std::monostate{};
    } else {
      return std::invoke(job, std::forward<A>(args)...);
    }
  } catch (...) {
    return std::unexpected(failure_of(std::current_exception()));
  }
}

// `call_here` as a job of the pool.
template <class State, class F, class... A>
Result<ValueOf<F, A...>> call(const State& state, F& job, A&&... args) noexcept {
  InJob in_job;
  return call_here(state, job, std::forward<A>(args)...);
}

// Runs `work()` as the calling request's isolated parallel work on the pool
// and returns what it returns (rethrowing what it throws).
template <class F>
std::invoke_result_t<F&> run(F& work) {
  using R = std::invoke_result_t<F&>;
  struct Call {
    F* work;
    std::optional<R> out;
    std::exception_ptr failure;
    static void go(void* self) {
      auto& call = *static_cast<Call*>(self);
      try {
        call.out.emplace((*call.work)());
      } catch (...) {
        call.failure = std::current_exception();
      }
    }
  };
  // Inside a job the work belongs to the request that runs the job, and so
  // to its isolated region already.
  if (on_pool_thread()) return work();
  Call call{&work, std::nullopt, nullptr};
  run_outside(&Call::go, &call);
  if (call.failure) std::rethrow_exception(call.failure);
  return std::move(*call.out);
}

// Calls `one(index)` for every index below `count`, possibly at once,
// starting them in the configured order, and returns once all returned. A
// few runners (no more than the pool's threads) take the next run of
// indexes in turn, the calling thread one of them: items start in the order
// (exactly so on one thread), and an item costs no task of its own. Runs
// are short enough to keep the runners busy to the end and long enough that
// runners on many threads do not queue for the shared counter.
template <class F>
void run_indexed(size_t count, F& one) {
  if (count == 0) return;
  const std::vector<size_t> order = start_order(count);
  const size_t runners = std::min(count, thread_count());
  const size_t run = std::clamp<size_t>(count / (runners * 16), 1, 64);
  std::atomic<size_t> next{0};
  auto runner = [&] {
    for (size_t at = next.fetch_add(run, std::memory_order_relaxed); at < count;
         at = next.fetch_add(run, std::memory_order_relaxed)) {
      for (size_t i = at; i < std::min(at + run, count); ++i) one(order[i]);
    }
  };
  tbb::task_group group;
  for (size_t i = 1; i < runners; ++i) group.run(runner);
  runner();
  group.wait();
}

inline void lower_to(std::atomic<size_t>& value, size_t candidate) {
  size_t seen = value.load(std::memory_order_relaxed);
  while (candidate < seen && !value.compare_exchange_weak(seen, candidate)) {
  }
}

}  // namespace detail

// Runs both jobs, possibly at once, and keeps both results. When both fail
// the left's error is reported, whichever failed first.
template <JobStateType State = ThreadState, class L, class R>
Result<std::pair<detail::ValueOf<L>, detail::ValueOf<R>>> fork_join(L left, R right) {
  using Out = Result<std::pair<detail::ValueOf<L>, detail::ValueOf<R>>>;
  const State state = State::capture();
  auto work = [&]() -> Out {
    std::optional<Result<detail::ValueOf<R>>> right_out;
    tbb::task_group group;
    group.run([&] { right_out.emplace(detail::call(state, right)); });
    auto left_out = detail::call(state, left);
    group.wait();
    if (!left_out) return std::unexpected(std::move(left_out).error());
    if (!*right_out) return std::unexpected(std::move(*right_out).error());
    return std::pair(std::move(*left_out), std::move(**right_out));
  };
  return detail::run(work);
}

struct MapOptions {
  // Once an item is known to have failed, jobs of later items that have not
  // started yet are skipped (the map fails anyway). Items before a known
  // failure always run: one of them may hold the first error in list order.
  bool skip_after_failure = false;
  // A list of one item runs its job on the calling thread, as `run_here`
  // does: for jobs that take less than the trip to the pool and back, and
  // that start no deep chain of further work themselves.
  bool lone_item_here = false;
};

// Runs `job(item)` for every item, possibly at once; the results come in list
// order. The error reported is the first in list order, once every job has
// finished (or been skipped).
template <JobStateType State = ThreadState, std::ranges::random_access_range List, class F>
  requires std::ranges::sized_range<List>
auto parallel_map(const List& list, F job, MapOptions options = {})
    -> Result<std::vector<detail::ValueOf<F, std::ranges::range_reference_t<const List>>>> {
  using Value = detail::ValueOf<F, std::ranges::range_reference_t<const List>>;
  using Out = Result<std::vector<Value>>;
  const size_t count = std::ranges::size(list);
  // Nothing to run: no hand-off to the pool (a module without imports asks
  // for its empty list of them on every load).
  if (count == 0) return Out(std::vector<Value>{});
  const State state = State::capture();
  if (count == 1 && options.lone_item_here) {
    auto outcome = detail::call_here(state, job, *std::ranges::begin(list));
    if (!outcome) return std::unexpected(std::move(outcome).error());
    std::vector<Value> values;
    values.push_back(std::move(*outcome));
    return values;
  }
  auto work = [&]() -> Out {
    std::vector<std::optional<Result<Value>>> outcomes(count);
    std::atomic<size_t> first_failed{count};
    auto one = [&](size_t index) {
      if (options.skip_after_failure && index > first_failed.load(std::memory_order_relaxed)) {
        return;
      }
      auto outcome = detail::call(state, job, std::ranges::begin(list)[index]);
      if (!outcome) detail::lower_to(first_failed, index);
      outcomes[index].emplace(std::move(outcome));
    };
    detail::run_indexed(count, one);
    std::vector<Value> values;
    values.reserve(count);
    for (auto& outcome : outcomes) {
      // Only items after a failure are ever skipped, so the first error
      // comes before the first missing outcome.
      if (!outcome) break;
      if (!*outcome) return std::unexpected(std::move(*outcome).error());
      values.push_back(std::move(**outcome));
    }
    return values;
  };
  return detail::run(work);
}

// Runs `job()` on the calling thread with the caller's state, as a job of
// the pool would run (a failure thrown in it becomes its error): for work
// of one job, which a hand-off to the pool would only delay. The caller's
// thread must have room for it: a request's does, as a pool thread's.
template <JobStateType State = ThreadState, class F>
Result<detail::ValueOf<F>> run_here(F job) {
  const State state = State::capture();
  return detail::call_here(state, job);
}

// Jobs started in a scope (by the scope's body or by its jobs) all finish
// before the scope does. Made by `task_scope`.
template <JobStateType State = ThreadState>
class TaskScope {
 public:
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

  // Starts `job()`: it returns nothing or a Result<void>. With a start order
  // other than the list's, the body's jobs start when it returns.
  template <class F>
  void spawn(F job) {
    const size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    auto task = [this, index, job = std::move(job)] {
      auto outcome = detail::call(state_, job);
      if (!outcome) {
        std::lock_guard lock(mutex_);
        if (!first_error_ || index < first_index_) {
          first_error_ = std::move(outcome).error();
          first_index_ = index;
        }
      }
    };
    if (detail::starts_in_list_order()) {
      group_.run(std::move(task));
    } else {
      std::lock_guard lock(mutex_);
      pending_.emplace_back(std::move(task));
    }
  }

 private:
  template <JobStateType S, class Body>
  friend Result<void> task_scope(Body body);

  explicit TaskScope(const State& state) : state_(state) {}

  // Waits for every job; the first error in the order the jobs were started
  // (spawn calls), if any.
  Result<void> wait() {
    for (;;) {
      std::vector<std::function<void()>> batch;
      {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
      }
      auto one = [&](size_t index) { batch[index](); };
      detail::run_indexed(batch.size(), one);
      group_.wait();
      std::lock_guard lock(mutex_);
      if (pending_.empty()) break;
    }
    if (first_error_) return std::unexpected(std::move(*first_error_));
    return {};
  }

  const State& state_;
  tbb::task_group group_;
  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::optional<Error> first_error_;
  size_t first_index_ = 0;
};

// Runs `body(scope)` and waits for every job it started in the scope. The
// body's own error comes first, then the scope's first.
template <JobStateType State = ThreadState, class Body>
Result<void> task_scope(Body body) {
  const State state = State::capture();
  auto work = [&]() -> Result<void> {
    TaskScope<State> scope(state);
    auto body_out = detail::call(state, body, scope);
    auto jobs_out = scope.wait();
    if (!body_out) return std::unexpected(std::move(body_out).error());
    return jobs_out;
  };
  return detail::run(work);
}

// Frees `owned` on a pool thread, not waited for: for large structures whose
// release would hold up the caller. The release may still be running when
// the process exits; that never crashes it.
template <class T>
void release_later(T owned) {
  auto* holder = new T(std::move(owned));
  detail::enqueue_detached([](void* held) { delete static_cast<T*>(held); }, holder);
}

// Returns once every release handed to `release_later` so far has run: for
// benchmarks, whose next timed work must not share the pool with the
// previous work's release. Call only from outside the pool.
void wait_for_releases();

}  // namespace kuv_common::parallel
