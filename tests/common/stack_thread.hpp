// Runs a test body on a fresh thread with a stack of a chosen size: suites
// that nest to the parser's limit measure that limit (or a printer's or a
// pass's own stack use) instead of the test runner's stack.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace kuv_test {

// The stack a request's work runs on in the add-on.
inline constexpr size_t kRequestStack = size_t{256} << 20;

// Runs `fn` on a new thread with a stack of `bytes` and waits for it.
// Returns false if no such thread could be made (`fn` did not run).
inline bool run_with_stack(size_t bytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  if (pthread_attr_setstacksize(&attr, bytes) != 0) {
    pthread_attr_destroy(&attr);
    return false;
  }
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  const bool made =
      pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)) == 0;
  pthread_attr_destroy(&attr);
  if (made) pthread_join(thread, nullptr);
  return made;
}

}  // namespace kuv_test
