// Completions: the ways an outcome comes back to the host's thread that
// asked for it (from the add-on's workers, or, for work done on that thread,
// at the loop's next turn), and the watch that gives the allocator's free
// pages back once the host has been idle.
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "kuv_binding_node/result_memory.hpp"
#include "kuv_binding_node/task_parts.hpp"
#include "kuv_binding_node/worker_pool.hpp"

namespace kuv_binding_node::task_detail {

#if KUV_HAS_UV
// Outcomes of work done here that wait for the host's loop to turn: an idle
// handle of the loop, active while any wait, settles them once the loop has
// run its timers and polled for I/O. One per host environment (per
// JavaScript thread), made on first use, closed with the environment.
struct NextTurn {
  napi_env env = nullptr;
  uv_idle_t idle{};
  napi_async_context context = nullptr;
  napi_async_cleanup_hook_handle cleanup = nullptr;
  std::vector<Task*> waiting;
};
thread_local NextTurn* tl_next_turn = nullptr;

// Settles tasks from a callback of the host's loop. Promise reactions run
// when the callback scope closes, as after any callback from the loop.
void settle_from_loop(napi_env env, napi_async_context context, const std::vector<Task*>& due) {
  napi_handle_scope handles = nullptr;
  napi_open_handle_scope(env, &handles);
  // The scope's resource object is ignored by the host (the context's own
  // is used): none is made for each delivery.
  napi_callback_scope scope = nullptr;
  const bool scoped = napi_open_callback_scope(env, nullptr, context, &scope) == napi_ok;
  for (Task* task : due) finish(task, was_cancelled(*task));
  if (scoped) napi_close_callback_scope(env, scope);
  napi_close_handle_scope(env, handles);
}

// A context for settling from the loop's callbacks, named after `name`;
// null, with nothing pending, when the host cannot make one.
napi_async_context loop_context(napi_env env, const char* name) {
  napi_value resource_name = nullptr;
  napi_create_string_utf8(env, name, NAPI_AUTO_LENGTH, &resource_name);
  napi_async_context context = nullptr;
  if (napi_async_init(env, nullptr, resource_name, &context) != napi_ok) {
    clear_pending_exception(env);
    return nullptr;
  }
  return context;
}

void on_next_turn(uv_idle_t* idle) {
  auto* turn = static_cast<NextTurn*>(idle->data);
  // Outcomes that wait from now on wait for the turn after this one.
  std::vector<Task*> due;
  due.swap(turn->waiting);
  uv_idle_stop(idle);
  settle_from_loop(turn->env, turn->context, due);
}

void free_next_turn(uv_handle_t* handle) {
  auto* turn = static_cast<NextTurn*>(handle->data);
  napi_remove_async_cleanup_hook(turn->cleanup);
  delete turn;
}

// The environment is going away: nothing is settled any more, and the
// handle is closed before the loop is.
void close_next_turn(napi_async_cleanup_hook_handle, void* data) {
  auto* turn = static_cast<NextTurn*>(data);
  if (tl_next_turn == turn) tl_next_turn = nullptr;
  for (Task* task : turn->waiting) delete task;
  turn->waiting.clear();
  uv_idle_stop(&turn->idle);
  napi_async_destroy(turn->env, turn->context);
  uv_close(reinterpret_cast<uv_handle_t*>(&turn->idle), free_next_turn);
}

NextTurn* next_turn(napi_env env) {
  if (tl_next_turn) return tl_next_turn;
  uv_loop_s* loop = nullptr;
  if (napi_get_uv_event_loop(env, &loop) != napi_ok || !loop) return nullptr;
  napi_async_context context = loop_context(env, "parse");
  if (!context) return nullptr;
  auto* turn = new NextTurn;
  turn->env = env;
  turn->context = context;
  uv_idle_init(loop, &turn->idle);
  turn->idle.data = turn;
  if (napi_add_async_cleanup_hook(env, close_next_turn, turn, &turn->cleanup) != napi_ok) {
    napi_async_destroy(env, turn->context);
    turn->context = nullptr;
    uv_close(reinterpret_cast<uv_handle_t*>(&turn->idle),
             [](uv_handle_t* handle) { delete static_cast<NextTurn*>(handle->data); });
    return nullptr;
  }
  return tl_next_turn = turn;
}

bool settle_on_next_turn(napi_env env, Task* task) {
  NextTurn* turn = next_turn(env);
  if (!turn) return false;
  if (turn->waiting.empty()) uv_idle_start(&turn->idle, on_next_turn);
  turn->waiting.push_back(task);
  return true;
}
#endif

#if KUV_HAS_UV
// Outcomes of work on the add-on's workers, on their way back to the
// host's thread that asked for it. A worker puts its task here and signals
// the loop, unless the loop is polling and will look anyway; the loop
// settles every task put here since it last looked. One
// per host environment (per JavaScript thread), made on first use; closed
// with the environment, and freed once no worker holds it either.
//
// While tasks are out on workers, the loop is also kept polling instead of
// sleeping (`awake`), for up to kAwakeAfterEvent after each request made or
// outcome delivered: a sleeping thread's wake-up can take longer on a
// virtual machine than a short request's work, and a caller that keeps
// several short requests in flight would wait for one per outcome.
struct Completions {
  napi_env env = nullptr;
  uv_async_t async{};
  uv_idle_t awake{};
  napi_async_context context = nullptr;
  napi_async_cleanup_hook_handle cleanup = nullptr;
  std::chrono::steady_clock::time_point last_event{};
  size_t out = 0;        // tasks on workers whose outcome is still to come
  int open_handles = 0;  // of the two above, those not closed yet
  // The environment's hold, and one for each task on a worker.
  std::atomic<size_t> holds{1};
  std::mutex mutex;
  std::vector<Task*> done;  // guarded by mutex
  bool closed = false;      // guarded by mutex: the environment is gone
  // While the loop polls (`awake` is active) it looks at the list on every
  // turn, so a worker only marks the list as filled instead of signalling:
  // the signal is a system call on the worker and another on the loop,
  // several microseconds each on a virtual machine, between a request's work
  // and its outcome. With four requests in flight over the benchmark corpus
  // that made passes about a fifth shorter. A worker reads `polling` under
  // the mutex; the loop clears it before it last looks at the list under
  // the mutex, so every task is either seen there or signalled.
  std::atomic<bool> polling{false};
  std::atomic<bool> filled{false};
};
thread_local Completions* tl_completions = nullptr;

constexpr std::chrono::microseconds kAwakeAfterEvent{1000};

void drop(Completions* completions) {
  if (completions->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) delete completions;
}

void deliver(Completions* completions);

void on_awake(uv_idle_t* idle) {
  auto* completions = static_cast<Completions*>(idle->data);
  if (completions->filled.load(std::memory_order_acquire)) {
    deliver(completions);
    return;  // a delivery is an event: polling goes on
  }
  if (completions->out == 0 ||
      std::chrono::steady_clock::now() - completions->last_event >= kAwakeAfterEvent) {
    uv_idle_stop(idle);
    // From here on workers signal. One that looked at the flag before it was
    // cleared has already put its task on the list: it is delivered now.
    completions->polling.store(false, std::memory_order_seq_cst);
    deliver(completions);
  }
}

void keep_awake(Completions* completions, std::chrono::steady_clock::time_point now) {
  completions->last_event = now;
  auto* handle = reinterpret_cast<uv_handle_t*>(&completions->async);
  if (completions->out == 0) {
    uv_unref(handle);  // nothing to wait for: the loop may end
    return;
  }
  uv_ref(handle);  // outcomes to come: the loop must not end
  if (!uv_is_active(reinterpret_cast<uv_handle_t*>(&completions->awake))) {
    uv_idle_start(&completions->awake, on_awake);
    completions->polling.store(true, std::memory_order_seq_cst);
  }
}

// Settles every task the workers have put on the list since the last look.
void deliver(Completions* completions) {
  std::vector<Task*> due;
  {
    std::lock_guard lock(completions->mutex);
    completions->filled.store(false, std::memory_order_relaxed);
    due.swap(completions->done);
  }
  // Nothing, when the list was emptied since a signal was sent, or when the
  // loop looks once more as it stops polling.
  if (due.empty()) return;
  completions->out -= due.size();
  settle_from_loop(completions->env, completions->context, due);
  // Still alive: the environment gives up its hold only once both handles
  // have closed, which happens after this callback at the earliest.
  std::lock_guard lock(completions->mutex);
  if (!completions->closed) keep_awake(completions, std::chrono::steady_clock::now());
}

void on_completions(uv_async_t* async) { deliver(static_cast<Completions*>(async->data)); }

// A worker's side: runs the task's work unless it was aborted first, and
// hands the task back to its host's thread. A task whose environment has
// gone is dropped here.
void run_on_worker(void* data) {
  auto* task = static_cast<Task*>(data);
  if (!was_cancelled(*task)) run_work(*task);
  Completions* completions = task->completions;
  {
    std::lock_guard lock(completions->mutex);
    if (!completions->closed) {
      // Signalled under the lock: the environment closes the handle under
      // it too, never while a worker signals.
      completions->done.push_back(task);
      if (completions->polling.load(std::memory_order_seq_cst)) {
        completions->filled.store(true, std::memory_order_release);
      } else {
        uv_async_send(&completions->async);
      }
      task = nullptr;
    }
  }
  delete task;
  drop(completions);
}

void completions_handle_closed(uv_handle_t* handle) {
  auto* completions = static_cast<Completions*>(handle->data);
  if (--completions->open_handles > 0) return;
  if (completions->cleanup) napi_remove_async_cleanup_hook(completions->cleanup);
  drop(completions);
}

// The environment is going away: nothing is settled any more, tasks still
// on workers are dropped there, and the handles are closed before the loop.
void close_completions(napi_async_cleanup_hook_handle, void* data) {
  auto* completions = static_cast<Completions*>(data);
  if (tl_completions == completions) tl_completions = nullptr;
  std::vector<Task*> due;
  {
    std::lock_guard lock(completions->mutex);
    completions->closed = true;
    due.swap(completions->done);
  }
  for (Task* task : due) delete task;
  napi_async_destroy(completions->env, completions->context);
  uv_idle_stop(&completions->awake);
  uv_close(reinterpret_cast<uv_handle_t*>(&completions->async), completions_handle_closed);
  uv_close(reinterpret_cast<uv_handle_t*>(&completions->awake), completions_handle_closed);
}

Completions* completions_for(napi_env env) {
  if (tl_completions) return tl_completions;
  uv_loop_s* loop = nullptr;
  if (napi_get_uv_event_loop(env, &loop) != napi_ok || !loop) return nullptr;
  napi_async_context context = loop_context(env, "kuv");
  if (!context) return nullptr;
  auto* completions = new Completions;
  completions->env = env;
  completions->context = context;
  if (uv_async_init(loop, &completions->async, on_completions) != 0) {
    napi_async_destroy(env, completions->context);
    delete completions;
    return nullptr;
  }
  completions->async.data = completions;
  uv_unref(reinterpret_cast<uv_handle_t*>(&completions->async));
  uv_idle_init(loop, &completions->awake);
  completions->awake.data = completions;
  // Polling never keeps the loop alive by itself: the signal does while
  // outcomes are due.
  uv_unref(reinterpret_cast<uv_handle_t*>(&completions->awake));
  completions->open_handles = 2;
  if (napi_add_async_cleanup_hook(env, close_completions, completions, &completions->cleanup) !=
      napi_ok) {
    napi_async_destroy(env, completions->context);
    completions->context = nullptr;
    // Freed once both handles have closed; no cleanup hook to remove.
    completions->cleanup = nullptr;
    uv_close(reinterpret_cast<uv_handle_t*>(&completions->async), completions_handle_closed);
    uv_close(reinterpret_cast<uv_handle_t*>(&completions->awake), completions_handle_closed);
    return nullptr;
  }
  return tl_completions = completions;
}

bool submit_to_pool(Completions* completions, Task* task) {
  task->completions = completions;
  completions->holds.fetch_add(1, std::memory_order_relaxed);
  if (!worker_pool::submit(run_on_worker, task)) {
    completions->holds.fetch_sub(1, std::memory_order_relaxed);
    task->completions = nullptr;
    return false;
  }
  ++completions->out;
  return true;
}
#endif

#if KUV_HAS_UV
// Gives the allocator's free pages back once the host has gone
// result_memory::kIdlePurgeMs without settling a request or making a result
// (see result_memory.hpp): a timer of the loop per host environment, which
// does not keep the loop alive, armed when a request is settled or a result
// freed here and left stopped once the arenas have been purged. While one
// watches, freed pages stay mapped for the host's next requests.
struct IdleWatch {
  uv_timer_t timer{};
  uint64_t seen = 0;  // the host's activity (below) when the timer was armed
  napi_async_cleanup_hook_handle cleanup = nullptr;
};
thread_local IdleWatch* tl_idle_watch = nullptr;
// Set once this thread's environment has closed its watch: finalizers that
// run while the environment goes away must not start another.
thread_local bool tl_idle_watch_closed = false;

// A count that stands still while the host makes no request.
uint64_t activity() { return result_memory::allocations() + settled_requests(); }

void on_idle_check(uv_timer_t* timer) {
  auto* watch = static_cast<IdleWatch*>(timer->data);
  const uint64_t made = activity();
  if (made != watch->seen) {
    watch->seen = made;
    uv_timer_start(timer, on_idle_check, result_memory::kIdlePurgeMs, 0);
    return;
  }
  result_memory::purge_idle();
}

void free_idle_watch(uv_handle_t* handle) {
  auto* watch = static_cast<IdleWatch*>(handle->data);
  if (watch->cleanup) napi_remove_async_cleanup_hook(watch->cleanup);
  delete watch;
}

void close_idle_watch(napi_async_cleanup_hook_handle, void* data) {
  auto* watch = static_cast<IdleWatch*>(data);
  if (tl_idle_watch == watch) tl_idle_watch = nullptr;
  tl_idle_watch_closed = true;
  result_memory::remove_idle_watcher();
  uv_timer_stop(&watch->timer);
  uv_close(reinterpret_cast<uv_handle_t*>(&watch->timer), free_idle_watch);
}

void watch_for_idle(napi_env env) {
  IdleWatch* watch = tl_idle_watch;
  if (!watch) {
    if (tl_idle_watch_closed) return;
    uv_loop_s* loop = nullptr;
    if (napi_get_uv_event_loop(env, &loop) != napi_ok || !loop) return;
    watch = new IdleWatch;
    uv_timer_init(loop, &watch->timer);
    watch->timer.data = watch;
    uv_unref(reinterpret_cast<uv_handle_t*>(&watch->timer));
    if (napi_add_async_cleanup_hook(env, close_idle_watch, watch, &watch->cleanup) != napi_ok) {
      // Without a way to close it with the environment, nothing watches
      // here: freed pages decay on the allocator's clock.
      watch->cleanup = nullptr;
      tl_idle_watch_closed = true;
      uv_close(reinterpret_cast<uv_handle_t*>(&watch->timer), free_idle_watch);
      return;
    }
    tl_idle_watch = watch;
    result_memory::add_idle_watcher();
  }
  if (uv_is_active(reinterpret_cast<uv_handle_t*>(&watch->timer))) return;
  watch->seen = activity();
  uv_timer_start(&watch->timer, on_idle_check, result_memory::kIdlePurgeMs, 0);
}
#else
void watch_for_idle(napi_env) {}
#endif

}  // namespace kuv_binding_node::task_detail
