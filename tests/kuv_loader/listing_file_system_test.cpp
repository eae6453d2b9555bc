// The file system that answers from directory listings: every answer must be
// the one the disk gives when asked directly, whatever the path names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kuv_loader/file_system.hpp"
#include "kuv_loader/resolvers/node.hpp"
#include "resolve_util.hpp"
#include "scratch_dir.hpp"

namespace kuv_loader_listing_test {

namespace fs = std::filesystem;

class ListingFileSystem : public kuv_test::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    dir = fs::canonical(dir);
  }
  void write(const std::string& relative) {
    const fs::path path = dir / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  std::string at(const std::string& relative) const { return (dir / relative).string(); }
};

TEST_F(ListingFileSystem, AnswersAsTheDiskDoes) {
  write("src/main.kuv");
  write("src/Widget.vue");
  write("src/ünï.kuv");
  write("lib/index.kuv");
  fs::create_directory_symlink(dir / "lib", dir / "src/linked_dir");
  fs::create_symlink(dir / "src/main.kuv", dir / "src/linked_file");
  fs::create_symlink(dir / "src/nothing", dir / "src/dangling");
  ASSERT_EQ(::mkfifo(at("src/pipe").c_str(), 0600), 0);

  struct Case {
    std::string path;
    bool file;
    bool dir;
  };
  const std::vector<Case> cases = {
      {at("src/main.kuv"), true, false},
      {at("src"), false, true},
      {at("src/missing.kuv"), false, false},
      {at("missing/main.kuv"), false, false},
      // A component that is a file, not a directory.
      {at("src/main.kuv/x"), false, false},
      // Letter case as the disk takes it (a name that differs only in case).
      {at("src/widget.vue"), false, false},
      {at("src/Widget.vue"), true, false},
      {at("src/ünï.kuv"), true, false},
      {at("src/unï.kuv"), false, false},
      // Links are followed; a dangling one names nothing.
      {at("src/linked_dir"), false, true},
      {at("src/linked_dir/index.kuv"), true, false},
      {at("src/linked_file"), true, false},
      {at("src/dangling"), false, false},
      {at("src/pipe"), false, false},
      // Paths the system interprets: through a link and back, ".", "..", a
      // trailing separator, repeated separators.
      {at("src/linked_dir/../src/main.kuv"), true, false},
      {at("src/.."), false, true},
      {at("src/."), false, true},
      {at("src/main.kuv/"), false, false},
      {at("src/"), false, true},
      {at("src//main.kuv"), true, false},
      {"/", false, true},
      {std::string(at("src/main.kuv")) + std::string(1, '\0') + "x", false, false},
  };
  const auto disk = kuv_loader::disk_file_system();
  const auto listed = kuv_loader::listing_file_system();
  // Twice: the second round is answered from the listings the first read.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      EXPECT_EQ(disk->is_file(c.path), c.file) << c.path;
      EXPECT_EQ(disk->is_dir(c.path), c.dir) << c.path;
      EXPECT_EQ(listed->is_file(c.path), c.file) << c.path << " round " << round;
      EXPECT_EQ(listed->is_dir(c.path), c.dir) << c.path << " round " << round;
    }
  }
}

// A directory is listed once however it is named: modules in sibling
// folders name their parent through each other (`a/../b`, `c/../b`), and a
// listing per text read the parent once per module. Seen from the listing
// read first, a file added since is not there under any of its names.
TEST_F(ListingFileSystem, ADirectoryIsListedOnceWhateverTextNamesIt) {
  write("a/one.kuv");
  write("b/two.kuv");
  write("c/three.kuv");
  fs::create_directory_symlink(dir / "b", dir / "linked");
  const auto listed = kuv_loader::listing_file_system();
  EXPECT_TRUE(listed->is_file(at("a/../b/two.kuv")));
  write("b/added.kuv");
  for (const char* name :
       {"b/added.kuv", "c/../b/added.kuv", "a/../b/added.kuv", "linked/added.kuv"}) {
    EXPECT_FALSE(listed->is_file(at(name))) << name;
  }
  EXPECT_TRUE(listed->is_file(at("c/../b/two.kuv")));
  EXPECT_TRUE(listed->is_file(at("c/three.kuv")));
  EXPECT_TRUE(kuv_loader::disk_file_system()->is_file(at("b/added.kuv")));
}

TEST_F(ListingFileSystem, RelativePathsFollowTheWorkingDirectory) {
  write("a/one.kuv");
  write("b/two.kuv");
  const fs::path saved = fs::current_path();
  const auto listed = kuv_loader::listing_file_system();
  fs::current_path(dir / "a");
  const bool in_a = listed->is_file("one.kuv");
  fs::current_path(dir / "b");
  const bool moved = listed->is_file("one.kuv");
  const bool two = listed->is_file("two.kuv");
  fs::current_path(saved);
  EXPECT_TRUE(in_a);
  EXPECT_FALSE(moved);
  EXPECT_TRUE(two);
}

TEST_F(ListingFileSystem, QuestionsAreCountedAsTheDiskCountsThem) {
  write("src/main.kuv");
  const auto listed = kuv_loader::listing_file_system();
  EXPECT_TRUE(listed->is_file(at("src/main.kuv")));
  EXPECT_FALSE(listed->is_file(at("src/other.kuv")));
  EXPECT_TRUE(listed->is_dir(at("src")));
  EXPECT_EQ(listed->calls(), 3u);
}

// Resolution over the listings gives the disk's answers, from many threads
// at once (each thread asks about the same directories, so listings are read
// and shared while others are being read).
TEST_F(ListingFileSystem, ResolvesAsTheDiskFromManyThreads) {
  write("app/src/main.kuv");
  write("app/src/util.js");
  write("app/src/util.kuv");
  write("app/src/Comp.vue");
  write("app/src/lib/index.vue");
  write("app/src/data.json");
  write("app/node_modules/x/package.json");
  std::ofstream(at("app/node_modules/x/package.json")) << R"({"module": "esm.kuv"})";
  write("app/node_modules/x/esm.kuv");
  const kuv_common::FileName base = kuv_common::FileName::real(at("app/src/main.kuv"));
  const std::vector<std::string> specifiers = {"./util",   "./util.js", "./Comp",     "./comp",
                                               "./lib",    "./data",    "x/esm",      "./missing",
                                               "../src/util", "./lib/index", "x/esm.kuv", "./main"};
  kuv_loader::NodeModulesResolver disk(true, {}, true, kuv_loader::disk_file_system());
  std::vector<std::string> expected;
  for (const std::string& specifier : specifiers) {
    expected.push_back(kuv_loader_test::outcome(disk.resolve(base, specifier)));
  }
  kuv_loader::NodeModulesResolver listed(true, {}, true, kuv_loader::listing_file_system());
  std::vector<std::vector<std::string>> seen(8);
  std::vector<std::thread> threads;
  for (auto& answers : seen) {
    threads.emplace_back([&] {
      for (const std::string& specifier : specifiers) {
        answers.push_back(kuv_loader_test::outcome(listed.resolve(base, specifier)));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& answers : seen) EXPECT_EQ(answers, expected);
}

}  // namespace kuv_loader_listing_test
