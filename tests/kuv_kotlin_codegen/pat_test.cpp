// Table tests of the Kotlin printer: patterns.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

TEST(PatPrint, Forms) {
  expect_rows({
      {"let { a: { b } } = c;", "var { a: { b  }  } = c;\n"},
      {"let [[a], { b }] = c;", "var [[a], { b  }] = c;\n"},
      {"let { a = f(1), ...r } = c;", "var { a =f(1) , ...r } = c;\n"},
      {"for (const [k, v] of m) {\n}", "for (val [k, v] of m){}\n"},
      {"let [, a] = b;", "var [, a] = b;\n"},
      {"let { val, when: is } = c;", "var { `val` , `when`: `is`  } = c;\n"},
  });
}

// The type follows the name, and an optional binding's "?" follows the type.
TEST(PatPrint, TypedBindings) {
  expect_rows({
      {"let a: string = \"x\";", "var a: String = \"x\";\n"},
      {"(a?: string, b: number) => a;", "fun(a: String?, b: Number)a;\n"},
      {"(a?) => a;", "fun(a)a;\n"},
  });
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
