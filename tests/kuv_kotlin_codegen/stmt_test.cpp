// Table tests of the Kotlin printer: statements.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

TEST(StmtPrint, Forms) {
  expect_rows({
      {"debugger;", "debugger;\n"},
      {";", ";\n"},
  });
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
