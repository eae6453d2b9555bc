// The parts of a request that the task's files share; task.hpp is what the
// call entries see. task.cpp queues a request and runs it or hands it on;
// outcome.cpp makes the result's string and settles the promise;
// completions.cpp brings outcomes back to the host's thread (from the
// add-on's workers, or at the loop's next turn) and gives memory back when
// the host is idle; abort.cpp listens to a request's AbortSignal;
// work_stack.cpp runs request work on a large stack; args.cpp reads the call
// entries' arguments.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "kuv_binding_node/task.hpp"

// The host's event loop, where its headers come with the host's: outcomes
// then wait for the loop's next turn without a thread hop.
#if __has_include(<uv.h>)
#include <uv.h>
#define KUV_HAS_UV 1
#endif

namespace kuv_binding_node::task_detail {

struct Task;
struct Completions;

// What the abort listener knows of its task. The listener is a JavaScript
// function that may outlive the task (nothing forces the signal to drop it),
// so it holds this cell, which the task clears when it is released and the
// listener's finalizer frees.
struct ListenerCell {
  Task* task = nullptr;
};

// One request: created on the host's thread, its work run on a worker, its
// completion back on the host's thread. `settled` is touched only on the
// host's thread.
struct Task {
  napi_env env = nullptr;
  // Where its work runs on a worker: the add-on's own pool, whose outcomes
  // come back through `completions`, or else the host's pool (`work`).
  Completions* completions = nullptr;
  napi_async_work work = nullptr;
  // What an abort may still stop, decided once by whichever comes first:
  // the host's thread rejecting the promise for an abort (Cancelled: a
  // worker that has not started the work leaves it undone, and work that
  // has leaves no trace), or the work beginning to make its outcome visible
  // outside the process (Committed, through commit_outcome: the work then
  // goes on to its end). Either way an abort before the completion has run
  // rejects the promise; past Committed the files the work writes stay.
  enum class Stage : uint8_t { Open, Cancelled, Committed };
  std::atomic<Stage> stage{Stage::Open};
  napi_deferred deferred = nullptr;
  napi_ref signal = nullptr;
  napi_ref listener = nullptr;
  ListenerCell* cell = nullptr;  // owned by the listener function
  TaskWork compute;
  TaskOutcome outcome;
  // A successful outcome as prepare_result left it.
  size_t result_bytes = 0;
  bool ascii = false;
  OwnedChars<char16_t> wide;  // the text, when it was made UTF-16
  // Whether the work already ran on the calling thread: its async work then
  // only carries the outcome to the host's loop's next turn.
  bool ran = false;
  bool settled = false;
};

// outcome.cpp

// Drops a JavaScript exception the host left pending, if any.
void clear_pending_exception(napi_env env);
bool exception_pending(napi_env env);
// Readies a successful result on the thread that ran the work.
void prepare_result(Task& task);
// Settles the task's promise with `outcome`, once; a successful outcome is
// the task's own, readied by prepare_result.
void settle(Task& task, const TaskOutcome& outcome);
// Requests settled so far, by every host environment.
uint64_t settled_requests();

// completions.cpp

// Arms the watch that gives freed result memory back once the host has been
// idle for a while.
void watch_for_idle(napi_env env);
#if KUV_HAS_UV
// Settles the task, whose work ran here, once the host's loop has turned;
// false, with nothing changed, when the loop is not at hand.
bool settle_on_next_turn(napi_env env, Task* task);
// The environment's way back from the add-on's workers; null when the host
// cannot make one.
Completions* completions_for(napi_env env);
// Hands the task to the add-on's workers; false, with nothing changed, when
// they cannot take it.
bool submit_to_pool(Completions* completions, Task* task);
// An event of the host's thread's own: a request handed to a worker, or
// outcomes delivered. Keeps the loop awake for a while if tasks are out.
void keep_awake(Completions* completions, std::chrono::steady_clock::time_point now);
#endif

// task.cpp

bool was_cancelled(const Task& task);
// Runs the task's work on this thread's work stack and readies its result.
void run_work(Task& task);
// Delivers the outcome of a task that was handed to a worker (or, done
// here, waited for the loop's next turn); the task is gone afterwards.
void finish(Task* task, bool cancelled);

// abort.cpp

// Whether the signal is aborted already (false when that cannot be read,
// with the getter's exception pending).
bool signal_aborted(napi_env env, napi_value signal);
// Calls `signal.<method>("abort", listener)`; a throw is left pending.
void call_signal_method(napi_env env, napi_value signal, const char* method, napi_value listener);
// Adds a listener to `signal` that rejects the task's promise on abort.
// False when the signal refused it: its exception is pending, and the task
// holds no listener to take off.
bool listen_for_abort(napi_env env, napi_value signal, Task* task);

}  // namespace kuv_binding_node::task_detail
