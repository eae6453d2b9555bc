// A compile request builds, rewrites and prints its tree in regions of its
// own and gives them back whole. Run back to back on one thread over many
// inputs of both targets, every request must answer what the same steps give
// with the tree released node by node, the same again after later requests
// have reused the memory, and leave no region or heap block behind. Anything
// the pipeline kept on the thread or in a static from one request's regions
// would be overwritten by the next ones (and reported by the sanitizer build
// when read).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kuv_ast/node_region_stats.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/interned_str.hpp"
#include "request_test_util.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

using kuv_test::read_text;

struct Input {
  std::string name;
  std::string text;
};

// The inputs of the request, pass and printer goldens of both targets, and
// a few made here for what they lack.
std::vector<Input> inputs() {
  std::vector<Input> out;
  const fs::path tests = fs::path(KUV_TEST_DIR).parent_path();
  for (const char* dir :
       {"kuv/golden", "kuv_kotlin_transforms/golden", "kuv_swift_transforms/golden",
        "kuv_transforms/golden", "kuv_kotlin_codegen/golden", "kuv_swift_codegen/golden"}) {
    for (const auto& entry : fs::recursive_directory_iterator(tests / dir)) {
      const fs::path ext = entry.path().extension();
      if (ext != ".kuv" && ext != ".ts") continue;
      out.push_back({entry.path().lexically_relative(tests).string(), read_text(entry.path())});
    }
  }
  std::string many;
  for (int i = 0; i < 300; ++i) {
    many += "export function f" + std::to_string(i) + "(a: number): number { return a * " +
            std::to_string(i) + "; }\n";
  }
  out.push_back({"many declarations", many});
  out.push_back({"texts past a region slot", "const s = '" + std::string(3000, 's') +
                                                 "';\nconst t = `" + std::string(2000, 't') +
                                                 "${s}`;\n"});
  out.push_back({"a big integer", "const big = 123456789012345678901234567890n;\n"});
  out.push_back({"a syntax error", "class A { f( { }\n"});
  out.push_back({"a recovered error", "let x = 08;\n"});
  return out;
}

// One target: its request, and the same steps by hand with the chain's
// options as the request sets them.
struct Target {
  const char* platform;
  const char* extname;
  bool bare_imports;
  kuv_common::Result<kuv::KuvResult> (*request)(kuv::Compiler&, const fs::path& src,
                                                const fs::path& out, std::string_view extname);
  kuv_common::Result<void> (*transform)(kuv::Compiler&, kuv_ast::Module&);
  kuv::Compiler::PrintStep print;
};

template <class Options>
Options options_for(const fs::path& src, const fs::path& out, std::string_view extname) {
  Options options;
  options.input.root = src.parent_path().string();
  options.input.filename = src.string();
  options.input.comments = true;
  options.output.out_dir = (out / "code").string();
  options.output.source_map = (out / "map").string();
  options.output.extname = extname;
  options.output.package = "io.kuv.demo";
  return options;
}

// A request of `src` into `out` with the code, a map and comments.
template <class Options, auto kCompile>
kuv_common::Result<kuv::KuvResult> request(kuv::Compiler& compiler, const fs::path& src,
                                           const fs::path& out, std::string_view extname) {
  return kuv_test::run_request(compiler, options_for<Options>(src, out, extname), kCompile);
}

const Target kTargets[] = {
    {"APP-ANDROID", "kt", false, &request<kuv::KotlinOptions, &kuv::Compiler::to_kotlin>,
     [](kuv::Compiler& compiler, kuv_ast::Module& module) {
       return kuv_test::kotlin_request_chain(compiler, module, "io.kuv.demo");
     },
     &kuv::Compiler::print_kotlin},
    {"APP-IOS", "swift", true, &request<kuv::SwiftOptions, &kuv::Compiler::to_swift>,
     [](kuv::Compiler& compiler, kuv_ast::Module& module) {
       return kuv_test::swift_request_chain(compiler, module, "io.kuv.demo");
     },
     &kuv::Compiler::print_swift},
};

// What a request answers: the code and map it wrote, or its error.
std::string request_outcome(const Target& target, kuv::Compiler& compiler, const fs::path& src,
                            const fs::path& out) {
  fs::remove_all(out);
  auto result = target.request(compiler, src, out, target.extname);
  if (!result) return "error: " + result.error().render();
  const std::string file = result->filename;
  return read_text(out / "code" / file) + "\n--- map\n" + read_text(out / "map" / (file + ".map"));
}

// The code the steps give with the tree released node by node, or "error"
// when a step fails (the request's own error is checked against itself).
std::string steps_code(const Target& target, kuv::Compiler& compiler, const fs::path& src) {
  // Names interned outside a request are kept for good: interned here
  // without the request's scope, every name of the inputs would stay, and
  // later tests in the process could see no name released.
  kuv_common::InternScope interning;
  kuv::RequestFiles files(compiler);
  auto file = files.load_file(src.string());
  if (!file) return "error";
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  flags.allow_import_without_specifiers = target.bare_imports;
  return kuv::util::run_with_diagnostics(
             compiler.source_registry(),
             kuv::util::HandlerOpts{kuv::util::ColorChoice::Never, false},
             [&](kuv_common::DiagnosticHandler& handler) -> kuv_common::Result<std::string> {
               auto module = compiler.parse(**file, handler, &compiler.comments(), flags);
               if (!module) return kuv_common::fail(std::move(module).error());
               if (auto done = target.transform(compiler, *module); !done) {
                 return kuv_common::fail(std::move(done).error());
               }
               return (compiler.*target.print)(*module, &compiler.comments(), nullptr);
             })
      .value_or("error");
}

class CompileRegions : public kuv_test::ScratchDir {};

TEST_F(CompileRegions, RequestsOnOneThreadAnswerAsTheTreeReleasedNodeByNode) {
  const std::vector<Input> cases = inputs();
  ASSERT_GT(cases.size(), 150u) << "the golden inputs must be found";
  for (size_t i = 0; i < cases.size(); ++i) {
    kuv_test::write(dir / "src" / ("case" + std::to_string(i) + ".kuv"), cases[i].text);
  }
  std::thread t([&] {
    for (const Target& target : kTargets) {
      SCOPED_TRACE(target.platform);
      auto compiler = kuv::make_compiler(target.platform);
      std::vector<std::string> first(cases.size());
      size_t compiled = 0;
      for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
          SCOPED_TRACE(cases[i].name);
          const fs::path src = dir / "src" / ("case" + std::to_string(i) + ".kuv");
          const int64_t regions = kuv_ast::detail::regions_in_use();
          const int64_t large = kuv_ast::detail::large_blocks_in_use();
          const std::string outcome = request_outcome(target, *compiler, src, dir / "out");
          // The thread's own region may have opened for what the steps
          // below left; nothing else stays.
          EXPECT_LE(kuv_ast::detail::regions_in_use() - regions, 1);
          EXPECT_EQ(kuv_ast::detail::large_blocks_in_use(), large);
          if (round == 0) {
            first[i] = outcome;
            const std::string code = steps_code(target, *compiler, src);
            if (code == "error") {
              EXPECT_TRUE(outcome.starts_with("error: ")) << outcome;
            } else {
              ++compiled;
              EXPECT_EQ(outcome.substr(0, outcome.find("\n--- map\n")), code);
            }
          } else {
            EXPECT_EQ(outcome, first[i]);
          }
        }
      }
      EXPECT_GT(compiled, cases.size() / 2) << "most inputs must compile to mean anything";
    }
  });
  t.join();
}

}  // namespace
