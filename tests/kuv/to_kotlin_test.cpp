// The single-file Kotlin pipeline through the compiler: files read through
// the Android loader, the result, the files written (or not), and golden
// files of whole compiles (golden/to_kotlin/<case>.kuv gives <case>.kt;
// cases whose header asks for it also give their source map, fail_* their
// reports).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "golden_runner.hpp"
#include "kuv/compiler.hpp"
#include "request_test_util.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using kuv_test::read_text;

using kuv_test::files_under;
using kuv_test::write;

// Built on the first call and then shared by the tests that call it, so a compile must not depend
// on state left by an earlier one.
kuv::Compiler& android() {
  static const auto compiler = kuv::make_compiler("APP-ANDROID");
  return *compiler;
}

// Takes the options by value: callers can pass an lvalue, change a field and compile again, as the
// map tests do.
kuv_common::Result<kuv::KuvResult> compile(kuv::KotlinOptions options) {
  return kuv_test::run_request(android(), std::move(options), &kuv::Compiler::to_kotlin);
}

class ToKotlin : public kuv_test::ScratchDir {
 protected:
  kuv::KotlinOptions options_for(std::string_view name, bool map = false) {
    return kuv_test::request_options<kuv::KotlinOptions>(dir, name, "kt", map);
  }
};

TEST_F(ToKotlin, WritesTheFileUnderItsRelativePathAndAnswersItsName) {
  // The two `const` lines keep the block, the labelled loop and the last block apart, so three
  // separate run blocks are expected, numbered 1 to 3 across the constants between them.
  write(dir / "src/pages/index.kuv",
        "{\n  a();\n}\nconst k = 1;\nouter: while (x) {}\nconst m = 2;\n{ b(); }\n");
  auto options = options_for("pages/index.kuv", true);
  options.output.package = "a.b";
  auto result = compile(options);
  ASSERT_TRUE(result) << result.error().render();
  EXPECT_EQ(result->to_json(), R"({"filename":"pages/index.kt","deps":[]})");
  EXPECT_EQ(files_under(dir / "out"), std::vector<std::string>{"pages/index.kt"});
  EXPECT_EQ(files_under(dir / "map"), std::vector<std::string>{"pages/index.kt.map"});
  // The package line, and one counter for the run blocks (a lone written
  // block is the run block itself).
  EXPECT_EQ(read_text(dir / "out/pages/index.kt"),
            "package a.b;\n"
            "val runBlock1 = run {\n    a();\n}\n"
            "val k = 1;\n"
            "val runBlock2 = run {\n    outer: while(x){}\n}\n"
            "val m = 2;\n"
            "val runBlock3 = run {\n    b();\n}\n");

  // The next file starts counting again; no package, no package line.
  write(dir / "src/second.kuv", "{ c(); }\n");
  // Compiled by the same compiler as the file before, whose counter ended at 3, yet the expected
  // name is `runBlock1`: the count belongs to one compile.
  ASSERT_TRUE(compile(options_for("second.kuv")));
  EXPECT_EQ(read_text(dir / "out/second.kt"), "val runBlock1 = run {\n    c();\n}\n");
}

TEST_F(ToKotlin, OnlyModuleItemsGetRunBlockPrefixes) {
  // Holds the same two statement kinds that get a prefix at the top level, a bare block and a
  // labelled loop, but inside a function body.
  write(dir / "src/a.kuv", "function f(): void { { g(); } l: while (x) {} }\n");
  ASSERT_TRUE(compile(options_for("a.kuv")));
  EXPECT_EQ(read_text(dir / "out/a.kt").find("runBlock"), std::string::npos)
      << read_text(dir / "out/a.kt");
}

