// Extra exports of the test add-on, which is the real add-on plus this file:
// they exercise the export table's mechanisms (task classes, the exception
// guard, allocation through the add-on's operators) before the shipped
// add-on registers anything of that kind.
#include <jemalloc/jemalloc.h>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "kuv_binding_node/registry.hpp"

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

KUV_EXPORT_TASK_CLASS("ProbeTask");
KUV_EXPORT_FUNCTION("probeJemallocBytes", probe_jemalloc_bytes);
KUV_EXPORT_FUNCTION("probeThrow", probe_throw);
KUV_EXPORT_FUNCTION("probeAllocate", probe_allocate);

}  // namespace
