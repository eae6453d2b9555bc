// Table tests of the Kotlin printer: object literals and property names.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

TEST(ObjectPrint, Forms) {
  const std::vector<Row> rows = {
      // {"dialect source", "Kotlin text\n"},
  };
  if (rows.empty()) GTEST_SKIP() << "no rows yet";
  expect_rows(rows);
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
