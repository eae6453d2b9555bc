// Starts `threads` threads that call body(index) all at once (released
// together, so that they race from their first step) and joins them.
#pragma once

#include <latch>
#include <thread>
#include <vector>

namespace kuv_common_test {

template <class Body>
void run_in_threads(int threads, Body body) {
  std::latch start(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      body(t);
    });
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace kuv_common_test
