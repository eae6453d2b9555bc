// Table tests of the Kotlin printer: patterns.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

TEST(PatPrint, Forms) {
  const std::vector<Row> rows = {
      // {"dialect source", "Kotlin text\n"},
  };
  if (rows.empty()) GTEST_SKIP() << "no rows yet";
  expect_rows(rows);
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
