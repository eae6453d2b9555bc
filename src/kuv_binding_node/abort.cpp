// Abort: a request's AbortSignal, read when the request is made and
// listened to while it runs; an abort rejects the promise at once unless its
// completion has already run here.
#include "kuv_binding_node/task_parts.hpp"

namespace kuv_binding_node::task_detail {

namespace {

napi_value on_abort(napi_env env, napi_callback_info info) {
  void* data = nullptr;
  napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &data);
  auto* cell = static_cast<ListenerCell*>(data);
  Task* task = cell ? cell->task : nullptr;
  // A task whose completion has run is settled, and its listener taken off.
  if (!task || task->settled) return nullptr;
  // Before that the request is rejected, however far its work has come: an
  // outcome the work has made, or is making, waits for this thread, which
  // is here first. Work that has begun to replace its outputs finishes
  // doing so (those files stay); work that has not is refused when it comes
  // to (commit_outcome) and leaves no trace.
  auto open = Task::Stage::Open;
  const bool stopped =
      task->stage.compare_exchange_strong(open, Task::Stage::Cancelled, std::memory_order_acq_rel);
  settle(*task, TaskOutcome::failure(Status::Cancelled, "AbortError"));
  // Work that has not started is dropped; work already running finishes and
  // its outcome is discarded. Either way `finish` releases the task.
  if (stopped && task->work) napi_cancel_async_work(env, task->work);
  return nullptr;
}

void free_cell(napi_env, void* data, void*) { delete static_cast<ListenerCell*>(data); }

}  // namespace

bool signal_aborted(napi_env env, napi_value signal) {
  napi_value aborted = nullptr;
  bool value = false;
  if (napi_get_named_property(env, signal, "aborted", &aborted) != napi_ok) return false;
  napi_get_value_bool(env, aborted, &value);
  return value;
}

void call_signal_method(napi_env env, napi_value signal, const char* method, napi_value listener) {
  napi_value fn = nullptr, event = nullptr, ignored = nullptr;
  if (napi_get_named_property(env, signal, method, &fn) != napi_ok) return;
  napi_create_string_utf8(env, "abort", NAPI_AUTO_LENGTH, &event);
  napi_value args[2] = {event, listener};
  napi_call_function(env, signal, fn, 2, args, &ignored);
}

bool listen_for_abort(napi_env env, napi_value signal, Task* task) {
  auto* cell = new ListenerCell{task};
  napi_value listener = nullptr;
  if (napi_create_function(env, "onAbort", NAPI_AUTO_LENGTH, on_abort, cell, &listener) ==
          napi_ok &&
      napi_add_finalizer(env, listener, cell, free_cell, nullptr, nullptr) == napi_ok) {
    task->cell = cell;
    napi_create_reference(env, signal, 1, &task->signal);
    napi_create_reference(env, listener, 1, &task->listener);
    call_signal_method(env, signal, "addEventListener", listener);
    if (exception_pending(env)) {
      // The listener was never added, so it is not taken off again.
      napi_delete_reference(env, task->listener);
      task->listener = nullptr;
      return false;
    }
  } else {
    delete cell;  // no listener holds it
  }
  return true;
}

}  // namespace kuv_binding_node::task_detail
