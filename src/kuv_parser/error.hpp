// Syntax errors: the catalogue of everything the lexer and the grammars can
// report, the boxed error record that failed parses carry, and the lists in
// which recoverable errors wait until the parse ends. An error is either
// returned up the call chain (fatal, ends the parse) or recorded and passed
// over; the same kind may be either, depending on where it is raised.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_common/diagnostics.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"

namespace kuv_parser {

using kuv_common::InternedStr;
using kuv_common::SourceSpan;

// Every syntax error kind, in tag order, with its fixed message. An empty
// message marks a kind whose message is framed around its data. The last two
// kinds are the system's own: the guard against unbounded recursion on deeply
// nested input, and a form the grammars do not handle. They come after all
// others so that the other tags stay fixed.
#define KUV_SYNTAX_ERROR_KINDS(X)                                                                  \
  X(Eof, "Unexpected eof")                                                                         \
  X(DeclNotAllowed, "Declaration is not allowed")                                                  \
  X(PrivateNameInInterface, "private names are not allowed in interface")                          \
  X(InvalidSuperCall, "Invalid `super()`")                                                         \
  X(InvalidSuper, "Invalid access to super")                                                       \
  X(InvalidSuperPrivateName, "Index super with private name is not allowed")                       \
  X(InvalidNewTarget,                                                                              \
    "'new.target' is only allowed in the body of a function declaration, function expression, or " \
    "class.")                                                                                      \
  X(InvalidImport, "Import is not allowed here")                                                   \
  X(ArrowNotAllowed, "An arrow function is not allowed here")                                      \
  X(ExportNotAllowed, "`export` is not allowed here")                                              \
  X(GetterSetterCannotBeReadonly, "A getter or a setter cannot be readonly")                       \
  X(GetterParam, "A `get` accessor cannot have parameters")                                        \
  X(SetterParam, "A `set` accessor must have exactly one parameter")                               \
  X(TopLevelAwait,                                                                                 \
    "top level await requires target to es2017 or higher and topLevelAwait:true for ecmascript")   \
  X(TopLevelAwaitInScript, "top level await is only allowed in module")                            \
  X(LegacyDecimal, "Legacy decimal escape is not permitted in strict mode")                        \
  X(LegacyOctal, "Legacy octal escape is not permitted in strict mode")                            \
  X(InvalidIdentChar, "Invalid character in identifier")                                           \
  X(ExpectedDigit, "")                                                                             \
  X(SetterParamRequired, "Setter should have exactly one parameter")                               \
  X(RestPatInSetter, "Rest pattern is not allowed in setter")                                      \
  X(UnterminatedBlockComment, "Unterminated block comment")                                        \
  X(UnterminatedStrLit, "Unterminated string constant")                                            \
  X(ExpectedUnicodeEscape, "Expected unicode escape")                                              \
  X(EscapeInReservedWord, "")                                                                      \
  X(UnterminatedRegExp, "Unterminated regexp literal")                                             \
  X(UnterminatedTpl, "Unterminated template")                                                      \
  X(IdentAfterNum, "Identifier cannot follow number")                                              \
  X(UnexpectedChar, "")                                                                            \
  X(InvalidStrEscape, "Invalid string escape")                                                     \
  X(InvalidUnicodeEscape, "Invalid unicode escape")                                                \
  X(BadCharacterEscapeSequence, "")                                                                \
  X(NumLitTerminatedWithExp, "Expected +, - or decimal digit after e")                             \
  X(LegacyCommentInModule, "Legacy comments cannot be used in module code")                        \
  X(InvalidIdentInStrict, "")                                                                      \
  X(InvalidIdentInAsync, "`await` cannot be used as an identifier in an async context")            \
  X(EvalAndArgumentsInStrict,                                                                      \
    "'eval' and 'arguments' cannot be used as a binding identifier in strict mode")                \
  X(ArgumentsInClassField, "'arguments' is only allowed in functions and class methods")           \
  X(IllegalLanguageModeDirective,                                                                  \
    "Illegal 'use strict' directive in function with non-simple parameter list.")                  \
  X(UnaryInExp, "'**' cannot be applied to unary/await expression.")                               \
  X(Hash, "Unexpected token '#'")                                                                  \
  X(LineBreakInThrow, "LineBreak cannot follow 'throw'")                                           \
  X(LineBreakBeforeArrow, "Unexpected line break between arrow head and arrow")                    \
  X(Unexpected, "")                                                                                \
  X(UnexpectedTokenWithSuggestions, "")                                                            \
  X(ReservedWordInImport, "cannot import as reserved word")                                        \
  X(AssignProperty, "assignment property is invalid syntax")                                       \
  X(Expected, "")                                                                                  \
  X(ExpectedSemiForExprStmt, "Expected ';', '}' or <eof>")                                         \
  X(AwaitStar,                                                                                     \
    "await* has been removed from the async functions proposal. Use Promise.all() instead.")       \
  X(ReservedWordInObjShorthandOrPat, "Cannot use a reserved word as a shorthand property")         \
  X(NullishCoalescingWithLogicalOp,                                                                \
    "Nullish coalescing operator(?\?) requires parens when mixing with logical operators")         \
  X(MultipleDefault, "A switch block cannot have multiple defaults")                               \
  X(CommaAfterRestElement, "Trailing comma isn't permitted after a rest element")                  \
  X(NonLastRestParam, "Rest element must be final element")                                        \
  X(SpreadInParenExpr, "Parenthesized expression cannot contain spread operator")                  \
  X(EmptyParenExpr, "Parenthesized expression cannot be empty")                                    \
  X(InvalidPat, "Not a pattern")                                                                   \
  X(InvalidExpr, "Not an expression")                                                              \
  X(NotSimpleAssign, "Cannot assign to this")                                                      \
  X(ExpectedIdent, "Expected ident")                                                               \
  X(ExpectedSemi, "Expected ';' or line break")                                                    \
  X(DuplicateLabel, "")                                                                            \
  X(AsyncGenerator, "An async function cannot be generator")                                       \
  X(NonTopLevelImportExport, "'import', and 'export' are not permitted here")                      \
  X(ImportExportInScript, "'import', and 'export' cannot be used outside of module code")          \
  X(ImportMetaInScript, "'import.meta' cannot be used outside of module code.")                    \
  X(PatVarWithoutInit, "Destructuring bindings require initializers")                              \
  X(WithInStrict, "With statement are not allowed in strict mode")                                 \
  X(ReturnNotAllowed, "Return statement is not allowed here")                                      \
  X(TooManyVarInForInHead, "Expected one variable binding")                                        \
  X(VarInitializerInForInHead, "Unexpected initializer in for in/of loop")                         \
  X(LabelledGeneratorOrAsync, "Generator or async function cannot be labelled")                    \
  X(LabelledFunctionInStrict, "Function cannot be labelled in strict mode")                        \
  X(YieldParamInGen, "'yield' cannot be used as a parameter within generator")                     \
  X(AwaitParamInAsync, "`await` expressions cannot be used in a parameter initializer.")           \
  X(AwaitForStmt, "for await syntax is valid only for for-of statement")                           \
  X(AwaitInFunction, "await isn't allowed in non-async function")                                  \
  X(UnterminatedJSXContents, "Unterminated JSX contents")                                          \
  X(EmptyJSXAttr, "JSX attributes must only be assigned a non-empty expression")                   \
  X(InvalidJSXValue, "JSX value should be either an expression or a quoted JSX text")              \
  X(JSXExpectedClosingTagForLtGt, "Expected corresponding JSX closing tag for <>")                 \
  X(JSXExpectedClosingTag, "")                                                                     \
  X(InvalidLeadingDecorator, "Leading decorators must be attached to a class declaration")         \
  X(DecoratorOnExport,                                                                             \
    "Using the export keyword between a decorator and a class is not allowed. Please use `export " \
    "@dec class` instead.")                                                                        \
  X(TsRequiredAfterOptional, "A required element cannot follow an optional element.")              \
  X(TsInvalidParamPropPat,                                                                         \
    "Typescript parameter property must be an identifier or assignment pattern")                   \
  X(SpaceBetweenHashAndIdent, "Unexpected space between # and identifier")                         \
  X(AsyncConstructor, "Constructor can't be an async function")                                    \
  X(PropertyNamedConstructor, "Classes may not have a non-static field named 'constructor'")       \
  X(PrivateConstructor, "Classes can't have a private field named '#constructor'.")                \
  X(PrivateNameModifier, "")                                                                       \
  X(ConstructorAccessor, "Class constructor can't be an accessor.")                                \
  X(ReadOnlyMethod, "A method cannot be readonly")                                                 \
  X(GeneratorConstructor, "A constructor cannot be generator")                                     \
  X(DuplicateConstructor, "A class can only have one constructor")                                 \
  X(TsBindingPatCannotBeOptional,                                                                  \
    "A binding pattern parameter cannot be optional in an implementation signature.")              \
  X(SuperCallOptional, "Super call cannot be optional")                                            \
  X(OptChainCannotFollowConstructorCall,                                                           \
    "Constructor in/after an optional chaining is not allowed.")                                   \
  X(TrailingCommaInsideImport, "Trailing comma is disallowed inside import(...) arguments")        \
  X(ExportDefaultWithOutFrom, "export default statements required from '...';")                    \
  X(DotsWithoutIdentifier, "`...` must be followed by an identifier in declaration contexts")      \
  X(NumericSeparatorIsAllowedOnlyBetweenTwoDigits,                                                 \
    "A numeric separator is only allowed between two digits")                                      \
  X(ImportBindingIsString, "")                                                                     \
  X(ExportBindingIsString,                                                                         \
    "A string literal cannot be used as an exported binding without `from`.")                      \
  X(ConstDeclarationsRequireInitialization, "'const' declarations must be initialized")            \
  X(DuplicatedRegExpFlags, "")                                                                     \
  X(UnknownRegExpFlags, "Unknown regular expression flags.")                                       \
  X(TS1003, "Expected an identifier")                                                              \
  X(TS1005, "Expected a semicolon")                                                                \
  X(TS1009, "Trailing comma is not allowed")                                                       \
  X(TS1014, "A rest parameter must be last in a parameter list")                                   \
  X(TS1015, "Parameter cannot have question mark and initializer")                                 \
  X(TS1029, "")                                                                                    \
  X(TS1030, "")                                                                                    \
  X(TS1031, "`declare` modifier cannot appear on class elements of this kind")                     \
  X(TS1038, "`declare` modifier not allowed for code already in an ambient context")               \
  X(TS1042, "`async` modifier cannot be used here")                                                \
  X(TS1047, "A rest parameter cannot be optional")                                                 \
  X(TS1048, "A rest parameter cannot have an initializer")                                         \
  X(TS1056, "qel.target should be es5 or upper to use getter / setter")                            \
  X(TS1085, "Legacy octal literals are not available when targeting ECMAScript 5 and higher")      \
  X(TS1089, "")                                                                                    \
  X(TS1092, "Type parameters cannot appear on a constructor declaration")                          \
  X(TS1096, "An index signature must have exactly one parameter")                                  \
  X(TS1098, "Type parameter list cannot be empty")                                                 \
  X(TS1100, "Invalid use of 'arguments' in strict mode")                                           \
  X(TS1102, "'delete' cannot be called on an identifier in strict mode")                           \
  X(TS1105,                                                                                        \
    "A 'break' statement can only be used within an enclosing iteration or switch statement")      \
  X(TS1106, "The left-hand side of a `for...of` statement may not be `async`")                     \
  X(TS1107, "Jump target cannot cross function boundary")                                          \
  X(TS1109, "Expression expected")                                                                 \
  X(TS1110, "type expected")                                                                       \
  X(TS1114, "Duplicate label")                                                                     \
  X(TS1115, "A 'continue' statement can only jump to a label of an enclosing iteration statement") \
  X(TS1116, "A 'break' statement can only jump to a label of an enclosing statement")              \
  X(TS1123, "Variable declaration list cannot be empty")                                           \
  X(TS1141, "literal in an import type should be string literal")                                  \
  X(TS1162, "An object member cannot be declared optional")                                        \
  X(TS1164, "Computed property names are not allowed in enums")                                    \
  X(TS1171, "A comma expression is not allowed in a computed property name")                       \
  X(TS1172, "`extends` clause already seen.")                                                      \
  X(TS1173, "'extends' clause must precede 'implements' clause.")                                  \
  X(TS1174, "Classes can only extend a single class")                                              \
  X(TS1175, "`implements` clause already seen")                                                    \
  X(TS1183, "An implementation cannot be declared in ambient contexts")                            \
  X(TS1184, "Modifiers cannot appear here")                                                        \
  X(TS1185, "Merge conflict marker encountered.")                                                  \
  X(TS1093, "Type annotation cannot appear on a constructor declaration")                          \
  X(TS1196, "Catch clause variable cannot have a type annotation")                                 \
  X(TS1242, "`abstract` modifier can only appear on a class or method declaration")                \
  X(TS1243, "")                                                                                    \
  X(TS1244, "Abstract methods can only appear within an abstract class.")                          \
  X(TS1245, "Abstract method cannot have an implementation.")                                      \
  X(TS1267, "Abstract property cannot have an initializer.")                                       \
  X(TS1273, "")                                                                                    \
  X(TS1274, "")                                                                                    \
  X(TS1277, "")                                                                                    \
  X(TS1383, "Only named exports may use 'export type'.")                                           \
  X(TS2206,                                                                                        \
    "The 'type' modifier cannot be used on a named import when 'import type' is used on its "      \
    "import statement.")                                                                           \
  X(TS2207,                                                                                        \
    "The 'type' modifier cannot be used on a named export when 'export type' is used on its "      \
    "export statement.")                                                                           \
  X(TS2369, "A parameter property is only allowed in a constructor implementation")                \
  X(TS2371, "A parameter initializer is only allowed in a function or constructor implementation") \
  X(TS2406,                                                                                        \
    "The left-hand side of an assignment expression must be a variable or a property access.")     \
  X(TS2410,                                                                                        \
    "The 'with' statement is not supported. All symbols in a 'with' block will have type 'any'.")  \
  X(TS2414, "Invalid class name")                                                                  \
  X(TS2427, "interface name is invalid")                                                           \
  X(TS2452, "An enum member cannot have a numeric name")                                           \
  X(TS2483, "The left-hand side of a 'for...of' statement cannot use a type annotation")           \
  X(TS2491, "The left-hand side of a 'for...in' statement cannot be a destructuring pattern")      \
  X(TS2499,                                                                                        \
    "An interface can only extend an identifier/qualified-name with optional type arguments.")     \
  X(TS2703, "The operand of a delete operator must be a property reference.")                      \
  X(TS4112,                                                                                        \
    "This member cannot have an 'override' modifier because its containing class does not extend " \
    "another class.")                                                                              \
  X(TSTypeAnnotationAfterAssign, "Type annotations must come before default assignments")          \
  X(TsNonNullAssertionNotAllowed, "")                                                              \
  X(WithLabel, "")                                                                                 \
  X(KUVTaggedTpl, "Tagged Templates is not supported.")                                            \
  X(KUVImportDynamic, "Dynamic Imports is not supported.")                                         \
  X(KUVImportEqualDecl, "The syntax is not supported.")                                            \
  X(KUVImportWithoutSpecifiers, "The syntax is not supported.")                                    \
  X(KUVImportWithType, "The syntax is not supported.")                                             \
  X(KUVImportDefault, "The syntax is not supported.")                                              \
  X(KUVImportWithNamespace, "The syntax is not supported.")                                        \
  X(KUVImportSpecifierIsString, "The syntax is not supported.")                                    \
  X(KUVImportWithAssert, "The syntax is not supported.")                                           \
  X(KUVExport, "The syntax is not supported.")                                                     \
  X(KUVExportDeclare, "`export declare` is not supported.")                                        \
  X(KUVExportModule, "`export module` is not supported.")                                          \
  X(KUVExportNamespace, "`export namespace` is not supported.")                                    \
  X(KUVExportImport, "`export import` is not supported.")                                          \
  X(KUVExportAssignment, "`export assignment` is not supported.")                                  \
  X(KUVExportAsNamespace, "`export as` is not supported.")                                         \
  X(KUVExportStar, "`export *` is not supported.")                                                 \
  X(KUVExportFrom, "`export from` is not supported.")                                              \
  X(KUVDeclare, "`declare` is not supported.")                                                     \
  X(KUVGlobal, "`global` is not supported.")                                                       \
  X(KUVSuperClass, "SuperClass only supports Identifier and CallExpression.")                      \
  X(KUVDefinite, "Definite Assignment Assertions is not supported.")                               \
  X(KUVParameterType, "A type annotation is required on a value parameter.")                       \
  X(KUVConstructor, "Constructor implementation is missing.")                                      \
  X(KUVGetterType, "A type annotation is required on a getter.")                                   \
  X(KUVReturnType, "A type annotation is required on a return.")                                   \
  X(NestingTooDeep, "Nesting is too deep")                                                         \
  X(UnsupportedSyntax, "Unsupported syntax")

// Declared ahead because the two classes refer to each other: `SyntaxError::with_label` takes an
// `Error` by value, which a mere declaration may do with an incomplete type, while `Error` needs
// `SyntaxError` complete before it can box one.
class Error;

// One catalogue entry plus the data that belongs to it. The kind is a plain tag and the data a
// variant, tied together by the factories below. A position is not part of it: `Error` adds the
// span, so the same value can be raised at different places. Some shapes do hold spans of their
// own, but those point at related code.
class SyntaxError {
 public:
  // Unscoped on purpose of use: kinds are written `SyntaxError::Eof` and turn into a `uint8_t`
  // without a cast, as `tag()` does. The enumerators live in class scope, so a data shape with the
  // same name as a kind would be hidden by it. The fixed underlying type caps the catalogue at 256
  // entries; one more would not compile.
  enum Kind : uint8_t {
// Uses only the name of each entry. The message argument is dropped here, but the macro must still
// accept it because the catalogue passes two arguments to whatever is given as X.
#define KUV_SYNTAX_ERROR_ENUM(name, msg) name,
    // No entry has an initializer, so tags follow the order of the list from zero: `Eof` is 0,
    // `DeclNotAllowed` is 1, `PrivateNameInInterface` is 2. Inserting an entry in the middle
    // shifts the tag of every entry after it.
    KUV_SYNTAX_ERROR_KINDS(KUV_SYNTAX_ERROR_ENUM)
#undef KUV_SYNTAX_ERROR_ENUM
  };
  // Tags run from 0 without gaps, so the last tag plus one is the number of kinds; a list of three
  // would end at tag 2 and give 3. This holds only while `UnsupportedSyntax` stays the last entry.
  // A kind appended after it would not be counted.
  static constexpr size_t kind_count = size_t(UnsupportedSyntax) + 1;

