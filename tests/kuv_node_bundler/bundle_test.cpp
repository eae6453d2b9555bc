// The bundle requests' work whole, on both targets, over scratch projects
// (sources under src/, outputs under out/ and map/): what is written and
// answered, and the failures, which write nothing.
#include "kuv_node_bundler/bundle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "kuv/compiler.hpp"
#include "kuv_ast/node_region.hpp"
#include "kuv_common/env.hpp"
#include "kuv_common/json_string.hpp"
#include "kuv_node_bundler/heap.hpp"
#include "kuv_node_bundler/import_meta_hook.hpp"
#include "scratch_dir.hpp"

namespace {

using kuv::FailureKind;
using kuv::RequestOutcome;

using BundleFn = RequestOutcome (*)(kuv::Compiler&, std::string_view,
                                    std::unique_ptr<kuv_bundler::Hook>, kuv::ReplaceGate);

// One target's request, on its compiler instance as the host keeps it.
struct Road {
  // Becomes the suffix of the test names, so it must be unique in kRoads and hold only what gtest
  // allows there: letters, digits and underscores.
  const char* name;
  BundleFn bundle;
  const char* platform;
  // Without the dot; the tests put it in when they build a file name.
  const char* extname;

  // Both instances are made on the first call, whichever target asks, and live as long as the
  // process. Every test of a target therefore shares one compiler, and whatever one request leaves
  // in it is there for the next.
  kuv::Compiler& compiler() const {
    static const auto android = kuv::make_compiler("APP-ANDROID");
    static const auto ios = kuv::make_compiler("APP-IOS");
    // Compared as a string_view, since == on two const char* would compare addresses. Any platform
    // other than "APP-IOS" gets the Android instance, so a new entry in kRoads needs its own
    // branch here.
    return std::string_view(platform) == "APP-IOS" ? *ios : *android;
  }
  bool kotlin() const { return std::string_view(extname) == "kt"; }
};

const Road kRoads[] = {
    {"kotlin", kuv_node_bundler::bundle_kotlin, "APP-ANDROID", "kt"},
    {"swift", kuv_node_bundler::bundle_swift, "APP-IOS", "swift"},
};

// The result carries its own quotes: callers put it straight after a key's colon.
std::string json_text(std::string_view text) {
  std::string out;
  kuv_common::append_json_string(out, text);
  return out;
}

// Lists regular files only, by path relative to `dir`, so an empty folder goes unseen. A folder
// that cannot be opened gives an empty list, because the iterator is built with an error code
// instead of throwing.
std::vector<std::string> files_under(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) out.push_back(std::filesystem::relative(entry.path(), dir));
  }
  // Directory iteration has no set order; sorting lets a test compare against a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

// A gate that answers no, as a plain function whose address can be passed to run().
bool refuse() { return false; }

// The fixture for both targets: a test lays down files with source(), builds the request text with
// options(), sends it with run() and reads back what was written with output(). Each TEST_P runs
// once for each entry of kRoads, over a scratch folder `dir`.
class BundleTest : public kuv_test::ScratchDir, public ::testing::WithParamInterface<Road> {
 protected:
  const Road& road() const { return GetParam(); }

  // `name` may hold folders, which are made as needed. An existing file is overwritten, which the
  // tests that loop over cases with one entry name rely on.
  void source(const std::string& name, const std::string& text) {
    auto path = dir / "src" / name;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before a request can read it.
    std::ofstream(path) << text;
  }

