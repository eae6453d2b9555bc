// Robustness of the Swift printer: every source of the parser's golden
// suites prints or fails with a clear error value, and input nested as deep
// as the parser accepts prints on a request's stack.
#include <filesystem>
#include <functional>

#include "print_util.hpp"
#include "stack_thread.hpp"

namespace kuv_swift_codegen::test {
namespace {

using kuv_test::repeat;

TEST(PrinterWalk, EveryParserGoldenSourcePrintsOrFailsClearly) {
  const auto root = std::filesystem::path(KUV_TEST_DIR) / ".." / "kuv_parser" / "golden";
  size_t printed = 0;
  size_t failed = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ts") continue;
    const auto source = kuv_test::golden::read_file(entry.path());
    ASSERT_TRUE(source) << entry.path();
    PrintOptions options;
    // Asking for positions makes the walk cover their recording as well as the text.
    options.positions = true;
    const Printed p = print_source(*source, options);
    // A source the parser rejects tells nothing about the printer, so it counts as neither printed
    // nor failed.
    if (p.err == "the source does not parse\n") continue;
    if (p.err.empty()) {
      ++printed;
      // Empty output is accepted only for an empty source; otherwise a printer that silently
      // dropped everything would pass.
      EXPECT_FALSE(p.swift.empty() && !source->empty()) << entry.path();
    } else {
      ++failed;
      EXPECT_TRUE(p.err.starts_with("failed to handle: ")) << entry.path() << ": " << p.err;
    }
  }
  // Without this floor the test would pass with nothing checked, for instance if the directory
  // held no sources or every print failed.
  EXPECT_GT(printed, 50u);
  RecordProperty("printed", static_cast<int>(printed));
  RecordProperty("failed", static_cast<int>(failed));
}

TEST(PrinterWalk, DeepestAcceptedNestingPrintsOnARequestStack) {
  struct Shape {
    std::string_view name;
    std::function<std::string(size_t)> make;
  };
  // Each shape nests differently as n grows: for n = 2, "blocks" gives `{{debugger;}}`, "binary
  // chain" gives `a + a + a;`, which leans left, and "assignment chain" gives `a = a = a;`, which
  // leans right.
  const std::vector<Shape> shapes = {
      {"blocks", [](size_t n) { return repeat("{", n) + "debugger;" + repeat("}", n); }},
      {"loops", [](size_t n) { return repeat("while (a) ", n) + "debugger;"; }},
      {"else-if chain", [](size_t n) { return "if (a) ;" + repeat(" else if (a) ;", n); }},
      {"nested ifs", [](size_t n) { return repeat("if (a) ", n) + ";"; }},
      {"binary chain", [](size_t n) { return "a" + repeat(" + a", n) + ";"; }},
      {"assignment chain", [](size_t n) { return repeat("a = ", n) + "a;"; }},
      {"calls", [](size_t n) { return repeat("f(", n) + repeat(")", n) + ";"; }},
      {"arrays", [](size_t n) { return repeat("[", n) + repeat("]", n) + ";"; }},
  };
  for (const Shape& shape : shapes) {
    size_t n = 0;
    Parsed parsed;
    // The depth is found and the tree built in one run, and printing gets a run of its own, so the
    // parser's frames take no stack from the printer.
    ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
      n = kuv_test::deepest_parsed(shape.make, 200000);
      parsed = parse_source(shape.make(n));
    }));
    ASSERT_TRUE(parsed.module) << shape.name;
    Printed p;
    ASSERT_TRUE(
        kuv_test::run_with_stack(kuv_test::kRequestStack, [&] { p = print_parsed(parsed); }));
    EXPECT_EQ(p.err, "") << shape.name << " " << n;
    EXPECT_FALSE(p.swift.empty()) << shape.name;
  }
}

// A left-nested chain prints in a loop: its length does not need stack.
TEST(PrinterWalk, LongOperatorChainPrintsOnASmallStack) {
  const Parsed parsed = [] {
    Parsed out;
    // The result is not checked here, because a gtest ASSERT cannot be used in a lambda that
    // returns a value; the check of the module below catches a failed parse.
    kuv_test::run_with_stack(kuv_test::kRequestStack,
                             [&] { out = parse_source("x = a" + repeat(" + a", 100000) + ";"); });
    return out;
  }();
  ASSERT_TRUE(parsed.module);
  Printed p;
  // 256 KiB shared among 100000 operators is under 3 bytes each, so a printer that recursed once
  // per operator would overflow.
  ASSERT_TRUE(kuv_test::run_with_stack(size_t{256} << 10, [&] { p = print_parsed(parsed); }));
  EXPECT_EQ(p.err, "");
  // Every ` + a` adds 4 bytes to the 7 of `x = a;` and its line break: 400007 in all.
  EXPECT_EQ(p.swift.size(), std::string("x = a;\n").size() + 100000 * 4);
}

}  // namespace
}  // namespace kuv_swift_codegen::test
