// The single-file Swift pipeline through the compiler: files read through
// the iOS loader, the result, the files written (or not), the chain's
// settings as the request fills them, and golden files of whole compiles
// (golden/to_swift/<case>.kuv gives <case>.swift; a case whose header sets
// "plugin" is compiled as a plugin with the package "KUV" and also without,
// into <case>.app.swift; its header may also configure "imports" and ask for
// the source map with "map"; fail_* give their reports).
#include <gtest/gtest.h>

#include <filesystem>

#include "kuv/compiler.hpp"
#include "request_test_util.hpp"

namespace {

namespace fs = std::filesystem;

using kuv_test::files_under;
using kuv_test::read_text;
using kuv_test::write;

kuv::Compiler& ios() {
  static const auto compiler = kuv::make_compiler("APP-IOS");
  return *compiler;
}

kuv_common::Result<kuv::KuvResult> compile_swift(kuv::SwiftOptions options) {
  return kuv_test::run_request(ios(), std::move(options), &kuv::Compiler::to_swift);
}

class ToSwift : public kuv_test::ScratchDir {
 protected:
  kuv::SwiftOptions options_for(std::string_view name, bool map = false) {
    return kuv_test::request_options<kuv::SwiftOptions>(dir, name, "swift", map);
  }
};

TEST_F(ToSwift, WritesTheFileUnderItsRelativePathWithoutPackageOrRunBlocks) {
  write(dir / "src/pages/index.kuv", "{\n  a();\n}\nouter: while (x) {}\n");
  auto options = options_for("pages/index.kuv", true);
  options.output.package = "a.b";
  auto result = compile_swift(options);
  ASSERT_TRUE(result) << result.error().render();
  EXPECT_EQ(result->to_json(), R"({"filename":"pages/index.swift","deps":[]})");
  EXPECT_EQ(files_under(dir / "out"), std::vector<std::string>{"pages/index.swift"});
  EXPECT_EQ(files_under(dir / "map"), std::vector<std::string>{"pages/index.swift.map"});
  // No package line whatever `package` holds and no run blocks; a top-level
  // block is a `do` block (Swift refuses bare braces) and a labelled
  // statement prints as itself.
  EXPECT_EQ(read_text(dir / "out/pages/index.swift"), "do {\n    a();\n}\nouter: while(x){}\n");
}

TEST_F(ToSwift, AnEmptyModuleWritesAnEmptyFileAndItsMap) {
  write(dir / "src/empty.kuv", "\n\n");
  ASSERT_TRUE(compile_swift(options_for("empty.kuv", true)));
  EXPECT_EQ(files_under(dir),
            (std::vector<std::string>{"map/empty.swift.map", "out/empty.swift", "src/empty.kuv"}));
  EXPECT_EQ(read_text(dir / "out/empty.swift"), "");
}

TEST_F(ToSwift, TheMapNamesIdentifiersAsTheChainLeftThem) {
  // `Error` is renamed by the chain before the names are collected: the
  // map names the identifier the Swift file shows.
  write(dir / "src/a.kuv", "let failure = new Error(reason);\n");
  auto options = options_for("a.kuv", true);
  options.output.inline_sources_content = true;
  ASSERT_TRUE(compile_swift(options));
  EXPECT_EQ(read_text(dir / "out/a.swift"), "var failure = KUVError(reason);\n");
  const std::string map = read_text(dir / "map/a.swift.map");
  EXPECT_TRUE(map.starts_with("{\"version\":3,\"sources\":[\"" + options.input.filename +
                              "\"],\"sourcesContent\":[\"let failure = new Error(reason);\\n\"],"
                              "\"names\":[\"failure\",\"KUVError\",\"reason\"],\"mappings\":\""))
      << map;
}

TEST_F(ToSwift, ThePluginSettingsReachTheChain) {
  write(dir / "src/p.kuv",
        "export type Point = { x: number };\nclass Box {}\nfunction area(b: Box): number { "
        "return 1; }\n");
  struct Case {
    bool is_plugin;
    std::string package;
    std::string expected;
  };
  const std::string index_wrapper =
      "class IndexSwift : NSObject {\n"
      "    public static func s_area(_ b: Box) -> NSNumber {\n"
      "        return area(b);\n    }\n}\n";
  const Case cases[] = {
      // Not a plugin: the alias stays an alias, nothing is exposed.
      {false, "Pkg",
       "typealias Point = {\n    var x: NSNumber;\n};\nclass Box {\n}\n"
       "func area(_ b: Box) -> NSNumber {\n    return 1;\n}\n"},
      // A plugin with a package: exposed names carry the prefix.
      {true, "Pkg",
       "@objc(PkgPoint)\n@objcMembers\nclass Point : NSObject {\n    public var x: NSNumber!;\n}\n"
       "@objc\n@objcMembers\nclass Box : NSObject {\n}\n"
       "func area(_ b: Box) -> NSNumber {\n    return 1;\n}\n"
       "@objc(PkgIndexSwift)\n@objcMembers\n" +
           index_wrapper},
      // The package is present even when empty: exposure runs, unprefixed.
      {true, "",
       "@objc(Point)\n@objcMembers\nclass Point : NSObject {\n    public var x: NSNumber!;\n}\n"
       "@objc\n@objcMembers\nclass Box : NSObject {\n}\n"
       "func area(_ b: Box) -> NSNumber {\n    return 1;\n}\n"
       "@objc(IndexSwift)\n@objcMembers\n" +
           index_wrapper},
  };
  for (const auto& c : cases) {
    auto options = options_for("p.kuv");
    options.output.is_plugin = c.is_plugin;
    options.output.package = c.package;
    ASSERT_TRUE(compile_swift(options));
    EXPECT_EQ(read_text(dir / "out/p.swift"), c.expected)
        << "isPlugin " << c.is_plugin << ", package \"" << c.package << "\"";
  }
}

TEST_F(ToSwift, FailuresBeforeWritingWriteNothing) {
  write(dir / "src/bad.kuv", "let a = 1 2;\n");
  write(dir / "lib/x.kuv", "let a = 1;\n");
  write(dir / "src/ok.kuv", "let a = 1;\n");
  struct Case {
    std::string name;
    kuv::SwiftOptions options;
    std::string message;  // the start of the rendered error
  };
  std::vector<Case> cases;
  cases.push_back({"syntax error", options_for("bad.kuv", true), "error: "});
  auto outside = options_for("ok.kuv", true);
  outside.input.filename = (dir / "lib/x.kuv").string();
  cases.push_back({"outside root", outside, "output path escapes outDir: ../lib/x.kuv"});
  auto itself = options_for("ok.kuv", true);
  itself.input.root = itself.input.filename;
  cases.push_back({"root is the file", itself, "output path escapes outDir: "});
  for (auto& c : cases) {
    auto result = compile_swift(c.options);
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().render().starts_with(c.message))
        << c.name << ": " << result.error().render();
    EXPECT_FALSE(fs::exists(dir / "out")) << c.name;
    EXPECT_FALSE(fs::exists(dir / "map")) << c.name;
    EXPECT_FALSE(fs::exists(dir / "out.swift")) << c.name;
  }
}

