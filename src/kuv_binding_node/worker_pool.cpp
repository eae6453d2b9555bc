#include "kuv_binding_node/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "kuv/util/background_thread.hpp"

namespace kuv_binding_node::worker_pool {
namespace {

// How long a worker that has run out of jobs stays awake for the next one
// before it sleeps. A caller that keeps several requests in flight makes
// the next one as soon as an outcome reaches it, well within this; a
// worker that waits in vain costs this much of one processor.
constexpr std::chrono::microseconds kAwake{200};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class Pool {
 public:
  explicit Pool(size_t max) : max_(max) {}

  bool submit(Job job, void* data) {
    bool wake = false;
    bool start = false;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back({job, data});
      const size_t queued = pending_.fetch_add(1) + 1;
      // A thread more while jobs wait that no idle thread will take.
      if (started_ < max_ && queued > idle_.load()) {
        ++started_;
        start = true;
      }
      // A sleeping thread is woken only when the awake ones are too few
      // for the jobs waiting: each of them takes one before it sleeps.
      wake = sleeping_ > 0 && queued > spinning_.load();
    }
    if (start && !start_thread()) {
      std::lock_guard lock(mutex_);
      --started_;
      if (started_ == 0) {
        // No thread runs, and none may ever: the job is given back.
        queue_.pop_back();
        pending_.fetch_sub(1);
        return false;
      }
    }
    if (wake) ready_.notify_one();
    return true;
  }

 private:
  struct Entry {
    Job job;
    void* data;
  };

  bool start_thread() {
    return kuv::util::start_background_thread([this] { run(); });
  }

  [[noreturn]] void run() {
    for (;;) {
      Entry entry;
      if (take(entry)) {
        entry.job(entry.data);
      } else {
        wait();
      }
    }
  }

  bool take(Entry& entry) {
    if (pending_.load() == 0) return false;
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    entry = queue_.front();
    queue_.pop_front();
    pending_.fetch_sub(1);
    return true;
  }

  // Returns once a job may be waiting: at once when one is, after staying
  // awake a while when one comes, else after sleeping until one comes.
  void wait() {
    idle_.fetch_add(1);
    spinning_.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + kAwake;
    for (unsigned i = 1; pending_.load() == 0; ++i) {
      relax();
      if (i % 32 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    spinning_.fetch_sub(1);
    if (pending_.load() == 0) {
      // A job queued after the count was read is in the queue by the time
      // the lock is held: the predicate sees it, or the submitter counted
      // this thread as sleeping and wakes it.
      std::unique_lock lock(mutex_);
      ++sleeping_;
      ready_.wait(lock, [this] { return !queue_.empty(); });
      --sleeping_;
    }
    idle_.fetch_sub(1);
  }

  const size_t max_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Entry> queue_;      // guarded by mutex_
  size_t started_ = 0;           // guarded by mutex_
  size_t sleeping_ = 0;          // guarded by mutex_
  std::atomic<size_t> pending_{0};   // the queue's length, read without the lock
  std::atomic<size_t> idle_{0};      // threads awake or asleep without a job
  std::atomic<size_t> spinning_{0};  // threads awake without a job
};

Pool& pool() {
  // Never destroyed: its threads outlive every static object.
  static Pool* const made = new Pool(threads());
  return *made;
}

}  // namespace

size_t threads() {
  static const size_t count = [] {
    const char* value = std::getenv("UV_THREADPOOL_SIZE");
    if (!value) return size_t{4};
    const auto n = static_cast<unsigned>(std::atoi(value));
    return n == 0 ? size_t{1} : size_t{std::min(n, 1024u)};
  }();
  return count;
}

bool submit(Job job, void* data) { return pool().submit(job, data); }

}  // namespace kuv_binding_node::worker_pool