  // Data shapes. Several kinds share one shape; which fields a kind has is
  // fixed by the factory that builds it.
  struct Radix {  // ExpectedDigit
    // Kept as a number, so `expected_digit(8)` stores 8. To iostreams a `uint8_t` is a character,
    // so widen it before streaming it as a number.
    uint8_t radix = 10;
    bool operator==(const Radix&) const = default;
  };
  // The shape shared by the most kinds. Getting a non-null `data<Word>()` therefore proves only
  // that there is a word; whether it is a label, a JSX tag or a modifier has to be read from
  // `kind()`.
  struct Word {  // one identifier, label, tag, string or modifier
    InternedStr word;
    bool operator==(const Word&) const = default;
  };
  // The order is part of the value: equality goes field by field, so `ts1029(a, b)` and `ts1029(b,
  // a)` differ unless both words are equal.
  struct TwoWords {  // TS1029, TS1243
    InternedStr first;
    InternedStr second;
    bool operator==(const TwoWords&) const = default;
  };
  // A whole code point, not a UTF-8 byte or a UTF-16 unit, so a character beyond U+FFFF such as
  // U+1F600 still fits in the one field.
  struct Char {  // UnexpectedChar, DuplicatedRegExpFlags
    char32_t c = 0;
    bool operator==(const Char&) const = default;
  };
  // Borrows its text. Copies of the error copy the view and not the characters, so the text must
  // outlive every copy; a string literal does.
  struct StaticText {  // BadCharacterEscapeSequence
    std::string_view text;
    bool operator==(const StaticText&) const = default;
  };
  // Extra detail next to a kind that also has a fixed message in the catalogue. The operand's text
  // is owned, so it stays valid after the caller's buffer is gone, and its span is held apart from
  // the span of the error itself.
  struct UnaryOperand {  // UnaryInExp
    std::string left;
    SourceSpan left_span;
    bool operator==(const UnaryOperand&) const = default;
  };
  // The two fields differ in ownership: `got` is a string of its own and may be built on the spot,
  // whereas `expected` is only a view and needs text that outlives the error.
  struct UnexpectedToken {  // Unexpected
    std::string got;
    std::string_view expected;
    bool operator==(const UnexpectedToken&) const = default;
  };
  // The vector is owned, but its elements are views, so each candidate text must outlive the
  // error. Equality compares the lists in order: the same candidates in another order make a
  // different error.
  struct Candidates {  // UnexpectedTokenWithSuggestions
    std::vector<std::string_view> candidate_list;
    bool operator==(const Candidates&) const = default;
  };
  // Unlike `UnexpectedToken`, both texts are owned here, so neither argument of the factory has to
  // outlive the call.
  struct ExpectedToken {  // Expected
    // The expected token's debug text. Held as a copy: token texts are
    // built on demand, and the short texts of punctuators and keywords fit
    // without an allocation.
    std::string token;
    // Takes part in equality, so the same expected token missed at two different found tokens
    // gives unequal errors.
    std::string found;
    bool operator==(const ExpectedToken&) const = default;
  };
  // A second place in the source besides the error's own span. Both kinds that use it also have a
  // fixed message in the catalogue, so this data adds a location rather than words to frame.
  struct Span {  // ExpectedSemiForExprStmt (expr), MultipleDefault (previous)
    SourceSpan span;
    bool operator==(const Span&) const = default;
  };
  // A label holds an `Error` by value, and an `Error` leads back to a `SyntaxError`. The variant
  // therefore keeps it behind a `unique_ptr`, which accepts an incomplete type and stops the type
  // from containing itself.
  struct Label;  // WithLabel, defined after Error

