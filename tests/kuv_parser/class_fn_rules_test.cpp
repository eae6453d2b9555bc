// Functions and classes through the module entry point: the return
// annotation rule, the getter and constructor rules, and the recorded errors
// of class heads and members, each with its exact message and span.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

// Runs a table of small sources through the parser and compares everything it reports, messages
// and spans included, with the row's expectation. A row goes from kCases through ValuesIn into its
// own run of ReportsExactly, which checks the error text and whether the parse still succeeded. An
// empty expectation is a check too: it says that a source close to a refused one is accepted. A
// last test parses unannotated sources as ECMAScript, where the return and getter rules must stay
// silent.
struct Case {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  std::string_view name;
  // Spans in the expectation count from zero at the first character of this text, with an
  // exclusive end. ReturnLiteral is 25 characters long and the whole function is reported, hence
  // 0..25. A line break counts as one character, which puts the constructor of
  // CtorSignatureNewLine at 12..23.
  std::string_view source;
  // The fatal error (first, "fatal: "-prefixed) and the recorded errors, one
  // per line; "<any fatal>\n" where only the failure itself matters.
  std::string_view errors;
};

// Neighbouring rows differ in a detail and together mark where a rule ends. For the return rule,
// the last return standing directly in the body decides: 'return 1; return' passes, 'return;
// return 1' fails, and a return inside an 'if' does not count. An object literal or 'as number'
// passes, while a parenthesised object or 'as const' fails. The getter rule comes second: 'return
// 1' in an unannotated getter gives KUVReturnType, but an object literal gets past that rule and
// gives KUVGetterType.
constexpr Case kCases[] = {
    {"ReturnLiteral", "function f() { return 1 }",
     "fatal: KUVReturnType: A type annotation is required on a return. @0..25\n"},
    {"ReturnParenObject", "function f() { return ({ a: 1 }) }",
     "fatal: KUVReturnType: A type annotation is required on a return. @0..34\n"},
    {"ReturnAsConst", "function f() { return a as const }",
     "fatal: KUVReturnType: A type annotation is required on a return. @0..34\n"},
    {"ReturnArray", "function f() { return [1] }",
     "fatal: KUVReturnType: A type annotation is required on a return. @0..27\n"},
    {"ReturnAsyncFromAsync", "let x; async function f() { return 1 }",
     "fatal: KUVReturnType: A type annotation is required on a return. @7..38\n"},
    {"ReturnValueAfterBareReturn", "function f() { return; return 1 }",
     "fatal: KUVReturnType: A type annotation is required on a return. @0..33\n"},
    {"ReturnStatementsAfterIt", "function f() { return 1; g() }",
     "fatal: KUVReturnType: A type annotation is required on a return. @0..30\n"},
    {"ReturnInnerFunction", "function f() { function g() { return 1 } }",
     "fatal: KUVReturnType: A type annotation is required on a return. @15..40\n"},
    {"ReturnFnExpr", "const f = function () { return 1 };",
     "fatal: KUVReturnType: A type annotation is required on a return. @10..34\n"},
    {"ReturnGenerator", "function* g() { yield 1; return 1 }",
     "fatal: KUVReturnType: A type annotation is required on a return. @0..35\n"},
    {"ReturnMethod", "class A { m() { return 1 } }",
     "fatal: KUVReturnType: A type annotation is required on a return. @10..26\n"},
    {"ReturnStaticMethod", "class A { static m() { return 1 } }",
     "fatal: KUVReturnType: A type annotation is required on a return. @10..33\n"},
    {"ReturnPrivateMethod", "class A { #m() { return 1 } }",
     "fatal: KUVReturnType: A type annotation is required on a return. @10..27\n"},
    {"ReturnObjectLiteral", "function f() { return { a: 1 } }", ""},
    {"ReturnAs", "function f() { return a as number }", ""},
    {"ReturnNested", "function f() { if (c) { return 1 } }", ""},
    {"ReturnLastIsBare", "function f() { while (c) { return 1 } return }", ""},
    {"ReturnBareLast", "function f() { return 1; return }", ""},
    {"ReturnArrow", "const f = () => { return 1 }; const g = () => 1;", ""},
    {"ReturnAnnotated", "function f(): number { return 1 }", ""},
    {"ReturnConstructor", "class A { constructor() { return 1 } }", ""},
    {"ReturnArrowInside", "function f() { const g = () => { return 1 } }", ""},
    {"CtorWithoutBody", "class A { constructor(); }",
     "fatal: KUVConstructor: Constructor implementation is missing. @10..21\n"},
    {"CtorSignatureNewLine", "class A {\n  constructor(a: number)\n  m(): void {}\n}",
     "fatal: KUVConstructor: Constructor implementation is missing. @12..23\n"},
    {"ReadonlyMethod", "class A { readonly m() {} }",
     "fatal: ReadOnlyMethod: A method cannot be readonly @10..20\n"},
    {"ReadonlyGenerator", "class A { readonly *m() {} }",
     "ReadOnlyMethod: A method cannot be readonly @10..21\n"},
    {"AsyncCtor", "class A { async constructor() {} }",
     "fatal: AsyncConstructor: Constructor can't be an async function @16..27\n"},
    {"GetterWithoutType", "class A { get x() {} }",
     "fatal: KUVGetterType: A type annotation is required on a getter. @10..20\n"},
    {"GetterObjectReturn", "class A { get x() { return { a: 1 } } }",
     "fatal: KUVGetterType: A type annotation is required on a getter. @10..37\n"},
    {"GetterReturnRuleFirst", "class A { get x() { return 1 } }",
     "fatal: KUVReturnType: A type annotation is required on a return. @10..30\n"},
    {"GetterAnnotated", "class A { get x(): number { return 1 } }", ""},
    {"GetterParam", "class A { get x(a: number): number { return a } }",
     "GetterParam: A `get` accessor cannot have parameters @10..13\n"},
    {"SetterParams", "class A { set x(a: number, b: number) {} }",
     "SetterParam: A `set` accessor must have exactly one parameter @10..13\n"},
    {"SetterRest", "class A { set x(...v: number[]) {} }",
     "RestPatInSetter: Rest pattern is not allowed in setter @16..30\n"},
    {"FieldNamedConstructor", "class A { constructor = 1 }",
     "fatal: PropertyNamedConstructor: Classes may not have a non-static field named 'constructor' "
     "@10..21\n"},
    {"StaticFieldNamedConstructor", "class A { static 'constructor' = 1 }",
     "fatal: PropertyNamedConstructor: Classes may not have a non-static field named 'constructor' "
     "@17..30\n"},
    {"Definite", "class A { x!: number }",
     "fatal: KUVDefinite: Definite Assignment Assertions is not supported. @11..12\n"},
    {"ReservedClassName", "class string {}", "TS2414: Invalid class name @6..12\n"},
    {"ExtendsTwo", "class A extends B, C {}",
     "TS1174: Classes can only extend a single class @19..20\n"},
    {"ExtendsTwice", "class A extends B extends C {}",
     "TS1172: `extends` clause already seen. @18..25\n"},
    {"ImplementsThenExtends", "class A implements I extends B {}",
     "TS1173: 'extends' clause must precede 'implements' clause. @21..28\n"},
    {"ImplementsTwice", "class A extends B implements I implements J {}",
     "TS1175: `implements` clause already seen @31..41\n"},
    {"TwoConstructors", "class A { constructor() {} constructor() {} }",
     "DuplicateConstructor: A class can only have one constructor @27..43\n"},
    {"AbstractOutsideAbstractClass", "class A { abstract m(): void }",
     "TS1244: Abstract methods can only appear within an abstract class. @10..28\n"},
    {"AbstractWithBody", "class A { abstract m(): void {} }",
     "TS1245: Abstract method cannot have an implementation. @10..31\nTS1244: Abstract methods can "
     "only appear within an abstract class. @10..31\n"},
    {"AbstractFieldInit", "class A { abstract x = 1 }",
     "TS1267: Abstract property cannot have an initializer. @10..24\nTS1244: Abstract methods can "
     "only appear within an abstract class. @10..24\n"},
    {"MissingSemicolon", "class A { x = 1 y = 2 }", "TS1005: Expected a semicolon @16..17\n"},
    {"OverrideTwice", "class B {} class A extends B { override override m(): void {} }",
     "TS1030: 'override' modifier already seen. @40..48\n"},
    {"ReadonlyTwice", "class A { readonly readonly x: number }",
     "TS1030: 'readonly' modifier already seen. @19..27\n"},
    {"AbstractTwice", "abstract class A { abstract abstract m(): void }",
     "TS1030: 'abstract' modifier already seen. @28..36\n"},
    {"PublicTwice", "class A { public public m(): void {} }",
     "TS1030: 'public' modifier already seen. @17..23\n"},
    {"PrivateTwice", "class A { private private x: number }",
     "TS1030: 'private' modifier already seen. @18..25\n"},
    {"DeclareTwice", "class A { declare declare x: number }",
     "TS1030: 'declare' modifier already seen. @18..25\n"},
    {"DeclareAfterAccessibilityTwice", "class A { public declare declare x: number }",
     "TS1030: 'declare' modifier already seen. @25..32\n"},
    {"ParamPropReadonlyTwice", "class A { constructor(readonly readonly x: number) {} }",
     "TS1030: 'readonly' modifier already seen. @31..39\n"},
    {"ParamPropPublicTwice", "class A { constructor(public public x: number) {} }",
     "TS1030: 'public' modifier already seen. @29..35\n"},
    {"ParamPropOverrideTwice",
     "class B {} class A extends B { constructor(override override x: number) { super() } }",
     "TS1030: 'override' modifier already seen. @52..60\n"},
    // A repeated word that no member or parameter follows is the name.
    {"PropertyNamedPublic", "class A { public public; private private = 1 }", ""},
    {"PropertyNamedDeclare", "class A { declare declare: number }", ""},
    {"ParamPropNamedReadonly", "class A { constructor(readonly readonly: number) {} }", ""},
    // The dialect reads a second `static` as the first.
    {"StaticTwice", "class A { static static m(): void {} }", ""},
    {"CtorTypeParams", "class A { constructor<T>() {} }",
     "TS1092: Type parameters cannot appear on a constructor declaration @22..23\n"},
    {"CtorEmptyTypeParams", "class A { constructor<>() {} }",
     "TS1098: Type parameter list cannot be empty @21..23\nTS1092: Type parameters cannot appear "
     "on a constructor declaration @22..23\n"},
    {"CtorReturnType", "class A { constructor(): void {} }",
     "TS1093: Type annotation cannot appear on a constructor declaration @25..29\n"},
    {"StaticCtor", "class A { static constructor() {} }",
     "TS1089: 'static' modifier cannot appear on a constructor declaration @10..16\n"},
    {"GeneratorCtor", "class A { *constructor() {} }",
     "GeneratorConstructor: A constructor cannot be generator @10..22\n"},
    {"AccessorCtor", "class A { get constructor(): number { return 1 } }",
     "ConstructorAccessor: Class constructor can't be an accessor. @10..13\n"},
    {"PrivateCtor", "class A { #constructor() {} }",
     "PrivateConstructor: Classes can't have a private field named '#constructor'. @10..22\n"},
    {"UnclosedClass", "class A {", "Expected: Expected '}', got '<eof>' @8..9\n"},
    {"NoMemberForm", "class A { x y }",
     "fatal: Unexpected: Unexpected token `y`. Expected * for generator, private key, identifier "
     "or async @12..13\n"},
    {"PublicStaticBlock", "class A { public static {} }",
     "TS1184: Modifiers cannot appear here @24..25\n"},
    {"FnOverload", "function f(a: string): void;\nfunction f(a: string): void {}", ""},
    {"FnOverloadInitializer", "function f(a: number = 1): void;",
     "TS2371: A parameter initializer is only allowed in a function or constructor implementation "
     "@11..24\n"},
    {"FnExprWithoutBody", "const f = function ()\nlet x",
     "fatal: Unexpected: Unexpected token `let`. Expected { @22..25\n"},
    {"FnDeclWithoutName", "function () {}", "<any fatal>\n"},
    {"UseStrictNonSimple", "function f([a]: number[]) { g(); 'use strict' }",
     "IllegalLanguageModeDirective: Illegal 'use strict' directive in function with non-simple "
     "parameter list. @33..45\n"},
    // Index signatures in a class body read like those of a type literal.
    {"IndexSignature", "class A { static readonly [k: string]: number\n x = 1 }", ""},
    {"IndexSignatureTwoParameters", "class A { [a, b]: T }",
     "TS1096: An index signature must have exactly one parameter @11..12\n"},
    {"IndexSignatureNoSeparator", "class A { [k: string]: T x }",
     "fatal: Expected: Expected ';', got 'x' @25..26\n"},
    {"IndexSignatureLexingError", "class A { [1e: T] }",
     "fatal: ExpectedDigit: Expected a decimal digit @13..13\n"},
};

