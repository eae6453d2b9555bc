#include "kuv_bundler/job_state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kuv_ast/es_version.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_parser/parser/parser.hpp"

namespace {

namespace par = kuv_common::parallel;
using kuv_bundler::JobState;
using kuv_common::Result;
using kuv_transforms_base::helpers::Helpers;

// What a job finds installed on its thread.
struct Seen {
  kuv_common::HygieneGlobals* hygiene;
  kuv_common::DiagnosticHandler* handler;
  const Helpers* helpers;
  bool eq_ignore_ctxt;
  uint32_t generation;

  static Seen now() {
    return {kuv_common::HygieneGlobals::installed(), kuv_common::DiagnosticHandler::installed(),
            kuv_transforms_base::helpers::HELPERS.installed(),
            kuv_ast::EQ_IGNORE_SPAN_IGNORE_CTXT(), kuv_common::InternScope::installed()};
  }
  bool operator==(const Seen&) const = default;
};

// One request's thread-scoped state, installed on the thread that makes it.
struct Request {
  explicit Request(bool eq_ignore_ctxt)
      : hygiene_scope(hygiene), handler_scope(handler), helpers(make_helpers(hygiene)),
        helpers_scope(*helpers), eq_scope(eq_ignore_ctxt) {}

  static std::optional<Helpers> make_helpers(kuv_common::HygieneGlobals& globals) {
    kuv_common::HygieneScope scope(globals);  // a record's mark is made in a table
    return std::optional<Helpers>(std::in_place);
  }

  kuv_common::InternScope interning;
  kuv_common::HygieneGlobals hygiene;
  kuv_common::HygieneScope hygiene_scope;
  kuv_common::DiagnosticHandler handler;
  kuv_common::HandlerScope handler_scope;
  std::optional<Helpers> helpers;
  kuv_transforms_base::helpers::HelpersScope helpers_scope;
  kuv_ast::EqIgnoreCtxtScope eq_scope;
};

constexpr Seen kNothing{nullptr, nullptr, nullptr, false, 0};

class JobStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!par::configure_from_env()) par::set_thread_count(0);
  }
};

// The request whose work this thread waits in, if it does: a waiting thread
// may run only that request's jobs meanwhile.
thread_local const Seen* tl_waiting_in = nullptr;

// A request's work: maps of joins and scopes, each job checking that it
// sees the request's own state, and that it does not run on a thread that
// waits in another request's work. Returns the number of jobs that did not.
int strangers_seen(const Seen& own) {
  std::atomic<int> strangers{0};
  auto check = [&] {
    if (Seen::now() != own || (tl_waiting_in != nullptr && *tl_waiting_in != own)) ++strangers;
  };
  std::vector<int> items(64);
  auto mapped = par::parallel_map<JobState>(items, [&](int) {
    check();
    const Seen* outer = std::exchange(tl_waiting_in, &own);
    // The left side takes long enough for the right to be taken by another
    // thread: then this one's wait has other threads' jobs to choose from.
    auto left = [&] {
      check();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
    auto joined = par::fork_join<JobState>(left, [&] {
      check();
      return par::task_scope<JobState>([&](par::TaskScope<JobState>& scope) {
        for (int i = 0; i < 4; ++i) scope.spawn(check);
      });
    });
    tl_waiting_in = outer;
    if (!joined) ++strangers;
  });
  if (!mapped) ++strangers;
  return strangers.load();
}

TEST_F(JobStateTest, TwoRequestsAtOnceNeverSeeEachOthersState) {
  par::set_thread_count(4);
  std::latch start(2);
  std::atomic<int> strangers{0};
  auto request = [&](bool eq_ignore_ctxt) {
    Request r(eq_ignore_ctxt);
    const Seen own = Seen::now();
    EXPECT_NE(own.generation, 0u);
    start.arrive_and_wait();
    for (int round = 0; round < 20; ++round) strangers += strangers_seen(own);
  };
  std::thread a(request, true);
  std::thread b(request, false);
  a.join();
  b.join();
  EXPECT_EQ(strangers.load(), 0);
}

TEST_F(JobStateTest, AJobThatInstallsStateStartsItsOwnJobsWithIt) {
  Request outer(false);
  auto out = par::fork_join<JobState>(
      [] {
        Request inner(true);
        return strangers_seen(Seen::now());
      },
      [] { return 0; });
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->first, 0);
}

TEST_F(JobStateTest, APoolThreadKeepsNothingInstalledAfterAJob) {
  // Few threads, so that the jobs after are taken by the threads that ran
  // the ones before.
  par::set_thread_count(2);
  {
    Request r(true);
    std::vector<int> items(32);
    std::iota(items.begin(), items.end(), 0);
    auto out = par::parallel_map<JobState>(items, [](int i) -> Result<int> {
      if (i % 3 == 1) return kuv_common::fail("failed");
      if (i % 3 == 2) throw std::runtime_error("thrown");
      return i;
    });
    EXPECT_FALSE(out.has_value());
  }
  EXPECT_EQ(Seen::now(), kNothing) << "the caller got its own state back";
  std::vector<int> items(32);
  std::atomic<int> leftovers{0};
  auto out = par::parallel_map<JobState>(items, [&](int) {
    if (Seen::now() != kNothing) ++leftovers;
  });
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(leftovers.load(), 0);
}

// `(` nested `depth` deep around one name.
std::string nested_parens(size_t depth) {
  return std::string(depth, '(') + "x" + std::string(depth, ')') + ";";
}

TEST_F(JobStateTest, ParsesToTheNestingLimitInsideAJob) {
  Request r(false);
  struct Case {
    size_t depth;
    bool parses;
  };
  const std::vector<Case> cases{{1000, true}, {kuv_parser::kMaxNestingDepth + 8, false}};
  auto out = par::parallel_map<JobState>(cases, [](const Case& c) {
    kuv_common::SourceFileEntry file(kuv_common::FileName::anon(),
                                     kuv_common::SharedStr(nested_parens(c.depth)),
                                     kuv_common::BytePosition(1));
    std::vector<kuv_parser::Error> recovered;
    auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                   kuv_ast::EsVersion::latest(), nullptr,
                                                   recovered);
    return module.has_value() && recovered.empty();
  });
  ASSERT_TRUE(out.has_value()) << out.error().message();
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ((*out)[i], cases[i].parses) << cases[i].depth;
}

}  // namespace
