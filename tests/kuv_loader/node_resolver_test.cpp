/*
 * Checks how a base file and a specifier become a path, a "custom:" name or an error, with
 * NodeModulesResolver running over an in-memory file system. Two parameterised tables carry the
 * bulk: one drives resolve_as_file alone and counts file system calls, the other runs whole
 * resolutions and compares the one-line text that outcome makes. The single tests cover what a row
 * cannot express, such as an unset working directory, unreadable or rewritten files and the
 * browser cache. That cache belongs to a resolver and its copies, so the order of calls matters
 * there: a package must be entered before its browser rules apply.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kuv_loader/resolvers/node.hpp"
#include "memory_fs.hpp"
#include "resolve_util.hpp"

namespace {

using kuv_common::FileName;
using kuv_loader::NodeModulesResolver;
using kuv_loader_test::MemoryFs;
using kuv_loader_test::outcome;

// Gives every file empty contents. An empty package.json does not parse, so a test that needs a
// readable one has to replace it with add_file or build the MemoryFs itself.
std::shared_ptr<MemoryFs> files_at(const std::vector<std::string>& paths, std::string cwd = "/w") {
  std::vector<MemoryFs::File> files;
  for (const std::string& path : paths) files.push_back({path, ""});
  return std::make_shared<MemoryFs>(files, std::move(cwd));
}

// ---------------------------------------------------------------------------
// Extension completion: every candidate in order, each found only once the
// ones before it are gone, and nothing asked but the candidates before it.

struct CandidateCase {
  // Handed to resolve_as_file as it stands, and repeated unchanged at the end of the expected
  // failure message.
  const char* path;
  // The list has to be complete as well as ordered, since the position of a candidate is also its
  // expected call count: one left out would shift the count of those behind it.
  std::vector<std::string> candidates;  // in the order they are tried
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failure would show the
// parameter as raw bytes rather than as its path.
void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.path; }

class CandidateOrder : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(CandidateOrder, FirstExistingCandidateWins) {
  const CandidateCase& c = GetParam();
  // Each round drops one more candidate from the front of the file system. For "/p/a/b" with first
  // = 2, just b.kuv, b.vue and b.json exist, so the answer must be b.kuv after three calls: b.js,
  // b, b.kuv.
  for (size_t first = 0; first < c.candidates.size(); ++first) {
    auto fs = files_at(std::vector<std::string>(c.candidates.begin() + first, c.candidates.end()));
    // The arguments are library mode, aliases, whether symbolic links are preserved, and the file
    // system. Both objects are made anew in each round, so the call count starts from zero.
    NodeModulesResolver resolver(false, {}, true, fs);
    auto found = resolver.resolve_as_file(c.path);
    // An assertion rather than an expectation, because the next line dereferences the result. The
    // error is streamed only on failure, so it is not read from a successful result.
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(*found, c.candidates[first]) << "with candidates from " << first;
    // One call per candidate up to and including the hit. A higher count would mean that the
    // search went on after the hit or asked for a path outside the list.
    EXPECT_EQ(fs->calls(), first + 1) << "questions before " << c.candidates[first];
  }
  // With no files at all, every candidate misses. The message must then name the path as it was
  // asked for, not the last candidate tried.
  auto none = files_at({});
  NodeModulesResolver resolver(false, {}, true, none);
  auto missing = resolver.resolve_as_file(c.path);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), std::string("file not found: ") + c.path);
}

// A name without an extension tries ".js" before the bare path. A name with one tries itself
// first, then has ".kuv", ".vue" and ".json" appended, not substituted. JavaScript extensions end
// with their TypeScript counterparts in place of the extension: "b.js" and "b.jsx" give "b.ts" and
// "b.tsx", "b.mjs" gives "b.mts", "b.cjs" gives "b.cts". A relative path gives relative
// candidates. Cases are named by index because GoogleTest names cannot hold slashes or dots, so
// inserting a row renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Resolver, CandidateOrder,
    ::testing::Values(
        CandidateCase{"/p/a/b", {"/p/a/b.js", "/p/a/b", "/p/a/b.kuv", "/p/a/b.vue", "/p/a/b.json"}},
        CandidateCase{"/p/a/b.js",
                      {"/p/a/b.js", "/p/a/b.js.kuv", "/p/a/b.js.vue", "/p/a/b.js.json", "/p/a/b.ts",
                       "/p/a/b.tsx"}},
        CandidateCase{"/p/a/b.jsx",
                      {"/p/a/b.jsx", "/p/a/b.jsx.kuv", "/p/a/b.jsx.vue", "/p/a/b.jsx.json",
                       "/p/a/b.ts", "/p/a/b.tsx"}},
        CandidateCase{
            "/p/a/b.mjs",
            {"/p/a/b.mjs", "/p/a/b.mjs.kuv", "/p/a/b.mjs.vue", "/p/a/b.mjs.json", "/p/a/b.mts"}},
        CandidateCase{
            "/p/a/b.cjs",
            {"/p/a/b.cjs", "/p/a/b.cjs.kuv", "/p/a/b.cjs.vue", "/p/a/b.cjs.json", "/p/a/b.cts"}},
        CandidateCase{"/p/a/b.kuv",
                      {"/p/a/b.kuv", "/p/a/b.kuv.kuv", "/p/a/b.kuv.vue", "/p/a/b.kuv.json"}},
        // A leading dot is no extension; the last dot of several is.
        CandidateCase{
            "/p/a/.env",
            {"/p/a/.env.js", "/p/a/.env", "/p/a/.env.kuv", "/p/a/.env.vue", "/p/a/.env.json"}},
        CandidateCase{"/p/a/b.min.js",
                      {"/p/a/b.min.js", "/p/a/b.min.js.kuv", "/p/a/b.min.js.vue",
                       "/p/a/b.min.js.json", "/p/a/b.min.ts", "/p/a/b.min.tsx"}},
        CandidateCase{"p/b", {"p/b.js", "p/b", "p/b.kuv", "p/b.vue", "p/b.json"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The first two files are exactly what appending ".js" and ".kuv" to the component ".." would
// give, so any attempt at completion would find one of them and the test would fail.
TEST(Resolver, PathWithoutFileNameTriesOnlyItself) {
  // Completing "/p/a/.." would name files beside it, not under it.
  auto fs = files_at({"/p/a/...js", "/p/a/...kuv", "/p/a/x.kuv"});
  NodeModulesResolver resolver(false, {}, true, fs);
  auto found = resolver.resolve_as_file("/p/a/..");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message(), "file not found: /p/a/..");
  // The single call is for the path itself; no completed name is asked for.
  EXPECT_EQ(fs->calls(), 1u);
  // A trailing separator completes the named component, and never names a file itself.
  auto slash = files_at({"/p/a/b", "/p/a/b.kuv"});
  NodeModulesResolver on_slash(false, {}, true, slash);
  // value_or turns a failure into the text "none", so a miss shows up as a failed comparison
  // instead of a dereferenced error. The plain file "/p/a/b" exists here and still must not be the
  // answer.
  EXPECT_EQ(on_slash.resolve_as_file("/p/a/b/").value_or("none"), "/p/a/b.kuv");
}

// ---------------------------------------------------------------------------
// Whole resolutions. Every case is asked from two working directories: a
// result never depends on where the host runs when the base is absolute.

struct ResolveCase {
  // Also the GoogleTest case name, so it must be unique within the table and hold only letters,
  // digits and underscores.
  const char* name;
  // Path and contents. Directories are not listed: they exist through the files below them.
  std::vector<MemoryFs::File> files;
  // The importing module, passed as a real file name. It need not appear in files, though whether
  // it names an existing directory changes the answer, as the rows starting with "base_" show.
  const char* base;
  const char* specifier;
  // Written in the form outcome produces: a plain path, "custom:" with a name, or "error: " with
  // the message and its causes after " <- ".
  std::string expected;
  // Rows that need a single bare name such as "x" looked up in node_modules turn this off, since
  // library mode answers such a name without a search.
  bool library_mode = true;
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

// Each row runs four times, for two working directories and both settings for symbolic links, and
// must give one answer in all of them. A case with a relative base, or one where links matter,
// therefore needs a test of its own.
TEST_P(Resolve, FromAnyWorkingDirectory) {
  const ResolveCase& c = GetParam();
  for (const char* cwd : {"/w", "/elsewhere/deep"}) {
    for (bool preserve_symlinks : {true, false}) {
      // A new file system and resolver for each run, so that nothing a resolver has cached can
      // carry over into the next.
      auto fs = std::make_shared<MemoryFs>(c.files, cwd);
      NodeModulesResolver resolver(c.library_mode, {}, preserve_symlinks, fs);
      EXPECT_EQ(outcome(resolver.resolve(FileName::real(c.base), c.specifier)), c.expected)
          << "from " << cwd << (preserve_symlinks ? ", links kept" : ", canonical");
    }
  }
}

// None of the file lists used with this base holds it. Relative specifiers still resolve from
// "/p/src", which shows that the base is taken as a name and not looked for as a file.
const char* const kSrc = "/p/src/main.kuv";

// A path is tried as a file first, then through its package.json, then as a directory index. In
// js_kuv_before_ts, "./util.js" misses util.js and hits util.js.kuv before util.ts is reached.
// Parse errors quote the path before normalising, hence "/p/src/./pkg", and count columns from
// one: in numeric_main the digit is the tenth character. The same parse error that ends a relative
// lookup merely makes the node_modules walk move up: walk_skips_broken_package_json passes over an
// index.kuv lying beside the broken file. Once "module" is set, "main" is not a fallback for it.
INSTANTIATE_TEST_SUITE_P(
    Resolver, Resolve,
    ::testing::Values(
        // Extension completion next to the base.
        ResolveCase{"js_before_kuv",
                    {{"/p/src/util.js", ""}, {"/p/src/util.kuv", ""}},
                    kSrc,
                    "./util",
                    "/p/src/util.js"},
        ResolveCase{"kuv_alone", {{"/p/src/util.kuv", ""}}, kSrc, "./util", "/p/src/util.kuv"},
        ResolveCase{"js_to_ts", {{"/p/src/util.ts", ""}}, kSrc, "./util.js", "/p/src/util.ts"},
        ResolveCase{"js_kuv_before_ts",
                    {{"/p/src/util.ts", ""}, {"/p/src/util.js.kuv", ""}},
                    kSrc,
                    "./util.js",
                    "/p/src/util.js.kuv"},
        ResolveCase{"parent_dir", {{"/p/lib/x.vue", ""}}, kSrc, "../lib/x", "/p/lib/x.vue"},
        ResolveCase{"absolute", {{"/q/x.json", ""}}, kSrc, "/q/x", "/q/x.json"},
        ResolveCase{
            "normalised", {{"/p/lib/x.kuv", ""}}, kSrc, ".//../src/./../lib/x", "/p/lib/x.kuv"},
        // The three index files, in order.
        ResolveCase{
            "index_kuv",
            {{"/p/src/d/index.kuv", ""}, {"/p/src/d/index.vue", ""}, {"/p/src/d/index.json", ""}},
            kSrc,
            "./d",
            "/p/src/d/index.kuv"},
        ResolveCase{"index_vue",
                    {{"/p/src/d/index.vue", ""}, {"/p/src/d/index.json", ""}},
                    kSrc,
                    "./d",
                    "/p/src/d/index.vue"},
        ResolveCase{
            "index_json", {{"/p/src/d/index.json", ""}}, kSrc, "./d", "/p/src/d/index.json"},
        ResolveCase{"index_js_is_no_index",
                    {{"/p/src/d/index.js", ""}},
                    kSrc,
                    "./d",
                    "error: index not found"},
        // A path ending in "..": no completion, the directory's index.
        ResolveCase{"dot_dot",
                    {{"/p/src/index.kuv", ""}, {"/p/src/a/b.kuv", ""}},
                    "/p/src/a/b.kuv",
                    "..",
                    "/p/src/index.kuv",
                    false},
        ResolveCase{"dot", {{"/p/src/index.vue", ""}}, kSrc, ".", "/p/src/index.vue", false},
        // package.json entries.
        ResolveCase{"module_before_main",
                    {{"/p/src/pkg/package.json", R"({"main":"main.kuv","module":"mod.kuv"})"},
                     {"/p/src/pkg/main.kuv", ""},
                     {"/p/src/pkg/mod.kuv", ""}},
                    kSrc,
                    "./pkg",
                    "/p/src/pkg/mod.kuv"},
        ResolveCase{"missing_module_falls_to_index_not_main",
                    {{"/p/src/pkg/package.json", R"({"main":"main.kuv","module":"gone.kuv"})"},
                     {"/p/src/pkg/main.kuv", ""},
                     {"/p/src/pkg/index.kuv", ""}},
                    kSrc,
                    "./pkg",
                    "/p/src/pkg/index.kuv"},
        ResolveCase{"missing_module_no_index",
                    {{"/p/src/pkg/package.json", R"({"main":"main.kuv","module":"gone.kuv"})"},
                     {"/p/src/pkg/main.kuv", ""}},
                    kSrc,
                    "./pkg",
                    "error: index not found"},
        ResolveCase{"main_completed",
                    {{"/p/src/pkg/package.json", R"({"main":"lib/entry"})"},
                     {"/p/src/pkg/lib/entry.vue", ""}},
                    kSrc,
                    "./pkg",
                    "/p/src/pkg/lib/entry.vue"},
        ResolveCase{"main_directory_ignores_its_package_json",
                    {{"/p/src/pkg/package.json", R"({"main":"lib"})"},
                     {"/p/src/pkg/lib/package.json", R"({"main":"other.kuv"})"},
                     {"/p/src/pkg/lib/other.kuv", ""},
                     {"/p/src/pkg/lib/index.json", ""}},
                    kSrc,
                    "./pkg",
                    "/p/src/pkg/lib/index.json"},
        ResolveCase{"main_null",
                    {{"/p/src/pkg/package.json", R"({"main":null})"}, {"/p/src/pkg/index.kuv", ""}},
                    kSrc,
                    "./pkg",
                    "/p/src/pkg/index.kuv"},
        ResolveCase{"main_null_module_set",
                    {{"/p/src/pkg/package.json", R"({"main":null,"module":"m.kuv"})"},
                     {"/p/src/pkg/m.kuv", ""}},
                    kSrc,
                    "./pkg",
                    "/p/src/pkg/m.kuv"},
        ResolveCase{"main_names_its_own_directory",
                    {{"/p/src/pkg/package.json", R"({"main":"."})"}, {"/p/src/pkg/index.vue", ""}},
                    kSrc,
                    "./pkg",
                    "/p/src/pkg/index.vue"},
        ResolveCase{"file_before_package_directory",
                    {{"/p/src/pkg.kuv", ""},
                     {"/p/src/pkg/package.json", R"({"main":"m.kuv"})"},
                     {"/p/src/pkg/m.kuv", ""}},
                    kSrc,
                    "./pkg",
                    "/p/src/pkg.kuv"},
        // Broken package.json files fail a relative path.
        ResolveCase{"numeric_main",
                    {{"/p/src/pkg/package.json", R"({"main": 1})"}, {"/p/src/pkg/index.kuv", ""}},
                    kSrc,
                    "./pkg",
                    "error: failed to deserialize /p/src/./pkg/package.json <- invalid type: "
                    "integer `1`, expected a string at line 1 column 10"},
        ResolveCase{"duplicate_main",
                    {{"/p/src/pkg/package.json", "{\"main\":\"a.kuv\",\n \"main\":\"b.kuv\"}"},
                     {"/p/src/pkg/a.kuv", ""}},
                    kSrc,
                    "./pkg",
                    "error: failed to deserialize /p/src/./pkg/package.json <- duplicate field "
                    "`main` at line 2 column 7"},
        ResolveCase{"scalar_number",
                    {{"/p/src/pkg/package.json", "1"}},
                    kSrc,
                    "./pkg",
                    "error: failed to deserialize /p/src/./pkg/package.json <- invalid type: "
                    "integer `1`, expected struct PackageJson at line 1 column 1"},
        ResolveCase{"scalar_string",
                    {{"/p/src/pkg/package.json", R"("x")"}},
                    kSrc,
                    "./pkg",
                    "error: failed to deserialize /p/src/./pkg/package.json <- invalid type: "
                    "string \"x\", expected struct PackageJson at line 1 column 3"},
        ResolveCase{"text_after_the_object",
                    {{"/p/src/pkg/package.json", "{\"main\":\"a.kuv\"}\n}"},
                     {"/p/src/pkg/a.kuv", ""}},
                    kSrc,
                    "./pkg",
                    "error: failed to deserialize /p/src/./pkg/package.json <- trailing "
                    "characters at line 2 column 1"},
        ResolveCase{"browser_wrong_shape",
                    {{"/p/src/pkg/package.json", R"({"browser": {"./a": 1}})"}},
                    kSrc,
                    "./pkg",
                    "error: failed to deserialize /p/src/./pkg/package.json <- data did not "
                    "match any variant of untagged enum Browser at line 1 column 23"},
        ResolveCase{"absolute_broken",
                    {{"/q/pkg/package.json", "{"}},
                    kSrc,
                    "/q/pkg",
                    "error: failed to deserialize /q/pkg/package.json <- EOF while parsing an "
                    "object at line 1 column 1"},
        // The node_modules walk, nearest first, up to the root.
        ResolveCase{"walk_to_root",
                    {{"/node_modules/x/index.kuv", ""}},
                    "/p/src/deep/er/a.kuv",
                    "x",
                    "/node_modules/x/index.kuv",
                    false},
        ResolveCase{"nearest_first",
                    {{"/p/node_modules/x.kuv", ""}, {"/p/src/node_modules/x.kuv", ""}},
                    kSrc,
                    "x",
                    "/p/src/node_modules/x.kuv",
                    false},
        ResolveCase{"walk_passes_modules_without_it",
                    {{"/p/src/node_modules/other.kuv", ""}, {"/p/node_modules/x/index.vue", ""}},
                    kSrc,
                    "x",
                    "/p/node_modules/x/index.vue",
                    false},
        ResolveCase{"walk_skips_broken_package_json",
                    {{"/p/src/node_modules/x/package.json", "{broken"},
                     {"/p/src/node_modules/x/index.kuv", ""},
                     {"/p/node_modules/x/package.json", R"({"main":"m.kuv"})"},
                     {"/p/node_modules/x/m.kuv", ""}},
                    kSrc,
                    "x",
                    "/p/node_modules/x/m.kuv",
                    false},
        ResolveCase{"walk_finds_nothing",
                    {{"/p/node_modules/y.kuv", ""}},
                    kSrc,
                    "x",
                    "error: Impossible to get the node_modules path",
                    false},
        ResolveCase{"bare_without_node_modules",
                    {},
                    kSrc,
                    "x",
                    "error: Impossible to get the node_modules path",
                    false},
        // Library mode: bare names are libraries; the rest, "." and ".."
        // included, is looked up.
        ResolveCase{"library_name",
                    {{"/p/node_modules/react/index.kuv", ""}},
                    kSrc,
                    "react",
                    "custom:lib:react"},
        ResolveCase{"library_dot", {{"/p/src/index.kuv", ""}}, kSrc, ".", "/p/src/index.kuv"},
        ResolveCase{"library_dot_dot", {{"/p/index.kuv", ""}}, kSrc, "..", "/p/index.kuv"},
        ResolveCase{"library_dot_without_index", {{"/p/src/b.kuv", ""}}, kSrc, ".",
                    "error: index not found"},
        ResolveCase{"library_scoped",
                    {{"/p/node_modules/scope-name/pkg/package.json", R"({"module":"esm.kuv"})"},
                     {"/p/node_modules/scope-name/pkg/esm.kuv", ""}},
                    kSrc,
                    "scope-name/pkg",
                    "/p/node_modules/scope-name/pkg/esm.kuv"},
        ResolveCase{"library_sub_path",
                    {{"/p/node_modules/pkg/sub.kuv", ""}},
                    kSrc,
                    "pkg/sub",
                    "/p/node_modules/pkg/sub.kuv"},
        ResolveCase{"library_relative", {{"/p/src/b.kuv", ""}}, kSrc, "./b", "/p/src/b.kuv"},
        // The base names a module's file, on disk or not, whatever its extension.
        ResolveCase{"base_not_on_disk_vue",
                    {{"/p/src/x.kuv", ""}},
                    "/p/src/App.vue",
                    "./x",
                    "/p/src/x.kuv"},
        ResolveCase{"base_not_on_disk_kuv",
                    {{"/p/src/x.kuv", ""}},
                    "/p/src/gone.kuv",
                    "./x",
                    "/p/src/x.kuv"},
        ResolveCase{"base_without_extension",
                    {{"/p/src/x.kuv", ""}},
                    "/p/src/Makefile",
                    "./x",
                    "/p/src/x.kuv"},
        ResolveCase{
            "base_existing_directory", {{"/p/src/x.kuv", ""}}, "/p/src", "./x", "/p/src/x.kuv"},
        ResolveCase{"base_directory_with_extension",
                    {{"/p/src/d.kuv/x.kuv", ""}},
                    "/p/src/d.kuv",
                    "./x",
                    "/p/src/d.kuv/x.kuv"},
        ResolveCase{"base_at_root", {{"/x.kuv", ""}}, "/main.kuv", "./x", "/x.kuv"},
        // Messages.
        ResolveCase{"relative_missing", {}, kSrc, "./gone", "error: index not found"},
        ResolveCase{"absolute_missing", {}, kSrc, "/gone", "error: index not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Resolver, OnlyRealFilesAreBases) {
  // The file exists so that "/p/x" could be completed and found. The error below can then come
  // from nothing but the kind of base.
  auto fs = files_at({"/p/x.kuv"});
  for (bool library_mode : {true, false}) {
    NodeModulesResolver resolver(library_mode, {}, true, fs);
    // Both specifiers could do without the base: "react" is answered by name in library mode and
    // "/p/x" is absolute. They fail all the same, so the base is checked before either is
    // considered.
    for (const FileName& base : {FileName::custom("lib:react"), FileName::anon()}) {
      EXPECT_EQ(outcome(resolver.resolve(base, "react")),
                "error: node-resolver supports only files");
      EXPECT_EQ(outcome(resolver.resolve(base, "/p/x")),
                "error: node-resolver supports only files");
    }
  }
}

TEST(Resolver, LibraryNamesAskNothingElse) {
  auto fs = files_at({"/p/alias.kuv"});
  // Everything that could interfere is set up: an alias for the same name, its target on disk, and
  // canonical paths switched on. The name is still answered as a library with no file system call,
  // so library mode decides before aliases and lookups.
  NodeModulesResolver resolver(true, {{"react", "/p/alias"}}, false, fs);
  EXPECT_EQ(outcome(resolver.resolve(FileName::real(kSrc), "react")), "custom:lib:react");
  EXPECT_EQ(fs->calls(), 0u);
}

TEST(Resolver, AliasReplacesExactSpecifiersOnly) {
  // "@app/utility" begins with the aliased "@app/util", so matching by prefix would send it to the
  // wrong place.
  auto fs = files_at({"/p/src/util/index.kuv", "/p/node_modules/@app/utility.kuv"});
  // An alias target is resolved as if it had been written in the import: "./util" is taken from
  // the directory of the base, giving "/p/src/util" and then its index.kuv. Library mode has to be
  // off, or "far" would be answered as a library name before its alias is looked at.
  NodeModulesResolver resolver(false, {{"@app/util", "./util"}, {"far", "/p/src/util"}}, true, fs);
  const FileName base = FileName::real(kSrc);
  EXPECT_EQ(outcome(resolver.resolve(base, "@app/util")), "/p/src/util/index.kuv");
  EXPECT_EQ(outcome(resolver.resolve(base, "far")), "/p/src/util/index.kuv");
  // With no alias for it, the name takes the ordinary walk: nothing under "/p/src/node_modules",
  // then a hit one directory up.
  EXPECT_EQ(outcome(resolver.resolve(base, "@app/utility")), "/p/node_modules/@app/utility.kuv");
}

TEST(Resolver, RelativeBaseGivesPathsInItsForm) {
  // Relative specifiers keep the base's form; node_modules hits are absolute.
  auto fs = std::make_shared<MemoryFs>(
      std::vector<MemoryFs::File>{{"/w/src/b.kuv", ""}, {"/w/node_modules/x/index.kuv", ""}}, "/w");
  NodeModulesResolver resolver(false, {}, true, fs);
  // The file lies at "/w/src/b.kuv", yet the answer stays relative: the working directory serves
  // to find the file and does not enter the result.
  EXPECT_EQ(outcome(resolver.resolve(FileName::real("src/a.kuv"), "./b")), "src/b.kuv");
  EXPECT_EQ(outcome(resolver.resolve(FileName::real("./src/../src/a.kuv"), "./b")), "src/b.kuv");
  // The walk needs real parent directories, so it starts from the absolute "/w/src" and climbs to
  // "/w". That is why this answer is absolute although the base is not.
  EXPECT_EQ(outcome(resolver.resolve(FileName::real("src/a.kuv"), "x")),
            "/w/node_modules/x/index.kuv");
  // A base without a directory part must not leave a "./" or a slash in front of the answer.
  EXPECT_EQ(outcome(resolver.resolve(FileName::real("a.kuv"), "./src/b")), "src/b.kuv");
}

TEST(Resolver, SystemFailuresAreTheAnswer) {
  auto fs = std::make_shared<MemoryFs>(
      std::vector<MemoryFs::File>{{"/p/src/pkg/package.json", "{}"}, {"/w/node_modules/x.kuv", ""}},
      "/w");
  // The file exists but reading it fails with EACCES. That must be reported as it is, neither
  // taken for a missing package.json, which would end in "index not found", nor for a parse error.
  fs->make_unreadable("/p/src/pkg/package.json");
  NodeModulesResolver resolver(false, {}, true, fs);
  EXPECT_EQ(outcome(resolver.resolve(FileName::real(kSrc), "./pkg")),
            "error: " + kuv_common::os_error_text(EACCES));

  // A relative base needs the working directory to walk node_modules.
  fs->set_cwd(std::nullopt);
  // The resolver was built while a working directory was still set, so this failure shows that it
  // asks for the directory when it needs it. "/w/node_modules/x.kuv" exists, but "a.kuv" cannot be
  // placed below "/w" any more.
  EXPECT_EQ(outcome(resolver.resolve(FileName::real("a.kuv"), "x")),
            "error: " + kuv_common::os_error_text(ENOENT));
  // An absolute path needs no working directory and is just normalised: "." is dropped and "b/.."
  // cancels out. The relative "a" further down has to fail.
  auto absolute = resolver.to_absolute_path("/a/./b/../c");
  ASSERT_TRUE(absolute);
  EXPECT_EQ(*absolute, "/a/c");
  EXPECT_FALSE(resolver.to_absolute_path("a"));
}

TEST(Resolver, WrapNormalisesOrCanonicalises) {
  auto fs = files_at({"/p/a/b.kuv"});
  NodeModulesResolver keep(true, {}, true, fs);
  NodeModulesResolver canonical(true, {}, false, fs);
  // An absent path becomes the error that whole resolutions give when neither a file nor an index
  // is found.
  EXPECT_EQ(outcome(keep.wrap(std::nullopt)), "error: index not found");
  // Normalising works on the text alone: "x/.." is removed although there is no directory "x" to
  // step through.
  EXPECT_EQ(outcome(keep.wrap("/p/./a//x/../b.kuv")), "/p/a/b.kuv");
  // With links preserved, a missing file passes through unchanged, so a caller cannot take success
  // here as proof that the file exists.
  EXPECT_EQ(outcome(keep.wrap("/p/gone.kuv")), "/p/gone.kuv");
  EXPECT_EQ(outcome(canonical.wrap("/p/./a//b.kuv")), "/p/a/b.kuv");
  // Making a path canonical does consult the file system, so the same missing file is now an
  // error.
  EXPECT_EQ(outcome(canonical.wrap("/p/gone.kuv")), "error: " + kuv_common::os_error_text(ENOENT));
}

TEST(Resolver, DirectoryEntryWithoutPackageJsonUse) {
  auto fs = files_at({"/p/d/package.json", "/p/d/index.vue"});
  NodeModulesResolver resolver(true, {}, true, fs);
  // The package.json is not read at all when it is not to be used: this one is empty.
  auto entry = resolver.resolve_as_directory("/p/d", false);
  // The result has two layers: the outer one tells whether the lookup failed, the inner one
  // whether it found an entry. The outer layer must be checked before the inner one is read.
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->value_or("none"), "/p/d/index.vue");
  // The same directory with its package.json in use: the empty text does not parse, and that
  // failure wins over the index.vue that is there.
  EXPECT_FALSE(resolver.resolve_as_directory("/p/d", true));
  // A directory with nothing in it is a success that holds no path. The lookup itself does not
  // treat a missing index as an error.
  auto none = resolver.resolve_as_directory("/p/empty", true);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(Resolver, DeeplyNestedPackageJsonFailsWithoutRecursing) {
  // The index gives the resolver something to fall back on, so the test would notice if the parse
  // failure were swallowed.
  auto fs = files_at({"/p/src/pkg/index.kuv"});
  // The brackets balance, so the text is well-formed JSON and its depth is the one thing wrong
  // with it. The nesting sits under a field that names no entry, so the limit must hold for values
  // that are not used as well.
  fs->add_file("/p/src/pkg/package.json",
               R"({"other":)" + std::string(200000, '[') + std::string(200000, ']') + "}");
  NodeModulesResolver resolver(true, {}, true, fs);
  const std::string answer = outcome(resolver.resolve(FileName::real(kSrc), "./pkg"));
  // Just the start of the message is compared. The column depends on the depth at which the parser
  // gives up, and is left open.
  EXPECT_TRUE(
      answer.starts_with("error: failed to deserialize /p/src/./pkg/package.json <- "
                         "recursion limit exceeded at line 1 column "))
      << answer;
}

// ---------------------------------------------------------------------------
// browser fields, honoured outside library mode.

TEST(Resolver, BrowserTextIsTheFirstEntryField) {
  // package.json starts out empty here and gets its text from add_file below, which replaces the
  // contents of a path that already exists.
  auto fs = files_at({"/br1/pkg/package.json", "/br1/pkg/b.kuv", "/br1/pkg/m.kuv"});
  fs->add_file("/br1/pkg/package.json", R"({"browser":"b.kuv","module":"m.kuv"})");
  NodeModulesResolver browser(false, {}, true, fs);
  NodeModulesResolver library(true, {}, true, fs);
  // Both resolvers read the same package.json. Outside library mode the "browser" text comes
  // before "module"; in library mode it is passed over and "module" is the answer.
  EXPECT_EQ(outcome(browser.resolve(FileName::real("/br1/a.kuv"), "./pkg")), "/br1/pkg/b.kuv");
  EXPECT_EQ(outcome(library.resolve(FileName::real("/br1/a.kuv"), "./pkg")), "/br1/pkg/m.kuv");
}

// One package holds a rule of every kind: rewrites with and without extensions, a file switched
// off with false, a true that changes nothing, a key without "./", a target that does not exist
// and a key that does not exist. The package is entered from the app first, then its files are
// asked for from inside it.
TEST(Resolver, BrowserObjectRewritesAndIgnoresFilesOfItsPackage) {
  const std::string pkg = "/br2/app/node_modules/pkg";
  auto fs = std::make_shared<MemoryFs>(
      std::vector<MemoryFs::File>{{"/br2/app/package.json", "{}"},
                                  {pkg + "/package.json", R"({"main": "lib/main.kuv", "browser": {
              "./lib/a.kuv": "./lib/a-browser.kuv",
              "./lib/c": "./lib/c-browser",
              "./lib/gone.kuv": false,
              "./lib/kept.kuv": true,
              "lib/x.kuv": "./lib/y.kuv",
              "./lib/b.kuv": "./nowhere.kuv",
              "./missing.kuv": "./lib/y.kuv"}})"},
                                  {pkg + "/lib/main.kuv", ""},
                                  {pkg + "/lib/a.kuv", ""},
                                  {pkg + "/lib/a-browser.kuv", ""},
                                  {pkg + "/lib/c.kuv", ""},
                                  {pkg + "/lib/c-browser.vue", ""},
                                  {pkg + "/lib/gone.kuv", ""},
                                  {pkg + "/lib/kept.kuv", ""},
                                  {pkg + "/lib/x.kuv", ""},
                                  {pkg + "/lib/y.kuv", ""},
                                  {pkg + "/lib/b.kuv", ""}},
      "/elsewhere");
  for (bool preserve_symlinks : {true, false}) {
    // Each resolver begins with an empty browser cache, so the package has to be entered again for
    // each setting before the rules are tested.
    NodeModulesResolver resolver(false, {}, preserve_symlinks, fs);
    // Entering the package fills its cache; the app's own package has none.
    EXPECT_EQ(outcome(resolver.resolve(FileName::real("/br2/app/src/main.kuv"), "pkg")),
              pkg + "/lib/main.kuv");
    const FileName inside = FileName::real(pkg + "/lib/main.kuv");
    EXPECT_EQ(outcome(resolver.resolve(inside, "./a.kuv")), pkg + "/lib/a-browser.kuv");
    // Rules match files, not specifier texts. "./c" is completed to lib/c.kuv, the key "./lib/c"
    // is completed to the same file, and the target "./lib/c-browser" is completed to the ".vue"
    // file.
    EXPECT_EQ(outcome(resolver.resolve(inside, "./c")), pkg + "/lib/c-browser.vue");
    // An ignored file is answered as a custom name carrying its completed path, so callers can
    // tell it from a file to load.
    EXPECT_EQ(outcome(resolver.resolve(inside, "./gone")), "custom:" + pkg + "/lib/gone.kuv");
    EXPECT_EQ(outcome(resolver.resolve(inside, "./kept.kuv")), pkg + "/lib/kept.kuv");
    // The key for this file is written "lib/x.kuv", without the leading "./", and is not applied,
    // even though its target exists.
    EXPECT_EQ(outcome(resolver.resolve(inside, "./x.kuv")), pkg + "/lib/x.kuv");
    // The target of this rule is missing, so the rule is dropped and the file keeps its own path
    // instead of failing.
    EXPECT_EQ(outcome(resolver.resolve(inside, "./b.kuv")), pkg + "/lib/b.kuv");
    EXPECT_EQ(outcome(resolver.resolve(inside, "./y.kuv")), pkg + "/lib/y.kuv");
  }
  NodeModulesResolver resolver(false, {}, true, fs);
  ASSERT_EQ(outcome(resolver.resolve(FileName::real("/br2/app/src/main.kuv"), "pkg")),
            pkg + "/lib/main.kuv");
  auto cache = resolver.browser_cache().get(pkg);
  ASSERT_TRUE(cache);
  // Of the seven rules, the rewrites of a.kuv and c remain, and gone.kuv is the one ignore. The
  // true, the key without "./", the missing target and the missing key leave no entry.
  EXPECT_EQ((*cache)->rewrites.size(), 2u);
  EXPECT_EQ((*cache)->ignores.size(), 1u);
  // Keys compare component by component.
  EXPECT_TRUE(resolver.browser_cache().get("/br2/app/./node_modules//pkg/"));
  // Library mode neither fills nor reads the browser cache.
  NodeModulesResolver library(true, {}, true, fs);
  EXPECT_EQ(outcome(library.resolve(FileName::real(pkg + "/lib/main.kuv"), "./a.kuv")),
            pkg + "/lib/a.kuv");
  EXPECT_EQ(library.browser_cache().size(), 0u);
  // What one resolver (one request) learnt goes with it: a fresh one that
  // has not entered the package does not replace its files, and copies of
  // a resolver share what it learns.
  NodeModulesResolver fresh(false, {}, true, fs);
  const FileName inside = FileName::real(pkg + "/lib/main.kuv");
  // Nothing has led this resolver through the package yet, so the file is answered as itself. The
  // same call further down gives the rewritten file once the copy has entered the package.
  EXPECT_EQ(outcome(fresh.resolve(inside, "./a.kuv")), pkg + "/lib/a.kuv");
  NodeModulesResolver copy = fresh;
  ASSERT_EQ(outcome(copy.resolve(FileName::real("/br2/app/src/main.kuv"), "pkg")),
            pkg + "/lib/main.kuv");
  EXPECT_EQ(outcome(fresh.resolve(inside, "./a.kuv")), pkg + "/lib/a-browser.kuv");
}

TEST(Resolver, BrowserCacheOfAPackageIsReplacedWhenReadAgain) {
  auto fs =
      files_at({"/br3/pkg/package.json", "/br3/pkg/index.kuv", "/br3/pkg/a.kuv", "/br3/pkg/b.kuv"});
  fs->add_file("/br3/pkg/package.json", R"({"browser":{"./a.kuv":"./b.kuv"}})");
  // One resolver serves the whole test. A second one would start with an empty cache and could not
  // show whether old rules are dropped.
  NodeModulesResolver resolver(false, {}, true, fs);
  const FileName inside = FileName::real("/br3/pkg/index.kuv");
  // This call matters for its side effect: it reads package.json and stores the rules that the
  // next lookup uses. Hence an assertion, as what follows means nothing if it fails.
  ASSERT_EQ(outcome(resolver.resolve(FileName::real("/br3/main.kuv"), "./pkg")),
            "/br3/pkg/index.kuv");
  EXPECT_EQ(outcome(resolver.resolve(inside, "./a.kuv")), "/br3/pkg/b.kuv");
  fs->add_file("/br3/pkg/package.json", R"({"browser":{"./b.kuv":false}})");
  // Entering the package again reads the changed package.json, and the new rules take the place of
  // the stored ones.
  ASSERT_EQ(outcome(resolver.resolve(FileName::real("/br3/main.kuv"), "./pkg")),
            "/br3/pkg/index.kuv");
  // The first rules sent a.kuv to b.kuv. If the two sets were merged, that rewrite would still
  // apply here; instead a.kuv is itself again and b.kuv is now the ignored file.
  EXPECT_EQ(outcome(resolver.resolve(inside, "./a.kuv")), "/br3/pkg/a.kuv");
  EXPECT_EQ(outcome(resolver.resolve(inside, "./b.kuv")), "custom:/br3/pkg/b.kuv");
}

}  // namespace
