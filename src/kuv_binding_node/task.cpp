#include "kuv_binding_node/task.hpp"

#include <dlfcn.h>
#include <jemalloc/jemalloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/detail/fcontext.hpp>

// The host's event loop, where its headers come with the host's: outcomes
// then wait for the loop's next turn without a thread hop.
#if __has_include(<uv.h>)
#include <uv.h>
#define KUV_HAS_UV 1
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "kuv_binding_node/result_memory.hpp"
#include "kuv_binding_node/worker_pool.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_common/utf8.hpp"

namespace kuv_binding_node {

void free_owned(void* data) noexcept { result_memory::release(data); }

std::string_view status_name(Status status) {
  switch (status) {
    case Status::InvalidArg:
      return "InvalidArg";
    case Status::GenericFailure:
      return "GenericFailure";
    case Status::Cancelled:
      return "Cancelled";
  }
  return "GenericFailure";
}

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
// cost two thread wake-ups per request, which short requests felt the most.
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
  static constexpr size_t kKeptStack = size_t{4} << 20;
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
  // Where the request stands with respect to an abort, decided once by
  // whichever comes first: the host's thread rejecting the promise for an
  // abort (Cancelled: a worker that has not started the work leaves it
  // undone, and work that has leaves no trace), or the work beginning to
  // make its outcome visible outside the process (Committed, through
  // commit_outcome: an abort then no longer rejects, and the promise
  // settles with the outcome).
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

void clear_pending_exception(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value ignored;
    napi_get_and_clear_last_exception(env, &ignored);
  }
}

// A JavaScript string of the text, or null when the host cannot make one (a
// text longer than its longest string); the failure leaves nothing pending.
napi_value make_string(napi_env env, std::string_view text) {
  napi_value value = nullptr;
  // Counted text: a text holding NUL characters arrives whole.
  if (napi_create_string_utf8(env, text.data(), text.size(), &value) == napi_ok) return value;
  clear_pending_exception(env);
  return nullptr;
}

// Node-API's external strings, where the host has them: V8 then reads the
// text where it lies instead of copying it on the JavaScript thread. Looked
// up at run time, so that a host without them still loads us.
template <typename Char>
using ExternalFn = napi_status (*)(napi_env, Char*, size_t, napi_finalize, void*, napi_value*,
                                   bool*);

template <typename Char>
ExternalFn<Char> external_fn() {
  static const auto fn = reinterpret_cast<ExternalFn<Char>>(
      ::dlsym(RTLD_DEFAULT, sizeof(Char) == 1 ? "node_api_create_external_string_latin1"
                                              : "node_api_create_external_string_utf16"));
  return fn;
}

// Shorter texts are cheaper to copy than to track. Longer ones than V8's
// longest string go the copying way, which reports the failure.
constexpr size_t kExternalMinUnits = kCopiedResultUnits;
constexpr size_t kExternalMaxUnits = (size_t{1} << 29) - 24;

// The text of an external string. The host's collector does not see the
// memory behind such a string, so it is reported as external memory while
// the string lives: without that, a host that drops many results would not
// collect them until its own heap filled, and memory would grow without bound.
// `Text` is the storage that owns the characters (a string, or OwnedText).
template <typename Text>
struct ExternalText {
  Text text;
  bool counted = false;
  int64_t bytes() const {
    return static_cast<int64_t>(text.size() * sizeof(typename Text::value_type));
  }
};

// Arms the watch that gives freed result memory back once the host has been
// idle for a while (defined below).
void watch_for_idle(napi_env env);

// Runs when the host collects the string (or tears its heap down). The host
// passes the characters as the data and our hint, the owner, as the hint.
template <typename Text>
void free_text(napi_env env, void*, void* hint) {
  auto* owned = static_cast<ExternalText<Text>*>(hint);
  if (owned->counted) {
    int64_t total = 0;
    napi_adjust_external_memory(env, -owned->bytes(), &total);
  }
  delete owned;
  watch_for_idle(env);
}