  using Data =
      std::variant<std::monostate, Radix, Word, TwoWords, Char, StaticText, UnaryOperand,
                   UnexpectedToken, Candidates, ExpectedToken, Span, std::unique_ptr<Label>>;

  // Kinds without data convert implicitly, so `SyntaxError::TS1005` can be
  // passed wherever a SyntaxError is expected.
  SyntaxError(Kind kind) : kind_(kind) {}  // NOLINT(google-explicit-constructor)

  // The braces in this and the following factories call the private constructor that takes a kind
  // and its data. Each factory names the kind and its shape side by side, and this is the one
  // place where that pairing is decided. When a kind's shape changes, change its factory and its
  // readers together.
  static SyntaxError expected_digit(uint8_t radix) { return {ExpectedDigit, Radix{radix}}; }
  static SyntaxError escape_in_reserved_word(InternedStr word) {
    return {EscapeInReservedWord, Word{word}};
  }
  // Takes the code point already decoded; a caller that holds raw UTF-8 must not pass a single
  // byte of a longer sequence.
  static SyntaxError unexpected_char(char32_t c) { return {UnexpectedChar, Char{c}}; }
  // `expected` is stored as a view without copying, so pass a literal or other text that lives as
  // long as the error and its copies.
  static SyntaxError bad_character_escape_sequence(std::string_view expected) {
    return {BadCharacterEscapeSequence, StaticText{expected}};
  }
  static SyntaxError invalid_ident_in_strict(InternedStr ident) {
    return {InvalidIdentInStrict, Word{ident}};
  }
  // `left` is taken by value and moved on, so a caller that passes a temporary or moves its string
  // in pays for no copy of the characters.
  static SyntaxError unary_in_exp(std::string left, SourceSpan left_span) {
    return {UnaryInExp, UnaryOperand{std::move(left), left_span}};
  }
  // The first argument may be a string built for this call, but the second is kept as a view.
  // Passing a view of a temporary string as `expected` would leave the error pointing at freed
  // text.
  static SyntaxError unexpected(std::string got, std::string_view expected) {
    return {Unexpected, UnexpectedToken{std::move(got), expected}};
  }
  // The move hands over the vector's buffer, not the characters the views point to; those still
  // belong to someone else and have to stay alive.
  static SyntaxError unexpected_token_with_suggestions(std::vector<std::string_view> candidates) {
    return {UnexpectedTokenWithSuggestions, Candidates{std::move(candidates)}};
  }
  // `token` is the expected token's debug text; `found` the current token's
  // debug text or "<eof>".
  static SyntaxError expected(std::string_view token, std::string found) {
    // Copies the expected token's text and takes over the found one. For `expected(";", "<eof>")`
    // the data is token ";" and found "<eof>", and both arguments may be gone once the call
    // returns.
    return {Expected, ExpectedToken{std::string(token), std::move(found)}};
  }
  // This kind also converts from the bare enumerator, as any kind does, but then it has no span
  // and `data<Span>()` is null. Build it here so that readers find the expression's span.
  static SyntaxError expected_semi_for_expr_stmt(SourceSpan expr) {
    return {ExpectedSemiForExprStmt, Span{expr}};
  }
  // `previous` is the span of the default that was seen earlier. The place where this error is
  // raised is given separately, when an `Error` is built from it.
  static SyntaxError multiple_default(SourceSpan previous) {
    return {MultipleDefault, Span{previous}};
  }
  static SyntaxError duplicate_label(InternedStr label) { return {DuplicateLabel, Word{label}}; }
  static SyntaxError jsx_expected_closing_tag(InternedStr tag) {
    return {JSXExpectedClosingTag, Word{tag}};
  }
  static SyntaxError private_name_modifier(InternedStr modifier) {
    return {PrivateNameModifier, Word{modifier}};
  }
  static SyntaxError import_binding_is_string(InternedStr str) {
    return {ImportBindingIsString, Word{str}};
  }
  static SyntaxError duplicated_reg_exp_flags(char32_t flag) {
    return {DuplicatedRegExpFlags, Char{flag}};
  }
  // Keep the argument order the same at every call, because `first` and `second` are stored by
  // position and nothing in the types would reveal a swap.
  static SyntaxError ts1029(InternedStr first, InternedStr second) {
    return {TS1029, TwoWords{first, second}};
  }
  static SyntaxError ts1030(InternedStr modifier) { return {TS1030, Word{modifier}}; }
  static SyntaxError ts1089(InternedStr modifier) { return {TS1089, Word{modifier}}; }
  // Has the same shape as `ts1029`, so code that reads `TwoWords` must look at the kind to tell
  // the two apart.
  static SyntaxError ts1243(InternedStr first, InternedStr second) {
    return {TS1243, TwoWords{first, second}};
  }
  static SyntaxError ts1273(InternedStr modifier) { return {TS1273, Word{modifier}}; }
  static SyntaxError ts1274(InternedStr modifier) { return {TS1274, Word{modifier}}; }
  static SyntaxError ts1277(InternedStr modifier) { return {TS1277, Word{modifier}}; }
  static SyntaxError ts_non_null_assertion_not_allowed(InternedStr word) {
    return {TsNonNullAssertionNotAllowed, Word{word}};
  }
  // Wraps `inner`; the note becomes a label on `span` in the diagnostic.
  static SyntaxError with_label(Error inner, SourceSpan span, std::string_view note);

