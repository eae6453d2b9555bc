// Names that requests intern are released once no running request can hold
// them. The compile of every golden source must not notice: outputs stay
// byte for byte what they were, with release rounds starting at every
// request's end and requests running on several threads at once. The
// sanitizer build runs the same requests, which is where a name read after
// its release (a cache or a static that kept one) shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kuv/compiler.hpp"
#include "kuv_common/interned_str.hpp"
#include "request_test_util.hpp"
#include "scratch_dir.hpp"
#include "source_texts.hpp"

namespace interning_requests {
namespace {

namespace fs = std::filesystem;
namespace interning = kuv_common::interning;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The Kotlin and Swift outputs (with maps) of `text` compiled in `dir`, or
// the rendered failures.
std::string compile_both(const fs::path& dir, const std::string& text) {
  kuv_test::write(dir / "src" / "a.kuv", text);
  auto kotlin = kuv_test::request_options<kuv::KotlinOptions>(dir, "a.kuv", "kt", true);
  kotlin.input.comments = true;
  kotlin.output.package = "io.kuv.names";
  auto swift = kuv_test::request_options<kuv::SwiftOptions>(dir, "a.kuv", "swift", true);
  swift.output.package = "KN";
  std::string out;
  if (auto kt = kuv_test::run_request(kuv_test::android(), std::move(kotlin),
                                      &kuv::Compiler::to_kotlin)) {
    out += read_text(dir / "out" / "a.kt") + read_text(dir / "map" / "a.kt.map");
  } else {
    out += kt.error().render();
  }
  if (auto sw =
          kuv_test::run_request(kuv_test::ios(), std::move(swift), &kuv::Compiler::to_swift)) {
    out += read_text(dir / "out" / "a.swift") + read_text(dir / "map" / "a.swift.map");
  } else {
    out += sw.error().render();
  }
  fs::remove_all(dir / "out");
  fs::remove_all(dir / "map");
  return out;
}

class RequestInterning : public kuv_test::ScratchDir {};

TEST_F(RequestInterning, OutputsStayTheSameWhileNamesAreReleasedBetweenRequests) {
  const std::vector<std::string> corpus =
      kuv_test::dialect_golden_sources(fs::path(KUV_TEST_DIR).parent_path());
  ASSERT_GT(corpus.size(), 100u);
  constexpr size_t kThreads = 4;
  auto lane = [&](size_t t) { return dir / ("lane" + std::to_string(t)); };

  // What each source gives while no round starts.
  std::vector<std::string> expected(corpus.size());
  for (size_t i = 0; i < corpus.size(); ++i)
    expected[i] = compile_both(lane(i % kThreads), corpus[i]);

  const size_t released_before = interning::stats().released;
  const size_t rounds_before = interning::stats().rounds;
  const size_t threshold = interning::set_release_threshold(0);
  std::vector<std::vector<size_t>> differ(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Twice over, so that every source also meets the names and thread
      // caches that the rounds of its first compile left.
      for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = t; i < corpus.size(); i += kThreads) {
          if (compile_both(lane(t), corpus[i]) != expected[i]) differ[t].push_back(i);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  interning::set_release_threshold(threshold);

  for (size_t t = 0; t < kThreads; ++t) {
    for (size_t i : differ[t])
      ADD_FAILURE() << "output changed for source " << i << ":\n" << corpus[i];
  }
  EXPECT_GE(interning::stats().rounds, rounds_before + 5);
  EXPECT_GT(interning::stats().released, released_before);
}

}  // namespace
}  // namespace interning_requests