// Hands the text over to an external string: its memory then belongs to the
// host's string and is freed (by our allocator, which made it) when
// JavaScript drops the string. Null, with the text left in place and nothing
// pending, when the host does not take it.
template <typename Text>
napi_value make_external(napi_env env, Text& text) {
  ExternalFn<typename Text::value_type> external = external_fn<typename Text::value_type>();
  if (!external || text.size() < kExternalMinUnits || text.size() > kExternalMaxUnits) {
    return nullptr;
  }
  auto* owned = new ExternalText<Text>{std::move(text)};
  napi_value value = nullptr;
  bool copied = false;
  if (external(env, owned->text.data(), owned->text.size(), free_text<Text>, owned, &value,
               &copied) == napi_ok) {
    // A host that copied after all has already run the finalizer.
    if (!copied) {
      owned->counted = true;
      int64_t total = 0;
      napi_adjust_external_memory(env, owned->bytes(), &total);
    }
    return value;
  }
  text = std::move(owned->text);
  delete owned;
  clear_pending_exception(env);
  return nullptr;
}

// How far widen() got: the bytes it read and the units it wrote, and
// whether it read the whole text (else it stopped at an ill-formed sequence).
struct Widened {
  size_t read = 0;
  size_t units = 0;
  bool ok = true;
};

