/*
 * Pins down the parser's error values from the bare kind up to the diagnostic shown to users. Two
 * tables fix the tag, message and debug text of each kind, one for kinds with constant text and
 * one for kinds that carry data. The next tests cover Error, which joins a kind to a span and may
 * wrap another Error under a label, and RecordedErrors, which holds back errors that matter only
 * in module code until they are released. The last tests turn an Error into a diagnostic builder,
 * which consumes the error and reports nothing until it is emitted. The message texts and tags are
 * compared exactly, so rewording or reordering the catalogue means changing the tables too.
 */
#include "kuv_parser/error.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kuv_parser {
namespace {

using kuv_common::BytePosition;

// Shortens the many spans below, given as byte offsets. The order of the two arguments doesn't
// matter for the result: ErrorRecord.DebugFormShowsSpanAndKind passes (4, 2) and expects 2..4.
SourceSpan sp(uint32_t lo, uint32_t hi) { return SourceSpan(BytePosition(lo), BytePosition(hi)); }

// A row for a kind that needs no data, so the enumerator alone is enough to build the error and
// its message is one constant text.
struct FixedCase {
  SyntaxError::Kind kind;
  // Follows the order of the catalogue, not the number in the name: TS1093 has tag 148, after
  // TS1185 with 147. The gaps in this column, such as 18, 24 and 28, belong to the kinds with data
  // in the second table, and together the two tables cover 0 to 203.
  int tag;
  // Serves as the expected name, as the expected debug text and as the label in failure messages.
  const char* name;
  const char* message;
};

// Every kind without framed data: tag, name and message as users see them.
const FixedCase kFixed[] = {
    {SyntaxError::Eof, 0, "Eof", "Unexpected eof"},
    {SyntaxError::DeclNotAllowed, 1, "DeclNotAllowed", "Declaration is not allowed"},
    {SyntaxError::PrivateNameInInterface, 2, "PrivateNameInInterface",
     "private names are not allowed in interface"},
    {SyntaxError::InvalidSuperCall, 3, "InvalidSuperCall", "Invalid `super()`"},
    {SyntaxError::InvalidSuper, 4, "InvalidSuper", "Invalid access to super"},
    {SyntaxError::InvalidSuperPrivateName, 5, "InvalidSuperPrivateName",
     "Index super with private name is not allowed"},
    {SyntaxError::InvalidNewTarget, 6, "InvalidNewTarget",
     "'new.target' is only allowed in the body of a function declaration, function expression, or "
     "class."},
    {SyntaxError::InvalidImport, 7, "InvalidImport", "Import is not allowed here"},
    {SyntaxError::ArrowNotAllowed, 8, "ArrowNotAllowed", "An arrow function is not allowed here"},
    {SyntaxError::ExportNotAllowed, 9, "ExportNotAllowed", "`export` is not allowed here"},
    {SyntaxError::GetterSetterCannotBeReadonly, 10, "GetterSetterCannotBeReadonly",
     "A getter or a setter cannot be readonly"},
    {SyntaxError::GetterParam, 11, "GetterParam", "A `get` accessor cannot have parameters"},
    {SyntaxError::SetterParam, 12, "SetterParam",
     "A `set` accessor must have exactly one parameter"},
    {SyntaxError::TopLevelAwait, 13, "TopLevelAwait",
     "top level await requires target to es2017 or higher and topLevelAwait:true for ecmascript"},
    {SyntaxError::TopLevelAwaitInScript, 14, "TopLevelAwaitInScript",
     "top level await is only allowed in module"},
    {SyntaxError::LegacyDecimal, 15, "LegacyDecimal",
     "Legacy decimal escape is not permitted in strict mode"},
    {SyntaxError::LegacyOctal, 16, "LegacyOctal",
     "Legacy octal escape is not permitted in strict mode"},
    {SyntaxError::InvalidIdentChar, 17, "InvalidIdentChar", "Invalid character in identifier"},
    {SyntaxError::SetterParamRequired, 19, "SetterParamRequired",
     "Setter should have exactly one parameter"},
    {SyntaxError::RestPatInSetter, 20, "RestPatInSetter", "Rest pattern is not allowed in setter"},
    {SyntaxError::UnterminatedBlockComment, 21, "UnterminatedBlockComment",
     "Unterminated block comment"},
    {SyntaxError::UnterminatedStrLit, 22, "UnterminatedStrLit", "Unterminated string constant"},
    {SyntaxError::ExpectedUnicodeEscape, 23, "ExpectedUnicodeEscape", "Expected unicode escape"},
    {SyntaxError::UnterminatedRegExp, 25, "UnterminatedRegExp", "Unterminated regexp literal"},
    {SyntaxError::UnterminatedTpl, 26, "UnterminatedTpl", "Unterminated template"},
    {SyntaxError::IdentAfterNum, 27, "IdentAfterNum", "Identifier cannot follow number"},
    {SyntaxError::InvalidStrEscape, 29, "InvalidStrEscape", "Invalid string escape"},
    {SyntaxError::InvalidUnicodeEscape, 30, "InvalidUnicodeEscape", "Invalid unicode escape"},
    {SyntaxError::NumLitTerminatedWithExp, 32, "NumLitTerminatedWithExp",
     "Expected +, - or decimal digit after e"},
    {SyntaxError::LegacyCommentInModule, 33, "LegacyCommentInModule",
     "Legacy comments cannot be used in module code"},
    {SyntaxError::InvalidIdentInAsync, 35, "InvalidIdentInAsync",
     "`await` cannot be used as an identifier in an async context"},
    {SyntaxError::EvalAndArgumentsInStrict, 36, "EvalAndArgumentsInStrict",
     "'eval' and 'arguments' cannot be used as a binding identifier in strict mode"},
    {SyntaxError::ArgumentsInClassField, 37, "ArgumentsInClassField",
     "'arguments' is only allowed in functions and class methods"},
    {SyntaxError::IllegalLanguageModeDirective, 38, "IllegalLanguageModeDirective",
     "Illegal 'use strict' directive in function with non-simple parameter list."},
    {SyntaxError::Hash, 40, "Hash", "Unexpected token '#'"},
    {SyntaxError::LineBreakInThrow, 41, "LineBreakInThrow", "LineBreak cannot follow 'throw'"},
    {SyntaxError::LineBreakBeforeArrow, 42, "LineBreakBeforeArrow",
     "Unexpected line break between arrow head and arrow"},
    {SyntaxError::ReservedWordInImport, 45, "ReservedWordInImport",
     "cannot import as reserved word"},
    {SyntaxError::AssignProperty, 46, "AssignProperty", "assignment property is invalid syntax"},
    {SyntaxError::AwaitStar, 49, "AwaitStar",
     "await* has been removed from the async functions proposal. Use Promise.all() instead."},
    {SyntaxError::ReservedWordInObjShorthandOrPat, 50, "ReservedWordInObjShorthandOrPat",
     "Cannot use a reserved word as a shorthand property"},
    {SyntaxError::NullishCoalescingWithLogicalOp, 51, "NullishCoalescingWithLogicalOp",
     "Nullish coalescing operator(?\?) requires parens when mixing with logical operators"},
    {SyntaxError::CommaAfterRestElement, 53, "CommaAfterRestElement",
     "Trailing comma isn't permitted after a rest element"},
    {SyntaxError::NonLastRestParam, 54, "NonLastRestParam", "Rest element must be final element"},
    {SyntaxError::SpreadInParenExpr, 55, "SpreadInParenExpr",
     "Parenthesized expression cannot contain spread operator"},
    {SyntaxError::EmptyParenExpr, 56, "EmptyParenExpr", "Parenthesized expression cannot be empty"},
    {SyntaxError::InvalidPat, 57, "InvalidPat", "Not a pattern"},
    {SyntaxError::InvalidExpr, 58, "InvalidExpr", "Not an expression"},
    {SyntaxError::NotSimpleAssign, 59, "NotSimpleAssign", "Cannot assign to this"},
    {SyntaxError::ExpectedIdent, 60, "ExpectedIdent", "Expected ident"},
    {SyntaxError::ExpectedSemi, 61, "ExpectedSemi", "Expected ';' or line break"},
    {SyntaxError::AsyncGenerator, 63, "AsyncGenerator", "An async function cannot be generator"},
    {SyntaxError::NonTopLevelImportExport, 64, "NonTopLevelImportExport",
     "'import', and 'export' are not permitted here"},
    {SyntaxError::ImportExportInScript, 65, "ImportExportInScript",
     "'import', and 'export' cannot be used outside of module code"},
    {SyntaxError::ImportMetaInScript, 66, "ImportMetaInScript",
     "'import.meta' cannot be used outside of module code."},
    {SyntaxError::PatVarWithoutInit, 67, "PatVarWithoutInit",
     "Destructuring bindings require initializers"},
    {SyntaxError::WithInStrict, 68, "WithInStrict",
     "With statement are not allowed in strict mode"},
    {SyntaxError::ReturnNotAllowed, 69, "ReturnNotAllowed", "Return statement is not allowed here"},
    {SyntaxError::TooManyVarInForInHead, 70, "TooManyVarInForInHead",
     "Expected one variable binding"},
    {SyntaxError::VarInitializerInForInHead, 71, "VarInitializerInForInHead",
     "Unexpected initializer in for in/of loop"},
    {SyntaxError::LabelledGeneratorOrAsync, 72, "LabelledGeneratorOrAsync",
     "Generator or async function cannot be labelled"},
    {SyntaxError::LabelledFunctionInStrict, 73, "LabelledFunctionInStrict",
     "Function cannot be labelled in strict mode"},
    {SyntaxError::YieldParamInGen, 74, "YieldParamInGen",
     "'yield' cannot be used as a parameter within generator"},
    {SyntaxError::AwaitParamInAsync, 75, "AwaitParamInAsync",
     "`await` expressions cannot be used in a parameter initializer."},
    {SyntaxError::AwaitForStmt, 76, "AwaitForStmt",
     "for await syntax is valid only for for-of statement"},
    {SyntaxError::AwaitInFunction, 77, "AwaitInFunction",
     "await isn't allowed in non-async function"},
    {SyntaxError::UnterminatedJSXContents, 78, "UnterminatedJSXContents",
     "Unterminated JSX contents"},
    {SyntaxError::EmptyJSXAttr, 79, "EmptyJSXAttr",
     "JSX attributes must only be assigned a non-empty expression"},
    {SyntaxError::InvalidJSXValue, 80, "InvalidJSXValue",
     "JSX value should be either an expression or a quoted JSX text"},
    {SyntaxError::JSXExpectedClosingTagForLtGt, 81, "JSXExpectedClosingTagForLtGt",
     "Expected corresponding JSX closing tag for <>"},
    {SyntaxError::InvalidLeadingDecorator, 83, "InvalidLeadingDecorator",
     "Leading decorators must be attached to a class declaration"},
    {SyntaxError::DecoratorOnExport, 84, "DecoratorOnExport",
     "Using the export keyword between a decorator and a class is not allowed. Please use `export "
     "@dec class` instead."},
    {SyntaxError::TsRequiredAfterOptional, 85, "TsRequiredAfterOptional",
     "A required element cannot follow an optional element."},
    {SyntaxError::TsInvalidParamPropPat, 86, "TsInvalidParamPropPat",
     "Typescript parameter property must be an identifier or assignment pattern"},
    {SyntaxError::SpaceBetweenHashAndIdent, 87, "SpaceBetweenHashAndIdent",
     "Unexpected space between # and identifier"},
    {SyntaxError::AsyncConstructor, 88, "AsyncConstructor",
     "Constructor can't be an async function"},
    {SyntaxError::PropertyNamedConstructor, 89, "PropertyNamedConstructor",
     "Classes may not have a non-static field named 'constructor'"},
    {SyntaxError::PrivateConstructor, 90, "PrivateConstructor",
     "Classes can't have a private field named '#constructor'."},
    {SyntaxError::ConstructorAccessor, 92, "ConstructorAccessor",
     "Class constructor can't be an accessor."},
    {SyntaxError::ReadOnlyMethod, 93, "ReadOnlyMethod", "A method cannot be readonly"},
    {SyntaxError::GeneratorConstructor, 94, "GeneratorConstructor",
     "A constructor cannot be generator"},
    {SyntaxError::DuplicateConstructor, 95, "DuplicateConstructor",
     "A class can only have one constructor"},
    {SyntaxError::TsBindingPatCannotBeOptional, 96, "TsBindingPatCannotBeOptional",
     "A binding pattern parameter cannot be optional in an implementation signature."},
    {SyntaxError::SuperCallOptional, 97, "SuperCallOptional", "Super call cannot be optional"},
    {SyntaxError::OptChainCannotFollowConstructorCall, 98, "OptChainCannotFollowConstructorCall",
     "Constructor in/after an optional chaining is not allowed."},
    {SyntaxError::TrailingCommaInsideImport, 99, "TrailingCommaInsideImport",
     "Trailing comma is disallowed inside import(...) arguments"},
    {SyntaxError::ExportDefaultWithOutFrom, 100, "ExportDefaultWithOutFrom",
     "export default statements required from '...';"},
    {SyntaxError::DotsWithoutIdentifier, 101, "DotsWithoutIdentifier",
     "`...` must be followed by an identifier in declaration contexts"},
    {SyntaxError::NumericSeparatorIsAllowedOnlyBetweenTwoDigits, 102,
     "NumericSeparatorIsAllowedOnlyBetweenTwoDigits",
     "A numeric separator is only allowed between two digits"},
    {SyntaxError::ExportBindingIsString, 104, "ExportBindingIsString",
     "A string literal cannot be used as an exported binding without `from`."},
    {SyntaxError::ConstDeclarationsRequireInitialization, 105,
     "ConstDeclarationsRequireInitialization", "'const' declarations must be initialized"},
    {SyntaxError::UnknownRegExpFlags, 107, "UnknownRegExpFlags",
     "Unknown regular expression flags."},
    {SyntaxError::TS1003, 108, "TS1003", "Expected an identifier"},
    {SyntaxError::TS1005, 109, "TS1005", "Expected a semicolon"},
    {SyntaxError::TS1009, 110, "TS1009", "Trailing comma is not allowed"},
    {SyntaxError::TS1014, 111, "TS1014", "A rest parameter must be last in a parameter list"},
    {SyntaxError::TS1015, 112, "TS1015", "Parameter cannot have question mark and initializer"},
    {SyntaxError::TS1031, 115, "TS1031",
     "`declare` modifier cannot appear on class elements of this kind"},
    {SyntaxError::TS1038, 116, "TS1038",
     "`declare` modifier not allowed for code already in an ambient context"},
    {SyntaxError::TS1042, 117, "TS1042", "`async` modifier cannot be used here"},
    {SyntaxError::TS1047, 118, "TS1047", "A rest parameter cannot be optional"},
    {SyntaxError::TS1048, 119, "TS1048", "A rest parameter cannot have an initializer"},
    {SyntaxError::TS1056, 120, "TS1056",
     "qel.target should be es5 or upper to use getter / setter"},
    {SyntaxError::TS1085, 121, "TS1085",
     "Legacy octal literals are not available when targeting ECMAScript 5 and higher"},
    {SyntaxError::TS1092, 123, "TS1092",
     "Type parameters cannot appear on a constructor declaration"},
    {SyntaxError::TS1096, 124, "TS1096", "An index signature must have exactly one parameter"},
    {SyntaxError::TS1098, 125, "TS1098", "Type parameter list cannot be empty"},
    {SyntaxError::TS1100, 126, "TS1100", "Invalid use of 'arguments' in strict mode"},
    {SyntaxError::TS1102, 127, "TS1102",
     "'delete' cannot be called on an identifier in strict mode"},
    {SyntaxError::TS1105, 128, "TS1105",
     "A 'break' statement can only be used within an enclosing iteration or switch statement"},
    {SyntaxError::TS1106, 129, "TS1106",
     "The left-hand side of a `for...of` statement may not be `async`"},
    {SyntaxError::TS1107, 130, "TS1107", "Jump target cannot cross function boundary"},
    {SyntaxError::TS1109, 131, "TS1109", "Expression expected"},
    {SyntaxError::TS1110, 132, "TS1110", "type expected"},
    {SyntaxError::TS1114, 133, "TS1114", "Duplicate label"},
    {SyntaxError::TS1115, 134, "TS1115",
     "A 'continue' statement can only jump to a label of an enclosing iteration statement"},
    {SyntaxError::TS1116, 135, "TS1116",
     "A 'break' statement can only jump to a label of an enclosing statement"},
    {SyntaxError::TS1123, 136, "TS1123", "Variable declaration list cannot be empty"},
    {SyntaxError::TS1141, 137, "TS1141", "literal in an import type should be string literal"},
    {SyntaxError::TS1162, 138, "TS1162", "An object member cannot be declared optional"},
    {SyntaxError::TS1164, 139, "TS1164", "Computed property names are not allowed in enums"},
    {SyntaxError::TS1171, 140, "TS1171",
     "A comma expression is not allowed in a computed property name"},
    {SyntaxError::TS1172, 141, "TS1172", "`extends` clause already seen."},
    {SyntaxError::TS1173, 142, "TS1173", "'extends' clause must precede 'implements' clause."},
    {SyntaxError::TS1174, 143, "TS1174", "Classes can only extend a single class"},
    {SyntaxError::TS1175, 144, "TS1175", "`implements` clause already seen"},
    {SyntaxError::TS1183, 145, "TS1183",
     "An implementation cannot be declared in ambient contexts"},
    {SyntaxError::TS1184, 146, "TS1184", "Modifiers cannot appear here"},
    {SyntaxError::TS1185, 147, "TS1185", "Merge conflict marker encountered."},
    {SyntaxError::TS1093, 148, "TS1093",
     "Type annotation cannot appear on a constructor declaration"},
    {SyntaxError::TS1196, 149, "TS1196", "Catch clause variable cannot have a type annotation"},
    {SyntaxError::TS1242, 150, "TS1242",
     "`abstract` modifier can only appear on a class or method declaration"},
    {SyntaxError::TS1244, 152, "TS1244",
     "Abstract methods can only appear within an abstract class."},
    {SyntaxError::TS1245, 153, "TS1245", "Abstract method cannot have an implementation."},
    {SyntaxError::TS1267, 154, "TS1267", "Abstract property cannot have an initializer."},
    {SyntaxError::TS1383, 158, "TS1383", "Only named exports may use 'export type'."},
    {SyntaxError::TS2206, 159, "TS2206",
     "The 'type' modifier cannot be used on a named import when 'import type' is used on its "
     "import statement."},
    {SyntaxError::TS2207, 160, "TS2207",
     "The 'type' modifier cannot be used on a named export when 'export type' is used on its "
     "export statement."},
    {SyntaxError::TS2369, 161, "TS2369",
     "A parameter property is only allowed in a constructor implementation"},
    {SyntaxError::TS2371, 162, "TS2371",
     "A parameter initializer is only allowed in a function or constructor implementation"},
    {SyntaxError::TS2406, 163, "TS2406",
     "The left-hand side of an assignment expression must be a variable or a property access."},
    {SyntaxError::TS2410, 164, "TS2410",
     "The 'with' statement is not supported. All symbols in a 'with' block will have type 'any'."},
    {SyntaxError::TS2414, 165, "TS2414", "Invalid class name"},
    {SyntaxError::TS2427, 166, "TS2427", "interface name is invalid"},
    {SyntaxError::TS2452, 167, "TS2452", "An enum member cannot have a numeric name"},
    {SyntaxError::TS2483, 168, "TS2483",
     "The left-hand side of a 'for...of' statement cannot use a type annotation"},
    {SyntaxError::TS2491, 169, "TS2491",
     "The left-hand side of a 'for...in' statement cannot be a destructuring pattern"},
    {SyntaxError::TS2499, 170, "TS2499",
     "An interface can only extend an identifier/qualified-name with optional type arguments."},
    {SyntaxError::TS2703, 171, "TS2703",
     "The operand of a delete operator must be a property reference."},
    {SyntaxError::TS4112, 172, "TS4112",
     "This member cannot have an 'override' modifier because its containing class does not extend "
     "another class."},
    {SyntaxError::TSTypeAnnotationAfterAssign, 173, "TSTypeAnnotationAfterAssign",
     "Type annotations must come before default assignments"},
    {SyntaxError::KUVTaggedTpl, 176, "KUVTaggedTpl", "Tagged Templates is not supported."},
    {SyntaxError::KUVImportDynamic, 177, "KUVImportDynamic", "Dynamic Imports is not supported."},
    {SyntaxError::KUVImportEqualDecl, 178, "KUVImportEqualDecl", "The syntax is not supported."},
    {SyntaxError::KUVImportWithoutSpecifiers, 179, "KUVImportWithoutSpecifiers",
     "The syntax is not supported."},
    {SyntaxError::KUVImportWithType, 180, "KUVImportWithType", "The syntax is not supported."},
    {SyntaxError::KUVImportDefault, 181, "KUVImportDefault", "The syntax is not supported."},
    {SyntaxError::KUVImportWithNamespace, 182, "KUVImportWithNamespace",
     "The syntax is not supported."},
    {SyntaxError::KUVImportSpecifierIsString, 183, "KUVImportSpecifierIsString",
     "The syntax is not supported."},
    {SyntaxError::KUVImportWithAssert, 184, "KUVImportWithAssert", "The syntax is not supported."},
    {SyntaxError::KUVExport, 185, "KUVExport", "The syntax is not supported."},
    {SyntaxError::KUVExportDeclare, 186, "KUVExportDeclare", "`export declare` is not supported."},
    {SyntaxError::KUVExportModule, 187, "KUVExportModule", "`export module` is not supported."},
    {SyntaxError::KUVExportNamespace, 188, "KUVExportNamespace",
     "`export namespace` is not supported."},
    {SyntaxError::KUVExportImport, 189, "KUVExportImport", "`export import` is not supported."},
    {SyntaxError::KUVExportAssignment, 190, "KUVExportAssignment",
     "`export assignment` is not supported."},
    {SyntaxError::KUVExportAsNamespace, 191, "KUVExportAsNamespace",
     "`export as` is not supported."},
    {SyntaxError::KUVExportStar, 192, "KUVExportStar", "`export *` is not supported."},
    {SyntaxError::KUVExportFrom, 193, "KUVExportFrom", "`export from` is not supported."},
    {SyntaxError::KUVDeclare, 194, "KUVDeclare", "`declare` is not supported."},
    {SyntaxError::KUVGlobal, 195, "KUVGlobal", "`global` is not supported."},
    {SyntaxError::KUVSuperClass, 196, "KUVSuperClass",
     "SuperClass only supports Identifier and CallExpression."},
    {SyntaxError::KUVDefinite, 197, "KUVDefinite",
     "Definite Assignment Assertions is not supported."},
    {SyntaxError::KUVParameterType, 198, "KUVParameterType",
     "A type annotation is required on a value parameter."},
    {SyntaxError::KUVConstructor, 199, "KUVConstructor", "Constructor implementation is missing."},
    {SyntaxError::KUVGetterType, 200, "KUVGetterType",
     "A type annotation is required on a getter."},
    {SyntaxError::KUVReturnType, 201, "KUVReturnType",
     "A type annotation is required on a return."},
    {SyntaxError::NestingTooDeep, 202, "NestingTooDeep", "Nesting is too deep"},
    {SyntaxError::UnsupportedSyntax, 203, "UnsupportedSyntax", "Unsupported syntax"},
};

// Walks the constant kinds and checks each of their textual forms. Their debug text is the bare
// name, whereas kinds with data add their fields to it.
TEST(SyntaxErrorCatalogue, FixedKindsHaveTheirTagNameAndMessage) {
  std::set<int> tags;
  for (const auto& c : kFixed) {
    // Relies on the implicit conversion from Kind to SyntaxError, which callers also use when they
    // pass a bare kind to Error.
    SyntaxError e = c.kind;
    EXPECT_EQ(e.tag(), c.tag) << c.name;
    EXPECT_EQ(e.name(), c.name);
    // The message object is kept in a variable because view() may look into it, so the text is
    // read while its owner is still alive.
    auto m = e.msg();
    EXPECT_EQ(m.view(), c.message) << c.name;
    // A kind without data has nothing to insert, so its message must refer to constant text and
    // not to a string built for this one error.
    EXPECT_TRUE(m.is_static()) << c.name;
    EXPECT_EQ(e.debug(), c.name);
    // The set drops repeated values, which lets the size check after the loop detect two rows with
    // the same tag.
    tags.insert(c.tag);
  }
  // Equal sizes prove that no tag occurs twice in the table, not that the table is complete. The
  // fixed count below guards the total: tags run from 0 to 203, which makes 204, so adding a kind
  // fails here until the number is updated, and that is the moment to give the kind its row.
  EXPECT_EQ(tags.size(), std::size(kFixed));
  // The catalogue's kinds, then the system's own two.
  EXPECT_EQ(SyntaxError::kind_count, 204u);
}

// A row for a kind with data. It holds a finished SyntaxError and not a Kind, since the factory
// functions are what put the data in.
struct FramedCase {
  // Tells rows apart in failure output. The tag can't do that, because several rows share one:
  // four digit rows have tag 18 and the character rows all have 28.
  const char* label;
  SyntaxError error;
  int tag;
  // What a user reads. Kinds that carry a span leave it out of this text, for example
  // ExpectedSemiForExprStmt, whose span 0..5 appears only in the debug form.
  std::string message;
  // What a developer reads: the name followed by the data, with named fields in braces, as in
  // `ExpectedDigit { radix: 2 }`, or bare values in parentheses, as in `TS1030("readonly")`.
  std::string debug;
};

// Covers the 25 tags missing from the fixed table, with more than one row where the data selects
// the wording or the escaping.
TEST(SyntaxErrorCatalogue, FramedKindsRenderTheirData) {
  // Wrapped by the last row of the table. Its span 3..4 differs from the label's 1..2, so the
  // debug text shows whether the two have been swapped.
  Error inner(sp(3, 4), SyntaxError::TS1109);
  const FramedCase cases[] = {
      {"binary digit", SyntaxError::expected_digit(2), 18, "Expected a binary digit",
       "ExpectedDigit { radix: 2 }"},
      {"octal digit", SyntaxError::expected_digit(8), 18, "Expected an octal digit",
       "ExpectedDigit { radix: 8 }"},
      {"decimal digit", SyntaxError::expected_digit(10), 18, "Expected a decimal digit",
       "ExpectedDigit { radix: 10 }"},
      {"hex digit", SyntaxError::expected_digit(16), 18, "Expected a hexadecimal digit",
       "ExpectedDigit { radix: 16 }"},
      {"escape in word", SyntaxError::escape_in_reserved_word("while"), 24,
       "Unexpected escape sequence in reserved word: while",
       "EscapeInReservedWord { word: \"while\" }"},
      {"plain char", SyntaxError::unexpected_char(U'@'), 28, "Unexpected character '@'",
       "UnexpectedChar { c: '@' }"},
      {"quote char", SyntaxError::unexpected_char(U'\''), 28, "Unexpected character '\\''",
       "UnexpectedChar { c: '\\'' }"},
      {"backslash", SyntaxError::unexpected_char(U'\\'), 28, "Unexpected character '\\\\'",
       "UnexpectedChar { c: '\\\\' }"},
      {"tab", SyntaxError::unexpected_char(U'\t'), 28, "Unexpected character '\\t'",
       "UnexpectedChar { c: '\\t' }"},
      {"cr", SyntaxError::unexpected_char(U'\r'), 28, "Unexpected character '\\r'",
       "UnexpectedChar { c: '\\r' }"},
      {"lf", SyntaxError::unexpected_char(U'\n'), 28, "Unexpected character '\\n'",
       "UnexpectedChar { c: '\\n' }"},
      {"nul", SyntaxError::unexpected_char(0), 28, "Unexpected character '\\0'",
       "UnexpectedChar { c: '\\0' }"},
      {"double quote unescaped", SyntaxError::unexpected_char(U'"'), 28,
       "Unexpected character '\"'", "UnexpectedChar { c: '\"' }"},
      {"control char", SyntaxError::unexpected_char(0x7), 28, "Unexpected character '\\u{7}'",
       "UnexpectedChar { c: '\\u{7}' }"},
      {"line separator", SyntaxError::unexpected_char(0x2028), 28,
       "Unexpected character '\\u{2028}'", "UnexpectedChar { c: '\\u{2028}' }"},
      {"bom", SyntaxError::unexpected_char(0xFEFF), 28, "Unexpected character '\\u{feff}'",
       "UnexpectedChar { c: '\\u{feff}' }"},
      {"non-ascii printable", SyntaxError::unexpected_char(0x20AC), 28,
       "Unexpected character '\xE2\x82\xAC'", "UnexpectedChar { c: '\xE2\x82\xAC' }"},
      {"astral printable", SyntaxError::unexpected_char(0x1F600), 28,
       "Unexpected character '\xF0\x9F\x98\x80'", "UnexpectedChar { c: '\xF0\x9F\x98\x80' }"},
      {"bad escape", SyntaxError::bad_character_escape_sequence("4 hex characters"), 31,
       "Bad character escape sequence, expected 4 hex characters",
       "BadCharacterEscapeSequence { expected: \"4 hex characters\" }"},
      {"strict ident", SyntaxError::invalid_ident_in_strict("static"), 34,
       "`static` cannot be used as an identifier in strict mode",
       "InvalidIdentInStrict(\"static\")"},
      {"unary in exp", SyntaxError::unary_in_exp("-a", sp(1, 3)), 39,
       "'**' cannot be applied to unary/await expression.",
       "UnaryInExp { left: \"-a\", left_span: 1..3 }"},
      {"unexpected", SyntaxError::unexpected("=>", "identifier or string"), 43,
       "Unexpected token `=>`. Expected identifier or string",
       "Unexpected { got: \"=>\", expected: \"identifier or string\" }"},
      {"suggestions", SyntaxError::unexpected_token_with_suggestions({"`{'>'}`", "`&gt;`"}), 44,
       "Unexpected token. Did you mean `{'>'}` or `&gt;`?",
       "UnexpectedTokenWithSuggestions { candidate_list: [\"`{'>'}`\", \"`&gt;`\"] }"},
      {"expected at eof", SyntaxError::expected(";", "<eof>"), 47, "Expected ';', got '<eof>'",
       "Expected(\";\", \"<eof>\")"},
      {"expected found token", SyntaxError::expected(")", "numeric literal (1, 1)"), 47,
       "Expected ')', got 'numeric literal (1, 1)'", "Expected(\")\", \"numeric literal (1, 1)\")"},
      {"semi for expr stmt", SyntaxError::expected_semi_for_expr_stmt(sp(0, 5)), 48,
       "Expected ';', '}' or <eof>", "ExpectedSemiForExprStmt { expr: 0..5 }"},
      {"multiple default", SyntaxError::multiple_default(sp(7, 15)), 52,
       "A switch block cannot have multiple defaults", "MultipleDefault { previous: 7..15 }"},
      {"duplicate label", SyntaxError::duplicate_label("outer"), 62,
       "Label outer is already declared", "DuplicateLabel(\"outer\")"},
      {"jsx closing tag", SyntaxError::jsx_expected_closing_tag("div"), 82,
       "Expected corresponding JSX closing tag for <div>",
       "JSXExpectedClosingTag { tag: \"div\" }"},
      {"private name modifier", SyntaxError::private_name_modifier("public"), 91,
       "'public' modifier cannot be used with a private identifier",
       "PrivateNameModifier(\"public\")"},
      {"import binding string", SyntaxError::import_binding_is_string("a-b"), 103,
       "A string literal cannot be used as an imported binding.\n- Did you mean `import { \"a-b\" "
       "as foo }`?",
       "ImportBindingIsString(\"a-b\")"},
      {"duplicated flag", SyntaxError::duplicated_reg_exp_flags(U'g'), 106,
       "Duplicated regular expression flag 'g'.", "DuplicatedRegExpFlags('g')"},
      {"ts1029 order", SyntaxError::ts1029("public", "static"), 113,
       "'public' modifier must precede 'static' modifier.", "TS1029(\"public\", \"static\")"},
      {"ts1030", SyntaxError::ts1030("readonly"), 114, "'readonly' modifier already seen.",
       "TS1030(\"readonly\")"},
      {"ts1089", SyntaxError::ts1089("static"), 122,
       "'static' modifier cannot appear on a constructor declaration", "TS1089(\"static\")"},
      {"ts1243", SyntaxError::ts1243("abstract", "private"), 151,
       "'abstract' modifier cannot be used with 'private' modifier.",
       "TS1243(\"abstract\", \"private\")"},
      {"ts1273", SyntaxError::ts1273("public"), 155,
       "'public' modifier cannot appear on a type parameter", "TS1273(\"public\")"},
      {"ts1274", SyntaxError::ts1274("in"), 156,
       "'in' modifier can only appear on a type parameter of a class, interface or type alias",
       "TS1274(\"in\")"},
      {"ts1277", SyntaxError::ts1277("const"), 157,
       "'const' modifier can only appear on a type parameter of a function, method or class",
       "TS1277(\"const\")"},
      {"non-null", SyntaxError::ts_non_null_assertion_not_allowed("this"), 174,
       "Typescript non-null assertion operator is not allowed with 'this'",
       "TsNonNullAssertionNotAllowed(\"this\")"},
      {"with label", SyntaxError::with_label(inner, sp(1, 2), "here"), 175, "Expression expected",
       "WithLabel { inner: Error { span: 3..4, kind: TS1109 }, span: 1..2, note: \"here\" }"},
  };
  // is_static() isn't asked for here, because most of these messages are put together from data.
  // Names are left to the next test, which visits each kind.
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.tag(), c.tag) << c.label;
    auto m = c.error.msg();
    // For the wrapping row this is the message of the wrapped error, `Expression expected`,
    // although the tag checked above is the wrapper's own 175.
    EXPECT_EQ(m.view(), c.message) << c.label;
    EXPECT_EQ(c.error.debug(), c.debug) << c.label;
  }
}

