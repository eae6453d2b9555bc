// Golden files of whole bundle requests, one folder a target:
// tests/kuv/golden/bundle_kotlin/ and bundle_swift/, beside the single-file
// requests' folders. A case holds the files of one program; its first file is
// the entry. They reach the request over memory: the compiler's registry reads
// them through the in-memory loader (preprocessed for the target's platform,
// as from disk) and imports resolve over an in-memory file system of the same
// files, all below the fixed root /w/src, so that deps, messages and
// `import.meta.url` name the same paths on every machine. The outputs go to a
// scratch folder: `<case>.kt` or `<case>.swift`, `<case>.map` when the header
// asks for a map, `<case>.deps.json` when the result names merged files, and
// `<case>.err` for a failure (which must write nothing).
//
// Options: "map", "package" (none unless given), "comments", "pluginId",
// "logFilename", each the request option of that name.
//
// Every case runs twice, gated and with every pass on, and the two must
// print alike (every_pass.hpp): a loading step that makes a word without
// declaring it fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "every_pass.hpp"
#include "golden_runner.hpp"
#include "kuv/compiler.hpp"
#include "kuv_common/env.hpp"
#include "kuv_common/json_string.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_node_bundler/bundle.hpp"
#include "kuv_node_bundler/import_meta_hook.hpp"
#include "memory_file_loader.hpp"
#include "memory_fs.hpp"
#include "scratch_dir.hpp"

// A namespace of its own: the folder's sources compile in one batch.
namespace bundle_golden {
namespace {

namespace fs = std::filesystem;
namespace golden = kuv_test::golden;

using BundleFn = kuv::RequestOutcome (*)(kuv::Compiler&, std::string_view,
                                         std::unique_ptr<kuv_bundler::Hook>, kuv::ReplaceGate,
                                         std::shared_ptr<const kuv_loader::FileSystem>);

struct Road {
  std::string_view suite;  // the folder below tests/kuv/golden/
  BundleFn bundle;
  std::string_view platform;
  std::string_view extname;
};

constexpr std::string_view kProject = "/w";
constexpr std::string_view kRoot = "/w/src";

std::string json_text(std::string_view text) {
  std::string out;
  kuv_common::append_json_string(out, text);
  return out;
}

golden::Outputs bundle_case(const golden::Case& c, const Road& road) {
  std::vector<kuv_test::MemoryFileLoader::File> loaded;
  std::vector<kuv_loader_test::MemoryFs::File> resolved;
  for (const golden::CaseFile& file : c.files) {
    const std::string path = std::string(kRoot) + "/" + file.path;
    loaded.push_back({.path = path, .text = file.text});
    resolved.push_back({.path = path, .text = file.text});
  }
  kuv::Compiler compiler(kuv_common::SourceRegistry::create(
      std::make_shared<kuv_test::MemoryFileLoader>(loaded, std::string(road.platform))));

  const fs::path out = fs::temp_directory_path() / ("kuv_" + std::string(road.suite) + "_golden_" +
                                                    std::to_string(::getpid()) + "_" + c.name);
  fs::remove_all(out);
  std::string input =
      "\"root\":" + json_text(kRoot) + ",\"filename\":" + json_text(loaded.front().path);
  if (c.options.flag("comments")) input += ",\"comments\":true";
  if (const auto id = c.options.string("pluginId")) input += ",\"pluginId\":" + json_text(*id);
  std::string output = "\"outDir\":" + json_text((out / "code").string()) +
                       ",\"extname\":" + json_text(road.extname) + ",\"noColor\":true";
  if (c.options.flag("map")) output += ",\"sourceMap\":" + json_text((out / "map").string());
  if (const auto package = c.options.string("package"))
    output += ",\"package\":" + json_text(*package);
  if (c.options.flag("logFilename")) output += ",\"logFilename\":true";

  const kuv::RequestOutcome outcome =
      road.bundle(compiler, "{\"input\":{" + input + "},\"output\":{" + output + "}}",
                  std::make_unique<kuv_node_bundler::ImportMetaHook>(), nullptr,
                  std::make_shared<kuv_loader_test::MemoryFs>(resolved, std::string(kProject)));
  golden::Outputs outputs;
  if (!outcome) {
    EXPECT_EQ(outcome.error().kind, kuv::FailureKind::Failed)
        << c.name << ": the options were refused; option handling is the node suites' to check";
    outputs[".err"] = outcome.error().message + "\n";
    if (fs::exists(out)) outputs[".err"] += "(files were written)\n";
  } else {
    // The output is named after the entry, below the root.
    const std::string filename =
        fs::path(c.files.front().path).replace_extension(road.extname).string();
    const std::string head = "{\"filename\":" + json_text(filename) + ",\"deps\":";
    if (outcome->starts_with(head) && outcome->ends_with("]}")) {
      const std::string deps = outcome->substr(head.size(), outcome->size() - head.size() - 1);
      if (deps != "[]") outputs[".deps.json"] = deps + "\n";
    } else {
      ADD_FAILURE() << c.name << ": the result " << *outcome << " does not start " << head;
    }
    outputs["." + std::string(road.extname)] = kuv_test::read_text(out / "code" / filename);
    if (c.options.flag("map"))
      outputs[".map"] = kuv_test::read_text(out / "map" / (filename + ".map")) + "\n";
  }
  fs::remove_all(out);
  return outputs;
}

golden::Suite bundle_suite(const Road& road) {
  using golden::OptionType;
  return golden::Suite{
      .dir = fs::path(KUV_TEST_DIR).parent_path() / "kuv" / "golden" / road.suite,
      .kinds = {golden::text_kind("." + std::string(road.extname)), golden::text_kind(".map"),
                golden::text_kind(".deps.json"), golden::text_kind(".err")},
      // Gated, then with every pass on: the two must print alike.
      .run =
          [road](const golden::Case& c) {
            return kuv_test::gated_and_every_pass(c, [&] { return bundle_case(c, road); });
          },
      .input_ext = ".kuv",
      .names = {},
      .negative = golden::negative_with(".err"),
      .options = {{"map", OptionType::Bool},
                  {"package", OptionType::String},
                  {"comments", OptionType::Bool},
                  {"pluginId", OptionType::String},
                  {"logFilename", OptionType::Bool}},
      .multi_file = true,
  };
}

// A request that asks for no colour sets NO_COLOR for the process, but
// whether reports are coloured is settled once, by the process's first
// report: set before any test runs, so that a failure's message reads the
// same whichever test of the program reported first.
class NoColor : public ::testing::Environment {
 public:
  void SetUp() override { kuv_common::env::set("NO_COLOR", "1"); }
};
::testing::Environment* const kNoColor = ::testing::AddGlobalTestEnvironment(new NoColor);

const golden::Suite& bundle_kotlin_suite() {
  static const golden::Suite suite =
      bundle_suite(Road{"bundle_kotlin", kuv_node_bundler::bundle_kotlin, "APP-ANDROID", "kt"});
  return suite;
}

const golden::Suite& bundle_swift_suite() {
  static const golden::Suite suite =
      bundle_suite(Road{"bundle_swift", kuv_node_bundler::bundle_swift, "APP-IOS", "swift"});
  return suite;
}

KUV_GOLDEN_SUITE(BundleKotlinGolden, bundle_kotlin_suite)
KUV_GOLDEN_SUITE(BundleSwiftGolden, bundle_swift_suite)

}  // namespace
}  // namespace bundle_golden
