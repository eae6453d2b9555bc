// Imports and exports, table-driven: each case is one module, and the
// expectation is its items, one line each, followed by its errors (see
// decl_test_util.hpp for the line format).
#include <gtest/gtest.h>

#include "decl_test_util.hpp"

namespace kuv_parser::decl_test {
namespace {

// The fixture adds no state: it ties the Case parameter to a suite, so that each row of the table
// below runs as a separate test with a name of its own. A row that fails leaves the later rows
// running, and one form can be picked out with a test filter.
class ImportForms : public ::testing::TestWithParam<Case> {};

// The whole result is compared as one string, items first and errors after them, so an item too
// many, an error too many or a different order fails a row just as a wrong name does. A refused
// module gives its fatal line in place of items.
TEST_P(ImportForms, GiveTheExpectedItemsAndErrors) {
  // The source goes into the failure message because the row's name does not show what was parsed,
  // and the spans in both strings can then be counted off in it.
  EXPECT_EQ(outcome(GetParam().source), GetParam().expected) << GetParam().source;
}

// Spans count from the first character of the source and leave the end out. In `import * as ns, {
// a } from "m"`, `import ` takes 7 characters and `* as ns` 7 more, so the refused comma is at
// 14..15. Input that stops too early gets an empty span at its end, 13..13 after `import a from`.
// A recoverable error, such as the doubled `type`, follows its import, while a fatal one stands
// alone. A well-formed import-equals is refused over the whole statement with its semicolon,
// 0..24; a malformed one points at the bad token.
const Case kImportCases[] = {
    {"side_effect", "import \"m\";", "import [] from m\n"},
    {"empty_braces", "import {} from \"m\"", "import [] from m\n"},
    {"default", "import a from \"m\"", "import [default a] from m\n"},
    {"default_and_namespace", "import a, * as ns from \"m\"",
     "import [default a, * as ns] from m\n"},
    {"default_and_named", "import a, { b, c as d, } from 'm'",
     "import [default a, b, c as d] from m\n"},
    {"namespace_then_named_refused", "import * as ns, { a } from \"m\"",
     "fatal: Expected: Expected 'from', got ',' @14..15\n"},
    {"string_name_renamed", "import { \"a-b\" as ab } from \"m\"",
     "import [\"a-b\" as ab] from m\n"},
    {"string_name_alone", "import { \"a-b\" } from \"m\"",
     "fatal: ImportBindingIsString: A string literal cannot be used as an imported binding.\n"
     "- Did you mean `import { \"a-b\" as foo }`? @9..14\n"},
    {"default_keyword_alone", "import { default } from \"m\"",
     "fatal: ReservedWordInImport: cannot import as reserved word @9..16\n"},
    {"default_keyword_renamed", "import { default as d } from \"m\"",
     "import [default as d] from m\n"},
    {"keyword_names_renamed", "import { if as a, class as b } from \"m\"",
     "import [if as a, class as b] from m\n"},
    // The `type` word: a modifier, a name, or both.
    {"type_as_default_name", "import type from \"m\"", "import [default type] from m\n"},
    {"type_default_then_named", "import type, { a } from \"m\"",
     "import [default type, a] from m\n"},
    {"type_only_default", "import type X from \"m\"", "import type [default X] from m\n"},
    {"type_only_named", "import type { A } from \"m\"", "import type [A] from m\n"},
    {"type_only_namespace", "import type * as N from \"m\"", "import type [* as N] from m\n"},
    {"type_modifier", "import { type A, B as C } from \"m\"", "import [type A, B as C] from m\n"},
    {"type_modifier_renamed", "import { type A as B } from \"m\"", "import [type A as B] from m\n"},
    {"type_twice", "import type { type A } from \"m\"",
     "import type [type A] from m\n"
     "TS2206: The 'type' modifier cannot be used on a named import when 'import type' is used on "
     "its import "
     "statement. @14..18\n"},
    {"type_as", "import { type as } from \"m\"", "import [type as] from m\n"},
    {"type_as_as", "import { type as as } from \"m\"", "import [type as as] from m\n"},
    {"type_as_as_x", "import { type as as x } from \"m\"", "import [type as as x] from m\n"},
    {"type_as_x", "import { type as x } from \"m\"", "import [type as x] from m\n"},
    {"type_alone", "import { type } from \"m\"", "import [type] from m\n"},
    // Assertions only on the source's line.
    {"assertions", "import j from \"./a.json\" assert { type: \"json\" };",
     "import [default j] from ./a.json assert{1}\n"},
    {"assert_on_next_line", "import \"m\"\nassert({})", "import [] from m\nstmt\n"},
    {"same_line_statement", "import a from \"m\" f()",
     "fatal: Expected: Expected ';', got 'f' @18..19\n"},
    {"source_not_string", "import a from m",
     "fatal: Unexpected: Unexpected token `m`. Expected a string literal @14..15\n"},
    {"source_missing", "import a from", "fatal: Eof: Unexpected eof @13..13\n"},
    {"missing_comma_between", "import a b from \"m\"",
     "fatal: Expected: Expected ',', got 'b' @9..10\n"},
    {"unclosed_braces", "import { a from \"m\"",
     "fatal: Expected: Expected ',', got 'from' @11..15\n"},
    {"star_without_as", "import * from \"m\"",
     "fatal: Expected: Expected 'as', got 'from' @9..13\n"},
    // The import-equals form is refused, a malformed one with its own fault.
    {"equals_require", "import x = require(\"m\");",
     "fatal: KUVImportEqualDecl: The syntax is not supported. @0..24\n"},
    {"equals_entity", "import x = A.B.C;",
     "fatal: KUVImportEqualDecl: The syntax is not supported. @0..17\n"},
    {"equals_require_not_string", "import x = require(m)",
     "fatal: Unexpected: Unexpected token `m`. Expected a string literal @19..20\n"},
    {"equals_type", "import type = A;",
     "fatal: KUVImportEqualDecl: The syntax is not supported. @0..16\n"},
};

// GoogleTest appends the name returned here to the test's own name and accepts just letters,
// digits and underscores in it, without repeats inside one table. A new row therefore needs a name
// that is still free among the import cases.
INSTANTIATE_TEST_SUITE_P(Imports, ImportForms, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return case_name(info.param.name); });

// A suite runs its test over each table instantiated for it, so exports have a fixture apart from
// the imports although both test bodies do the same. The suite name then tells the two groups
// apart in reports and filters.
class ExportForms : public ::testing::TestWithParam<Case> {};

// Rows with several items rely on the line order as well: three exported variable statements must
// give three `export decl var` lines, and `export default async` before a line break must give two
// items, the expression `async` and then the function.
TEST_P(ExportForms, GiveTheExpectedItemsAndErrors) {
  EXPECT_EQ(outcome(GetParam().source), GetParam().expected) << GetParam().source;
}

// A word after `export` that starts no declaration falls through to the list form, which then
// misses its `{`: in `export let;` the word sits at 7..10. Line breaks matter by word: `abstract`
// still joins a `class` on the next line, but `async` does not join a `function` there. Names in a
// list depend on what follows the braces: `if` or a string passes as the first name when a source
// follows and is refused without one. An unclosed list is reported at the last token, 9..10 for
// `export { a`, not at the end of the input.
const Case kExportCases[] = {
    // Declarations.
    {"class", "export class C {}", "export decl class C\n"},
    {"function", "export function f(): void {}", "export decl fn f\n"},
    {"async_function", "export async function f(): Promise<void> {}", "export decl fn f\n"},
    {"variables", "export let x = 1, y = 2\nexport const z = 3\nexport var w",
     "export decl var\nexport decl var\nexport decl var\n"},
    {"let_not_a_declaration", "export let;", "fatal: Expected: Expected '{', got 'let' @7..10\n"},
    {"const_enum", "export const enum E { A }", "export decl enum const E {A}\n"},
    {"enum", "export enum E { A = 1, B }", "export decl enum E {A = init, B}\n"},
    {"interface", "export interface I { a: string }", "export decl interface I {prop a:T}\n"},
    {"type_alias", "export type T<A> = A[]", "export decl type T<1>\n"},
    {"abstract_class", "export abstract class C {}", "export decl abstract class C\n"},
    // Kept recoverable errors of a declaration read on a copy.
    {"enum_missing_comma", "export enum E { A B }",
     "export decl enum E {A}\nTS1005: Expected a semicolon @18..18\n"},
    {"enum_numeric_name", "export enum E { 1 = 2 }",
     "export decl enum E {\"1\"(raw \"1\") = init}\nTS2452: An enum member cannot have a numeric "
     "name @16..17\n"},
    {"interface_reserved_name", "export interface string {}",
     "export decl interface string {}\nTS2427: interface name is invalid @17..23\n"},
    // Words that start no declaration after `export`.
    {"declare", "export declare const x: number",
     "fatal: Expected: Expected '{', got 'declare' @7..14\n"},
    {"namespace", "export namespace N {}",
     "fatal: Expected: Expected '{', got 'namespace' @7..16\n"},
    {"module", "export module M {}", "fatal: Expected: Expected '{', got 'module' @7..13\n"},
    // A declaration that fails inside reports its own error, as it does
    // without `export`, not a missing `{` at the word.
    {"interface_failing_inside", "export interface I { a: string b: number }",
     "fatal: Expected: Expected ';', got 'b' @31..32\n"},
    {"enum_failing_inside", "export enum E { A = }",
     "fatal: TS1109: Expression expected @20..21\n"},
    {"type_alias_failing_inside", "export type T = ;",
     "fatal: Unexpected: Unexpected token `;`. Expected an identifier, void, yield, null, await, "
     "break, a string "
     "literal, a numeric literal, true, false, `, -, import, this, typeof, {, [, ( @16..17\n"},
    {"type_alias_without_equals", "export type T number",
     "fatal: Unexpected: Unexpected token `number`. Expected = @14..20\n"},
    {"abstract_class_return_rule", "export abstract class C { m() { return 1 } }",
     "fatal: KUVReturnType: A type annotation is required on a return. @26..42\n"},
    {"abstract_class_definite", "export abstract class C { x!: number }",
     "fatal: KUVDefinite: Definite Assignment Assertions is not supported. @27..28\n"},
    // Without a name after the word, the other export forms decide.
    {"abstract_line_break_class", "export abstract\nclass C {}", "export decl abstract class C\n"},
    {"type_list_after_word", "export type {}", "export type []\n"},
    // Defaults.
    {"default_function", "export default function () {}", "export default fn -\n"},
    {"default_class", "export default class {}", "export default class -\n"},
    {"default_named_class", "export default class C {}", "export default class C\n"},
    {"default_abstract_class", "export default abstract class C {}",
     "export default abstract class C\n"},
    {"default_async_function", "export default async function f() {}",
     "export default async fn f\n"},
    {"default_async_line_break", "export default async\nfunction f() {}",
     "export default expr async\nfn f\n"},
    {"default_interface", "export default interface I {}", "export default interface I\n"},
    {"default_abstract_interface", "export default abstract interface I {}",
     "export default interface I\n"
     "TS1242: `abstract` modifier can only appear on a class or method declaration @15..23\n"},
    {"default_object", "export default { a: 1 }", "export default expr\n"},
    {"default_identifier", "export default a;", "export default expr a\n"},
    {"default_sequence", "export default a, b", "fatal: Expected: Expected ';', got ',' @16..17\n"},
    // Lists and re-exports.
    {"list", "export { a, b as c, d as \"e-f\" }", "export [a, b as c, d as \"e-f\"]\n"},
    {"list_empty", "export {};", "export []\n"},
    {"list_keywords", "export { a as default, default as b } from \"m\"",
     "export [a as default, default as b] from m\n"},
    {"list_string_without_from", "export { \"a\" }",
     "fatal: ExportBindingIsString: A string literal cannot be used as an exported binding without "
     "`from`. "
     "@9..12\n"},
    {"list_string_with_from", "export { \"a\" } from \"m\"", "export [\"a\"] from m\n"},
    // Without `from`, a name before `as` refers to a local binding.
    {"list_keyword_without_from", "export { if }", "fatal: ExpectedIdent: Expected ident @9..11\n"},
    {"list_default_without_from", "export { a, default }",
     "fatal: ExpectedIdent: Expected ident @12..19\n"},
    {"list_strict_reserved_without_from", "export { let as b }",
     "fatal: ExpectedIdent: Expected ident @9..12\n"},
    {"list_keyword_with_from", "export { if } from \"m\"", "export [if] from m\n"},
    {"list_keyword_as_public_name", "export { a as if, b as default }",
     "export [a as if, b as default]\n"},
    {"list_then_statement", "export { a } f()", "export [a]\nstmt\n"},
    {"list_assertions", "export { a } from \"m\" assert { type: \"json\" }",
     "export [a] from m assert{1}\n"},
    {"list_trailing_comma", "export { a, }", "export [a]\n"},
    {"list_unclosed", "export { a", "fatal: Expected: Expected ',', got '<eof>' @9..10\n"},
    {"all", "export * from \"m\"", "export all from m\n"},
    {"all_as_namespace", "export * as ns from \"m\"", "export [* as ns] from m\n"},
    {"all_as_string", "export * as \"a b\" from \"m\"", "export [* as \"a b\"] from m\n"},
    {"all_as_without_from", "export * as ns;",
     "fatal: Expected: Expected 'from', got ';' @14..15\n"},
    {"all_same_line", "export * from \"m\" x", "fatal: Expected: Expected ';', got 'x' @18..19\n"},
    // The type modifier.
    {"type_list", "export type { T }", "export type [T]\n"},
    {"type_modifier", "export { type T, U }", "export [type T, U]\n"},
    {"type_twice", "export type { type T }",
     "export type [type T]\n"
     "TS2207: The 'type' modifier cannot be used on a named export when 'export type' is used on "
     "its export "
     "statement. @14..18\n"},
    {"type_as", "export { type as }", "export [type as]\n"},
    {"type_as_as", "export { type as as }", "export [type as as]\n"},
    {"type_as_as_b", "export { type as as b }", "export [type as as b]\n"},
    {"type_as_b", "export { type as b }", "export [type as b]\n"},
    {"type_star", "export type * from \"m\"",
     "export all from m\nTS1383: Only named exports may use 'export type'. @0..11\n"},
    // TypeScript-only forms.
    {"assignment", "export = foo;", "export =\n"},
    {"as_namespace", "export as namespace Lib;", "export as namespace Lib\n"},
    {"as_without_namespace", "export as Lib;",
     "fatal: Expected: Expected 'namespace', got 'Lib' @10..13\n"},
    {"import_equals", "export import A = B.C;",
     "fatal: KUVImportEqualDecl: The syntax is not supported. @0..22\n"},
    {"import_type_equals", "export import type A = B;",
     "fatal: KUVImportEqualDecl: The syntax is not supported. @0..25\n"},
    {"nothing", "export", "fatal: Eof: Unexpected eof @6..6\n"},
};

// Several names, such as type_twice and type_as, occur in both tables. That is allowed, as the
// instantiation prefix and the suite name come before the row's name and keep the full test names
// apart; two equal names inside kExportCases would clash.
INSTANTIATE_TEST_SUITE_P(Exports, ExportForms, ::testing::ValuesIn(kExportCases),
                         [](const auto& info) { return case_name(info.param.name); });

// The same exported enum read on the copy and directly: the errors recorded
// inside the copy are kept, exactly as for the plain declaration.
TEST(ModuleItems, ExportedEnumKeepsTheErrorsOfThePlainEnum) {
  // The enum without `export` is the reference. Its members lack a comma, so an error is recorded
  // at `B` and the printed enum has `A` alone, which gives the comparison both an item and an
  // error to keep.
  const std::string plain = outcome("enum E { A B }");
  // An error recorded during the attempt on a copy has to reach the caller's list once the attempt
  // succeeds, or the enum would lose a member with no error to tell of it.
  const std::string exported = outcome("export enum E { A B }");
  // Asserted, so that the test stops here if the plain enum itself changes, as the comparison
  // below would then prove nothing. The error has an empty span at 11, where `B` begins: `enum E {
  // A ` is 11 characters long.
  ASSERT_EQ(plain, "enum E {A}\nTS1005: Expected a semicolon @11..11\n");
  // The word `export` and its space add 7 characters, which moves the error from 11 to 18 and
  // changes nothing else about it. An error line that came out twice would fail here too.
  EXPECT_EQ(exported, "export decl enum E {A}\nTS1005: Expected a semicolon @18..18\n");
}

}  // namespace
}  // namespace kuv_parser::decl_test
