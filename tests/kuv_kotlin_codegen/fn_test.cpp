// Table tests of the Kotlin printer: functions, parameters and decorators.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

// Every function body prints its returns for its own kind: "return@async"
// in an async body, plain "return" in a function (or method, constructor,
// accessor) nested in one, and the label again after the nested function.
TEST(FnPrint, ReturnsNameTheirOwnBody) {
  expect_rows({
      {"async function f(): Promise<number> { function g(): number { return 1; } return 2; }",
       "suspend fun f(): Promise<Number> = CoroutineScope(Dispatchers.Default).async {\n"
       "    fun g(): Number {\n"
       "        return 1;\n"
       "    }\n"
       "    return@async 2;\n"
       "}\n"},
      {"async function f(): Promise<number> { const g = async function (): Promise<number> "
       "{ return 1; }; return 2; }",
       "suspend fun f(): Promise<Number> = CoroutineScope(Dispatchers.Default).async {\n"
       "    val g = suspend fun(): Promise<Number> = CoroutineScope(Dispatchers.Default).async {\n"
       "        return@async 1;\n"
       "    }\n"
       "    ;\n"
       "    return@async 2;\n"
       "}\n"},
      {"function f(): number { const g = async function (): Promise<void> { return; }; return 2; }",
       "fun f(): Number {\n"
       "    val g = suspend fun(): Promise<Unit> = CoroutineScope(Dispatchers.Default).async {\n"
       "        return@async;\n"
       "    }\n"
       "    ;\n"
       "    return 2;\n"
       "}\n"},
      {"async function f(): Promise<void> { class C { constructor() { return; } "
       "m(): void { return; } get g(): Int { return 1; } static { a; } } return; }",
       "suspend fun f(): Promise<Unit> = CoroutineScope(Dispatchers.Default).async {\n"
       "    open class C {\n"
       "        constructor(){\n"
       "            return;\n"
       "        }\n"
       "        open fun m(): Unit {\n"
       "            return;\n"
       "        }\n"
       "        open fun get g(): Int {\n"
       "            return 1;\n"
       "        }\n"
       "        init {\n"
       "            a;\n"
       "        }\n"
       "    }\n"
       "    return@async;\n"
       "}\n"},
  });
}

// A decorator call whose first argument is an object literal prints that
// literal (and any other in the call) as named arguments.
TEST(FnPrint, DecoratorObjectArguments) {
  expect_rows({
      {"@A({ x: 1 }, { y: 2 }) class C {}", "@A( x = 1 ,  y = 2 )\nopen class C {\n}\n"},
      {"class C { m(@P({ x: 1 }) a: Int): void {} }",
       "open class C {\n    open fun m(\n    @P( x = 1 )\n    a: Int): Unit {}\n}\n"},
  });
}

TEST(FnPrint, Minified) {
  PrintOptions options;
  options.config.minify = true;
  expect_rows({{"const f = function (a: Int, b: Int): Int { return a; };",
                "val f=fun(a:Int,b:Int):Int{return a;};"}},
              options);
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
