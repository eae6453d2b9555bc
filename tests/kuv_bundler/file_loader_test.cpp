/*
 * Runs the preprocessing loader on real temporary files and pins both the text it returns and the
 * exact wording of its errors. Two loaders with different platform defines read the same file,
 * which must keep its line count whichever branch is dropped. TempFile writes its file on
 * construction and removes it at the end of the scope.
 */
#include "kuv_bundler/file_loader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

struct TempFile {
  std::string path;
  TempFile(std::string name, std::string_view text) : path(::testing::TempDir() + name) {
    // The stream is a temporary, so the file is flushed and closed before a loader opens it.
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path.c_str()); }
};

TEST(FileLoader, PlatformDefinesAndFailures) {
  TempFile file("pp_loader.kuv", "a\n// #ifdef APP-IOS\nios\n// #endif\n");
  kuv_bundler::PreprocessorRealFileLoader kotlin("APP-ANDROID"), swift("APP-IOS");
  // Four line breaks go in and four come out: directives and dropped lines become empty lines, so
  // later positions still match the source.
  EXPECT_EQ(*kotlin.read_file(file.path), "a\n\n\n\n");
  EXPECT_EQ(*swift.read_file(file.path), "a\n\nios\n\n");

  auto missing = kotlin.read_file(file.path + ".missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "No such file or directory");
  // Not a regular file: refused before reading (the helper's own tests
  // have FIFOs and devices).
  auto folder = kotlin.read_file(::testing::TempDir());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "not a regular file: " + ::testing::TempDir());

  TempFile bad("pp_bad.kuv", "// #endif x\n");
  auto failed = kotlin.read_file(bad.path);
  ASSERT_FALSE(failed);
  // Lines count from 0 in this message: the faulty directive is on the first line.
  EXPECT_EQ(failed.error().message(),
            "FileError { filename: \"" + bad.path +
                "\", line: 0, error: TooManyParameters { command: \"endif\" } }");

  // Script tags are blanked like directives. The extension is matched by case, so the .VUE file
  // below comes back unchanged.
  TempFile vue("pp_comp.vue", "<script>\nx\n</script>\n");
  EXPECT_EQ(*kotlin.read_file(vue.path), "\nx\n\n");
  TempFile upper("pp_comp.VUE", "<script>\nx\n</script>\n");
  EXPECT_EQ(*kotlin.read_file(upper.path), "<script>\nx\n</script>\n");

  EXPECT_TRUE(kotlin.file_exists(::testing::TempDir()));
  EXPECT_FALSE(kotlin.file_exists(file.path + ".missing"));
  EXPECT_EQ(*kotlin.abs_path("/abs/x"), "/abs/x");
  auto rel = kotlin.abs_path("rel/x");
  ASSERT_TRUE(rel);
  EXPECT_TRUE(rel->starts_with("/") && rel->ends_with("/rel/x"));
}

}  // namespace