  // Copying has to be written by hand because the variant may hold a `unique_ptr<Label>`, which
  // cannot be copied member by member. A new shape that is itself copyable needs no special care
  // here, but another owning pointer would.
  SyntaxError(const SyntaxError& other);
  // Must be spelled out: declaring the copy operations suppresses the implicit moves, and without
  // these lines a `std::move` of an error would silently fall back to a copy. After a move the
  // source keeps its kind, but its data is emptied out, and a moved `WithLabel` is left with a
  // null box.
  SyntaxError(SyntaxError&&) noexcept = default;
  SyntaxError& operator=(const SyntaxError& other);
  SyntaxError& operator=(SyntaxError&&) noexcept = default;
  // Declared here and defined where `Label` is complete, because destroying the `unique_ptr` in
  // the variant needs the full type. Defaulting it inside the class would ask for that too early.
  ~SyntaxError();

  Kind kind() const { return kind_; }
  // The position of the kind in the catalogue, through the implicit conversion of the enumerator.
  // It changes whenever an entry is inserted before the kind, so anything that stores tags depends
  // on the order of the list.
  uint8_t tag() const { return kind_; }
  // The variant's name, e.g. "TS1005".
  std::string_view name() const { return kind_name(kind_); }
  // Static, so a kind can be named without building an error, for instance when walking all tags
  // from 0 to `kind_count - 1`.
  static std::string_view kind_name(Kind kind);

