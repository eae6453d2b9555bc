// Golden files of whole bundle requests: tests/kuv/golden/bundle/, beside the
// single-file requests' folders. A case holds the files of one program; its
// first file is the entry. Each case runs for both targets, so a program
// fixed for one cannot drift in the other, unless its header names the one
// it runs for ("target": "kotlin" or "swift"). They reach the request over
// memory: the compiler's registry reads them through the in-memory loader
// (preprocessed for the target's platform, as from disk) and imports resolve
// over an in-memory file system of the same files, all below the fixed root
// /w/src, so that deps, messages and `import.meta.url` name the same paths
// on every machine. The outputs go to a scratch folder: `<case>.kt` and
// `<case>.swift`, `<case>.kt.map` and `<case>.swift.map` when the header
// asks for a map, `<case>.deps.json` when the result names merged files, and
// `<case>.err` for a failure (which must write nothing, and must be a failure
// for every target the case runs for). The merged files and the message are
// the same for both targets as a rule: where they differ, each target's
// stands in `<case>.kt.deps.json`, `<case>.swift.err` and so on.
//
// Options: "target", and "map", "package" (none unless given), "comments",
// "pluginId", "logFilename", each the request option of that name.
//
// Every case runs twice, gated and with every pass on, and the two must
// print alike (every_pass.hpp): a loading step that makes a word without
// declaring it fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

struct Target {
  std::string_view name;  // as the "target" option names it
  BundleFn bundle;
  std::string_view platform;
  std::string_view extname;
};

constexpr Target kTargets[] = {
    {"kotlin", kuv_node_bundler::bundle_kotlin, "APP-ANDROID", "kt"},
    {"swift", kuv_node_bundler::bundle_swift, "APP-IOS", "swift"},
};

// The kinds each target may print alike (one file) or apart (one a target).
constexpr std::string_view kSharedKinds[] = {".deps.json", ".err"};

constexpr std::string_view kProject = "/w";
constexpr std::string_view kRoot = "/w/src";

std::string json_text(std::string_view text) {
  std::string out;
  kuv_common::append_json_string(out, text);
  return out;
}

golden::Outputs bundle_case(const golden::Case& c, const Target& target) {
  std::vector<kuv_test::MemoryFileLoader::File> loaded;
  std::vector<kuv_loader_test::MemoryFs::File> resolved;
  for (const golden::CaseFile& file : c.files) {
    const std::string path = std::string(kRoot) + "/" + file.path;
    loaded.push_back({.path = path, .text = file.text});
    resolved.push_back({.path = path, .text = file.text});
  }
  kuv::Compiler compiler(kuv_common::SourceRegistry::create(
      std::make_shared<kuv_test::MemoryFileLoader>(loaded, std::string(target.platform))));

  const fs::path out =
      fs::temp_directory_path() / ("kuv_bundle_" + std::string(target.name) + "_golden_" +
                                   std::to_string(::getpid()) + "_" + c.name);
  fs::remove_all(out);
  std::string input =
      "\"root\":" + json_text(kRoot) + ",\"filename\":" + json_text(loaded.front().path);
  if (c.options.flag("comments")) input += ",\"comments\":true";
  if (const auto id = c.options.string("pluginId")) input += ",\"pluginId\":" + json_text(*id);
  std::string output = "\"outDir\":" + json_text((out / "code").string()) +
                       ",\"extname\":" + json_text(target.extname) + ",\"noColor\":true";
  if (c.options.flag("map")) output += ",\"sourceMap\":" + json_text((out / "map").string());
  if (const auto package = c.options.string("package"))
    output += ",\"package\":" + json_text(*package);
  if (c.options.flag("logFilename")) output += ",\"logFilename\":true";

  const kuv::RequestOutcome outcome =
      target.bundle(compiler, "{\"input\":{" + input + "},\"output\":{" + output + "}}",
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
        fs::path(c.files.front().path).replace_extension(target.extname).string();
    const std::string head = "{\"filename\":" + json_text(filename) + ",\"deps\":";
    if (outcome->starts_with(head) && outcome->ends_with("]}")) {
      const std::string deps = outcome->substr(head.size(), outcome->size() - head.size() - 1);
      if (deps != "[]") outputs[".deps.json"] = deps + "\n";
    } else {
      ADD_FAILURE() << c.name << ": the result " << *outcome << " does not start " << head;
    }
    outputs["." + std::string(target.extname)] = kuv_test::read_text(out / "code" / filename);
    if (c.options.flag("map"))
      outputs[".map"] = kuv_test::read_text(out / "map" / (filename + ".map")) + "\n";
  }
  fs::remove_all(out);
  return outputs;
}

