// A parse whose tree is built in regions of its own and abandoned (as a parse
// request's is) must give the same tree and errors as one released node by
// node, and leave nothing behind: every region and heap block it took goes
// back. What the parser keeps on its thread from one parse to the next
// (attempt checkpoints, spare statement chunks) must hold nothing of a parse
// whose regions are gone; the sanitizer build turns any such leftover, and
// any leak, into a report when the next parse on the thread touches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kuv_ast/json_writer.hpp"
#include "kuv_ast/node_region_stats.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

namespace detail = kuv_ast::detail;

// The tree's JSON (or the fatal error) and the recorded errors of a parse as
// a module, its tree built in regions of its own when `own` is set.
std::string outcome(const std::string& text, bool own) {
  std::optional<kuv_ast::TreeRegions> regions;
  if (own) regions.emplace();
  test::Source source(text);
  std::vector<Error> recorded;
  auto result =
      parse_file_as_module(*source.file, ts(), kuv_ast::EsVersion::latest(), nullptr, recorded);
  std::string out;
  if (result) {
    kuv_ast::serialize_module(*result, out);
  } else {
    out = "fatal: " + message_line(result.error());
  }
  for (const Error& e : recorded) out += "\n" + message_line(e);
  if (own && result) regions->abandon(std::move(*result));
  return out;
}

std::vector<std::pair<std::string, std::string>> inputs() {
  std::vector<std::pair<std::string, std::string>> out;
  const std::filesystem::path golden = std::filesystem::path(KUV_TEST_DIR) / "golden";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(golden)) {
    if (entry.path().extension() != ".ts") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out.emplace_back(entry.path().lexically_relative(golden).string(), text.str());
  }
  std::string many;
  for (int i = 0; i < 400; ++i)
    many += "let v" + std::to_string(i) + " = f<T>(" + std::to_string(i) + ");\n";
  std::string args;
  std::string props;
  for (int i = 0; i < 300; ++i) {
    args += std::to_string(i) + ", ";
    props += "p" + std::to_string(i) + ": " + std::to_string(i) + ", ";
  }
  out.emplace_back("lists past a region slot",
                   many + "call(" + args + "0);\nconst o = {" + props + "};\n");
  out.emplace_back("texts past a region slot",
                   "const s = '" + std::string(5000, 's') + "';\nconst t = `" +
                       std::string(3000, 't') + "${s}" + std::string(2000, 'u') +
                       "`;\nconst r = /" + std::string(1500, 'r') + "/g;\n");
  out.emplace_back("a big integer", "const big = 123456789012345678901234567890n;\nlet n = 1n;\n");
  out.emplace_back("attempts",
                   "const g = async <T,>(a: T): Promise<T> => a;\n"
                   "f<T>(x) < y > (z);\n(a, b) => a;\n(a as any)(b);\n"
                   "let h = <T>(x: T) => x;\nfor (const [a, b = `${c}`] of d) {}\n");
  out.emplace_back("a fatal error in an attempt", "const g = async <T,>(a: T): => `unclosed ${");
  out.emplace_back("recovered errors", "let x = 08;\nwith (a) {}\nlet let = 1;\n");
  return out;
}

TEST(TreeRegionsParse, GivesTheSameTreeAndErrorsAndLeavesNothingBehind) {
  const auto cases = inputs();
  ASSERT_GT(cases.size(), 100u) << "the golden inputs must be found";
  size_t whole = 0;
  for (const auto& [name, text] : cases) {
    const std::string plain = outcome(text, false);
    // Twice: what the first parse leaves on the thread is met by the second.
    for (int round = 0; round < 2; ++round) {
      const int64_t regions = detail::regions_in_use();
      const int64_t large = detail::large_blocks_in_use();
      EXPECT_EQ(outcome(text, true), plain) << name;
      EXPECT_EQ(detail::regions_in_use(), regions) << name;
      EXPECT_EQ(detail::large_blocks_in_use(), large) << name;
    }
    whole += plain.starts_with("{") ? 1 : 0;
  }
  EXPECT_GT(whole, 100u) << "most inputs must parse for the comparison to mean anything";
}

}  // namespace
}  // namespace kuv_parser::stmt_test