  // The options of a request for src/<entry> into out/ with the target's
  // extension, without colour; `input` and `output` add members (each
  // starting ","), which replace the defaults of their keys.
  std::string options(const std::string& entry, const std::string& input = "",
                      const std::string& output = "") const {
    return "{\"input\":" +
           object({{"root", json_text((dir / "src").string())},
                   {"filename", json_text((dir / "src" / entry).string())}},
                  input) +
           ",\"output\":" +
           object({{"outDir", json_text((dir / "out").string())},
                   {"extname", json_text(road().extname)},
                   {"noColor", "true"}},
                  output) +
           "}";
  }
  // Builds a JSON object from text. Each default is added as `,"key":value` unless `members` names
  // its key, then `members` follows. With the defaults root and filename and the members
  // `,"root":"/x"`, the text grows to `,"filename":"...","root":"/x"` and ends as
  // `{"filename":"...","root":"/x"}`.
  static std::string object(const std::vector<std::pair<std::string, std::string>>& defaults,
                            const std::string& members) {
    std::string out;
    for (const auto& [key, value] : defaults) {
      const std::string named = "\"" + key + "\":";
      // A plain text search, so a member replaces a default only when spelt with no space before
      // the colon. The same key inside a nested object would drop the default as well.
      if (members.find(named) == std::string::npos) out += "," + named + value;
    }
    out += members;
    // The first character is the comma of the first default or member, and the opening brace takes
    // its place. Members that did not start with a comma would lose their first character here
    // when no default is left before them. With nothing at all to hold, the brace is set afresh.
    if (!out.empty())
      out.front() = '{';
    else
      out = "{";
    return out + "}";
  }
  // Starts with a comma, as options() expects of added members, so it can be joined with further
  // ones. The folder lies beside out/, not in it, which lets a listing of `dir` tell maps from
  // code.
  std::string with_map() const { return ",\"sourceMap\":" + json_text((dir / "map").string()); }

  // The hook is handed over with the request, so each call makes a new one, while the compiler is
  // the target's shared instance.
  RequestOutcome run(const std::string& options_text, kuv::ReplaceGate gate = nullptr) const {
    return road().bundle(road().compiler(), options_text,
                         std::make_unique<kuv_node_bundler::ImportMetaHook>(), gate);
  }

  // `relative` includes the target's extension.
  std::string output(const std::string& relative) const { return read(dir / "out" / relative); }

  // A failure that left only the sources behind.
  void expect_failure(const RequestOutcome& outcome, FailureKind kind) const {
    // A fatal assertion in a helper returns from the helper alone, not from the test that called
    // it. Callers therefore check `!outcome` again before they touch error().
    ASSERT_FALSE(outcome) << *outcome;
    EXPECT_EQ(outcome.error().kind, kind) << outcome.error().message;
    // The whole scratch folder is listed, so a file left anywhere outside src/ fails, not just one
    // in out/ or map/.
    for (const auto& file : files_under(dir)) EXPECT_TRUE(file.starts_with("src/")) << file;
  }
};

TEST_P(BundleTest, WritesTheEntryAndItsMapUnderTheirFolders) {
  const std::string text =
      "export function total(price: number): number {\n  return price * 2;\n}\n";
  source("pages/index.kuv", text);
  auto outcome = run(options("pages/index.kuv", "", with_map()));
  ASSERT_TRUE(outcome) << outcome.error().message;
  const std::string ext = road().extname;
  // The whole answer is compared: the filename is relative to outDir, and deps is empty because
  // the entry imports nothing.
  EXPECT_EQ(*outcome, "{\"filename\":\"pages/index." + ext + "\",\"deps\":[]}");
  // In the sorted order files_under() gives. The list is complete, so a stray file left beside the
  // outputs would fail too.
  EXPECT_EQ(files_under(dir),
            (std::vector<std::string>{"map/pages/index." + ext + ".map", "out/pages/index." + ext,
                                      "src/pages/index.kuv"}));
  EXPECT_NE(output("pages/index." + ext).find("total"), std::string::npos);
  // Sources by their path below the root, always with their text, and no
  // names.
  const std::string map = read(dir / "map/pages" / ("index." + ext + ".map"));
  EXPECT_TRUE(map.starts_with("{\"version\":3,")) << map;
  EXPECT_NE(map.find("\"sources\":[\"pages/index.kuv\"]"), std::string::npos) << map;
  EXPECT_NE(map.find("\"sourcesContent\":[" + json_text(text) + "]"), std::string::npos) << map;
  EXPECT_NE(map.find("\"names\":[]"), std::string::npos) << map;
}