  // Typed access to the data; null when the kind carries another shape.
  template <class T>
  const T* data() const {
    // `get_if` returns null on a mismatch instead of throwing. For an error `e` from
    // `expected_digit(8)`, `e.data<Radix>()` points at a radix of 8 and `e.data<Word>()` is null.
    // The pointer leads into this object and ends with it or with the next assignment to it. A `T`
    // that is not one of the variant's alternatives does not compile.
    return std::get_if<T>(&data_);
  }
  // Needed beside `data<T>()` because the variant holds a `unique_ptr<Label>` and not a `Label`,
  // so `data<Label>()` would not compile. The error keeps ownership of the label; callers must
  // neither delete the pointer nor keep it longer than the error.
  const Label* label() const;

  // The message users see. Fixed messages are static texts; framed ones are
  // built.
  class Message {
   public:
    // Stores the view without copying, so the text must outlive the message, as the catalogue's
    // literals do. Passing a bare literal to `Message` is ambiguous between the two constructors;
    // write an explicit `std::string_view` or `std::string`.
    explicit Message(std::string_view fixed) : fixed_(fixed) {}
    // Takes over the text and sets the flag that makes `view()` read `built_`. `fixed_` stays
    // empty and is not looked at again.
    explicit Message(std::string built) : built_(std::move(built)), owned_(true) {}
    // Makes the view anew on each call rather than storing one into `built_`: a short string lives
    // inside the object, so a stored view would point at the old object after a copy or move. For
    // a built message the result is valid only while this `Message` lives, so keep the message in
    // a variable before taking its view.
    std::string_view view() const { return owned_ ? std::string_view(built_) : fixed_; }
    // An independent copy, for callers that need the text after the message is gone.
    std::string str() const { return std::string(view()); }
    // True when no text was built, which means the view does not depend on the lifetime of this
    // object but on that of the text it was given.
    bool is_static() const { return !owned_; }
    // Compares characters only; whether the message is fixed or built makes no difference.
    bool operator==(std::string_view text) const { return view() == text; }

