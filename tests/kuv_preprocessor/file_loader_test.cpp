/*
 * Checks that files read through the preprocessor's loader come out with the right blocks kept,
 * and that failures carry the expected messages. Temporary files supply the input and are deleted
 * when their scope ends, so the reads happen while the objects live. The second test runs the same
 * texts through both the file and the in-memory entry points and compares results or error
 * messages.
 */
#include "kuv_preprocessor/file_loader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

struct TempFile {
  std::string path;
  TempFile(std::string name, std::string_view text) : path(::testing::TempDir() + name) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before a test
    // reads it. Binary mode keeps \r\n as written.
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path.c_str()); }
};

TEST(FileLoader, PlatformDefinesAndFailures) {
  TempFile file("pp_loader.kuv", "a\n// #ifdef APP-IOS\nios\n// #endif\n");
  kuv_preprocessor::PreprocessorRealFileLoader kotlin("APP-ANDROID"), swift("APP-IOS");
  // Dropped lines and command lines become empty lines, so four lines in give four out and later
  // line numbers still match the source.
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
  // Lines count from 0 in this message: the faulty command is on the first line.
  EXPECT_EQ(failed.error().message(),
            "FileError { filename: \"" + bad.path +
                "\", line: 0, error: TooManyParameters { command: \"endif\" } }");

  TempFile vue("pp_comp.vue", "<script>\nx\n</script>\n");
  EXPECT_EQ(*kotlin.read_file(vue.path), "\nx\n\n");
  // The .vue suffix is matched by case, so .VUE is read as plain text and keeps its tags.
  TempFile upper("pp_comp.VUE", "<script>\nx\n</script>\n");
  EXPECT_EQ(*kotlin.read_file(upper.path), "<script>\nx\n</script>\n");

  EXPECT_TRUE(kotlin.file_exists(::testing::TempDir()));
  EXPECT_FALSE(kotlin.file_exists(file.path + ".missing"));
  EXPECT_EQ(*kotlin.abs_path("/abs/x"), "/abs/x");
  auto rel = kotlin.abs_path("rel/x");
  ASSERT_TRUE(rel);
  // The middle of the path depends on the working directory, so just its two ends are checked.
  EXPECT_TRUE(rel->starts_with("/") && rel->ends_with("/rel/x"));
}

// A text held in memory reads exactly as the same text read from a file,
// failures included.
TEST(FileLoader, TextsInMemoryReadAsFiles) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"mem_plain.kuv", "a\r\n// #ifdef APP-IOS\nios\n// #endif\nlast"},
      {"mem_comp.vue", "<template><slot/></template>\n<script>\n// #ifndef APP\nx\n// #endif\n</script>\n"},
      {"mem_bad.kuv", "// #endif x\n"},
      {"mem_bad_utf8.kuv", "ok\n\xff\n"},
  };
  for (const auto& c : cases) {
    TempFile file(c.name, c.text);
    for (const char* platform : {"APP-ANDROID", "APP-IOS", ""}) {
      kuv_preprocessor::PreprocessorRealFileLoader real{std::string(platform)};
      auto from_file = real.read_file(file.path);
      // Passes the temporary file's path so that messages naming the file can match.
      auto from_text = kuv_preprocessor::preprocess_text(file.path, c.text, platform);
      SCOPED_TRACE(std::string(c.name) + " for \"" + platform + "\"");
      ASSERT_EQ(from_file.has_value(), from_text.has_value());
      if (from_file) {
        EXPECT_EQ(*from_file, *from_text);
      } else {
        EXPECT_EQ(from_file.error().message(), from_text.error().message());
      }
    }
  }
  // An empty platform leaves APP undefined and the block is blanked; the name P defines it and x
  // stays.
  EXPECT_EQ(*kuv_preprocessor::preprocess_text("a.kuv", "// #ifdef APP\nx\n// #endif\n", ""),
            "\n\n\n");
  EXPECT_EQ(*kuv_preprocessor::preprocess_text("a.kuv", "// #ifdef APP\nx\n// #endif\n", "P"),
            "\nx\n\n");
}

}  // namespace
