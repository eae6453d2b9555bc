#include "kuv/output.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(OutputPaths, RelativeSourcePath) {
  struct Case {
    std::string_view root, filename, relative;
  } cases[] = {
      {"/p/src", "/p/src/a/b.kuv", "a/b.kuv"},
      {"/p/src", "/p/lib/c.kuv", "../lib/c.kuv"},
      {"", "/p/x.kuv", "p/x.kuv"},
      // Leading, trailing and doubled "/" make no component; "." is skipped.
      {"/p//src/", "/p/src/./a//b.kuv", "a/b.kuv"},
      // ".." takes back the name before it, in both paths.
      {"/p/src/x/..", "/p/src/a/../b.kuv", "b.kuv"},
      {"/w/src", "/w/src/../../x.kuv", "../../x.kuv"},
      // Textual: an absolute and a relative path are alike.
      {"w/src", "/w/src/a.kuv", "a.kuv"},
      // A root whose first differing component is ".." has no relative path.
      {"../src", "x/a.kuv", ""},
      {"/w/../../src", "/w/a.kuv", ""},
      // Equal paths give the empty path too.
      {"/w/a.kuv", "/w/a.kuv", ""},
      {"..", "../a.kuv", "a.kuv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kuv::relative_source_path(c.root, c.filename), c.relative)
        << c.root << " -> " << c.filename;
  }
}

TEST(OutputPaths, ReplaceExtension) {
  struct Case {
    std::string_view path, extension, replaced;
  } cases[] = {
      {"a.b.kuv", "kt", "a.b.kt"},
      {"noext", "kt", "noext.kt"},
      {".hidden", "kt", ".hidden.kt"},
      {"a.b.kuv", "", "a.b"},
      {"dir.d/x.kuv", "kt", "dir.d/x.kt"},
      {"dir.d/noext", "kt", "dir.d/noext.kt"},
      {"x.", "kt", "x.kt"},
      {"b.kuv", "kt.map", "b.kt.map"},
      {"b.kuv", ".map", "b..map"},
      {"out/", "kt", "out.kt"},
      // No ordinary last name: unchanged.
      {"a/..", "kt", "a/.."},
      {"", "kt", ""},
      {"/", "kt", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kuv::replace_extension(c.path, c.extension), c.replaced)
        << c.path << " with " << c.extension;
  }
}

TEST(OutputPaths, OutputMapAndResultNames) {
  struct Case {
    std::string_view dir, relative, extname, output, map, result;
  } cases[] = {
      {"/w/out", "pages/index.kuv", "kt", "/w/out/pages/index.kt", "/w/out/pages/index.kt.map",
       "pages/index.kt"},
      {"/w/out/", "a.kuv", "kt", "/w/out/a.kt", "/w/out/a.kt.map", "a.kt"},
      // An empty extension drops the source's; the map gets two dots.
      {"/w/out", "index.kuv", "", "/w/out/index", "/w/out/index..map", "index"},
      // An empty directory leaves the path relative to the working directory.
      {"", "a/b.kuv", "kt", "a/b.kt", "a/b.kt.map", "a/b.kt"},
      // What the path functions answer for the paths a request refuses.
      {"/w/out", "../lib/x.kuv", "kt", "/w/out/../lib/x.kt", "/w/out/../lib/x.kt.map",
       "../lib/x.kt"},
      {"/w/out", "", "kt", "/w/out.kt", "/w/out.kt.map", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kuv::output_path(c.dir, c.relative, c.extname), c.output) << c.relative;
    EXPECT_EQ(kuv::map_path(c.dir, c.relative, c.extname), c.map) << c.relative;
    EXPECT_EQ(kuv::result_name(c.relative, c.extname), c.result) << c.relative;
  }
  EXPECT_EQ(kuv::join_path("/w/out", ""), "/w/out/");
  EXPECT_EQ(kuv::join_path("/w/out", "/a"), "/w/out/a");
}