// Reaches the kinds by number and not through the tables, so a kind that has no row in either of
// them is still checked for a name and for rendering.
TEST(SyntaxErrorCatalogue, EveryKindHasANameAndAMessage) {
  // Stores views, not copies, while the error they came from is destroyed at the end of each
  // round. The comparison in the set is valid only because name() gives text that outlives the
  // error object.
  std::set<std::string_view> names;
  // The cast below needs the enumerators to run from 0 to kind_count - 1 without a gap. A hole in
  // the numbering would produce a value that no kind has, and its name would be caught by the
  // checks in the loop.
  for (size_t t = 0; t < SyntaxError::kind_count; ++t) {
    // For a kind such as ExpectedDigit this skips the factory, so the error has its kind but none
    // of its data. Rendering has to cope with that state, and the two discarded calls below
    // exercise it.
    SyntaxError e = SyntaxError::Kind(t);
    EXPECT_FALSE(e.name().empty()) << t;
    names.insert(e.name());
    // Framed kinds built without data still render, never crash.
    (void)e.msg();
    (void)e.debug();
  }
  // Fewer names than kinds would mean that two kinds share one, which would make their debug texts
  // ambiguous.
  EXPECT_EQ(names.size(), SyntaxError::kind_count);
  // Anchors the end of the catalogue proper: 201 for KUVReturnType leaves 202 and 203 for the two
  // kinds that follow it.
  EXPECT_EQ(SyntaxError(SyntaxError::KUVReturnType).tag(), 201);
}

