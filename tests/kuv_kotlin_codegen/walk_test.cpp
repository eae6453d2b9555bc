// Robustness of the Kotlin printer: every source of the parser's golden
// suites prints or fails with a clear error value, and input nested as deep
// as the parser accepts prints on a stack smaller than a request's.
#include <pthread.h>

#include <filesystem>
#include <functional>

#include "print_util.hpp"
#include "stack_thread.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

bool clear_failure(const std::string& err) {
  return err.starts_with("failed to handle: ") || err.starts_with("not implemented: ");
}

TEST(PrinterWalk, EveryParserGoldenSourcePrintsOrFailsClearly) {
  const auto root = std::filesystem::path(KUV_TEST_DIR) / ".." / "kuv_parser" / "golden";
  size_t printed = 0;
  size_t failed = 0;
  size_t unparsed = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ts") continue;
    const auto source = kuv_test::golden::read_file(entry.path());
    ASSERT_TRUE(source) << entry.path();
    PrintOptions options;
    options.positions = true;
    const Printed p = print_source(*source, options);
    if (p.err == "the source does not parse\n") {
      ++unparsed;
    } else if (p.err.empty()) {
      ++printed;
    } else {
      ++failed;
      EXPECT_TRUE(clear_failure(p.err)) << entry.path() << ": " << p.err;
    }
  }
  EXPECT_GT(printed + failed, 50u);
  RecordProperty("printed", static_cast<int>(printed));
  RecordProperty("failed", static_cast<int>(failed));
  RecordProperty("unparsed", static_cast<int>(unparsed));
}

// Runs `fn` on a thread with a stack of `bytes`.
void on_stack(size_t bytes, const std::function<void()>& fn) {
  ASSERT_TRUE(kuv_test::run_with_stack(bytes, fn));
}

// A request's worker stack, on which the driver parses and prints.
constexpr size_t kRequestStack = kuv_test::kRequestStack;

using kuv_test::repeat;

// Printing needs far less stack than parsing: it runs on a quarter of a
// request's stack.
TEST(PrinterWalk, DeepestAcceptedNestingPrints) {
  struct Shape {
    std::string_view name;
    std::function<std::string(size_t)> make;
  };
  const std::vector<Shape> shapes = {
      {"blocks", [](size_t n) { return repeat("{", n) + "debugger;" + repeat("}", n); }},
      {"loops", [](size_t n) { return repeat("for (;;) ", n) + "debugger;"; }},
      {"else-if chain", [](size_t n) { return "if (a) ;" + repeat(" else if (a) ;", n); }},
      {"nested ifs", [](size_t n) { return repeat("if (a) ", n) + ";"; }},
      {"binary chain", [](size_t n) { return "a" + repeat(" + a", n) + ";"; }},
      {"assignment chain", [](size_t n) { return repeat("a = ", n) + "a;"; }},
  };
  for (const Shape& shape : shapes) {
    size_t n = 0;
    Parsed parsed;
    on_stack(kRequestStack, [&] {
      n = kuv_test::deepest_parsed(shape.make, 200000);
      parsed = parse_source(shape.make(n));
    });
    ASSERT_TRUE(parsed.module) << shape.name;
    Printed p;
    on_stack(kRequestStack / 4, [&] { p = print_parsed(parsed); });
    EXPECT_EQ(p.err, "") << shape.name << " " << n;
    EXPECT_FALSE(p.kt.empty()) << shape.name;
  }
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
