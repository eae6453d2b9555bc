// Asynchronous requests: a task's work runs on one of the add-on's worker
// threads (worker_pool.hpp) and answers through a promise; an optional AbortSignal rejects the
// promise early. Each task settles its promise exactly once and releases its
// references exactly once, whichever of abort and completion comes first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kuv_binding_node/registry.hpp"

namespace kuv_binding_node {

// The `code` of a rejection.
enum class Status { InvalidArg, GenericFailure, Cancelled };
std::string_view status_name(Status status);

struct TaskError {
  Status status;
  std::string message;
};

// Frees result memory (result_memory.hpp).
void free_owned(void* data) noexcept;

// Text in result memory (result_memory.hpp) that the host's string can take
// over as it lies (a parse result, written there directly). Freed there when
// dropped. `Char` is char (UTF-8) or char16_t (UTF-16).
template <typename Char>
class OwnedChars {
 public:
  using value_type = Char;

  OwnedChars() = default;
  OwnedChars(Char* data, size_t size) noexcept : data_(data), size_(size) {}
  OwnedChars(OwnedChars&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  OwnedChars& operator=(OwnedChars&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~OwnedChars() {
    if (data_) free_owned(data_);
  }

  // Whether it holds memory (an empty text may).
  explicit operator bool() const { return data_ != nullptr; }
  Char* data() const { return data_; }
  size_t size() const { return size_; }
  // Gives up the memory, which the caller then frees.
  Char* release() noexcept {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  Char* data_ = nullptr;
  size_t size_ = 0;
};

using OwnedText = OwnedChars<char>;

// What a task's work produces: the text the promise resolves with, or the
// error it is rejected with.
struct TaskOutcome {
  // What the work knows of a result's bytes: when it wrote them it can tell
  // whether they are all ASCII, which spares reading them again.
  enum class Ascii : uint8_t { Unknown, Yes, No };

  bool ok = false;
  std::string text;  // the result, or the error message
  Status status = Status::GenericFailure;
  Ascii ascii = Ascii::Unknown;
  OwnedText owned;  // the result instead of `text`, when it holds memory

  static TaskOutcome success(std::string text, Ascii ascii = Ascii::Unknown) {
    return {true, std::move(text), Status::GenericFailure, ascii, OwnedText()};
  }
  static TaskOutcome success(OwnedText text, Ascii ascii) {
    return {true, std::string(), Status::GenericFailure, ascii, std::move(text)};
  }
  static TaskOutcome failure(Status status, std::string message) {
    return {false, std::move(message), status, Ascii::Unknown, OwnedText()};
  }

  // The result's text, wherever it is.
  std::string_view result() const {
    return owned ? std::string_view(owned.data(), owned.size()) : std::string_view(text);
  }
};

using TaskWork = std::move_only_function<TaskOutcome()>;

// How a task's work may run.
enum class TaskPlace : uint8_t {
  // Always on a worker thread.
  Worker,
  // Short work: on the calling thread, before the call returns, when no
  // other task of this thread is in flight and no signal was given; else
  // on a worker thread. Handing work to a worker and its outcome back
  // costs two thread wake-ups, more than such work itself; with others in
  // flight the calling thread has their outcomes to deliver instead. After
  // a millisecond of such work the outcome waits for the host's loop to
  // turn, so that a caller looping over short calls does not hold the loop.
  CallerWhenIdle,
  // Tiny work: as CallerWhenIdle, and besides on the calling thread when no
  // signal was given and this thread's tasks already take every worker of
  // the add-on's pool. Handing it to a worker costs the calling thread about
  // as much as the work itself (waking the worker, queueing and settling
  // the task), which is worth it while a worker would otherwise wait:
  // the calling thread, which delivers every outcome, stays free for them.
  // Once every worker is taken, the calling thread is the one left to run
  // it. The same budget as for CallerWhenIdle lets the host's loop turn.
  Caller,
};

// Whether work queued now as TaskPlace::CallerWhenIdle, or as
// TaskPlace::Caller, would run on the calling thread (`signal` is null when
// no AbortSignal was given): for choosing how to read its input.
bool caller_runs_short_work(napi_value signal);
bool caller_runs_tiny_work(napi_value signal);

// Queues `work` on the add-on's worker pool (the host's, where the add-on
// cannot run its own) and returns its promise. `signal`
// is null when no AbortSignal was given. Returns null with a JavaScript
// error pending when the promise or the work cannot be created.
napi_value queue_task(napi_env env, const char* name, TaskWork work, napi_value signal,
                      TaskPlace place = TaskPlace::Worker);

// Called by a request's work, on the thread that runs it, before it makes
// its outcome visible outside the process (replacing files). False when the
// request was aborted first: its promise is already rejected, and the work
// must leave no trace. After true the work goes on to its end; an abort
// that comes before the completion has run on the host's thread still
// rejects the promise (the outcome is discarded, the files stay). True for
// work run outside a request.
bool commit_outcome();

// Results shorter than this many UTF-16 units are copied into the host's
// string (and their memory freed at once); longer ones are handed over.
inline constexpr size_t kCopiedResultUnits = 4096;

// Request work runs on a stack of this size, deep enough for the parser's
// nesting limit whatever a worker thread's own stack size is, and for the
// walks of the passes down a chain of a million links (member accesses,
// calls, `else if` branches), which take no nesting level. Reserved, and
// committed only as it is touched.
inline constexpr size_t kWorkStackSize = size_t{1} << 30;

// Runs `fn` to completion on a stack of kWorkStackSize bytes kept for the
// calling worker thread, which switches onto it and back: made on the
// worker's first request and reused afterwards. An exception escaping `fn`
// becomes a failed outcome.
TaskOutcome run_on_work_stack(TaskWork& fn);

// Argument conversion for the call entries. Each throws a JavaScript error
// and returns none when the value is not of the expected type.
// The length of a string argument in UTF-16 units.
std::optional<size_t> arg_string_units(napi_env env, napi_value value, const char* name);
// A string argument's UTF-16 units as the host holds them: copying them costs
// the host's thread far less than encoding them, which utf8_of_units then
// does wherever the work runs.
std::optional<std::u16string> arg_units(napi_env env, napi_value value, const char* name);
std::optional<std::string> arg_buffer(napi_env env, napi_value value, const char* name);
// An AbortSignal, or null for an absent, `undefined` or `null` value.
std::optional<napi_value> arg_signal(napi_env env, napi_value value);

// The UTF-8 of UTF-16 units, as the host's own conversion makes it: a
// surrogate that is not part of a pair becomes U+FFFD.
std::string utf8_of_units(std::u16string_view units);

}  // namespace kuv_binding_node
