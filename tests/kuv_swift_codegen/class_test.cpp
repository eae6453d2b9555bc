// Table tests of the Swift printer: classes, functions and the emitter's
// context flags (setters, escaping parameters, type-alias classes).
#include "print_util.hpp"

namespace kuv_swift_codegen::test {
namespace {

// Moves the class's getter and setter methods of property `x` into the
// property's accessor slots, as the dialect's class pass does.
void into_accessor_slots(kuv_ast::Module& module) {
  auto& stmt = std::get<kuv_ast::Stmt>(module.body.front());
  auto& cls = *std::get<kuv_ast::ClassDecl>(std::get<kuv_ast::Decl>(stmt)).class_;
  std::vector<kuv_ast::ClassMember> rest;
  std::vector<kuv_ast::ClassMethod> accessors;
  for (auto& member : cls.body) {
    if (std::holds_alternative<kuv_ast::ClassProp>(member)) {
      rest.push_back(std::move(member));
    } else if (auto* m = std::get_if<kuv_ast::ClassMethod>(&member)) {
      accessors.push_back(std::move(*m));
    }
  }
  auto* prop = &std::get<kuv_ast::ClassProp>(rest.front());
  for (auto& m : accessors) {
    (m.kind == kuv_ast::MethodKind::Getter ? prop->getter : prop->setter) = std::move(m);
  }
  cls.body = std::move(rest);
}

TEST(ClassPrint, PropertyAccessorsPrintInBracesWithABareSetterParameter) {
  PrintOptions options;
  options.edit = into_accessor_slots;
  expect_rows({{"class A {\n  x: number;\n  get x(): number {\n    return 1;\n  }\n"
                "  set x(@argumentLabel(\"to\") v?: number) {\n    y = v;\n  }\n}",
                "class A {\n    var x: NSNumber{\n        get{\n            return 1;\n        }\n"
                "        set(v) {\n            y = v;\n        }\n    }\n}\n"},
               {"class A {\n  x: number;\n  get x(): number {\n    return 1;\n  }\n}",
                "class A {\n    var x: NSNumber{\n        get{\n            return 1;\n        }\n"
                "    }\n}\n"}},
              options);
}

TEST(ClassPrint, EscapingStaysOnUntilATypedBindingTakesIt) {
  PrintOptions options;
  // Parameters must be typed in the dialect: drop the first one's type to
  // see the flag travel to the next typed binding.
  options.edit = [](kuv_ast::Module& module) {
    auto& stmt = std::get<kuv_ast::Stmt>(module.body.front());
    auto& fn = *std::get<kuv_ast::FnDecl>(std::get<kuv_ast::Decl>(stmt)).function;
    std::get<kuv_ast::BindingIdent>(fn.params.front().pat).type_ann.reset();
  };
  expect_rows({{"function f(@escaping a: () => void, b: () => void, c: () => void): void {}",
                "func f(_ a, _ b:@escaping () -> Void, _ c: () -> Void) -> Void {}\n"}},
              options);
}

TEST(ClassPrint, TypeAliasModeEndsWithItsClass) {
  // A class expression inside a type-alias class turns the mode off when it ends.
  expect_rows({{"@TypeAlias\nclass A {\n  a: boolean;\n  k = class {};\n  b: boolean;\n}",
                "class A {\n    var a: Bool = false;\n    var k = class {\n    };\n"
                "    var b: Bool;\n}\n"}});
}

// A type-alias class's properties need a start: false for booleans, none for
// an optional (the Nullable pass's marker: nil), and "!" for the rest.
TEST(ClassPrint, TypeAliasPropertyStarts) {
  expect_rows(
      {{"@TypeAlias\nclass A {\n  a: string;\n  b: Nullable<string>;\n  c: boolean;\n"
        "  d: Nullable<string> = 'x';\n  e?: string;\n}",
        "class A {\n    var a: String!;\n    var b: String?;\n    var c: Bool = false;\n"
        "    var d: String? = \"x\";\n    var e: String?;\n}\n"}});
}

TEST(ClassPrint, StaticSpacingByKind) {
  PrintOptions minify;
  minify.config.minify = true;
  // The blank after "static" is optional only for a plain, non-async method
  // that is a generator or whose key does not start with a letter or digit.
  expect_rows(
      {{"class A { static m(): void {} }", "class A{static func m()->Void{}}"},
       {"class A { static *g(): void {} }", "class A{staticfunc *g()->Void{}}"},
       {"class A { static \"k\"(): void {} }", "class A{staticfunc \"k\"()->Void{}}"},
       {"class A { static async \"k\"(): void {} }", "class A{static func \"k\"() async->Void{}}"}},
      minify);
}

TEST(ClassPrint, DecoratorObjectArgumentsAndTheThrowsMarker) {
  expect_rows(
      {{"@Component({ name: \"x\", size: 2 })\n@throws\nclass A {\n  @throws\n  m(): void {}\n}",
        "@Component( name = \"x\", size = 2 )\n@throws\nclass A {\n"
        "    func m() throws -> Void {}\n}\n"}});
}

}  // namespace
}  // namespace kuv_swift_codegen::test
