// Robustness of the whole bundle road on both targets: programs of a few
// modules, each a mutated copy of a golden source, linked to one another by
// named, namespace and default imports, star and named re-exports (of types
// too, and of one name both ways), import cycles, `require` calls, dynamic
// imports, `import.meta`, a package, a component and a JSON module, bundle
// or fail with a report, within time, and never through an internal
// failure of the loader, the linker, the optimizer, the pass chains or the
// printers. A failure writes nothing. The inputs come from a fixed seed, so
// a failure reproduces; the sanitizer build runs the same inputs, which is
// where a pass reading freed or uninitialized memory shows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kuv/compiler.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/json_string.hpp"
#include "kuv_node_bundler/bundle.hpp"
#include "kuv_node_bundler/import_meta_hook.hpp"
#include "scratch_dir.hpp"
#include "source_mutations.hpp"
#include "source_texts.hpp"

namespace bundle_fuzz {
namespace {

namespace fs = std::filesystem;

using BundleFn = kuv::RequestOutcome (*)(kuv::Compiler&, std::string_view,
                                         std::unique_ptr<kuv_bundler::Hook>, kuv::ReplaceGate);

struct Target {
  BundleFn bundle;
  kuv::Compiler* compiler;
  const char* extname;
};

std::string json_text(std::string_view text) {
  std::string out;
  kuv_common::append_json_string(out, text);
  return out;
}

// The links of a module of the program, each taken or not: what the module
// declares for the others, and what it takes from them. `c` imports from
// `b` and, sometimes, from the entry, so that some programs hold cycles.
struct Links {
  std::vector<std::string_view> head, tail;
};

const Links kLinks[] = {
    // main.kuv
    {{"import { b1, b2 as two } from './b';", "import * as c from './c';", "import d from './d';",
      "import { C } from './c';", "export * from './b';", "export { d };",
      "import data from './data.json';", "const r = require('./d');",
      "const later = import('./b');", "import { Api } from 'io.brenlo.kuv';",
      "const here = import.meta.url;", "import Widget from './widget.vue';",
      "import { b3 } from './b';"},
     {"export const total = b1 + two() + c.c1;",
      "export default function run(): number { return d(); }", "new C();", "console.log(c);",
      "console.log(b3('x'));"}},
    // b.kuv
    {{"export const b1 = 1;", "export function b2(): number { return b1 + 1; }",
      "export * from './c';", "export { c1 as renamed } from './c';", "import { c1 } from './c';",
      "export * as spaced from './d';",
      "export function b3(a: string): string;\nexport function b3(a: any): any { return a; }"},
     {"export let unused = b1;", "export class B { get v(): number { return b1; } }"}},
    // c.kuv
    {{"export let c1 = 2;", "export class C { m(): number { return c1; } }",
      "import { total } from './main';", "import { b1 } from './b';", "export * from './d';",
      "export { DI, shared } from './d';"},
     {"export function f(): number { return total; }", "c1 = b1;"}},
    // d.kuv
    {{"export default function (): number { return 3; }", "export const shared = 4;",
      "export interface DI { x: number }", "export type DT = string;"},
     {}},
};
constexpr const char* kNames[] = {"main.kuv", "b.kuv", "c.kuv", "d.kuv"};

// Whether a link declares a name of the module's own for the others: kept
// always, since a program that imports a name its module does not export is
// refused, and most programs should reach the linker. The links that take
// names, and those passing names on, come and go.
bool declares_export(std::string_view line) {
  return line.starts_with("export ") && !line.starts_with("export *") &&
         !line.starts_with("export {");
}

std::string module_text(const Links& links, const std::string& body, std::mt19937& rng) {
  std::string out;
  for (std::string_view line : links.head) {
    if (rng() % 3 != 0 || declares_export(line)) out += std::string(line) + "\n";
  }
  out += body;
  for (std::string_view line : links.tail) {
    if (rng() % 2 == 0 || declares_export(line)) out += std::string(line) + "\n";
  }
  return out;
}

class BundleFuzz : public kuv_test::ScratchDir {};

TEST_F(BundleFuzz, MutatedProgramsBundleOrFailWithAReport) {
  const std::vector<std::string> corpus =
      kuv_test::dialect_golden_sources(fs::path(KUV_TEST_DIR).parent_path());
  ASSERT_GT(corpus.size(), 100u);
  const auto android = kuv::make_compiler("APP-ANDROID");
  const auto ios = kuv::make_compiler("APP-IOS");
  const Target targets[] = {{kuv_node_bundler::bundle_kotlin, android.get(), "kt"},
                            {kuv_node_bundler::bundle_swift, ios.get(), "swift"}};
  std::mt19937 rng(20261216);
  size_t written[2] = {0, 0}, failed = 0;
  constexpr int kPrograms = 600;
  for (int i = 0; i < kPrograms; ++i) {
    fs::remove_all(dir);
    std::string program;
    for (size_t m = 0; m < std::size(kNames); ++m) {
      // A module's own text: none beside its links, a golden source as it
      // stands, or a mutated one, so that most programs load and the linker
      // and the optimizer see what the mutations make of them.
      std::string body;
      switch (rng() % 3) {
        case 0:
          break;
        case 1:
          body = corpus[rng() % corpus.size()];
          break;
        default:
          body = kuv_test::mutate(corpus, rng);
          break;
      }
      const std::string text = module_text(kLinks[m], body, rng);
      fs::create_directories(dir / "src");
      std::ofstream(dir / "src" / kNames[m]) << text;
      program += std::string("// ") + kNames[m] + "\n" + text;
    }
    // A component, its script as components have it or a mutated source.
    const std::string script =
        rng() % 4 != 0 ? "export default {\n  data() {\n    return { count: 1 };\n  },\n};\n"
                       : kuv_test::mutate(corpus, rng);
    const std::string widget =
        "<template><view>{{ count }}</view></template>\n<script lang=\"uts\">\n" + script +
        "</script>\n";
    std::ofstream(dir / "src" / "widget.vue") << widget;
    program += "// widget.vue\n" + widget;
    // A JSON module, well formed or not.
    const char* json = rng() % 4 == 0 ? "{\"a\": [1, }" : "{\"a\": [1, 2], \"b\": {\"c\": null}}";
    std::ofstream(dir / "src" / "data.json") << json;
    program += std::string("// data.json\n") + json + "\n";

    for (size_t t = 0; t < std::size(targets); ++t) {
      const Target& target = targets[t];
      const bool map = (i + static_cast<int>(t)) % 2 == 0;
      std::string output = "{\"outDir\":" + json_text((dir / "out").string()) + ",\"extname\":\"" +
                           target.extname + "\",\"noColor\":true";
      if (map) output += ",\"sourceMap\":" + json_text((dir / "map").string());
      if (map && i % 3 == 0) output += ",\"inlineSourcesContent\":false";
      if (i % 5 == 0) output += ",\"package\":\"io.kuv.fuzz\"";
      if (i % 4 == 1) output += ",\"logFilename\":true";
      std::string input = "{\"root\":" + json_text((dir / "src").string()) +
                          ",\"filename\":" + json_text((dir / "src" / "main.kuv").string());
      if (i % 7 == 3) input += ",\"comments\":true,\"pluginId\":\"kuv-fuzz\"";
      const std::string options = "{\"input\":" + input + "},\"output\":" + output + "}}";

      // An internal failure rejects the request like any other, but it is
      // also counted.
      const unsigned long long failures = kuv_common::internal_failures_reported();
      const auto started = std::chrono::steady_clock::now();
      auto outcome = target.bundle(*target.compiler, options,
                                   std::make_unique<kuv_node_bundler::ImportMetaHook>(), nullptr);
      const auto elapsed = std::chrono::steady_clock::now() - started;
      ASSERT_LT(elapsed, std::chrono::seconds(10)) << "program " << i << ":\n" << program;
      ASSERT_EQ(kuv_common::internal_failures_reported(), failures)
          << (outcome ? std::string() : outcome.error().message) << "\nin program " << i << " ("
          << target.extname << "):\n"
          << program;

      std::error_code ec;
      if (outcome) {
        ++written[t];
        ASSERT_TRUE(fs::exists(dir / "out" / (std::string("main.") + target.extname)))
            << "program " << i << ": " << *outcome;
      } else {
        ++failed;
        ASSERT_FALSE(outcome.error().message.empty()) << "program " << i;
        // Nothing is written by a request that fails.
        ASSERT_FALSE(fs::exists(dir / "out", ec)) << outcome.error().message;
        ASSERT_FALSE(fs::exists(dir / "map", ec)) << outcome.error().message;
      }
      fs::remove_all(dir / "out", ec);
      fs::remove_all(dir / "map", ec);
    }
  }
  // Both targets bundle a good share of the programs, or the linker and the
  // optimizer are not what is being exercised; and failures are exercised
  // too.
  EXPECT_GT(written[0], kPrograms / 8u);
  EXPECT_GT(written[1], kPrograms / 8u);
  EXPECT_GT(failed, kPrograms / 10u);
}

}  // namespace
}  // namespace bundle_fuzz