// Labels add context around an error without changing what it says, however deep they are nested.
TEST(SyntaxErrorCatalogue, NestedLabelsShowTheInnermostMessage) {
  Error innermost(sp(10, 11), SyntaxError::TS1109);
  // Passes the innermost error by name, so the wrapper has to hold its own Error and not depend on
  // a temporary.
  Error middle(sp(5, 20), SyntaxError::with_label(innermost, sp(10, 11), "inner note"));
  SyntaxError outer = SyntaxError::with_label(middle, sp(0, 30), "outer note");
  // Goes through two wrappers, outer to middle to innermost, and ends at the text of TS1109.
  // Stopping after one step would reach another WithLabel, which has no wording of its own.
  EXPECT_EQ(outer.msg().view(), "Expression expected");
  const auto* l = outer.label();
  // The pointer is used right below, so a null result has to end the test here.
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->note, "outer note");
  // The outer label's `inner` is the middle error, and the label inside that one's kind carries
  // the first note. The structure thus stays nested from the outside in, the reverse of the order
  // in which a diagnostic lists the notes.
  EXPECT_EQ(l->inner.kind().label()->note, "inner note");
}

// Covers the value behaviour of Error: its size, copying, comparison and moving.
TEST(ErrorRecord, IsOnePointerWideAndCopiesDeeply) {
  // Checked at compile time. A span and a kind with data can't fit in one pointer, so they have to
  // live behind it, and adding a direct member to Error would break the build here.
  static_assert(sizeof(Error) == sizeof(void*));
  // Keeps the success path of the parser cheap: on a platform with 8-byte pointers a PResult<int>
  // may take at most 16 bytes, including whatever tells a value from an error.
  static_assert(sizeof(PResult<int>) <= 2 * sizeof(void*));
  // Nests an error with string data inside a label, so that the copy below has to reproduce
  // several levels and not just a span.
  Error a(sp(1, 9),
          SyntaxError::with_label(Error(sp(2, 3), SyntaxError::expected(";", "}")), sp(4, 5), "n"));
  Error b = a;
  // Equality has to go by content, since the copy keeps its label at another address, as the check
  // on the two label() pointers shows.
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.span(), sp(1, 9));
  // Follows the copy down through its label to the wrapped error and on to that error's data,
  // where the second argument of expected() is stored as `found`.
  EXPECT_EQ(b.kind().label()->inner.kind().data<SyntaxError::ExpectedToken>()->found, "}");
  // The copy owns its own wrapped error.
  EXPECT_NE(a.kind().label(), b.kind().label());

  // Matches the first error in each span, note and kind, and differs only in the token found, `)`
  // instead of `}`. Comparison must therefore reach the data of the wrapped error to tell them
  // apart.
  Error c(sp(1, 9),
          SyntaxError::with_label(Error(sp(2, 3), SyntaxError::expected(";", ")")), sp(4, 5), "n"));
  EXPECT_NE(a, c);
  // The next four checks vary one thing at a time: the end of the span, the kind, the data of the
  // same kind, and the kind with the same data. Each part must count towards equality by itself.
  EXPECT_NE(Error(sp(1, 2), SyntaxError::Eof), Error(sp(1, 3), SyntaxError::Eof));
  EXPECT_NE(Error(sp(1, 2), SyntaxError::Eof), Error(sp(1, 2), SyntaxError::TS1005));
  EXPECT_NE(SyntaxError::duplicate_label("a"), SyntaxError::duplicate_label("b"));
  // Both kinds hold the same two strings, so comparing data without the kind would wrongly make
  // them equal.
  EXPECT_NE(SyntaxError::ts1029("a", "b"), SyntaxError::ts1243("a", "b"));

  // Takes the contents out of `b`. Nothing reads `b` again until the assignment below has given it
  // a value.
  Error moved = std::move(b);
  b = moved;  // a moved-from error can be assigned to again
  EXPECT_EQ(b, moved);
}

