#include "kuv_common/parallel.hpp"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <numeric>
#include <random>
#include <semaphore>
#include <string>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include "kuv_common/env.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/pool_idle.hpp"

namespace kuv_common::parallel {

namespace {

thread_local size_t tl_job_depth = 0;

std::atomic<IdleHook> g_idle_hook{nullptr};
// Releases handed to the pool and not yet run to their end.
std::atomic<size_t> g_releases_pending{0};

// A pool thread's stack pages below this depth, once a job wrote to them,
// are given back when the thread runs out of work: ordinary jobs stay far
// above it, and a job that recursed through a long chain (a million links
// of an expression take some 200 MB of stack) would otherwise keep its
// pages resident for the life of the process, on every thread that ran one.
constexpr size_t kKeptStack = size_t{1} << 20;
// The band just below the kept part that is read to tell whether a job went
// deeper since the last trim.
constexpr size_t kWatchedStack = size_t{8} << 10;

// The calling thread's stack below its kept part: where it starts and how
// far it reaches; empty where the thread's stack is not known or too small
// to hold the band.
struct DeepStack {
  char* low = nullptr;
  size_t bytes = 0;
};

DeepStack deep_stack_of_this_thread() noexcept {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return {};
  void* addr = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &addr, &size) == 0;
  pthread_attr_destroy(&attr);
  // The reported stack starts above the guard pages.
  if (!known || size <= kKeptStack + kWatchedStack) return {};
  return DeepStack{static_cast<char*>(addr), size - kKeptStack};
}

// Whether a job wrote below the kept part since the last trim: the watched
// band holds zeros until a frame is written there (pages given back read as
// zeros without taking memory), and every frame holds at least its return
// address. Read without a system call, as the request's work stack does.
// The band may hold the remains of frames the address sanitizer still marks.
__attribute__((no_sanitize_address)) bool wrote_below_kept(const DeepStack& deep) noexcept {
  const auto* band =
      reinterpret_cast<const volatile uint64_t*>(deep.low + deep.bytes - kWatchedStack);
  uint64_t any = 0;
  for (size_t i = 0; i < kWatchedStack / sizeof(uint64_t); ++i) any |= band[i];
  return any != 0;
}

// Gives back the pages of the calling pool thread's stack that a deep job
// wrote below the kept part; nothing when no job went that deep. Runs as the
// thread leaves its work, far above the band.
void trim_deep_stack() noexcept {
  thread_local const DeepStack deep = deep_stack_of_this_thread();
  if (deep.bytes == 0 || !wrote_below_kept(deep)) return;
  ::madvise(deep.low, deep.bytes, MADV_DONTNEED);
}

// Runs the idle hook on a worker as it leaves the pool's arena, which it does
// once the arena holds no work for it, and gives back the stack pages a deep
// job left.
class LeaveObserver final : public tbb::task_scheduler_observer {
 public:
  explicit LeaveObserver(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) {
    observe(true);
  }

  void on_scheduler_exit(bool is_worker) override {
    if (!is_worker) return;
    trim_deep_stack();
    if (const IdleHook hook = g_idle_hook.load(std::memory_order_relaxed)) hook();
  }
};

// The pool's arena and the process-wide limits it needs. Made on first use
// and never destroyed: a detached release may still run at exit, and must
// find its arena alive.
struct Pool {
  std::mutex mutex;
  size_t threads = 0;  // 0: the machine's cores
  std::atomic<size_t> resolved{0};  // `threads` resolved, once known
  tbb::global_control* stack = nullptr;
  tbb::global_control* parallelism = nullptr;
  std::atomic<tbb::task_arena*> arena{nullptr};
  // Arenas replaced by a new thread count, left to finish what they hold.
  std::vector<tbb::task_arena*> retired;
  // One for each arena made, watching it as long as it lives.
  std::vector<tbb::task_scheduler_observer*> observers;
  std::atomic<JobOrder> order{JobOrder::List};
  std::atomic<uint64_t> seed{0};
};

Pool& pool() {
  static Pool* instance = new Pool();
  return *instance;
}

size_t resolved_threads(size_t threads) {
  if (threads != 0) return threads;
  return static_cast<size_t>(std::max(1, tbb::info::default_concurrency()));
}

tbb::task_arena& arena() {
  Pool& p = pool();
  if (auto* arena = p.arena.load(std::memory_order_acquire)) return *arena;
  std::lock_guard lock(p.mutex);
  if (auto* arena = p.arena.load(std::memory_order_relaxed)) return *arena;
  const size_t threads = resolved_threads(p.threads);
  if (p.stack == nullptr) {
    p.stack = new tbb::global_control(tbb::global_control::thread_stack_size, kPoolStackSize);
  }
  // The limit counts one thread outside the pool besides the workers: every
  // arena slot is a worker's (none is reserved for callers, who only wait).
  delete p.parallelism;
  p.parallelism =
      new tbb::global_control(tbb::global_control::max_allowed_parallelism, threads + 1);
  auto* arena = new tbb::task_arena(static_cast<int>(threads), 0);
  arena->initialize();
  p.observers.push_back(new LeaveObserver(*arena));
  p.arena.store(arena, std::memory_order_release);
  return *arena;
}

}  // namespace

