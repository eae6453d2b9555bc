// Outcomes: the result's JavaScript string (handed over to the host where it
// takes external strings, readied as UTF-16 on the worker where that spares
// the host's thread a decoding), the error a failure rejects with, and the
// settling of a task's promise.
#include <dlfcn.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "kuv_binding_node/result_memory.hpp"
#include "kuv_binding_node/task_parts.hpp"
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

namespace task_detail {

void clear_pending_exception(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value ignored;
    napi_get_and_clear_last_exception(env, &ignored);
  }
}

bool exception_pending(napi_env env) {
  bool pending = false;
  return napi_is_exception_pending(env, &pending) == napi_ok && pending;
}

namespace {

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
// made, what tells the idle watch that the host is still at work.
std::atomic<uint64_t> g_settled{0};

}  // namespace

uint64_t settled_requests() { return g_settled.load(std::memory_order_relaxed); }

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

}  // namespace task_detail
}  // namespace kuv_binding_node