TEST_F(ToKotlin, TheMapNamesItsSourceAsGivenAndItsIdentifiers) {
  write(dir / "src/a.kuv", "let total = price * count;\n");
  auto options = options_for("a.kuv", true);
  // A relative spelling of the same file: "sources" keeps it as written.
  const std::string relative = fs::relative(dir / "src/a.kuv").string();
  // The root becomes relative together with the filename, so both are spelled against the same
  // working directory.
  options.input.filename = relative;
  options.input.root = fs::relative(dir / "src").string();
  options.output.inline_sources_content = true;
  ASSERT_TRUE(compile(options));
  const std::string map = read_text(dir / "map/a.kt.map");
  // Compares only up to the opening quote of `mappings`, leaving the encoded segments unchecked.
  // The names stand in order of appearance in the source: `total`, `price`, `count`.
  EXPECT_TRUE(map.starts_with("{\"version\":3,\"sources\":[\"" + relative +
                              "\"],\"sourcesContent\":[\"let total = price * count;\\n\"],"
                              "\"names\":[\"total\",\"price\",\"count\"],\"mappings\":\""))
      << map;

  // The second compile overwrites the same map file, so the text read next comes from this
  // setting.
  options.output.inline_sources_content = false;
  ASSERT_TRUE(compile(options));
  EXPECT_EQ(read_text(dir / "map/a.kt.map").find("sourcesContent"), std::string::npos);
}

TEST_F(ToKotlin, WithoutAMapNothingButTheCodeIsWritten) {
  write(dir / "src/a.kuv", "let total = price * count;\n");
  auto without = options_for("a.kuv");
  ASSERT_TRUE(compile(without));
  // Read before the next compile, which writes to the same `out/a.kt`; reading later would compare
  // the file with itself.
  const std::string plain = read_text(dir / "out/a.kt");
  ASSERT_TRUE(compile(options_for("a.kuv", true)));
  // The same code either way.
  EXPECT_EQ(read_text(dir / "out/a.kt"), plain);
  EXPECT_EQ(files_under(dir), (std::vector<std::string>{"map/a.kt.map", "out/a.kt", "src/a.kuv"}));
}

// The cases share one scratch folder, and no compile in this test may succeed: a single written
// file would create `out` or `map` and fail the checks of the cases that follow.
TEST_F(ToKotlin, FailuresBeforeWritingWriteNothing) {
  write(dir / "src/bad.kuv", "let a = 1 2;\n");
  write(dir / "lib/x.kuv", "let a = 1;\n");
  write(dir / "src/ok.kuv", "let a = 1;\n");
  struct Case {
    std::string name;
    kuv::KotlinOptions options;
    std::string message;  // the start of the rendered error
  };
  std::vector<Case> cases;
  cases.push_back({"syntax error", options_for("bad.kuv", true), "error: "});
  // Only the filename moves out of `src`; the root stays, so the relative path starts with `..`.
  auto outside = options_for("ok.kuv", true);
  outside.input.filename = (dir / "lib/x.kuv").string();
  cases.push_back({"outside root", outside, "output path escapes outDir: ../lib/x.kuv"});
  // From `src` the root climbs to three levels above the scratch folder and then enters `up`, so
  // the way back to the input has to start with `..`. The rest of that path depends on where the
  // scratch folder lies, hence only the start of the message is compared.
  auto climbing = options_for("ok.kuv", true);
  climbing.input.root = (dir / "src/../../..").string() + "/../up";
  cases.push_back({"root climbs out", climbing, "output path escapes outDir: "});
  // A file relative to itself leaves an empty path, so the message ends right after the colon and
  // space.
  auto itself = options_for("ok.kuv", true);
  itself.input.root = itself.input.filename;
  cases.push_back({"root is the file", itself, "output path escapes outDir: "});
  for (auto& c : cases) {
    auto result = compile(c.options);
    // Stops the test here if a compile succeeds, since `error()` below is valid only on a failed
    // result.
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().render().starts_with(c.message))
        << c.name << ": " << result.error().render();
    EXPECT_FALSE(fs::exists(dir / "out")) << c.name;
    EXPECT_FALSE(fs::exists(dir / "map")) << c.name;
    // `out.kt` is the name that results when the extension is appended to the output folder with
    // an empty relative path, so it would lie beside `out` and escape the two checks above.
    EXPECT_FALSE(fs::exists(dir / "out.kt")) << c.name;
  }
  // The escape message names the relative path whole, and nothing follows.
  EXPECT_EQ(compile(cases[1].options).error().render(), "output path escapes outDir: ../lib/x.kuv");
  // The whole message is compared here; the prefix check in the loop would also accept a path
  // after the colon.
  EXPECT_EQ(compile(cases[3].options).error().render(), "output path escapes outDir: ");
}