void set_thread_count(size_t threads) {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  p.threads = threads;
  p.resolved.store(resolved_threads(threads), std::memory_order_relaxed);
  // The old arena is left to finish what it still holds (detached
  // releases); the next work makes a new one.
  if (auto* old = p.arena.exchange(nullptr)) p.retired.push_back(old);
}

size_t thread_count() {
  Pool& p = pool();
  if (size_t known = p.resolved.load(std::memory_order_relaxed); known != 0) return known;
  std::lock_guard lock(p.mutex);
  p.resolved.store(resolved_threads(p.threads), std::memory_order_relaxed);
  return p.resolved.load(std::memory_order_relaxed);
}

bool configure_from_env() {
  const auto text = env::get("KUV_THREADS");
  if (!text || text->empty()) return false;
  size_t threads = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, threads);
  if (ec != std::errc() || ptr != end || threads == 0) return false;
  set_thread_count(threads);
  return true;
}

bool in_pool_job() { return detail::on_pool_thread(); }

void wait_for_releases() {
  for (size_t pending = g_releases_pending.load(std::memory_order_acquire); pending != 0;
       pending = g_releases_pending.load(std::memory_order_acquire)) {
    g_releases_pending.wait(pending, std::memory_order_acquire);
  }
}

void set_idle_hook(IdleHook hook) { g_idle_hook.store(hook, std::memory_order_relaxed); }

void set_job_order(JobOrder order, uint64_t seed) {
  pool().order.store(order);
  pool().seed.store(seed);
}

namespace detail {

bool on_pool_thread() { return tl_job_depth != 0; }

InJob::InJob() { ++tl_job_depth; }
InJob::~InJob() { --tl_job_depth; }

void run_outside(void (*work)(void*), void* arg) {
  // The caller only waits: the work runs on pool threads, whose stacks are
  // sized for it, and the caller's thread is not lent to other work.
  std::binary_semaphore done(0);
  arena().enqueue([&] {
    {
      InJob in_job;
      tbb::this_task_arena::isolate([&] { work(arg); });
    }
    done.release();
  });
  done.acquire();
}

void enqueue_detached(void (*release)(void*), void* owned) {
  g_releases_pending.fetch_add(1, std::memory_order_relaxed);
  arena().enqueue([release, owned] {
    {
      InJob in_job;
      // Work the release starts must not take another request's jobs.
      tbb::this_task_arena::isolate([&] {
        try {
          release(owned);
        } catch (...) {
          // A destructor that throws: nobody waits to hear of it.
          report_internal_failure(std::current_exception());
        }
      });
    }
    if (g_releases_pending.fetch_sub(1, std::memory_order_release) == 1) {
      g_releases_pending.notify_all();
    }
  });
}

std::vector<size_t> start_order(size_t count) {
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  switch (pool().order.load(std::memory_order_relaxed)) {
    case JobOrder::List:
      break;
    case JobOrder::Reverse:
      std::reverse(order.begin(), order.end());
      break;
    case JobOrder::Shuffled: {
      std::mt19937_64 random(pool().seed.load(std::memory_order_relaxed) ^ count);
      std::shuffle(order.begin(), order.end(), random);
      break;
    }
  }
  return order;
}

bool starts_in_list_order() {
  return pool().order.load(std::memory_order_relaxed) == JobOrder::List;
}

Error failure_of(std::exception_ptr failure) { return Error(report_internal_failure(failure)); }

}  // namespace detail

}  // namespace kuv_common::parallel