   private:
    // Meaningful only while `owned_` is false.
    std::string_view fixed_;
    std::string built_;
    // Tells which of the two texts counts. An empty `built_` could not serve as the sign, because
    // a message that was built may itself be empty.
    bool owned_ = false;
  };
  Message msg() const;

  // The debug form: the name, then tuple data in parentheses or record
  // fields in braces.
  std::string debug() const;

  // Written out rather than defaulted because a defaulted comparison would compare the variant's
  // `unique_ptr<Label>` by address, and two equal wrappers in separate boxes would then count as
  // different.
  bool operator==(const SyntaxError& other) const;

 private:
  // Private, so outside code cannot pair a kind with a shape that does not belong to it. Not
  // explicit, because the factories return a braced list and that form rejects an explicit
  // constructor. Each shape converts to the matching alternative of `Data` on the way in.
  SyntaxError(Kind kind, Data data) : kind_(kind), data_(std::move(data)) {}

  // Left unchanged by a move, so a sensible kind does not prove that the data is still there.
  Kind kind_;
  // Holds `monostate` when the error was made from a bare kind. That also happens when a kind that
  // normally has data is converted directly, and the compiler does not object, so readers should
  // test the pointer from `data<T>()` before using it.
  Data data_;
};

// A syntax error: span and kind in one owned box, so that a failed result is
// one pointer wide. Copies are deep. A moved-from error may only be assigned
// to or destroyed.
class Error {
 public:
  // Allocates once per error, so the cost falls on the failing path while successful results carry
  // none of it. `kind` is moved into the box, which keeps a wrapped error from being copied.
  Error(SourceSpan span, SyntaxError kind)
      : box_(std::make_unique<Inner>(Inner{span, std::move(kind)})) {}
  // Goes through the copy constructor of `SyntaxError`, so a chain of wrappers is duplicated with
  // it. `other` must still own its box, since it is dereferenced without a check.
  Error(const Error& other) : box_(std::make_unique<Inner>(*other.box_)) {}
  // Hands over the pointer and leaves null in the source, which is why reading a moved-from error
  // is not allowed. Being `noexcept`, it also lets a growing `std::vector<Error>` move its
  // elements instead of copying every box.
  Error(Error&&) noexcept = default;
  Error& operator=(const Error& other) {
    // The new box is complete before the old one is released. If the copy throws, the target keeps
    // its old value, and assigning from an error nested inside this one also works. The test for
    // self-assignment only saves a needless allocation.
    if (this != &other) box_ = std::make_unique<Inner>(*other.box_);
    return *this;
  }
  Error& operator=(Error&&) noexcept = default;

