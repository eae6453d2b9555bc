/*
 * Pins down the results of the path helpers with tables of input and expected text. The rules
 * differ by helper: normalisation resolves "..", comparing and hashing only skip "." and empty
 * components, and the helpers for parent, name and extension look at the last component. The tests
 * share no state, so a row can be added to one without touching another.
 */
#include "kuv_common/path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kuv_common;

// A ".." removes the name before it, is dropped directly under the root, and is kept where a
// relative path has no name left to remove. In "a/../../b" the first ".." cancels "a" and the
// second stays, giving "../b". Three dots are an ordinary name.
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

// Here ".." is compared as it stands, so "a/../b" and "b" differ although both normalise to "b". A
// leading "/" counts as well.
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
    // Equal paths must hash alike, or a hash table would miss them. Unequal hashes are expected
    // just for these pairs, since a hash may collide in general.
    if (c.same)
      EXPECT_EQ(path_hash(c.a), path_hash(c.b)) << c.a << " vs " << c.b;
    else
      EXPECT_NE(path_hash(c.a), path_hash(c.b)) << c.a << " vs " << c.b;
  }
}

// Absent and empty are different answers: "b." has the empty extension, while ".env" has none
// because its only dot comes first. A trailing "/" or "/." is skipped before the last name is
// taken.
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
    // The text before the last name is kept as written, so "a//b.kuv" keeps its doubled slash.
    EXPECT_EQ(path_with_extension(c.path, "ts"), c.as_ts) << c.path;
  }
}

TEST(Path, Join) {
  EXPECT_EQ(path_join("a", "b"), "a/b");
  EXPECT_EQ(path_join("a/", "b"), "a/b");
  // An absolute second path replaces the first one.
  EXPECT_EQ(path_join("a", "/b"), "/b");
  EXPECT_EQ(path_join("", "b"), "b");
  EXPECT_EQ(path_join("/", "b"), "/b");
  EXPECT_EQ(path_join("a", ""), "a/");
}

TEST(Path, Below) {
  // Below the folder even when the path begins with "/", unlike path_join.
  EXPECT_EQ(path_below("/w/out", "/a"), "/w/out/a");
  EXPECT_EQ(path_below("/w/out/", "a"), "/w/out/a");
  EXPECT_EQ(path_below("/w/out", ""), "/w/out/");
  // An empty folder adds no separator, and the leading slashes of the second path are dropped.
  EXPECT_EQ(path_below("", "//a"), "a");
}

// The common leading components are dropped, then each root component left over becomes "..": from
// "/p/src" to "/p/lib/c.kuv" only "p" is shared, so "src" gives one ".." before "lib/c.kuv".
TEST(Path, RelativePath) {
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
    EXPECT_EQ(relative_path(c.root, c.filename), c.relative) << c.root << " -> " << c.filename;
  }
}

// The new extension goes in verbatim after a dot, so ".map" yields two dots. Dots in folder names
// don't count.
TEST(Path, WithExtension) {
  struct Case {
    std::string_view path, extension, replaced;
  } cases[] = {
      {"a.b.kuv", "kt", "a.b.kt"},
      {"noext", "kt", "noext.kt"},
      {".hidden", "kt", ".hidden.kt"},
      // The empty extension drops the old one, dot and all.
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
    EXPECT_EQ(path_with_extension(c.path, c.extension), c.replaced)
        << c.path << " with " << c.extension;
  }
}

// Going up from "a/b.kt" gives "a", then "", then nullopt, which ends such a walk.
TEST(Path, Parent) {
  struct Case {
    std::string_view path;
    std::optional<std::string> parent;
  } cases[] = {
      {"/w/out/a.kt", "/w/out"}, {"a/b.kt", "a"}, {"a.kt", ""},        {"/a.kt", "/"},
      {"//a.kt", "/"},           {"a/b/", "a"},   {"/", std::nullopt}, {"", std::nullopt},
      {"///", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(path_parent(c.path), c.parent) << c.path;
}

}  // namespace