// The targets the case runs for: both, or the one its header names.
std::vector<const Target*> targets_of(const golden::Case& c) {
  std::vector<const Target*> targets;
  const std::optional<std::string> only = c.options.string("target");
  for (const Target& target : kTargets) {
    if (!only || *only == target.name) targets.push_back(&target);
  }
  if (targets.empty()) ADD_FAILURE() << c.name << ": no target is named " << *only;
  return targets;
}

// Each target's print, gated and then with every pass on, under its own
// names; the merged files and the message under one name when every target
// gives the same.
golden::Outputs bundle_targets(const golden::Case& c) {
  std::vector<std::pair<const Target*, golden::Outputs>> runs;
  for (const Target* target : targets_of(c)) {
    runs.emplace_back(target,
                      kuv_test::gated_and_every_pass(c, [&] { return bundle_case(c, *target); }));
  }
  golden::Outputs outputs;
  for (auto& [target, printed] : runs) {
    const std::string code = "." + std::string(target->extname);
    if (auto it = printed.find(code); it != printed.end()) outputs[code] = std::move(it->second);
    if (auto it = printed.find(".map"); it != printed.end())
      outputs[code + ".map"] = std::move(it->second);
  }
  for (const std::string_view kind : kSharedKinds) {
    const auto text = [kind](const golden::Outputs& printed) {
      const auto it = printed.find(kind);
      return it == printed.end() ? std::string() : it->second;
    };
    const bool alike = std::all_of(runs.begin(), runs.end(), [&](const auto& run) {
      return text(run.second) == text(runs.front().second);
    });
    for (const auto& [target, printed] : runs) {
      const std::string name =
          alike ? std::string(kind) : "." + std::string(target->extname) + std::string(kind);
      if (!text(printed).empty()) outputs[name] = text(printed);
    }
  }
  const auto failed = [](const auto& run) { return run.second.contains(".err"); };
  if (std::any_of(runs.begin(), runs.end(), failed) !=
      std::all_of(runs.begin(), runs.end(), failed))
    ADD_FAILURE() << c.name << ": fails for one target only; name the target it runs for";
  return outputs;
}

const golden::Suite& bundle_suite() {
  using golden::OptionType;
  static const golden::Suite suite{
      .dir = fs::path(KUV_TEST_DIR).parent_path() / "kuv" / "golden" / "bundle",
      .kinds =
          [] {
            std::vector<golden::Kind> kinds;
            for (const Target& target : kTargets) {
              const std::string code = "." + std::string(target.extname);
              kinds.push_back(golden::text_kind(code));
              kinds.push_back(golden::text_kind(code + ".map"));
              for (const std::string_view kind : kSharedKinds)
                kinds.push_back(golden::text_kind(code + std::string(kind)));
            }
            for (const std::string_view kind : kSharedKinds)
              kinds.push_back(golden::text_kind(std::string(kind)));
            return kinds;
          }(),
      .run = bundle_targets,
      .input_ext = ".kuv",
      .names = {},
      // A failure for every target it runs for (one target's alone is
      // refused above).
      .negative =
          [](const golden::Outputs& outputs) {
            return std::any_of(outputs.begin(), outputs.end(),
                               [](const auto& output) { return output.first.ends_with(".err"); });
          },
      .options = {{"target", OptionType::String},
                  {"map", OptionType::Bool},
                  {"package", OptionType::String},
                  {"comments", OptionType::Bool},
                  {"pluginId", OptionType::String},
                  {"logFilename", OptionType::Bool}},
      .multi_file = true,
  };
  return suite;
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

KUV_GOLDEN_SUITE(BundleGolden, bundle_suite)

}  // namespace
}  // namespace bundle_golden
