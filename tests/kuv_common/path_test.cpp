#include "kuv_common/path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kuv_common;

TEST(Path, NormalisationByPathRules) {
  const struct {
    const char* path;
    const char* normal;
  } cases[] = {
      {"a/./b", "a/b"},
      {"a//b", "a/b"},
      {"a/../b", "b"},
      {"a/b/", "a/b"},
      {"/../a", "/a"},
      {"/..", "/"},
      {"/a/../..", "/"},
      {"../a", "../a"},
      {"a/../../b", "../b"},
      {"../../a", "../../a"},
      {"", "."},
      {".", "."},
      {"./", "."},
      {"a/..", "."},
      {"/", "/"},
      {"//a//", "/a"},
      {"./a/b/../../c", "c"},
      {"a/.../b", "a/.../b"},
      {"/p/src/./../lib/x", "/p/lib/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_path(c.path), c.normal) << c.path;
}

TEST(Path, ComponentsCompareAndHashAlike) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"a/./b", "a/b", true}, {"a//b", "a/b", true}, {"a/b/", "a/b", true},   {"./a", "a", true},
      {"", ".", true},        {"/a", "a", false},    {"a/../b", "b", false},  {"a/b", "a/c", false},
      {"ab", "a/b", false},   {"/", "", false},      {"a/b", "a/b/c", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(same_path(c.b, c.a), c.same) << c.b << " vs " << c.a;
    if (c.same)
      EXPECT_EQ(path_hash(c.a), path_hash(c.b)) << c.a << " vs " << c.b;
    else
      EXPECT_NE(path_hash(c.a), path_hash(c.b)) << c.a << " vs " << c.b;
  }
}

TEST(Path, PartsOfTheLastComponent) {
  const std::optional<std::string> none;
  const struct {
    const char* path;
    std::optional<std::string> parent, name, extension;
    const char* as_ts;
  } cases[] = {
      {"a/b.js", "a", "b.js", "js", "a/b.ts"},
      {"a/b", "a", "b", none, "a/b.ts"},
      {"/b.min.js", "/", "b.min.js", "js", "/b.min.ts"},
      {"b.", "", "b.", "", "b.ts"},
      {"a/.env", "a", ".env", none, "a/.env.ts"},
      {"a/.env.js", "a", ".env.js", "js", "a/.env.ts"},
      {"a/b/", "a", "b", none, "a/b.ts"},
      {"a/b/.", "a", "b", none, "a/b.ts"},
      {"a//b.kuv", "a", "b.kuv", "kuv", "a//b.ts"},
      {"a/..", "a", none, none, "a/.."},
      {"..", "", none, none, ".."},
      {"/", none, none, none, "/"},
      {"", none, none, none, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_parent(c.path), c.parent) << c.path;
    const auto name = path_file_name(c.path);
    EXPECT_EQ(name ? std::optional<std::string>(*name) : none, c.name) << c.path;
    const auto extension = path_extension(c.path);
    EXPECT_EQ(extension ? std::optional<std::string>(*extension) : none, c.extension) << c.path;
    EXPECT_EQ(path_with_extension(c.path, "ts"), c.as_ts) << c.path;
  }
}

TEST(Path, Join) {
  EXPECT_EQ(path_join("a", "b"), "a/b");
  EXPECT_EQ(path_join("a/", "b"), "a/b");
  EXPECT_EQ(path_join("a", "/b"), "/b");
  EXPECT_EQ(path_join("", "b"), "b");
  EXPECT_EQ(path_join("/", "b"), "/b");
  EXPECT_EQ(path_join("a", ""), "a/");
}

}  // namespace
