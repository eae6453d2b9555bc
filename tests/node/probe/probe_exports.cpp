// Extra exports of the test add-on, which is the real add-on plus this file:
// they exercise the export table's mechanisms (task classes, the exception
// guard, allocation through the add-on's operators) before the shipped
// add-on registers anything of that kind.
#include <jemalloc/jemalloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kuv_binding_node/registry.hpp"
#include "kuv_binding_node/result_memory.hpp"
#include "kuv_binding_node/task.hpp"
#include "kuv_common/diagnostics.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/utf8.hpp"

namespace {

napi_value make_string(napi_env env, const std::string& text) {
  napi_value result = nullptr;
  napi_create_string_utf8(env, text.data(), text.size(), &result);
  return result;
}

// Throws a C++ exception with the text of its first argument.
napi_value probe_throw(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1] = {nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  char buffer[256] = {};
  size_t length = 0;
  if (argc < 1 ||
      napi_get_value_string_utf8(env, argv[0], buffer, sizeof buffer, &length) != napi_ok) {
    throw std::invalid_argument("probeThrow expects a string");
  }
  throw std::runtime_error(std::string(buffer, length));
}

// Allocates through every form of operator new and frees through the
// matching delete, checking contents and alignment; returns a checksum
// string so that the work cannot be optimized away.
napi_value probe_allocate(napi_env env, napi_callback_info) {
  size_t sum = 0;
  std::vector<std::unique_ptr<std::string>> strings;
  for (int i = 0; i < 2000; ++i) {
    strings.push_back(std::make_unique<std::string>(static_cast<size_t>(i % 300), 'x'));
  }
  for (const auto& s : strings) sum += s->size();

  struct alignas(256) Wide {
    unsigned char bytes[256];
  };
  auto wide = std::make_unique<Wide[]>(7);
  if (reinterpret_cast<std::uintptr_t>(wide.get()) % 256 != 0) {
    throw std::runtime_error("over-aligned allocation is misaligned");
  }
  void* raw = ::operator new(0);
  ::operator delete(raw, static_cast<size_t>(0));
  void* aligned = ::operator new (100, std::align_val_t{64}, std::nothrow);
  if (aligned == nullptr || reinterpret_cast<std::uintptr_t>(aligned) % 64 != 0) {
    throw std::runtime_error("aligned nothrow allocation failed");
  }
  ::operator delete (aligned, std::align_val_t{64}, std::nothrow);
  int* array = new int[1000]();
  for (int i = 0; i < 1000; ++i) array[i] = i;
  for (int i = 0; i < 1000; ++i) sum += static_cast<size_t>(array[i]);
  delete[] array;
  return make_string(env, std::to_string(sum));
}

uint64_t jemalloc_thread_allocated() {
  uint64_t bytes = 0;
  size_t length = sizeof bytes;
  if (kuvje_mallctl("thread.allocated", &bytes, &length, nullptr, 0) != 0) {
    throw std::runtime_error("jemalloc has no per-thread statistics");
  }
  return bytes;
}

// How many bytes the add-on's jemalloc handed out while this thread called
// the global operator new for one MiB (and a few small blocks): at least a
// MiB when the operators are routed to it, nothing when they are not.
napi_value probe_jemalloc_bytes(napi_env env, napi_callback_info) {
  const uint64_t before = jemalloc_thread_allocated();
  void* volatile block = ::operator new (size_t{1} << 20);
  auto text = std::make_unique<std::string>(100, 'y');
  const uint64_t after = jemalloc_thread_allocated();
  ::operator delete (block, size_t{1} << 20);
  napi_value result = nullptr;
  napi_create_double(env, static_cast<double>(after - before), &result);
  return result;
}

// Recurses `depth` times with a kilobyte of stack each: far more than a
// worker pool thread's default stack holds for large depths.
size_t deep(size_t depth) {
  volatile char frame[1024];
  frame[0] = 1;
  if (depth == 0) return 0;
  size_t below = deep(depth - 1);
  // Reading the frame after the call keeps it alive across the call.
  return below + static_cast<size_t>(frame[0]);
}

// A result in the add-on's own memory, as a parse writes it, whose bytes
// are the characters of `arg` (each below U+0100): so that any bytes, well
// formed or not, can be handed to the host.
kuv_binding_node::TaskOutcome owned_bytes(const std::string& arg) {
  std::string bytes;
  for (size_t i = 0; i < arg.size();) {
    bytes.push_back(static_cast<char>(kuv_common::next_code_point(arg, i)));
  }
  auto* data = static_cast<char*>(kuv_binding_node::result_memory::allocate(bytes.size()));
  if (!data) throw std::bad_alloc();
  std::memcpy(data, bytes.data(), bytes.size());
  return kuv_binding_node::TaskOutcome::success(kuv_binding_node::OwnedText(data, bytes.size()),
                                                kuv_binding_node::TaskOutcome::Ascii::Unknown);
}

// An object of the given number-valued properties, in the given order.
napi_value numbers_object(napi_env env,
                          std::initializer_list<std::pair<const char*, double>> properties) {
  napi_value result = nullptr;
  napi_create_object(env, &result);
  for (const auto& [name, number] : properties) {
    napi_value value = nullptr;
    napi_create_double(env, number, &value);
    napi_set_named_property(env, result, name, value);
  }
  return result;
}

// What the result arena holds free and has mapped, how often it reached its
// cap, the cap, how often an idle spell gave its memory back, how long a
// spell that does, what the main arenas hold free and have mapped and how
// long they keep freed memory: { held, mapped, purges, cap, idlePurges,
// idleMs, mainHeld, mainMapped, mainDecayMs }.
napi_value probe_result_memory(napi_env env, napi_callback_info) {
  const auto stats = kuv_binding_node::result_memory::stats();
  return numbers_object(
      env, {{"held", static_cast<double>(stats.held)},
            {"mapped", static_cast<double>(stats.mapped)},
            {"purges", static_cast<double>(stats.purges)},
            {"cap", static_cast<double>(kuv_binding_node::result_memory::kCapBytes)},
            {"idlePurges", static_cast<double>(stats.idle_purges)},
            {"idleMs", static_cast<double>(kuv_binding_node::result_memory::kIdlePurgeMs)},
            {"mainHeld", static_cast<double>(stats.main_held)},
            {"mainMapped", static_cast<double>(stats.main_mapped)},
            {"mainDecayMs", static_cast<double>(stats.main_decay_ms)}});
}

// The names the interning table holds (the well-known ones aside) and how
// many it has released so far: { entries, released }.
napi_value probe_interning(napi_env env, napi_callback_info) {
  const auto stats = kuv_common::interning::stats();
  return numbers_object(env, {{"entries", static_cast<double>(stats.entries)},
                              {"released", static_cast<double>(stats.released)}});
}

// How often work of `probeTask(..., 'commit', ...)` was let commit its
// outcome, how often refused (its request aborted first), and how often
// work let commit went on to its end.
std::atomic<uint32_t> g_commits_granted{0};
std::atomic<uint32_t> g_commits_refused{0};
std::atomic<uint32_t> g_commits_finished{0};

// probeCommits(): { granted, refused, finished } so far.
napi_value probe_commits(napi_env env, napi_callback_info) {
  napi_value result = nullptr, value = nullptr;
  napi_create_object(env, &result);
  napi_create_uint32(env, g_commits_granted.load(), &value);
  napi_set_named_property(env, result, "granted", value);
  napi_create_uint32(env, g_commits_refused.load(), &value);
  napi_set_named_property(env, result, "refused", value);
  napi_create_uint32(env, g_commits_finished.load(), &value);
  napi_set_named_property(env, result, "finished", value);
  return result;
}

// probeTask(ms, what, arg, signal): work that sleeps `ms` milliseconds (a
// fraction too), then succeeds with `arg` (as it is, or as bytes in the
// add-on's memory), fails with status `what`, throws, recurses, or answers
// with a text too long for a JavaScript string, or reaches for thread state
// it never installed; or ('commit') commits its outcome, as a request does
// before it replaces files, and then works `arg` milliseconds more.
napi_value probe_task(napi_env env, napi_callback_info info) {
  size_t argc = 4;
  napi_value argv[4] = {nullptr, nullptr, nullptr, nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  double ms = 0;
  napi_get_value_double(env, argv[0], &ms);
  auto what_in = kuv_binding_node::arg_units(env, argv[1], "what");
  if (!what_in) return nullptr;
  auto arg_in = kuv_binding_node::arg_units(env, argv[2], "arg");
  if (!arg_in) return nullptr;
  const std::string what = kuv_binding_node::utf8_of_units(*what_in);
  const std::string arg = kuv_binding_node::utf8_of_units(*arg_in);
  auto signal = kuv_binding_node::arg_signal(env, argv[3]);
  if (!signal) return nullptr;
  using kuv_binding_node::Status;
  using kuv_binding_node::TaskOutcome;
  return kuv_binding_node::queue_task(
      env, "probeTask",
      [ms, what, arg]() -> TaskOutcome {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
        if (what == "ok") return TaskOutcome::success(arg);
        if (what == "commit") {
          if (!kuv_binding_node::commit_outcome()) {
            ++g_commits_refused;
            return TaskOutcome::failure(Status::GenericFailure, "refused");
          }
          ++g_commits_granted;
          std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::stod(arg)));
          ++g_commits_finished;
          return TaskOutcome::success("committed");
        }
        if (what == "invalid") return TaskOutcome::failure(Status::InvalidArg, arg);
        if (what == "throw") throw std::runtime_error(arg);
        // Thread state the work forgot to install: an internal failure.
        if (what == "no-hygiene")
          return TaskOutcome::success(std::to_string(kuv_common::HygieneMark::fresh().value));
        if (what == "no-handler") {
          kuv_common::DiagnosticHandler::current().struct_err(arg).emit();
          return TaskOutcome::success(arg);
        }
        if (what == "deep") return TaskOutcome::success(std::to_string(deep(std::stoul(arg))));
        if (what == "owned") return owned_bytes(arg);
        if (what == "huge-ok" || what == "huge-fail") {
          // Longer than the longest string the host can make: `arg`, then
          // filler.
          std::string text = arg + std::string((size_t{1} << 29) + 64, 'x');
          if (what == "huge-ok") return TaskOutcome::success(std::move(text));
          return TaskOutcome::failure(Status::GenericFailure, std::move(text));
        }
        return TaskOutcome::failure(Status::GenericFailure, arg);
      },
      *signal);
}

KUV_EXPORT_TASK_CLASS("ProbeTask");
KUV_EXPORT_FUNCTION("probeTask", probe_task);
KUV_EXPORT_FUNCTION("probeJemallocBytes", probe_jemalloc_bytes);
KUV_EXPORT_FUNCTION("probeThrow", probe_throw);
KUV_EXPORT_FUNCTION("probeAllocate", probe_allocate);
KUV_EXPORT_FUNCTION("probeResultMemory", probe_result_memory);
KUV_EXPORT_FUNCTION("probeCommits", probe_commits);
KUV_EXPORT_FUNCTION("probeInterning", probe_interning);

}  // namespace
