// Robustness of the whole Kotlin and Swift pipelines: mutated copies of the
// golden sources (lines repeated, dropped, swapped or taken from another
// file, pieces of syntax inserted) compile or fail with a report, within
// time, and never through an internal failure of a pass or a printer. Most
// mutations keep the file parseable, so that the passes and printers see
// shapes that no golden case holds. The inputs come from a fixed seed, so a
// failure reproduces; the sanitizer build runs the same inputs, which is
// where a pass reading freed or uninitialized memory shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_common/failure.hpp"
#include "kuv/compiler.hpp"
#include "request_test_util.hpp"
#include "scratch_dir.hpp"
#include "source_mutations.hpp"
#include "source_texts.hpp"

namespace compile_fuzz {
namespace {

namespace fs = std::filesystem;

class CompileFuzz : public kuv_test::ScratchDir {};

TEST_F(CompileFuzz, MutatedSourcesCompileOrFailWithAReport) {
  const std::vector<std::string> corpus =
      kuv_test::dialect_golden_sources(fs::path(KUV_TEST_DIR).parent_path());
  ASSERT_GT(corpus.size(), 100u);
  std::mt19937 rng(20261214);
  size_t kotlin_written = 0, swift_written = 0, failed = 0;
  constexpr int kInputs = 1500;
  for (int i = 0; i < kInputs; ++i) {
    const std::string text = kuv_test::mutate(corpus, rng);
    kuv_test::write(dir / "src" / "a.kuv", text);
    const bool map = i % 2 == 0;
    const bool comments = i % 3 == 0;
    const bool plugin = i % 4 == 1;

    auto kotlin = kuv_test::request_options<kuv::KotlinOptions>(dir, "a.kuv", "kt", map);
    kotlin.input.comments = comments;
    kotlin.output.is_plugin = plugin;
    kotlin.output.package = "io.kuv.fuzz";
    auto swift = kuv_test::request_options<kuv::SwiftOptions>(dir, "a.kuv", "swift", map);
    swift.input.comments = comments;
    swift.output.is_plugin = plugin;
    swift.output.package = "KF";

    // An internal failure rejects the request like a construct a back end
    // refuses ("failed to handle: ..."), but it is also counted.
    const unsigned long long failures = kuv_common::internal_failures_reported();
    const auto started = std::chrono::steady_clock::now();
    auto kt =
        kuv_test::run_request(kuv_test::android(), std::move(kotlin), &kuv::Compiler::to_kotlin);
    auto sw = kuv_test::run_request(kuv_test::ios(), std::move(swift), &kuv::Compiler::to_swift);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_LT(elapsed, std::chrono::seconds(10)) << "input " << i << ":\n" << text;
    ASSERT_EQ(kuv_common::internal_failures_reported(), failures)
        << (kt ? std::string() : kt.error().render()) << "\n"
        << (sw ? std::string() : sw.error().render()) << "\nin input " << i << ":\n"
        << text;

    for (const auto* result : {&kt, &sw}) {
      if (*result) continue;
      ++failed;
      ASSERT_FALSE(result->error().render().empty()) << "input " << i;
    }
    if (kt) {
      ++kotlin_written;
      ASSERT_TRUE(fs::exists(dir / "out" / "a.kt")) << "input " << i;
    }
    if (sw) {
      ++swift_written;
      ASSERT_TRUE(fs::exists(dir / "out" / "a.swift")) << "input " << i;
    }
    fs::remove_all(dir / "out");
    fs::remove_all(dir / "map");
  }
  // Both targets compile a good share of the mutated files, or the passes
  // are not what is being exercised; and failures are exercised too.
  EXPECT_GT(kotlin_written, kInputs / 4u);
  EXPECT_GT(swift_written, kInputs / 4u);
  EXPECT_GT(failed, kInputs / 10u);
}

}  // namespace
}  // namespace compile_fuzz