TEST_P(BundleTest, WithoutAMapFolderTheCodeAloneIsWrittenAndTheResultIsTheSame) {
  source("a.kuv", "let a = 1;\n");
  auto with = run(options("a.kuv", "", with_map()));
  ASSERT_TRUE(with) << with.error().message;
  const std::string code = output(std::string("a.") + road().extname);
  // Both folders go before the second request; otherwise the first one's files could satisfy the
  // checks below.
  std::filesystem::remove_all(dir / "out");
  std::filesystem::remove_all(dir / "map");
  auto without = run(options("a.kuv"));
  ASSERT_TRUE(without) << without.error().message;
  EXPECT_EQ(*without, *with);
  EXPECT_EQ(output(std::string("a.") + road().extname), code);
  EXPECT_FALSE(std::filesystem::exists(dir / "map"));
}

TEST_P(BundleTest, PrintsForTheTarget) {
  struct Case {
    const char* source;
    const char* input;   // added input members
    const char* output;  // added output members
    // Substrings the printed code must hold and must not hold, for each target. The case that sets
    // "comments" still expects the text of neither comment in either output.
    std::vector<const char*> kotlin_has, kotlin_lacks, swift_has, swift_lacks;
  } cases[] = {
      // A declaration ends the first group of statements.
      {"{ let x = f(); g(x); }\nexport const y = 1;\nouter: for (;;) { break outer; }\n",
       "",
       "",
       {"val runBlock1 = run ", "val runBlock2 = "},
       {},
       {"g(x)"},
       {"val runBlock"}},
      {"let a = 1;\n",
       "",
       ",\"package\":\"io.kuv.demo\"",
       {"package io.kuv.demo;\n"},
       {},
       {},
       {"package"}},
      {"// a note\nlet a = 1; /* another */\n",
       ",\"comments\":true",
       "",
       {},
       {"a note", "another"},
       {},
       {"a note", "another"}},
      {"import { KUVAndroid } from 'io.brenlo.kuv';\nKUVAndroid.go();\n",
       "",
       "",
       {"io.brenlo.kuv"},
       {},
       {"io.brenlo.kuv"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // Each case reuses the name a.kuv, so its source and its output replace those of the case
    // before.
    source("a.kuv", c.source);
    auto outcome = run(options("a.kuv", c.input, c.output));
    ASSERT_TRUE(outcome) << outcome.error().message;
    const std::string code = output(std::string("a.") + road().extname);
    for (const char* has : road().kotlin() ? c.kotlin_has : c.swift_has) {
      EXPECT_NE(code.find(has), std::string::npos) << has << " in\n" << code;
    }
    for (const char* lacks : road().kotlin() ? c.kotlin_lacks : c.swift_lacks) {
      EXPECT_EQ(code.find(lacks), std::string::npos) << lacks << " in\n" << code;
    }
  }
}

// src/nowhere.kuv is never created, so the request can succeed only by using fileContent. The
// doubled backslashes leave \n as a JSON escape in the options text.
TEST_P(BundleTest, TheEntrysGivenTextIsNotReadFromDisk) {
  auto outcome =
      run(options("nowhere.kuv", ",\"fileContent\":\"let given = 1;\\nconsole.log(given);\\n\""));
  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_NE(output(std::string("nowhere.") + road().extname).find("given"), std::string::npos);
}

TEST_P(BundleTest, ARepeatedRequestWritesTheSameBytes) {
  source("a.kuv", "export function f(v: number): number { return v + 1; }\nf(2);\n");
  std::vector<std::string> seen;
  // The second and third rounds run on an instance already used and over outputs already there.
  // Code and map are joined, so a difference in either one shows.
  for (int i = 0; i < 3; ++i) {
    auto outcome = run(options("a.kuv", "", with_map()));
    ASSERT_TRUE(outcome) << outcome.error().message;
    seen.push_back(output(std::string("a.") + road().extname) +
                   read(dir / "map" / (std::string("a.") + road().extname + ".map")));
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
}

// A bundle marks every scope of every module it loads. None of those marks
// may stay in the instance's hygiene table once the request has ended, or a
// process that bundles over and over grows without bound: sound requests
// and failed ones alike leave the table as they found it.
TEST_P(BundleTest, RequestsLeaveTheInstancesHygieneTableAsTheyFoundIt) {
  source("a.kuv",
         "import { g } from './b';\n"
         "export function f(v: number): number { { let w = v; return g(w); } }\n"
         "f(2);\n");
  source("b.kuv",
         "export function g(v: number): number { for (let i = 0; i < v; i++) {} return v; }\n");
  source("bad.kuv", "import { g } from './b';\nfunction (\n");
  kuv_common::HygieneGlobals& table = road().compiler().globals();
  // The counts to return to are read here, not taken as zero, because earlier tests of the same
  // target may have used this instance.
  const size_t marks = table.mark_count();
  const size_t contexts = table.context_count();
  for (int i = 0; i < 3; ++i) {
    auto sound = run(options("a.kuv", "", with_map()));
    ASSERT_TRUE(sound) << sound.error().message;
    // bad.kuv imports a sound module and then breaks off at `function (`, so the request fails on
    // a syntax error.
    EXPECT_FALSE(run(options("bad.kuv")));
  }
  EXPECT_EQ(table.mark_count(), marks);
  EXPECT_EQ(table.context_count(), contexts);
}

// Outputs that would leave their folder are refused before the entry is
// loaded: the entry does not exist, and its absence is not what is said.
TEST_P(BundleTest, PlacesOutsideOutDirAreRefusedBeforeAnythingLoads) {
  const std::string src = (dir / "src").string();
  // Messages are compared whole. Where the root is the entry itself, or a folder reached by
  // climbing far up, the message ends after the colon with no path. The added root replaces the
  // default one, as object() drops a default whose key is given.
  struct Case {
    std::string options;
    std::string message;
  } cases[] = {
      {options("../lib/x.kuv"), "output path escapes outDir: ../lib/x.kuv"},
      {options("a.kuv", ",\"root\":" + json_text(src + "/a.kuv")), "output path escapes outDir: "},
      {options("a.kuv", ",\"root\":" + json_text(src + "/../../../../../../../../../../up")),
       "output path escapes outDir: "},
      {options("a.kuv", "", ",\"extname\":\"/../../x\""),
       "output.extname holds a path separator: /../../x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    auto outcome = run(c.options);
    expect_failure(outcome, FailureKind::Failed);
    if (!outcome) {
      EXPECT_EQ(outcome.error().message, c.message);
    }
  }
}

TEST_P(BundleTest, OptionsThatDoNotReadAreInvalid) {
  const std::string cases[] = {
      "not json",
      "{\"input\": 1}",
      "{\"input\":{\"filename\":7}}",
      // The loader's Kotlin reading refuses it for Swift too.
      "{\"output\":{\"logFilename\":\"yes\"}}",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    auto outcome = run(text);
    expect_failure(outcome, FailureKind::InvalidOptions);
    // The expected wording is taken from the reader itself, so a reworded message needs no change
    // here. For Swift the loop checks just the kind of failure.
    auto kotlin = kuv::read_kotlin_options(text);
    ASSERT_FALSE(kotlin);
    if (!outcome && road().kotlin()) {
      EXPECT_EQ(outcome.error().message, kotlin.error().message);
    }
  }
  // Which the Swift reader accepts: the refusal is the Kotlin reader's.
  if (!road().kotlin()) {
    auto outcome = run("{\"output\":{\"logFilename\":\"yes\"}}");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message,
              kuv::read_kotlin_options("{\"output\":{\"logFilename\":\"yes\"}}").error().message);
  }
}

TEST_P(BundleTest, FailuresWriteNothing) {
  const std::string entry = (dir / "src" / "a.kuv").string();
  struct Case {
    const char* source;  // null: no entry on disk
    std::string output;
    // Each part must occur somewhere in the message; their order is not checked.
    std::vector<std::string> said;
  } cases[] = {
      {nullptr, "", {"load_transformed failed", "failed to load file `" + entry + "`"}},
      {"let a = 1 +;\n", "", {"load_transformed failed", "Expression expected", "Syntax Error"}},
      {"import { x } from './missing';\nx();\n",
       "",
       {"load_transformed failed", "failed to analyze module",
        "failed to resolve ./missing from " + entry, "index not found"}},
      {"let a = 1;\n", ",\"imports\":[\"a;b\"]", {"the output.imports entry \"a;b\" holds U+003B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source ? c.source : "(none)");
    // Clears the previous case's entry, without which the case with no entry would find one on
    // disk.
    std::filesystem::remove_all(dir / "src");
    if (c.source) source("a.kuv", c.source);
    // No case imports these three files; they only stand beside the entry.
    source("util.kuv", "export function u(): void {}\n");
    source("data.json", "{\"a\": 1}\n");
    source("static/icon.png", "\x89PNG");
    auto outcome = run(options("a.kuv", "", with_map() + c.output));
    expect_failure(outcome, FailureKind::Failed);
    // expect_failure() has already reported an unexpected success, and there would be no error to
    // read.
    if (outcome) continue;
    for (const auto& part : c.said) {
      EXPECT_NE(outcome.error().message.find(part), std::string::npos) << part << " in\n"
                                                                       << outcome.error().message;
    }
  }
}

// A hook that cannot say what `import.meta` holds in any module.
class RefusingHook final : public kuv_bundler::Hook {
 public:
  kuv_common::Result<std::vector<kuv_ast::KeyValueProp>> get_import_meta_props(
      kuv_common::SourceSpan, const kuv_bundler::ModuleRecord& module) const override {
    // Naming the module lets the test tell which one asked for the props.
    return kuv_common::fail("no import.meta in " + module.file_name.text());
  }
};

TEST_P(BundleTest, AFailingImportMetaHookFailsTheRequestAndWritesNothing) {
  // The dependency is reached after the entry: its failure is the one told,
  // the entry reading no `import.meta`.
  source("a.kuv", "import { u } from './util';\nconsole.log(u());\n");
  source("util.kuv", "export function u(): string {\n  return import.meta.url;\n}\n");
  // Called directly, since run() always passes an ImportMetaHook. A call through a function
  // pointer has no default arguments, so the null gate is spelt out.
  auto outcome = road().bundle(road().compiler(), options("a.kuv", "", with_map()),
                               std::make_unique<RefusingHook>(), nullptr);
  expect_failure(outcome, FailureKind::Failed);
  if (!outcome) {
    EXPECT_EQ(outcome.error().message, "no import.meta in " + (dir / "src" / "util.kuv").string());
  }
}

TEST_P(BundleTest, APassThatRefusesTheTreeFailsAsAnInternalFailure) {
  // No source makes the Swift chain refuse its tree; the Kotlin chain
  // refuses an enum numbered past its largest Int.
  if (!road().kotlin()) GTEST_SKIP() << "no Swift pass refuses a parsed tree";
  // A takes 2147483647, the largest 32-bit Int, so B would be 2147483648.
  source("a.kuv", "enum Big { A = 2147483647, B }\n");
  auto outcome = run(options("a.kuv"));
  expect_failure(outcome, FailureKind::Failed);
  if (!outcome) {
    EXPECT_EQ(outcome.error().message,
              "failed to handle: enum Big: member B would be numbered past 2147483647");
  }
}

TEST_P(BundleTest, AGateThatSaysNoLeavesTheDestinationsAlone) {
  source("a.kuv", "let a = 1;\n");
  // The map is asked for as well, so expect_failure() checks that neither the code nor the map
  // appears.
  auto outcome = run(options("a.kuv", "", with_map()), &refuse);
  expect_failure(outcome, FailureKind::Failed);
  if (!outcome) {
    EXPECT_EQ(outcome.error().message, "cancelled before the outputs were replaced");
  }
}

TEST_P(BundleTest, NoColorIsSetForTheProcess) {
  // Starting from "0" makes both results visible: a request with noColor false must leave it, and
  // one with noColor true must turn it to "1".
  kuv_common::env::set("NO_COLOR", "0");
  source("a.kuv", "let a = 1;\n");
  ASSERT_TRUE(run(options("a.kuv", "", ",\"noColor\":false")));
  EXPECT_EQ(kuv_common::env::get("NO_COLOR"), "0");
  // Also for a request that fails after reading its options.
  EXPECT_FALSE(run(options("missing.kuv")));
  EXPECT_EQ(kuv_common::env::get("NO_COLOR"), "1");
}

TEST_P(BundleTest, AskedForItTheRequestReportsItsMemoryAtEachStep) {
  source("a.kuv", "let a = 1;\nconsole.log(a);\n");
  ::testing::internal::CaptureStderr();
  // The variable and the figures hook belong to the process, not to the request. Both are undone,
  // and the capture of stderr ended, before the first ASSERT, which could leave the test early.
  kuv_common::env::set("KUV_BUNDLE_MEMORY", "1");
  // The host's allocator answers for the heap; this one with figures no
  // step could come by otherwise.
  kuv_node_bundler::heap::set_figures_hook(
      [] { return kuv_node_bundler::heap::Figures{.allocated = 1234, .resident = 5678}; });
  auto asked = run(options("a.kuv"));
  kuv_node_bundler::heap::set_figures_hook(nullptr);
  kuv_common::env::set("KUV_BUNDLE_MEMORY", "");
  // With the variable empty the request must report nothing; its stderr falls in the same capture.
  auto unasked = run(options("a.kuv"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(asked) << asked.error().message;
  ASSERT_TRUE(unasked) << unasked.error().message;
  EXPECT_EQ(*asked, *unasked);

  const std::string marker = "kuv-bundle-memory {\"steps\":[";
  ASSERT_TRUE(err.starts_with(marker)) << err;
  // The marker is known to stand at position 0, so a match from 1 on would be a second report.
  EXPECT_EQ(err.find(marker, 1), std::string::npos) << "one line, the asked request's: " << err;
  EXPECT_TRUE(err.ends_with("]}\n")) << err;
  const std::regex mark(
      R"re(\{"step":"([a-z]+)","rss":(\d+),"peak":(\d+),"regions":(\d+),"regionBytes":(\d+),"regionsPeak":(\d+),"ownAtPeak":(\d+),"chunks":(\d+),"heap":(-?\d+),"heapResident":(-?\d+)\})re");
  // A mark of another shape is passed over by the search, not reported here; it shows as a gap
  // when the steps are compared at the end.
  std::vector<std::string> steps;
  for (auto it = std::sregex_iterator(err.begin(), err.end(), mark); it != std::sregex_iterator();
       ++it) {
    const auto& m = *it;
    steps.push_back(m[1]);
    const long long rss = std::stoll(m[2]);
    const long long peak = std::stoll(m[3]);
    EXPECT_GT(rss, 0) << m[1];
    EXPECT_GE(peak, rss) << m[1];
    const long long regions = std::stoll(m[4]);
    const long long region_bytes = std::stoll(m[5]);
    const long long regions_peak = std::stoll(m[6]);
    // Regions are of one fixed size, so the bytes must be exactly the count times kRegionSize.
    EXPECT_EQ(region_bytes, regions * static_cast<long long>(kuv_ast::detail::kRegionSize)) << m[1];
    // The step's most regions at once is at least what it ends with, and
    // of those only some belonged to parses' own regions.
    EXPECT_GE(regions_peak, regions) << m[1];
    EXPECT_LE(std::stoll(m[7]), regions_peak) << m[1];
    // Every region in use lies in a chunk mapped whole.
    EXPECT_GE(std::stoll(m[8]), region_bytes) << m[1];
    // The hook's figures must come through unchanged at every step.
    EXPECT_EQ(m[9], "1234") << m[1];
    EXPECT_EQ(m[10], "5678") << m[1];
  }
  // The order is part of the check. "map" is expected although this request asks for no source
  // map.
  EXPECT_EQ(steps, (std::vector<std::string>{"start", "load", "prepare", "merge", "finalize",
                                             "chain", "print", "map", "emit"}));
}

// The generator names the instances after the target, so a test reads as
// Targets/BundleTest.PrintsForTheTarget/kotlin and can be filtered by it.
INSTANTIATE_TEST_SUITE_P(Targets, BundleTest, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