TEST(ErrorRecord, DebugFormShowsSpanAndKind) {
  // The offsets are passed in reverse, and the rendered span still starts with the smaller one.
  // Code that prints or compares spans can thus rely on start not lying after end.
  EXPECT_EQ(Error(sp(4, 2), SyntaxError::Eof).debug(), "Error { span: 2..4, kind: Eof }");
  // The kind's own debug text is embedded as it stands, braces included, so nested errors read as
  // nested records.
  EXPECT_EQ(Error(sp(0, 1), SyntaxError::unexpected_char(U'#')).debug(),
            "Error { span: 0..1, kind: UnexpectedChar { c: '#' } }");
}

// Follows four errors through both lists. The ones given with module=false wait in
// module_errors(), and the others go straight to errors(), in the order they were added.
TEST(RecordedErrorsQueue, ModuleModeErrorsWaitUntilReleased) {
  RecordedErrors r;
  r.add(Error(sp(0, 1), SyntaxError::TS1005));
  // With module=false the mode isn't known to be module code at this point, so the error is kept
  // aside and not reported yet.
  r.add_module_mode(Error(sp(2, 3), SyntaxError::LegacyOctal), /*module=*/false);
  r.add_module_mode(Error(sp(4, 5), SyntaxError::LegacyCommentInModule), /*module=*/false);
  // With module=true there is nothing to wait for, so this one is recorded at once and overtakes
  // the two that were added before it.
  r.add_module_mode(Error(sp(6, 7), SyntaxError::InvalidIdentInAsync), /*module=*/true);
  // Two of the four are recorded by now, TS1005 and InvalidIdentInAsync. The size is asserted
  // first because the next line reads index 1.
  ASSERT_EQ(r.errors().size(), 2u);
  EXPECT_EQ(r.errors()[1].kind().kind(), SyntaxError::InvalidIdentInAsync);
  EXPECT_EQ(r.module_errors().size(), 2u);

  // Moves the waiting errors to the end of the recorded ones in the order they were queued. The
  // final order is therefore by time of recording and not by position in the source: 0..1, 6..7,
  // 2..3, 4..5.
  r.release_module_errors();
  EXPECT_TRUE(r.module_errors().empty());
  // Hands the recorded errors to the caller and leaves the list empty, as the last check of this
  // test confirms.
  auto taken = r.take();
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[2].kind().kind(), SyntaxError::LegacyOctal);
  EXPECT_EQ(taken[3].kind().kind(), SyntaxError::LegacyCommentInModule);
  EXPECT_TRUE(r.errors().empty());
}