// Adds nothing to the googletest base and only carries a Case to the test body. The ECMAScript
// test below needs another suite name, since googletest does not let TEST and TEST_P share one.
class ClassFnRules : public testing::TestWithParam<Case> {};

// Each row is a test of its own, so a failing row does not hide the others. The EXPECT checks let
// one run report both a wrong text and a wrong outcome.
TEST_P(ClassFnRules, ReportsExactly) {
  const Case& c = GetParam();
  const Parsed parsed = parse(c.source);
  // The placeholder has to be caught before the exact comparison. It is no real error text and
  // lacks the 'fatal: ' prefix, so without this branch the row would fail the text check and then
  // be expected to parse. FnDeclWithoutName uses it.
  if (c.errors == "<any fatal>\n") {
    EXPECT_FALSE(parsed.ok()) << c.source;
    return;
  }
  // Compares the full text, so a missing, extra or reordered error fails the row, as does a span
  // off by one. AbstractWithBody, for example, needs TS1245 before TS1244, although both cover
  // 10..31.
  EXPECT_EQ(parsed.errors(), c.errors) << c.source;
  // Recorded errors leave the parse with a result; a fatal one does not. The fatal error comes
  // first in the text, so the prefix is enough to tell. The same ReadOnlyMethod message is fatal
  // for 'readonly m()', where ok() must be false, but merely recorded for 'readonly *m()', where
  // ok() must be true.
  EXPECT_EQ(parsed.ok(), !c.errors.starts_with("fatal: ")) << c.source;
}

// ValuesIn takes the whole array, so a new row in kCases needs no change here. The resulting names
// look like Cases/ClassFnRules.ReportsExactly/ReturnLiteral and can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, ClassFnRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // Without this function googletest would number the rows, and inserting
                           // one would shift the names after it.
                           return std::string(info.param.name);
                         });

// The dialect's rules hold under TypeScript only.
TEST(ClassFnRulesEcmaScript, ReturnAndGetterRulesDoNotApply) {
  // The first two sources also stand in the table above, as ReturnLiteral and
  // GetterReturnRuleFirst, where both are fatal; only the syntax differs here.
  for (std::string_view source :
       {"function f() { return 1 }", "class A { get x() { return 1 } }",
        "class A { m() { return [1] } }", "const o = { m() { return 1 } }"}) {
    const Parsed parsed = parse(source, Mode::Module, es());
    // An empty text covers both outcomes: a fatal error would show up in it with its prefix and a
    // recorded one as a plain line, so ok() needs no check of its own.
    EXPECT_EQ(parsed.errors(), "") << source;
  }
}

}  // namespace
}  // namespace kuv_parser::stmt_test
