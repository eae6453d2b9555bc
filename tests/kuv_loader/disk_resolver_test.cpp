// The resolver over the disk: symbolic links, the working directory, and the
// system's own failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "kuv_loader/file_system.hpp"
#include "kuv_loader/resolvers/node.hpp"
#include "resolve_util.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using kuv_common::FileName;
using kuv_loader::NodeModulesResolver;
using kuv_loader_test::outcome;

class DiskResolver : public kuv_test::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // The scratch folder may itself lie behind a link (a temporary folder
    // often does); answers are compared with its canonical form.
    dir = fs::canonical(dir);
    saved_cwd = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(saved_cwd);
    ScratchDir::TearDown();
  }

  void write(const fs::path& relative, const std::string& text = "") {
    const fs::path path = dir / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  std::string at(const std::string& relative) const { return (dir / relative).string(); }

  fs::path saved_cwd;
};

TEST_F(DiskResolver, SymbolicLinksKeptOrResolved) {
  write("real/pkg/index.kuv");
  write("real/pkg/util.kuv");
  write("app/src/main.kuv");
  fs::create_directories(dir / "app/node_modules");
  fs::create_directory_symlink(dir / "real/pkg", dir / "app/node_modules/pkg");
  fs::create_symlink(dir / "real/pkg/util.kuv", dir / "app/src/util.kuv");

  const FileName base = FileName::real(at("app/src/main.kuv"));
  NodeModulesResolver keep(true, {}, true, kuv_loader::disk_file_system());
  NodeModulesResolver resolve_links(true, {}, false, kuv_loader::disk_file_system());
  EXPECT_EQ(outcome(keep.resolve(base, "pkg/index")), at("app/node_modules/pkg/index.kuv"));
  EXPECT_EQ(outcome(resolve_links.resolve(base, "pkg/index")), at("real/pkg/index.kuv"));
  EXPECT_EQ(outcome(keep.resolve(base, "./util")), at("app/src/util.kuv"));
  EXPECT_EQ(outcome(resolve_links.resolve(base, "./util")), at("real/pkg/util.kuv"));
  // Through a linked directory, ".." is taken by path rules when links are kept.
  EXPECT_EQ(outcome(keep.resolve(FileName::real(at("app/node_modules/pkg/index.kuv")), "../pkg")),
            at("app/node_modules/pkg/index.kuv"));
}

TEST_F(DiskResolver, AnswersAlikeFromTwoWorkingDirectories) {
  write("app/src/main.kuv");
  write("app/src/util.js");
  write("app/src/util.kuv");
  write("app/src/lib/index.vue");
  write("app/node_modules/x/package.json", R"({"module": "esm.kuv", "main": "cjs.kuv"})");
  write("app/node_modules/x/esm.kuv");
  write("app/node_modules/x/cjs.kuv");
  write("node_modules/@scope/y/index.json");
  const FileName base = FileName::real(at("app/src/main.kuv"));

  struct Case {
    const char* specifier;
    std::string expected;
  };
  const Case cases[] = {
      {"./util", at("app/src/util.js")},
      {"./lib", at("app/src/lib/index.vue")},
      {"x", "custom:lib:x"},
      {"x/", at("app/node_modules/x/esm.kuv")},
      {"@scope/y", at("node_modules/@scope/y/index.json")},
      {"../src/./lib/", at("app/src/lib/index.vue")},
      {"./gone", "error: index not found"},
      {"z/w", "error: Impossible to get the node_modules path"},
  };
  for (const fs::path& cwd : {dir, dir / "app/src/lib", fs::path("/")}) {
    fs::current_path(cwd);
    for (bool preserve_symlinks : {true, false}) {
      NodeModulesResolver resolver(true, {}, preserve_symlinks, kuv_loader::disk_file_system());
      for (const Case& c : cases) {
        EXPECT_EQ(outcome(resolver.resolve(base, c.specifier)), c.expected)
            << c.specifier << " from " << cwd;
      }
    }
  }
  // A relative base is taken from the working directory.
  fs::current_path(dir / "app");
  NodeModulesResolver resolver(true, {}, true, kuv_loader::disk_file_system());
  EXPECT_EQ(outcome(resolver.resolve(FileName::real("src/main.kuv"), "./util")), "src/util.js");
  EXPECT_EQ(outcome(resolver.resolve(FileName::real("src/main.kuv"), "x/cjs")),
            at("app/node_modules/x/cjs.kuv"));
}