// The counterpart without a release: errors that wait for module mode aren't part of what take()
// returns.
TEST(RecordedErrorsQueue, TakingLeavesQueuedErrorsUnreported) {
  RecordedErrors r;
  // Added first on purpose. If the queue leaked into the result, this error would show up and make
  // the size 2.
  r.add_module_mode(Error(sp(2, 3), SyntaxError::LegacyOctal), false);
  r.add(Error(sp(0, 1), SyntaxError::TS1005));
  auto taken = r.take();
  // Asserted before index 0 is read, so an empty result ends the test and doesn't lead to a read
  // outside the vector.
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].kind().kind(), SyntaxError::TS1005);
  // A second take returns nothing, which shows both that the first one emptied the recorded list
  // and that the waiting error doesn't slip in later.
  EXPECT_TRUE(r.take().empty());
}

using kuv_common::Diagnostic;
using kuv_common::DiagnosticHandler;
using kuv_common::Level;
using kuv_common::SpanLabel;

// Checks what into_diagnostic() makes of errors without a wrapper. The main span and message come
// from the error itself, and kinds that remember an earlier place add it as a label.
TEST(ErrorDiagnostic, CarriesMessageSpanAndKindLabels) {
  struct Case {
    const char* label;
    Error error;
    std::string message;
    // The extra spans beside the main one, each with its text. The list is empty for kinds that
    // hold no second span, even when they carry other data, as the `framed` row shows.
    std::vector<SpanLabel> labels;
  };
  // Not const, because each row's error is moved out in the loop below.
  Case cases[] = {
      {"plain", Error(sp(4, 9), SyntaxError::TS1110), "type expected", {}},
      {"framed",
       Error(sp(1, 2), SyntaxError::expected(";", "<eof>")),
       "Expected ';', got '<eof>'",
       {}},
      {"expression statement",
       Error(sp(10, 11), SyntaxError::expected_semi_for_expr_stmt(sp(0, 9))),
       "Expected ';', '}' or <eof>",
       {{sp(0, 9), "This is the expression part of an expression statement"}}},
      {"second default",
       Error(sp(30, 38), SyntaxError::multiple_default(sp(12, 20))),
       "A switch block cannot have multiple defaults",
       {{sp(12, 20), "previous default case is declared at here"}}},
  };
  // Needs a non-const reference: the conversion is called on an rvalue of the error, and moving
  // from a const row would not give one it can consume.
  for (auto& c : cases) {
    // A fresh handler for each row, so the count of one after emit() isn't mixed with errors of
    // earlier rows.
    DiagnosticHandler handler;
    // Read before the conversion, because the error is given up there and must not be asked for
    // its span afterwards.
    SourceSpan span = c.error.span();
    // Ties the diagnostic to this handler without reporting it. The caller can still inspect it,
    // and then has to choose between emit() and cancel().
    auto builder = std::move(c.error).into_diagnostic(handler);
    // Not emitted until the caller says so.
    EXPECT_TRUE(handler.diagnostics().empty()) << c.label;
    const Diagnostic& d = builder.diagnostic();
    // The level decides how the handler counts it. An Error level is what makes error_count() go
    // up when the builder is emitted below.
    EXPECT_EQ(d.level, Level::Error) << c.label;
    EXPECT_EQ(d.message, c.message) << c.label;
    EXPECT_EQ(d.span, span) << c.label;
    // Compares spans, texts and order together. For `second default` the main span is the new
    // default at 30..38, and the one label points back to the earlier default at 12..20.
    EXPECT_EQ(d.labels, c.labels) << c.label;
    // Only this call passes the diagnostic to the handler, which was still empty after the
    // conversion and counts exactly one error now.
    builder.emit();
    EXPECT_EQ(handler.error_count(), 1u) << c.label;
  }
}

