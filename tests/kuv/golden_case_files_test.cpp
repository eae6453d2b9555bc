// Golden cases of several files, as the request suites take them: the files of a case reach the
// compiler through a loader over texts in memory, each with its own text and preprocessed as the
// same text on disk would be, and a file split out of a case compiles, reports and maps exactly
// as the same text compiled alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "golden_runner.hpp"
#include "kuv/compiler.hpp"
#include "kuv_preprocessor/file_loader.hpp"
#include "memory_file_loader.hpp"
#include "request_test_util.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using kuv_test::MemoryFileLoader;
using kuv_test::read_text;
using kuv_test::write;
namespace golden = kuv_test::golden;

class GoldenCaseFiles : public kuv_test::ScratchDir {
 protected:
  // The files of a case, under `prefix`.
  static std::vector<MemoryFileLoader::File> loader_files(
      const std::vector<golden::CaseFile>& files, const std::string& prefix = "") {
    std::vector<MemoryFileLoader::File> out;
    for (const golden::CaseFile& file : files)
      out.push_back({.path = prefix + file.path, .text = file.text});
    return out;
  }
};

TEST_F(GoldenCaseFiles, ThreeFilesAndAHeaderReachTheSuiteAndTheLoader) {
  const std::string main_text =
      "import { twice } from \"./lib/util\";\n"
      "// #ifdef APP-ANDROID\n"
      "android();\n"
      "// #endif\n"
      "// #ifdef APP-IOS\n"
      "ios(twice(1));\n"
      "// #endif\n";
  const std::string util_text = "export function twice(n: number): number { return n * 2; }\n";
  const std::string card_text =
      "<template><div/></template>\n<script>\nexport const card = 1;\n</script>\n";
  write(dir / "cases/trio.kuv", "// OPTIONS: {\"platform\": \"APP-IOS\"}\n// --- main.kuv\n" +
                                    main_text + "// --- lib/util.kuv\n" + util_text +
                                    "// --- views/card.vue\n" + card_text);
  std::vector<golden::Case> seen;
  const golden::Suite suite{
      .dir = dir / "cases",
      .kinds = {},
      .run =
          [&](const golden::Case& c) {
            seen.push_back(c);
            return golden::Outputs{};
          },
      .input_ext = ".kuv",
      .names = {},
      .negative = {},
      .options = {{"platform", golden::OptionType::String}},
      .multi_file = true,
  };
  golden::check_case(suite, "trio", false);
  ASSERT_EQ(seen.size(), 1u);
  const golden::Case& c = seen[0];
  EXPECT_EQ(c.options.string("platform"), "APP-IOS");
  ASSERT_EQ(c.files.size(), 3u);
  const struct {
    std::string path;
    std::string text;
    size_t line;
  } want[] = {{"main.kuv", main_text, 3},
              {"lib/util.kuv", util_text, 11},
              {"views/card.vue", card_text, 13}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(c.files[i].path, want[i].path);
    EXPECT_EQ(c.files[i].text, want[i].text);
    EXPECT_EQ(c.files[i].line, want[i].line);
  }

  // Each file reads as the real loader reads the same text from disk.
  const MemoryFileLoader memory(loader_files(c.files), *c.options.string("platform"));
  const kuv_preprocessor::PreprocessorRealFileLoader real("APP-IOS");
  for (const golden::CaseFile& file : c.files) {
    write(dir / "disk" / file.path, file.text);
    auto from_memory = memory.read_file(file.path);
    auto from_disk = real.read_file((dir / "disk" / file.path).string());
    ASSERT_TRUE(from_memory) << file.path << ": " << from_memory.error().render();
    ASSERT_TRUE(from_disk) << file.path << ": " << from_disk.error().render();
    EXPECT_EQ(*from_memory, *from_disk) << file.path;
  }
  // The platform's branch is kept and the other's dropped; a .vue file gives its script.
  const std::string main_read = *memory.read_file("main.kuv");
  EXPECT_NE(main_read.find("ios(twice(1));"), std::string::npos) << main_read;
  EXPECT_EQ(main_read.find("android();"), std::string::npos) << main_read;
  const std::string card_read = *memory.read_file("views/card.vue");
  EXPECT_NE(card_read.find("export const card = 1;"), std::string::npos) << card_read;
  EXPECT_EQ(card_read.find("<template>"), std::string::npos) << card_read;
}

