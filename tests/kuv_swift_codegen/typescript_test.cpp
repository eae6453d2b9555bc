// Table tests of the Swift printer: types and protocol members, minified.
#include "print_util.hpp"

namespace kuv_swift_codegen::test {
namespace {

TEST(TypesPrint, MinifiedLeavesOutTheFormattingBlanks) {
  PrintOptions minify;
  minify.config.minify = true;
  // Each expected text is exact. Blanks stay after `typealias`, `new` and `protocol`, on both
  // sides of a constraint's colon (`T : B`) and of the one before a call signature's result, but
  // go around `=`, `->`, `|` and `&`.
  expect_rows({{"type F = (a: string) => void;", "typealias F=(_ a:String)->Void;"},
               {"type C = new () => Foo;", "typealias C=new ()=>Foo;"},
               {"type U = A | B & C;", "typealias U=A|B&C;"},
               {"type P<T extends B = D> = T;", "typealias P<T : B=D>=T;"},
               {"interface I { a: string; b(): void; (x: number): I; }",
                "protocol I{var a:String;func b()->Void;(_ x:NSNumber) : I;}"},
               {"let t: [string, number];", "var t:[String,NSNumber];"}},
              minify);
}

}  // namespace
}  // namespace kuv_swift_codegen::test