// Covers wrapped errors, where the place and message come from the inside and the notes are
// collected on the way out.
TEST(ErrorDiagnostic, WrappersUseTheInnerSpanAndAddTheirNotesInnermostFirst) {
  Error innermost(sp(10, 11), SyntaxError::TS1109);
  // The span of this wrapper, 5..20, and the outer one's 0..30 are chosen to differ from the label
  // spans 8..12 and 2..25. A mix-up between a wrapper's own span and its label's span would
  // therefore show in the checks.
  Error middle(sp(5, 20), SyntaxError::with_label(innermost, sp(8, 12), "inner note"));
  Error outer(sp(0, 30), SyntaxError::with_label(middle, sp(2, 25), "outer note"));
  DiagnosticHandler handler;
  // Consumes the outer error together with the two it wraps, so the diagnostic has to take over
  // their notes.
  auto builder = std::move(outer).into_diagnostic(handler);
  const Diagnostic& d = builder.diagnostic();
  EXPECT_EQ(d.message, "Expression expected");
  // The main span is the innermost 10..11, the place where parsing actually failed. The wrappers'
  // own spans don't appear in the diagnostic.
  EXPECT_EQ(d.span, sp(10, 11));
  // Innermost note first, so a reader goes from the failing place to the wider context. Labels are
  // compared as an ordered list, and reversing the order would fail.
  std::vector<SpanLabel> expected = {{sp(8, 12), "inner note"}, {sp(2, 25), "outer note"}};
  EXPECT_EQ(d.labels, expected);
  // Drops the diagnostic unreported, which the next check confirms. It also leaves the handler
  // clear for the second half of this test, which uses it again.
  builder.cancel();
  EXPECT_FALSE(handler.has_errors());

  // A wrapped kind's own labels come before the wrapper's.
  Error wrapped(sp(50, 51), SyntaxError::with_label(
                                Error(sp(40, 41), SyntaxError::multiple_default(sp(20, 21))),
                                sp(30, 31), "note"));
  auto b2 = std::move(wrapped).into_diagnostic(handler);
  // The first label comes from the MultipleDefault kind inside and the second from the wrapper
  // around it, so a kind's own labels are placed before the notes of anything that wraps it.
  std::vector<SpanLabel> expected2 = {{sp(20, 21), "previous default case is declared at here"},
                                      {sp(30, 31), "note"}};
  EXPECT_EQ(b2.diagnostic().labels, expected2);
  // Again the wrapped error's span, 40..41, and not the wrapper's 50..51. A single level of
  // wrapping follows the same rule as two.
  EXPECT_EQ(b2.diagnostic().span, sp(40, 41));
  b2.cancel();
}

}  // namespace
}  // namespace kuv_parser
