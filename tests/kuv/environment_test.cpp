// Requests set NO_COLOR from worker threads while others read the
// environment; every access goes through one lock, so this is safe. Without
// the lock, a thread sanitizer reports the C library's table of variables
// being grown under concurrent readers, and values can be lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kuv/util/diagnostics.hpp"
#include "kuv_common/env.hpp"

namespace {

TEST(Environment, ConcurrentReadsAndWrites) {
  const bool colour = kuv::util::color_enabled();
  const auto no_color = kuv_common::env::get("NO_COLOR");
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < 300; ++i) {
        // New names make the C library grow its table of variables while the
        // other threads read it.
        std::string name = "KUV_ENV_TEST_" + std::to_string(t) + "_" + std::to_string(i);
        kuv_common::env::set(name, std::to_string(i));
        kuv_common::env::set("NO_COLOR", "1");
        auto back = kuv_common::env::get(name);
        if (!back || *back != std::to_string(i)) ++mismatches[t];
        if (kuv_common::env::get("NO_COLOR") != std::optional<std::string>("1")) ++mismatches[t];
        (void)kuv_common::env::get("KUV_PLATFORM");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << t;
  // The colour decision was taken once and is not re-read.
  EXPECT_EQ(kuv::util::color_enabled(), colour);
  // Other tests of this program draw reports with the default theme, which
  // reads NO_COLOR.
  if (no_color) {
    kuv_common::env::set("NO_COLOR", *no_color);
  } else {
    ::unsetenv("NO_COLOR");
  }
}

}  // namespace