TEST(OutputPaths, ParentDir) {
  struct Case {
    std::string_view path;
    std::optional<std::string> parent;
  } cases[] = {
      {"/w/out/a.kt", "/w/out"}, {"a/b.kt", "a"}, {"a.kt", ""},        {"/a.kt", "/"},
      {"//a.kt", "/"},           {"a/b/", "a"},   {"/", std::nullopt}, {"", std::nullopt},
      {"///", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(kuv::parent_dir(c.path), c.parent) << c.path;
}

TEST(OutputPaths, PathsThatLeaveTheOutputDirectoryAreRefused) {
  // Result names too: an extension holding "/.." climbs out from the name.
  for (std::string_view relative : {"..", "../lib/x.kuv", "../../x.kuv", "", "a./../../x",
                                    "p/a.kt/../../../x", "./.", "a/.."}) {
    auto checked = kuv::check_inside_out_dir(relative);
    ASSERT_FALSE(checked) << relative;
    EXPECT_EQ(checked.error().render(), "output path escapes outDir: " + std::string(relative));
  }
  for (std::string_view relative :
       {"a.kuv", "..a/b.kuv", "a/../b.kuv", "p/x.kuv", "a./../x", "a.kt/b", "a..."}) {
    EXPECT_TRUE(kuv::check_inside_out_dir(relative)) << relative;
  }
}

TEST(KuvResult, JsonIsCompactAndEscaped) {
  EXPECT_EQ((kuv::KuvResult{"pages/index.kt", {}}).to_json(),
            R"({"filename":"pages/index.kt","deps":[]})");
  EXPECT_EQ((kuv::KuvResult{"a\"b\\c\x01\n\xc3\xa9.kt", {"x", "y"}}).to_json(),
            "{\"filename\":\"a\\\"b\\\\c\\u0001\\n\xc3\xa9.kt\",\"deps\":[\"x\",\"y\"]}");
}

TEST(KuvSourceMapConfig, NamesSourcesAndContent) {
  kuv::KuvSourceMapConfig config;
  const auto real = kuv_common::FileName::real("/abs/src/a.kuv");
  EXPECT_EQ(config.file_name_to_source(real), "/abs/src/a.kuv");
  config.source_file_name = "src/a.kuv";
  config.output_path = "/abs";
  EXPECT_EQ(config.file_name_to_source(real), "src/a.kuv");
  EXPECT_FALSE(config.inline_sources_content(real));
  config.inline_sources = true;
  EXPECT_TRUE(config.inline_sources_content(real));
  EXPECT_EQ(config.name_for_bytepos(kuv_common::BytePosition(7)), std::nullopt);
  config.names.insert(kuv_common::BytePosition(7), kuv_common::InternedStr("price"));
  config.names.seal();
  EXPECT_EQ(config.name_for_bytepos(kuv_common::BytePosition(7)), "price");
  EXPECT_EQ(config.name_for_bytepos(kuv_common::BytePosition(8)), std::nullopt);
}

using EmitOutput = kuv_test::ScratchDir;

TEST_F(EmitOutput, CreatesDirectoriesAndWritesCodeAndMap) {
  const std::string code = (dir / "out/pages/index.kt").string();
  const std::string map = (dir / "map/pages/index.kt.map").string();
  kuv::TransformOutput output{"val a = 1\n", "{\"version\":3}", {}};
  auto result = kuv::emit_output("pages/index.kt", output, code, map);
  ASSERT_TRUE(result) << result.error().render();
  EXPECT_EQ(*result, (kuv::KuvResult{"pages/index.kt", {}}));
  EXPECT_EQ(read(code), "val a = 1\n");
  EXPECT_EQ(read(map), "{\"version\":3}");
}

TEST_F(EmitOutput, OverwritesAnExistingFileAndWritesNoMapWithoutAPath) {
  const std::string code = (dir / "a.kt").string();
  std::ofstream(code) << "an older and longer text\n";
  auto result =
      kuv::emit_output("a.kt", kuv::TransformOutput{"new\n", std::nullopt, {}}, code, std::nullopt);
  ASSERT_TRUE(result);
  EXPECT_EQ(read(code), "new\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(EmitOutput, FileSystemFailuresCarryTheSystemsDescription) {
  std::ofstream(dir / "file") << "x";
  // The parent is a file: the directory cannot be made.
  auto blocked = kuv::emit_output("a.kt", kuv::TransformOutput{"x", std::nullopt, {}},
                                  (dir / "file/sub/a.kt").string(), std::nullopt);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().render(), "Not a directory (os error 20)");

  // The code file is written, then the map's directory fails: the code stays.
  const std::string code = (dir / "ok.kt").string();
  auto half = kuv::emit_output("ok.kt", kuv::TransformOutput{"x", "{}", {}}, code,
                               (dir / "file/ok.kt.map").string());
  ASSERT_FALSE(half);
  EXPECT_EQ(half.error().render(), "Not a directory (os error 20)");
  EXPECT_EQ(read(code), "x");
}

TEST_F(EmitOutput, APathWithoutAParentIsAnOrdinaryError) {
  for (std::string_view path : {"", "/"}) {
    auto result =
        kuv::emit_output("", kuv::TransformOutput{"x", std::nullopt, {}}, path, std::nullopt);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().render(), "Parent should be available");
  }
}

}  // namespace
