#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kuv_loader/resolvers/lru.hpp"
#include "memory_fs.hpp"
#include "resolve_util.hpp"

namespace {

using kuv_common::FileName;
using kuv_loader::CachingResolver;
using kuv_loader::NodeModulesResolver;
using kuv_loader_test::MemoryFs;
using kuv_loader_test::outcome;

const FileName kBase = FileName::real("/p/src/main.kuv");

// Files /p/src/f0.kuv ... f<count - 1>.kuv beside the base.
std::shared_ptr<MemoryFs> numbered_files(int count) {
  std::vector<MemoryFs::File> files;
  for (int i = 0; i < count; ++i) files.push_back({"/p/src/f" + std::to_string(i) + ".kuv", ""});
  return std::make_shared<MemoryFs>(files);
}

CachingResolver caching(std::shared_ptr<MemoryFs> fs, size_t capacity = 40) {
  return CachingResolver(capacity, NodeModulesResolver(true, {}, true, std::move(fs)));
}

std::string numbered(int i) { return "./f" + std::to_string(i); }

TEST(CachingResolver, RepeatedPairAsksTheFileSystemOnce) {
  auto fs = numbered_files(1);
  const CachingResolver resolver = caching(fs);
  auto first = resolver.resolve(kBase, "./f0");
  const size_t work = fs->calls();
  ASSERT_GT(work, 0u);
  auto second = resolver.resolve(kBase, "./f0");
  EXPECT_EQ(fs->calls(), work);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(second->text(), "/p/src/f0.kuv");
  // Spellings of one base are one key.
  for (const char* spelling : {"/p/src/./main.kuv", "/p//src/main.kuv", "/p/src/main.kuv/"}) {
    EXPECT_EQ(outcome(resolver.resolve(FileName::real(spelling), "./f0")), "/p/src/f0.kuv");
  }
  EXPECT_EQ(fs->calls(), work);
  EXPECT_EQ(resolver.cached(), 1u);
  // A custom name of the same text is another key, and fails uncached.
  EXPECT_EQ(outcome(resolver.resolve(FileName::custom("/p/src/main.kuv"), "./f0")),
            "error: node-resolver supports only files");
  EXPECT_EQ(resolver.cached(), 1u);
}

TEST(CachingResolver, FailuresAreAskedAgain) {
  auto fs = numbered_files(0);
  const CachingResolver resolver = caching(fs);
  EXPECT_EQ(outcome(resolver.resolve(kBase, "./late")), "error: index not found");
  EXPECT_EQ(resolver.cached(), 0u);
  const size_t work = fs->calls();
  fs->add_file("/p/src/late.kuv", "");
  EXPECT_EQ(outcome(resolver.resolve(kBase, "./late")), "/p/src/late.kuv");
  EXPECT_GT(fs->calls(), work);
  EXPECT_EQ(resolver.cached(), 1u);
}

TEST(CachingResolver, LeastRecentlyUsedPairGoesFirst) {
  auto fs = numbered_files(41);
  const CachingResolver resolver = caching(fs);
  ASSERT_EQ(resolver.capacity(), 40u);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(resolver.resolve(kBase, numbered(i)));
  // f1 is used again, so f0 is the least recently used when f40 arrives.
  size_t work = fs->calls();
  ASSERT_TRUE(resolver.resolve(kBase, numbered(1)));
  ASSERT_EQ(fs->calls(), work);
  ASSERT_TRUE(resolver.resolve(kBase, numbered(40)));
  EXPECT_EQ(resolver.cached(), 40u);

  work = fs->calls();
  EXPECT_EQ(outcome(resolver.resolve(kBase, numbered(1))), "/p/src/f1.kuv");
  EXPECT_EQ(fs->calls(), work) << "used since, so kept";
  EXPECT_EQ(outcome(resolver.resolve(kBase, numbered(0))), "/p/src/f0.kuv");
  EXPECT_GT(fs->calls(), work) << "evicted, so resolved again";
}

TEST(CachingResolver, SpecifierFromTwoBasesIsTwoEntries) {
  auto fs = std::make_shared<MemoryFs>(
      std::vector<MemoryFs::File>{{"/p/a/x.kuv", ""}, {"/p/b/x.kuv", ""}});
  const CachingResolver resolver = caching(fs);
  EXPECT_EQ(outcome(resolver.resolve(FileName::real("/p/a/main.kuv"), "./x")), "/p/a/x.kuv");
  EXPECT_EQ(outcome(resolver.resolve(FileName::real("/p/b/main.kuv"), "./x")), "/p/b/x.kuv");
  EXPECT_EQ(resolver.cached(), 2u);
}

TEST(CachingResolver, ThreadsOnOnePairLeaveOneEntry) {
  auto fs = numbered_files(1);
  const CachingResolver resolver = caching(fs);
  constexpr int kThreads = 16;
  std::vector<std::string> answers(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      answers[t] = outcome(resolver.resolve(kBase, "./f0"));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& answer : answers) EXPECT_EQ(answer, "/p/src/f0.kuv");
  EXPECT_EQ(resolver.cached(), 1u);
}

}  // namespace