TEST_F(ToKotlin, AMissingInputFailsWithTheSystemsDescription) {
  auto options = options_for("missing.kuv");
  auto result = compile(options);
  ASSERT_FALSE(result);
  // The last line is the system's text for a file that does not exist; the load step adds the path
  // as context, and `render` puts the cause below it.
  EXPECT_EQ(result.error().render(), "failed to load file `" + options.input.filename +
                                         "`\n\nCaused by:\n    No such file or directory");
}

TEST_F(ToKotlin, TheFileIsPreprocessedForAndroid) {
  // Both platforms have a branch, so the result shows that the iOS one is dropped as well as that
  // the Android one is kept.
  write(dir / "src/a.kuv",
        "// #ifdef APP-IOS\nios();\n// #endif\n// #ifdef APP-ANDROID\nandroid();\n// #endif\n");
  ASSERT_TRUE(compile(options_for("a.kuv")));
  // A bare call at the top level is wrapped in a run block too, not only written blocks and
  // labelled statements.
  EXPECT_EQ(read_text(dir / "out/a.kt"), "val runBlock1 = run {\n    android();\n}\n");
}

TEST_F(ToKotlin, HygieneGlobalsAreRestoredOnEveryPath) {
  write(dir / "src/ok.kuv", "let a = 1;\n");
  write(dir / "src/bad.kuv", "let a = ;\n");
  // Compares the installed pointer rather than expecting null, so the test holds whatever was
  // installed before it ran. One compile succeeds and one stops at a syntax error, which covers
  // both ways out.
  auto* before = kuv_common::HygieneGlobals::installed();
  EXPECT_TRUE(compile(options_for("ok.kuv", true)));
  EXPECT_FALSE(compile(options_for("bad.kuv", true)));
  EXPECT_EQ(kuv_common::HygieneGlobals::installed(), before);
}

// ---------------------------------------------------------------------------
// Golden files of whole compiles, with the package io.kuv.demo unless a
// case's header gives another ("package": "" for none); a header may also
// configure "imports", compile the case as a plugin's module ("plugin") or
// with a map ("map").

const fs::path kGoldenDir = fs::path(KUV_TEST_DIR) / "golden" / "to_kotlin";

kuv_test::golden::Outputs compile_case(const kuv_test::golden::Case& c) {
  kuv::KotlinOptions options;
  // The default applies only when the header has no `package`; an explicit empty string is kept
  // and gives no package line.
  options.output.package = c.options.string("package").value_or("io.kuv.demo");
  for (const std::string& import : c.options.strings("imports"))
    options.output.imports.emplace_back(import);
  options.output.is_plugin = c.options.flag("plugin");
  // The case itself is passed along with the options; `map` is declared for the suite but is not
  // read in this function.
  return kuv_test::golden_request(c, "to_kotlin", "APP-ANDROID", std::move(options), "kt", ".kt",
                                  &kuv::Compiler::to_kotlin);
}

// Describes the suite to the golden runner: where the cases lie, which output kinds are compared
// and which header options exist. An option read in `compile_case` needs its entry with the
// matching type in `.options`, and an output with a new extension needs its entry in `.kinds`.
const kuv_test::golden::Suite& to_kotlin_suite() {
  using kuv_test::golden::OptionType;
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const kuv_test::golden::Suite suite{
      .dir = kGoldenDir,
      .kinds = {kuv_test::golden::text_kind(".kt"), kuv_test::golden::text_kind(".map"),
                kuv_test::golden::text_kind(".deps.json"), kuv_test::golden::text_kind(".err")},
      .run = compile_case,
      .input_ext = ".kuv",
      .names = {},
      .negative = kuv_test::golden::negative_with(".err"),
      .options = {{"package", OptionType::String},
                  {"imports", OptionType::Strings},
                  {"plugin", OptionType::Bool},
                  {"map", OptionType::Bool}},
      .multi_file = true,
  };
  return suite;
}

KUV_GOLDEN_SUITE(ToKotlinGolden, to_kotlin_suite)

}  // namespace
