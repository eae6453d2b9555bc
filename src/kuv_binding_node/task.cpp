// Queueing: a request becomes a task that runs its work on the calling
// thread when that is cheaper, or on a worker, and settles its promise
// exactly once; the task's other parts are in task_parts.hpp.
#include "kuv_binding_node/task.hpp"

#include <chrono>
#include <utility>

#include "kuv_binding_node/task_parts.hpp"
#include "kuv_binding_node/worker_pool.hpp"

namespace kuv_binding_node {

namespace task_detail {

namespace {

// What a host's JavaScript thread knows of its own tasks, for choosing
// where short work runs (TaskPlace::CallerWhenIdle, TaskPlace::Caller):
// - how many are queued on a worker and not yet completed (with those done
//   here whose outcome waits for the loop's next turn), and how many of
//   them a worker runs;
// - when tasks were last seen to overlap. A caller that keeps several calls
//   in flight would otherwise have its short ones run here one after
//   another whenever the others happen to be done (each is done before the
//   next call is made), where workers run them side by side;
// - how long work has run here since the host's loop last turned (as far as
//   we see it: when an outcome was delivered from the loop). Calls made from
//   promise reactions run before the loop turns, so a loop over many short
//   calls would otherwise hold it until its end.
struct CallerTasks {
  size_t in_flight = 0;
  size_t on_workers = 0;
  std::chrono::steady_clock::time_point overlapped{};
  std::chrono::steady_clock::duration ran_here{};
};
thread_local CallerTasks tl_tasks;

// How long tasks are queued after they were seen to overlap.
constexpr std::chrono::milliseconds kOverlapMemory{10};
// How long work may run here before the next outcome waits for the host's
// loop to turn.
constexpr std::chrono::microseconds kRunHereBudget{1000};

bool runs_here(const CallerTasks& tasks, std::chrono::steady_clock::time_point now) {
  return tasks.in_flight == 0 && now - tasks.overlapped >= kOverlapMemory;
}

bool tiny_runs_here(const CallerTasks& tasks, std::chrono::steady_clock::time_point now) {
  return tasks.on_workers >= worker_pool::threads() || runs_here(tasks, now);
}

// The task whose work this thread runs, for commit_outcome.
thread_local Task* tl_running = nullptr;

}  // namespace

bool was_cancelled(const Task& task) {
  return task.stage.load(std::memory_order_acquire) == Task::Stage::Cancelled;
}

void run_work(Task& task) {
  Task* outer = std::exchange(tl_running, &task);
  task.outcome = run_on_work_stack(task.compute);
  tl_running = outer;
  if (task.outcome.ok) prepare_result(task);
}

namespace {

// Drops the listener and every reference; the task is gone afterwards.
void release(Task* task) {
  napi_env env = task->env;
  if (task->signal && task->listener) {
    napi_value signal = nullptr, listener = nullptr;
    napi_get_reference_value(env, task->signal, &signal);
    napi_get_reference_value(env, task->listener, &listener);
    if (signal && listener) call_signal_method(env, signal, "removeEventListener", listener);
    // A throwing removeEventListener must not leak into the host.
    clear_pending_exception(env);
  }
  if (task->cell) task->cell->task = nullptr;
  if (task->signal) napi_delete_reference(env, task->signal);
  if (task->listener) napi_delete_reference(env, task->listener);
  if (task->work) napi_delete_async_work(env, task->work);
  delete task;
}

void execute(napi_env, void* data) {
  auto* task = static_cast<Task*>(data);
  if (!task->ran) run_work(*task);
}

}  // namespace

void finish(Task* task, bool cancelled) {
  --tl_tasks.in_flight;
  if (!task->ran) --tl_tasks.on_workers;
  tl_tasks.ran_here = {};
  if (cancelled) {
    settle(*task, TaskOutcome::failure(Status::Cancelled, "AbortError"));
  } else {
    settle(*task, task->outcome);
  }
  release(task);
}

namespace {

void complete(napi_env, napi_status status, void* data) {
  finish(static_cast<Task*>(data), status == napi_cancelled);
}

// Makes the task's async work; false, with the task as it was and nothing
// pending, when the host cannot.
bool make_work(napi_env env, const char* name, Task* task) {
  napi_value resource_name = nullptr;
  napi_create_string_utf8(env, name, NAPI_AUTO_LENGTH, &resource_name);
  if (napi_create_async_work(env, nullptr, resource_name, execute, complete, task, &task->work) ==
      napi_ok) {
    return true;
  }
  task->work = nullptr;
  clear_pending_exception(env);
  return false;
}

}  // namespace
}  // namespace task_detail

bool caller_runs_short_work(napi_value signal) {
  using namespace task_detail;
  return !signal && runs_here(tl_tasks, std::chrono::steady_clock::now());
}

bool caller_runs_tiny_work(napi_value signal) {
  using namespace task_detail;
  return !signal && tiny_runs_here(tl_tasks, std::chrono::steady_clock::now());
}

bool commit_outcome() {
  using namespace task_detail;
  Task* task = tl_running;
  if (!task) return true;
  auto open = Task::Stage::Open;
  return task->stage.compare_exchange_strong(open, Task::Stage::Committed,
                                             std::memory_order_acq_rel) ||
         open == Task::Stage::Committed;
}

napi_value queue_task(napi_env env, const char* name, TaskWork work, napi_value signal,
                      TaskPlace place) {
  using namespace task_detail;
  // A signal whose state cannot be read (its getter throws) fails the call
  // with that exception, before anything is queued.
  bool aborted = signal && signal_aborted(env, signal);
  if (exception_pending(env)) return nullptr;
  napi_value promise = nullptr;
  auto* task = new Task;
  task->env = env;
  task->compute = std::move(work);
  if (napi_create_promise(env, &task->deferred, &promise) != napi_ok) {
    delete task;
    throw_error(env, "GenericFailure", "failed to create a promise");
    return nullptr;
  }
  if (aborted) {
    settle(*task, TaskOutcome::failure(Status::Cancelled, "AbortError"));
    delete task;
    return promise;
  }
  CallerTasks& tasks = tl_tasks;
  if (place != TaskPlace::Worker && !signal) {
    const auto start = std::chrono::steady_clock::now();
    if (place == TaskPlace::Caller ? tiny_runs_here(tasks, start) : runs_here(tasks, start)) {
      // Runs here, on this thread's own work stack. Within the budget the
      // promise is settled before the call returns, and awaiting code
      // resumes as it would. Past it the outcome is settled once the host's
      // loop has turned: the work stays where it is hot.
      run_work(*task);
      task->ran = true;
      tasks.ran_here += std::chrono::steady_clock::now() - start;
#if KUV_HAS_UV
      if (tasks.ran_here >= kRunHereBudget && settle_on_next_turn(env, task)) {
        ++tasks.in_flight;
        return promise;
      }
#endif
      // Without the loop at hand, through a worker that has nothing to do.
      if (tasks.ran_here >= kRunHereBudget && make_work(env, name, task)) {
        if (napi_queue_async_work(env, task->work) == napi_ok) {
          ++tasks.in_flight;
          return promise;
        }
      }
      settle(*task, task->outcome);
      release(task);
      return promise;
    }
  }
#if KUV_HAS_UV
  Completions* completions = completions_for(env);
#else
  void* completions = nullptr;
#endif
  // Without the add-on's own workers at hand, on the host's pool.
  if (!completions && !make_work(env, name, task)) {
    settle(*task, TaskOutcome::failure(Status::GenericFailure, "failed to create the async work"));
    delete task;
    return promise;
  }
  if (signal && !listen_for_abort(env, signal, task)) {
    // The signal refused the listener: the call fails with its exception
    // and nothing runs.
    release(task);
    return nullptr;
  }
  bool queued = false;
#if KUV_HAS_UV
  queued = completions && submit_to_pool(completions, task);
#endif
  // The host's pool when the add-on's cannot start a thread.
  if (!queued) {
    queued = (task->work || make_work(env, name, task)) &&
             napi_queue_async_work(env, task->work) == napi_ok;
  }
  if (!queued) {
    settle(*task, TaskOutcome::failure(Status::GenericFailure, "failed to queue the async work"));
    release(task);
    return promise;
  }
  ++tasks.on_workers;
  const auto now = std::chrono::steady_clock::now();
  if (tasks.in_flight++ > 0) tasks.overlapped = now;
#if KUV_HAS_UV
  if (task->completions) keep_awake(task->completions, now);
#endif
  return promise;
}

}  // namespace kuv_binding_node