  SourceSpan span() const { return box_->span; }
  // A reference into the box, good only until this error is assigned to, moved from or destroyed.
  // Copy the `SyntaxError` if it has to last longer.
  const SyntaxError& kind() const { return box_->kind; }
  // The text alone, without any position; take `span()` along if the place matters.
  SyntaxError::Message msg() const { return box_->kind.msg(); }
  // "Error { span: lo..hi, kind: <kind debug> }"
  std::string debug() const;
  // The same with the span told as lines and columns (from 1, columns in
  // bytes) of the source `text`, whose first byte is at `start`:
  // "Error { span: 2:1..2:3, kind: <kind debug> }". The positions are the
  // error's own, where `debug` shows offsets into whatever the registry
  // held when the source was added. For messages.
  std::string debug_in(std::string_view text, kuv_common::BytePosition start) const;

  // The position counts: the same kind at two places makes two unequal errors. The span is
  // compared first, so the possibly deep comparison of the kinds runs only when the spans agree.
  // Neither side may be moved-from.
  bool operator==(const Error& other) const {
    return box_->span == other.box_->span && box_->kind == other.box_->kind;
  }

  // Consumes the error into an error-level diagnostic on `handler`, not yet
  // emitted: the catalogue message on the error's span, with the labels some
  // kinds carry. A wrapper contributes its note as a label on its own span,
  // after the labels of what it wraps.
  kuv_common::DiagnosticBuilder into_diagnostic(kuv_common::DiagnosticHandler& handler) &&;