TEST_F(ToSwift, TheFileIsPreprocessedForIos) {
  write(dir / "src/a.kuv",
        "// #ifdef APP-ANDROID\nandroid();\n// #endif\n// #ifdef APP-IOS\nios();\n// #endif\n");
  ASSERT_TRUE(compile_swift(options_for("a.kuv")));
  EXPECT_EQ(read_text(dir / "out/a.swift"), "ios();\n");
}

TEST_F(ToSwift, HygieneGlobalsAreRestoredOnEveryPath) {
  write(dir / "src/ok.kuv", "let a = 1;\n");
  write(dir / "src/bad.kuv", "let a = ;\n");
  auto* before = kuv_common::HygieneGlobals::installed();
  EXPECT_TRUE(compile_swift(options_for("ok.kuv", true)));
  EXPECT_FALSE(compile_swift(options_for("bad.kuv", true)));
  EXPECT_EQ(kuv_common::HygieneGlobals::installed(), before);
}

// ---------------------------------------------------------------------------
// Golden files of whole compiles.

const fs::path kSwiftGoldenDir = fs::path(KUV_TEST_DIR) / "golden" / "to_swift";

kuv_test::golden::Outputs compile_swift_golden(const kuv_test::golden::Case& c, bool is_plugin,
                                               std::string_view kind) {
  kuv::SwiftOptions options;
  options.output.package = "KUV";
  options.output.is_plugin = is_plugin;
  for (const std::string& import : c.options.strings("imports"))
    options.output.imports.emplace_back(import);
  return kuv_test::golden_request(c, "to_swift", "APP-IOS", std::move(options), "swift", kind,
                                  &kuv::Compiler::to_swift);
}

kuv_test::golden::Outputs compile_swift_case(const kuv_test::golden::Case& c) {
  if (!c.options.flag("plugin")) return compile_swift_golden(c, false, ".swift");
  auto outputs = compile_swift_golden(c, true, ".swift");
  outputs.merge(compile_swift_golden(c, false, ".app.swift"));
  return outputs;
}

const kuv_test::golden::Suite& to_swift_suite() {
  using kuv_test::golden::OptionType;
  static const kuv_test::golden::Suite suite{
      .dir = kSwiftGoldenDir,
      .kinds = {kuv_test::golden::text_kind(".swift"), kuv_test::golden::text_kind(".app.swift"),
                kuv_test::golden::text_kind(".map"), kuv_test::golden::text_kind(".deps.json"),
                kuv_test::golden::text_kind(".err")},
      .run = compile_swift_case,
      .input_ext = ".kuv",
      .names = {},
      .negative = kuv_test::golden::negative_with(".err"),
      .options = {{"imports", OptionType::Strings},
                  {"plugin", OptionType::Bool},
                  {"map", OptionType::Bool}},
      .multi_file = true,
  };
  return suite;
}

KUV_GOLDEN_SUITE(ToSwiftGolden, to_swift_suite)

}  // namespace