// UTF-16 of well-formed UTF-8, `n` bytes at `s`, into `o`. Runs of ASCII,
// nearly all of a result, are widened sixteen bytes a step. `o` may lie in
// the same memory as `s`, `n` bytes or more below it: each byte gives at most
// one unit (a four-byte sequence gives two), so what a step writes ends
// before what the next step reads, and a step reads before it writes.
Widened widen(const unsigned char* s, size_t n, char16_t* o) {
  const std::string_view text(reinterpret_cast<const char*>(s), n);
  char16_t* const start = o;
  size_t i = 0;
  while (i < n) {
    if (i + 16 <= n) {
#if defined(__SSE2__)
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
      // All sixteen are ASCII; or, with room for all sixteen units below
      // what is still to be read, the ASCII bytes before the first other
      // one (the units past them are written again by the next steps).
      // Without the second case, each byte before a non-ASCII character
      // would take a step of its own.
      if (high == 0 || (i + 32 <= n && (high & 1) == 0)) {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, zero));
        if (high == 0) {
          o += 16;
          i += 16;
          continue;
        }
        const auto ascii = static_cast<size_t>(__builtin_ctz(high));
        o += ascii;
        i += ascii;
      }
#else
      uint64_t a, b;
      std::memcpy(&a, s + i, 8);
      std::memcpy(&b, s + i + 8, 8);
      if (((a | b) & 0x8080808080808080u) == 0) {
        unsigned char run[16];
        std::memcpy(run, s + i, 16);
        for (size_t k = 0; k < 16; ++k) o[k] = run[k];
        o += 16;
        i += 16;
        continue;
      }
#endif
    }
    if (s[i] < 0x80) {
      *o++ = s[i++];
      continue;
    }
    const kuv_common::Utf8Char c = kuv_common::decode_utf8(text, i);
    if (!c.ok) return {i, static_cast<size_t>(o - start), false};
    i += c.len;
    if (c.c >= 0x10000) {
      *o++ = static_cast<char16_t>(0xD800 + ((c.c - 0x10000) >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + ((c.c - 0x10000) & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(c.c);
    }
  }
  return {i, static_cast<size_t>(o - start), true};
}

// The UTF-16 of a non-ASCII result, made where its UTF-8 lies when that
// memory can be grown in place to twice the text: the text is moved to its
// upper half and widened into the lower, so that no second buffer of the
// result's size is touched. Otherwise the text is copied into the upper half
// of new memory (once: growing by moving would copy it there first). Empty,
// with the outcome as it was, when the text is not well formed or memory is
// short.
OwnedChars<char16_t> utf16_of(TaskOutcome& outcome) {
  const size_t n = outcome.result().size();
  const bool in_place = outcome.owned && result_memory::extend(outcome.owned.data(), 2 * n);
  char* p = nullptr;
  if (in_place) {
    p = outcome.owned.release();  // grown where it lies
    std::memmove(p + n, p, n);
  } else {
    p = static_cast<char*>(result_memory::allocate(2 * n));
    if (!p) return {};
    std::memcpy(p + n, outcome.result().data(), n);
  }
  auto* wide = reinterpret_cast<char16_t*>(p);
  const auto* utf8 = reinterpret_cast<const unsigned char*>(p + n);
  const Widened done = widen(utf8, n, wide);
  if (!done.ok) {
    if (in_place) {
      // The text was the outcome's own memory, now partly overwritten: its
      // start is made again from the units written (well formed, so they
      // give back the same bytes), its rest is still in the upper half.
      std::string text;
      text.reserve(n);
      for (size_t k = 0; k < done.units; ++k) {
        char32_t c = wide[k];
        if (c >= 0xD800 && c < 0xDC00) c = 0x10000 + ((c - 0xD800) << 10) + (wide[++k] - 0xDC00);
        kuv_common::append_utf8(text, c);
      }
      text.append(reinterpret_cast<const char*>(utf8) + done.read, n - done.read);
      outcome.text = std::move(text);
    }
    result_memory::release(p);
    return {};
  }
  // The memory past the units goes back where the allocator can do it in place.
  result_memory::shrink(p, 2 * done.units);
  outcome.owned = OwnedText();
  std::string().swap(outcome.text);
  return {wide, done.units};
}

// Readies a successful result on the worker, off the JavaScript thread: an
// ASCII text is handed over as it is; other well-formed text becomes the
// UTF-16 that the host would otherwise decode it into on its own thread.
void prepare_result(Task& task) {
  const std::string_view text = task.outcome.result();
  task.result_bytes = text.size();
  task.ascii = task.outcome.ascii == TaskOutcome::Ascii::Unknown
                   ? kuv_common::is_ascii(text)
                   : task.outcome.ascii == TaskOutcome::Ascii::Yes;
  if (!task.ascii && text.size() >= kExternalMinUnits && external_fn<char16_t>()) {
    // When the text is not well formed, the host decodes it, replacing what is ill formed.
    task.wide = utf16_of(task.outcome);
  }
}

// The result as a JavaScript string: handed over where the host takes it,
// else copied. Null when the host cannot make the string; nothing is left
// pending.
napi_value make_result_string(napi_env env, Task& task) {
  if (task.wide) {
    if (napi_value value = make_external(env, task.wide)) return value;
    napi_value value = nullptr;
    if (napi_create_string_utf16(env, task.wide.data(), task.wide.size(), &value) == napi_ok) {
      return value;
    }
    clear_pending_exception(env);
    return nullptr;
  }
  TaskOutcome& outcome = task.outcome;
  if (task.ascii) {
    if (napi_value value =
            outcome.owned ? make_external(env, outcome.owned) : make_external(env, outcome.text)) {
      return value;
    }
    // ASCII is its own Latin-1: the host copies it without decoding.
    const std::string_view text = outcome.result();
    napi_value value = nullptr;
    if (napi_create_string_latin1(env, text.data(), text.size(), &value) == napi_ok) return value;
    clear_pending_exception(env);
    return nullptr;
  }
  return make_string(env, outcome.result());
}

// How much of a message too long for the host is delivered.
constexpr size_t kTruncatedMessageBytes = 1u << 20;

napi_value make_error(napi_env env, Status status, std::string_view message) {
  napi_value error = nullptr;
  std::string_view name = status_name(status);
  napi_value code = make_string(env, name);
  napi_value text = make_string(env, message);
  if (!text) {
    // Deliver the start of it rather than leave the promise unsettled; never
    // cut a UTF-8 sequence.
    size_t cut = std::min(message.size(), kTruncatedMessageBytes);
    while (cut > 0 && cut < message.size() &&
           (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
      --cut;
    std::string shortened(message.substr(0, cut));
    shortened += "\n\n... (message cut: " + std::to_string(message.size()) + " bytes in all)";
    text = make_string(env, shortened);
  }
  napi_create_error(env, code, text, &error);
  return error;
}

// Requests settled so far, by every host environment: with the results
// made, what tells the idle watch (below) that the host is still at work.
std::atomic<uint64_t> g_settled{0};

// A successful outcome is the task's own, readied by prepare_result.
void settle(Task& task, const TaskOutcome& outcome) {
  if (task.settled) return;
  task.settled = true;
  g_settled.fetch_add(1, std::memory_order_relaxed);
  // Every request, failed or not, used the add-on's memory.
  watch_for_idle(task.env);
  if (outcome.ok) {
    if (napi_value text = make_result_string(task.env, task)) {
      napi_resolve_deferred(task.env, task.deferred, text);
      return;
    }
    std::string message = "the result (" + std::to_string(task.result_bytes) +
                          " bytes) is too long for a JavaScript string";
    napi_reject_deferred(task.env, task.deferred,
                         make_error(task.env, Status::GenericFailure, message));
    return;
  }
  napi_reject_deferred(task.env, task.deferred, make_error(task.env, outcome.status, outcome.text));
}

void call_signal_method(napi_env env, napi_value signal, const char* method, napi_value listener) {
  napi_value fn = nullptr, event = nullptr, ignored = nullptr;
  if (napi_get_named_property(env, signal, method, &fn) != napi_ok) return;
  napi_create_string_utf8(env, "abort", NAPI_AUTO_LENGTH, &event);
  napi_value args[2] = {event, listener};
  napi_call_function(env, signal, fn, 2, args, &ignored);
}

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

bool was_cancelled(const Task& task) {
  return task.stage.load(std::memory_order_acquire) == Task::Stage::Cancelled;
}

void run_work(Task& task) {
  Task* outer = std::exchange(tl_running, &task);
  task.outcome = run_on_work_stack(task.compute);
  tl_running = outer;
  if (task.outcome.ok) prepare_result(task);
}

void execute(napi_env, void* data) {
  auto* task = static_cast<Task*>(data);
  if (!task->ran) run_work(*task);
}

// Delivers the outcome of a task that was handed to a worker (or, done
// here, waited for the loop's next turn); the task is gone afterwards.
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

void complete(napi_env, napi_status status, void* data) {
  finish(static_cast<Task*>(data), status == napi_cancelled);
}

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

// An event of the host's thread's own: a request handed to a worker, or
// outcomes delivered. Keeps the loop awake for a while if tasks are out.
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

// Hands the task to the add-on's workers; false, with nothing changed, when
// they cannot take it.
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
uint64_t activity() {
  return result_memory::allocations() + g_settled.load(std::memory_order_relaxed);
}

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

napi_value on_abort(napi_env env, napi_callback_info info) {
  void* data = nullptr;
  napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &data);
  auto* cell = static_cast<ListenerCell*>(data);
  Task* task = cell ? cell->task : nullptr;
  if (!task || task->settled) return nullptr;
  // Work that has committed its outcome is past the point where it could
  // leave no trace: its promise settles with the outcome.
  auto open = Task::Stage::Open;
  if (!task->stage.compare_exchange_strong(open, Task::Stage::Cancelled,
                                           std::memory_order_acq_rel)) {
    return nullptr;
  }
  settle(*task, TaskOutcome::failure(Status::Cancelled, "AbortError"));
  // Work that has not started is dropped; work already running finishes and
  // its outcome is discarded. Either way `finish` releases the task.
  if (task->work) napi_cancel_async_work(env, task->work);
  return nullptr;
}

void free_cell(napi_env, void* data, void*) { delete static_cast<ListenerCell*>(data); }

bool exception_pending(napi_env env) {
  bool pending = false;
  return napi_is_exception_pending(env, &pending) == napi_ok && pending;
}

bool signal_aborted(napi_env env, napi_value signal) {
  napi_value aborted = nullptr;
  bool value = false;
  if (napi_get_named_property(env, signal, "aborted", &aborted) != napi_ok) return false;
  napi_get_value_bool(env, aborted, &value);
  return value;
}

}  // namespace

bool caller_runs_short_work(napi_value signal) {
  return !signal && runs_here(tl_tasks, std::chrono::steady_clock::now());
}

bool caller_runs_tiny_work(napi_value signal) {
  return !signal && tiny_runs_here(tl_tasks, std::chrono::steady_clock::now());
}

bool commit_outcome() {
  Task* task = tl_running;
  if (!task) return true;
  auto open = Task::Stage::Open;
  return task->stage.compare_exchange_strong(open, Task::Stage::Committed,
                                             std::memory_order_acq_rel) ||
         open == Task::Stage::Committed;
}

TaskOutcome run_on_work_stack(TaskWork& fn) {
  if (WorkStack* stack = WorkStack::for_this_thread()) return stack->run(fn);
  return run_guarded(fn);  // no stack to be had: run on this one
}

namespace {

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

napi_value queue_task(napi_env env, const char* name, TaskWork work, napi_value signal,
                      TaskPlace place) {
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
      if (tasks.ran_here >= kRunHereBudget) {
        if (NextTurn* turn = next_turn(env)) {
          if (turn->waiting.empty()) uv_idle_start(&turn->idle, on_next_turn);
          turn->waiting.push_back(task);
          ++tasks.in_flight;
          return promise;
        }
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
  if (signal) {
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
        // The signal refused the listener: the call fails with its
        // exception and nothing runs. The listener was never added, so it
        // is not taken off again.
        napi_delete_reference(env, task->listener);
        task->listener = nullptr;
        release(task);
        return nullptr;
      }
    } else {
      delete cell;  // no listener holds it
    }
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

std::optional<size_t> arg_string_units(napi_env env, napi_value value, const char* name) {
  napi_valuetype type = napi_undefined;
  if (!value || napi_typeof(env, value, &type) != napi_ok || type != napi_string) {
    std::string message =
        std::string("Failed to convert argument `") + name + "`: expected a string";
    throw_error(env, "InvalidArg", message.c_str());
    return std::nullopt;
  }
  size_t units = 0;
  napi_get_value_string_utf16(env, value, nullptr, 0, &units);
  return units;
}

std::optional<std::u16string> arg_units(napi_env env, napi_value value, const char* name) {
  const auto units = arg_string_units(env, value, name);
  if (!units) return std::nullopt;
  std::u16string text;
  text.resize_and_overwrite(*units, [&](char16_t* data, size_t room) {
    size_t length = 0;
    napi_get_value_string_utf16(env, value, data, room + 1, &length);
    return length;
  });
  return text;
}

std::string utf8_of_units(std::u16string_view units) {
  std::string text;
  // Room for the longest it can be: three bytes a unit (a pair of units
  // makes four). Room that is not written is never touched.
  text.resize_and_overwrite(units.size() * 3, [&](char* data, size_t) {
    auto* o = reinterpret_cast<unsigned char*>(data);
    const char16_t* s = units.data();
    const size_t n = units.size();
    size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
      // Long runs of ASCII, the bulk of a source, sixteen units a step.
      while (i + 16 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        const __m128i high =
            _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
        o += 16;
        i += 16;
      }
      if (i == n) break;
      // Shorter runs of ASCII, eight units a step; before a unit that is not
      // ASCII, the ASCII units up to it in one step (the bytes stored past
      // them are written again by the next steps).
      if (i + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
        const auto ascii_mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
        // The all-ASCII step is tested first and on its own: sources are
        // nearly all ASCII, and a shared test cost that step about 9% more
        // instructions.
        if (ascii_mask == 0xFFFF) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
          o += 8;
          i += 8;
          continue;
        }
        if (ascii_mask & 1) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
          const auto ascii = static_cast<size_t>(__builtin_ctz(~ascii_mask)) / 2;
          o += ascii;
          i += ascii;
        }
      }
#endif
      char32_t c = s[i++];
      if (c >= 0xD800 && c < 0xE000) {
        if (c < 0xDC00 && i < n && s[i] >= 0xDC00 && s[i] < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
        } else {
          c = kuv_common::kReplacementChar;
        }
      }
      o = reinterpret_cast<unsigned char*>(kuv_common::write_utf8(reinterpret_cast<char*>(o), c));
    }
    return static_cast<size_t>(o - reinterpret_cast<unsigned char*>(data));
  });
  return text;
}