 private:
  // Both parts sit in the box, the span included, since a span stored beside the pointer would
  // make `Error` wider than the assertion below permits. `SyntaxError` is complete by now and can
  // be held by value.
  struct Inner {
    SourceSpan span;
    SyntaxError kind;
  };
  // Filled by every constructor that builds an error from values or copies one. It is null only
  // after the error was moved from, or was itself given the null of such an error, and the
  // accessors rely on that by not checking.
  std::unique_ptr<Inner> box_;
};
// Stops the build if a second field is added to `Error` or the box gets a deleter with state,
// either of which would enlarge every `PResult`.
static_assert(sizeof(Error) == sizeof(void*));

// The data of a `WithLabel` error: the error it wraps plus one remark about another place. Since
// `inner` can be a `WithLabel` too, labels can form a chain. Copying, comparing or destroying the
// outermost one walks the whole chain. The definition has to wait until here because `inner` is
// held by value and needs `Error` complete.
struct SyntaxError::Label {
  // Keeps its own span and kind, separate from the span of the wrapper and from the `span` below.
  Error inner;
  // Where the note belongs, which need not be where either error is.
  SourceSpan span;
  // A view that is not copied, so the text must outlive the error; string literals fit.
  std::string_view note;
  // Can be defaulted, as no field is a bare pointer: `inner` compares through `Error` by content
  // and `note` by its characters. This is what takes the comparison of a chain down to its
  // innermost error.
  bool operator==(const Label&) const = default;
};

// The result type of a parse step: either a value or the fatal error that ends the parse. When
// passing a failure up, move the error out of the result, because copying it would allocate a new
// box and duplicate everything inside. A step that yields nothing can use `PResult<void>`.
template <class T>
using PResult = std::expected<T, Error>;

// Shorthand for a failing result: `return kuv_parser::fail(span, SyntaxError::Eof);`
inline std::unexpected<Error> fail(SourceSpan span, SyntaxError kind) {
  // The result is independent of the value type: `std::unexpected<Error>` converts to a
  // `PResult<T>` for any `T`, so one form of return serves functions with different results. A
  // bare kind works as the second argument through the implicit conversion, and kinds with data
  // come from their factories.
  return std::unexpected(Error(span, std::move(kind)));
}

// The recoverable errors of one parse and the queue of errors that count only
// in module (or strict) code. The lexer and every copy of it share one
// instance, so errors recorded through an abandoned speculative copy stay.
class RecordedErrors {
 public:
  // An error that counts now.
  void add(Error error) { errors_.push_back(std::move(error)); }
  // An error that counts only in module code: recorded at once when the code
  // is known to be module code, queued otherwise.
  void add_module_mode(Error error, bool module) {
    (module ? errors_ : module_errors_).push_back(std::move(error));
  }
  // The context now says module code: queued errors count, in their order.
  void release_module_errors();
  // Takes the recorded errors, leaving the list empty. The queue is not
  // touched: what is still queued when the parse ends is never reported.
  std::vector<Error> take();
  // Drops what was recorded after the lists had these lengths.
  void truncate(size_t errors, size_t module_errors) {
    // With five errors recorded and a mark of 3, this removes those at index 3 and 4 and keeps the
    // first three. The size test matters when the list has become shorter than the mark, for
    // instance after `take()`: `begin() + errors` would then lie past the end. `erase` is used
    // because `resize` would need a default constructor, which `Error` does not have.
    if (errors_.size() > errors) errors_.erase(errors_.begin() + errors, errors_.end());
    // The queue is cut by its own mark, independently of the first list. Both lengths should be
    // read at the same moment, or the two lists would go back to different points of the parse.
    // Cutting only drops entries from the tail and never brings back any that have left a list
    // since.
    if (module_errors_.size() > module_errors)
      module_errors_.erase(module_errors_.begin() + module_errors, module_errors_.end());
  }

  // Its size is the first mark that `truncate` takes. The reference follows the live list, so
  // store the size itself before going on; iterators and element references may become invalid
  // with the next recorded error.
  const std::vector<Error>& errors() const { return errors_; }
  // Its size is the second mark for `truncate`. Entries here do not count as errors of the parse
  // yet, so do not add them to the number of recorded ones.
  const std::vector<Error>& module_errors() const { return module_errors_; }

 private:
  // Errors that count, in the order in which they were recorded. That need not be the order of
  // their positions in the source, since nothing here sorts them.
  std::vector<Error> errors_;
  // Errors waiting to learn whether the code is module code. An error belongs to one list or the
  // other: `add_module_mode` picks a single target and never stores it in both.
  std::vector<Error> module_errors_;
};

}  // namespace kuv_parser