TEST_F(DiskResolver, DiskQuestionsAreCountedAndSafeOnOddPaths) {
  write("a/b.kuv", "text");
  auto disk = kuv_loader::disk_file_system();
  EXPECT_TRUE(disk->is_file(at("a/b.kuv")));
  EXPECT_FALSE(disk->is_dir(at("a/b.kuv")));
  EXPECT_TRUE(disk->is_dir(at("a")));
  EXPECT_FALSE(disk->is_file(at("a")));
  EXPECT_FALSE(disk->is_file(at("a/b.kuv") + std::string(1, '\0') + "x"));
  EXPECT_EQ(disk->read(at("a/b.kuv")).value_or("failed"), "text");
  EXPECT_EQ(disk->read(at("a")).error().message(), kuv_common::os_error_text(EISDIR));
  EXPECT_EQ(disk->read(at("gone")).error().message(), kuv_common::os_error_text(ENOENT));
  EXPECT_EQ(disk->canonicalize(at("a/./x/../b.kuv")).error().message(),
            kuv_common::os_error_text(ENOENT));
  EXPECT_EQ(disk->canonicalize(at("a//b.kuv")).value_or("failed"), at("a/b.kuv"));
  EXPECT_EQ(disk->current_dir().value_or("failed"), fs::current_path().string());
  EXPECT_EQ(disk->calls(), 11u);
}

TEST_F(DiskResolver, UnreadablePackageJsonIsTheSystemsError) {
  write("pkg/package.json", "{}");
  // A package.json that is a directory is no file: the index is next.
  write("dirpkg/index.kuv");
  fs::create_directory(dir / "dirpkg/package.json");
  NodeModulesResolver resolver(true, {}, true, kuv_loader::disk_file_system());
  EXPECT_EQ(outcome(resolver.resolve(FileName::real(at("main.kuv")), "./dirpkg")),
            at("dirpkg/index.kuv"));
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  fs::permissions(dir / "pkg/package.json", fs::perms::none);
  EXPECT_EQ(outcome(resolver.resolve(FileName::real(at("main.kuv")), "./pkg")),
            "error: " + kuv_common::os_error_text(EACCES));
}

TEST_F(DiskResolver, OddFilesAndPathsFailWithoutHanging) {
  // A link to itself, a package.json that is a pipe (reading it would wait
  // for a writer), a NUL inside a specifier.
  fs::create_directories(dir / "node_modules/pipe");
  fs::create_symlink(dir / "node_modules/loop", dir / "node_modules/loop");
  ASSERT_EQ(::mkfifo((dir / "node_modules/pipe/package.json").c_str(), 0600), 0);
  write("node_modules/pipe/index.kuv");
  write("main");  // what the specifier would name if cut at its NUL
  const FileName base = FileName::real(at("main.kuv"));
  for (bool preserve_symlinks : {true, false}) {
    NodeModulesResolver resolver(false, {}, preserve_symlinks, kuv_loader::disk_file_system());
    EXPECT_EQ(outcome(resolver.resolve(base, "loop")),
              "error: Impossible to get the node_modules path");
    EXPECT_EQ(outcome(resolver.resolve(base, "pipe")), at("node_modules/pipe/index.kuv"));
    EXPECT_EQ(outcome(resolver.resolve(base, std::string("./main\0.kuv", 11))),
              "error: index not found");
  }
  NodeModulesResolver canonical(false, {}, false, kuv_loader::disk_file_system());
  EXPECT_EQ(outcome(canonical.wrap(at("node_modules/loop"))),
            "error: " + kuv_common::os_error_text(ELOOP));
}

}  // namespace