TEST_F(GoldenCaseFiles, TheLoaderAnswersAsTheRealOneDoesOverTheSameFiles) {
  const std::vector<golden::CaseFile> files = {
      {.path = "main.kuv", .text = "a();\n", .line = 2},
      {.path = "lib/deep/util.kuv", .text = "b();\n", .line = 4}};
  const std::string root = (dir / "work").string();
  // The real loader over the files written below a scratch folder, the memory loader over the
  // same files at the same absolute paths.
  for (const golden::CaseFile& file : files) write(dir / "work" / file.path, file.text);
  const MemoryFileLoader memory(loader_files(files, root + "/"), "APP-ANDROID");
  const kuv_preprocessor::PreprocessorRealFileLoader real("APP-ANDROID");
  const std::string paths[] = {
      "main.kuv",
      "lib/deep/util.kuv",
      "lib",
      "lib/deep",
      "lib/deep/",
      "./lib/../main.kuv",
      "",
      "lib/deep/util",
      "li",
      "missing.kuv",
      "main.kuv/x",
      "main.kuv/",
      "lib/deep/util.kuv.x",
  };
  for (const std::string& relative : paths) {
    const std::string path = root + "/" + relative;
    EXPECT_EQ(memory.file_exists(path), real.file_exists(path)) << relative;
    auto from_memory = memory.read_file(path);
    auto from_disk = real.read_file(path);
    ASSERT_EQ(from_memory.has_value(), from_disk.has_value()) << relative;
    if (from_disk) {
      EXPECT_EQ(*from_memory, *from_disk) << relative;
    } else {
      EXPECT_EQ(from_memory.error().render(), from_disk.error().render()) << relative;
    }
  }
  // A path holding NUL would name another file: both refuse it.
  const std::string with_nul = root + "/main.kuv" + std::string(1, '\0') + "x";
  EXPECT_EQ(memory.read_file(with_nul).error().render(), real.read_file(with_nul).error().render());
  EXPECT_TRUE(memory.file_exists("/"));
  EXPECT_FALSE(memory.file_exists("main.kuv"));  // relative: below the working directory

  // Relative paths are taken against the fixed working directory, as the real loader takes them
  // against the process's.
  const MemoryFileLoader relative(loader_files(files), "APP-ANDROID");
  EXPECT_EQ(relative.abs_path("lib/deep/util.kuv"),
            std::string(MemoryFileLoader::kWorkingDir) + "/lib/deep/util.kuv");
  EXPECT_EQ(relative.abs_path("/x/../y"), "/x/../y");
  EXPECT_EQ(real.abs_path("/x/../y"), "/x/../y");
  EXPECT_TRUE(relative.file_exists("lib/deep"));
  EXPECT_TRUE(relative.file_exists(MemoryFileLoader::kWorkingDir));
  EXPECT_TRUE(relative.file_exists(*relative.abs_path("lib/deep/util.kuv")));
  EXPECT_EQ(relative.read_file("lib/../main.kuv"), relative.read_file("main.kuv"));
  EXPECT_EQ(relative.read_file("main.kuv"), "a();\n");
}

// What one compile leaves: the result as JSON or the rendered error, and the files it wrote.
struct Compiled {
  std::string result;
  std::string code;
  std::string map;
};

template <class Options, class Compile>
Compiled compile_into(const fs::path& dir, kuv::Compiler& compiler, Options options,
                      Compile compile) {
  auto result = kuv_test::run_request(compiler, std::move(options), compile);
  Compiled out{.result = result ? result->to_json() : result.error().render(),
               .code = read_text(dir / "out" / "second.out"),
               .map = read_text(dir / "map" / "second.out.map")};
  fs::remove_all(dir / "out");
  fs::remove_all(dir / "map");
  return out;
}

// The second file of a case, compiled from memory, against the same text alone on disk: the same
// code, the same map (positions counted from the file's own first line, not the case's) and the
// same report of a syntax error, at the file's own line.
template <class Options, class Compile>
void expect_split_file_compiles_alone(const fs::path& dir, kuv::Compiler& on_disk,
                                      std::string_view platform, Compile compile) {
  const golden::Suite suite{.dir = {},
                            .kinds = {},
                            .run = {},
                            .input_ext = ".kuv",
                            .names = {},
                            .negative = {},
                            .options = {{"map", golden::OptionType::Bool}},
                            .multi_file = true};
  const std::string sources[] = {
      "let price = 3;\nexport function total(count: number): number {\n  return price * "
      "count;\n}\n",
      "let price = 3;\nexport const total = price *;\n",
  };
  for (const std::string& second : sources) {
    auto split = golden::split_case(
        "// OPTIONS: {\"map\": true}\n// --- first.kuv\n"
        "export const first = 1;\n\n// --- second.kuv\n" +
            second,
        "c.kuv", suite);
    ASSERT_TRUE(split) << split.error();
    ASSERT_EQ(split->files[1].text, second);
    const std::string src = (dir / "src").string() + "/";
    auto options = kuv_test::request_options<Options>(dir, "second.kuv", "out", true);
    options.output.package = "io.kuv.demo";

    kuv::Compiler in_memory(kuv_common::SourceRegistry::create(std::make_shared<MemoryFileLoader>(
        std::vector<MemoryFileLoader::File>{
            {.path = src + "first.kuv", .text = split->files[0].text},
            {.path = src + "second.kuv", .text = split->files[1].text}},
        std::string(platform))));
    const Compiled from_case = compile_into(dir, in_memory, options, compile);
    write(dir / "src/second.kuv", second);
    const Compiled alone = compile_into(dir, on_disk, options, compile);
    fs::remove(dir / "src/second.kuv");

    EXPECT_EQ(from_case.result, alone.result);
    EXPECT_EQ(from_case.code, alone.code);
    EXPECT_EQ(from_case.map, alone.map);
    if (second.find("*;") != std::string::npos) {
      EXPECT_NE(from_case.result.find("second.kuv:2:"), std::string::npos) << from_case.result;
    } else {
      EXPECT_FALSE(from_case.code.empty());
      EXPECT_TRUE(
          from_case.map.starts_with("{\"version\":3,\"sources\":[\"" + src + "second.kuv\"]"))
          << from_case.map;
    }
  }
}

TEST_F(GoldenCaseFiles, ASplitFileCompilesAndMapsAsThatFileAlone) {
  expect_split_file_compiles_alone<kuv::KotlinOptions>(dir, kuv_test::android(), "APP-ANDROID",
                                                       &kuv::Compiler::to_kotlin);
  expect_split_file_compiles_alone<kuv::SwiftOptions>(dir, kuv_test::ios(), "APP-IOS",
                                                      &kuv::Compiler::to_swift);
}

}  // namespace