std::optional<std::string> arg_buffer(napi_env env, napi_value value, const char* name) {
  bool is_buffer = false;
  if (!value || napi_is_buffer(env, value, &is_buffer) != napi_ok || !is_buffer) {
    std::string message =
        std::string("Failed to convert argument `") + name + "`: expected a Buffer";
    throw_error(env, "InvalidArg", message.c_str());
    return std::nullopt;
  }
  void* data = nullptr;
  size_t length = 0;
  napi_get_buffer_info(env, value, &data, &length);
  return std::string(static_cast<const char*>(data), length);
}

std::optional<napi_value> arg_signal(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (!value || napi_typeof(env, value, &type) != napi_ok || type == napi_undefined ||
      type == napi_null) {
    return napi_value(nullptr);
  }
  napi_value global = nullptr, constructor = nullptr;
  bool is_signal = false;
  if (type == napi_object && napi_get_global(env, &global) == napi_ok &&
      napi_get_named_property(env, global, "AbortSignal", &constructor) == napi_ok) {
    napi_instanceof(env, value, constructor, &is_signal);
  }
  if (!is_signal) {
    throw_error(env, "InvalidArg", "Failed to convert argument `signal`: expected an AbortSignal");
    return std::nullopt;
  }
  return value;
}

}  // namespace kuv_binding_node
