// Statement sources and the errors they give: fatal errors that end the parse
// and recorded ones that let it go on, with messages and spans as users see
// them.
#include <gtest/gtest.h>

#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace stmt_errors {
namespace {

// One row of the tables below. Rows are filled by position, so the field order here must match
// them; inserting a field in the middle shifts the values of the rows. An empty `expected` says
// that the source parses with no fatal and no recorded error. Spans are offsets into `source`,
// counted from zero with the end excluded: in "a b" the word b is @2..3, and a zero-width span
// such as @6..6 marks a place between characters. The sources are plain ASCII, so bytes and
// characters give the same numbers.
struct ErrorCase {
  const char* name;
  const char* source;
  Mode mode;
  bool typescript;
  // `Parsed::errors()`: "fatal: ..." first if the parse failed, then the
  // recorded errors.
  const char* expected;
};

// Parses one row from scratch, so labels, loop nesting and strictness from one source cannot leak
// into the next row, and rows can be added, removed or reordered freely. The table tests below go
// through here; the target test at the end calls `parse` directly, because a row has no field for
// the target version.
void run(const ErrorCase& c) {
  // The typescript flag picks the syntax, and it matters apart from the mode: "for ([a, b] in o)
  // {}" in module mode gives TS2491 with ts() and no error with es(). No target is passed here, so
  // the rows depend on the default that `parse` applies, and the top-level await rows need that
  // default to permit it.
  Parsed parsed = parse(c.source, c.mode, c.typescript ? ts() : es());
  // The whole text is compared, so wording, order, spans, and the newline that closes an error
  // must all match, and one additional recorded error fails the row. EXPECT rather than ASSERT
  // lets the remaining rows run after a mismatch. The name and source are streamed because the
  // failing line is the same for the whole file and would not tell which row broke.
  EXPECT_EQ(parsed.errors(), c.expected) << c.name << "\n  source: " << c.source;
}

// Module code is strict from its first character. Rows use this mode when strictness is part of
// what they check: "const x;" is an error here and passes as a TypeScript script, and "({eval} =
// 1);" is refused here while the plain script row accepts it.
constexpr Mode M = Mode::Module;
// A script starts out sloppy and becomes strict through a directive. Rows that need `with`, `let`
// as a name, or an initializer before `in` to be accepted must use this mode, since a module
// refuses them whatever the source says.
constexpr Mode S = Mode::Script;

// ---- Statement terminators and line breaks -------------------------------------

const ErrorCase kTerminators[] = {
    {"same line", "a b", M, true,
     "fatal: ExpectedSemiForExprStmt: Expected ';', '}' or <eof> @2..3\n"},
    {"line break ends statement", "a\nb", M, true, ""},
    {"brace ends statement", "{ a }", M, true, ""},
    {"throw then line break", "throw\nx;", M, true,
     "fatal: LineBreakInThrow: LineBreak cannot follow 'throw' @6..7\n"},
    {"throw at end", "throw", M, true,
     "fatal: LineBreakInThrow: LineBreak cannot follow 'throw' @0..5\n"},
    {"throw needs terminator", "throw a b", M, true,
     "fatal: Expected: Expected ';', got 'b' @8..9\n"},
    {"debugger needs terminator", "debugger x", M, true,
     "fatal: Expected: Expected ';', got 'x' @9..10\n"},
    {"return then line break", "return\nx", S, false,
     "ReturnNotAllowed: Return statement is not allowed here @0..6\n"},
    {"do-while needs no terminator", "do x; while (y) z", M, true, ""},
};

// Pins where a statement may end without a semicolon: at a line break, before a closing brace, at
// the end of input, and after the closing parenthesis of do-while. An expression statement has its
// own error, ExpectedSemiForExprStmt, while throw and debugger give the general Expected. The
// throw rows differ in span: in "throw\nx;" the error sits on the token after the break, x at
// 6..7, but with nothing after the keyword it falls on throw itself at 0..5.
TEST(StmtErrors, Terminators) {
  // A line break ends a return statement instead of being refused as it is after throw. In
  // "return\nx" the statement therefore covers 0..6 and x stands alone as a second statement; the
  // one error is about a return outside a function, not about the break.
  for (const auto& c : kTerminators) run(c);
}

// ---- Control flow --------------------------------------------------------------

const ErrorCase kControl[] = {
    {"two defaults", "switch (x) { default: default: }", M, true,
     "fatal: MultipleDefault: A switch block cannot have multiple defaults @29..30\n"},
    {"case and default", "switch (x) { case 1: let y = 1; default: }", M, true, ""},
    {"junk in switch", "switch (x) { foo }", M, true,
     "fatal: Expected: Expected '}', got 'foo' @13..16\n"},
    {"return at module top", "return;", M, true,
     "ReturnNotAllowed: Return statement is not allowed here @0..7\n"},
    {"return at script top", "return;", S, true,
     "ReturnNotAllowed: Return statement is not allowed here @0..7\n"},
    {"return with fatal error", "return a b", M, true,
     "fatal: Expected: Expected ';', got 'b' @9..10\nReturnNotAllowed: Return statement is not "
     "allowed here @0..8\n"},
    {"return inside with", "with (a) return;", S, false, ""},
    {"with in typescript module", "with (a) {}", M, true,
     "TS2410: The 'with' statement is not supported. All symbols in a 'with' block will have type "
     "'any'. @0..4\n"
     "WithInStrict: With statement are not allowed in strict mode @0..4\n"},
    {"with in sloppy script", "with (a) {}", S, false, ""},
    {"if without close paren", "if (a b", M, true, "TS1005: Expected a semicolon @6..7\n"},
    {"if at end after test", "if (a", M, true, "TS1005: Expected a semicolon @4..5\n"},
    {"try alone", "try {}", M, true, "TS1005: Expected a semicolon @6..6\n"},
    {"try catch", "try {} catch {}", M, true, ""},
    {"stray catch", "catch (e) {}", M, true, "TS1005: Expected a semicolon @0..5\n"},
    {"stray finally", "finally {} a;", M, true, "TS1005: Expected a semicolon @0..7\n"},
    {"block at end", "{ a; ", M, true, "Expected: Expected '}', got '<eof>' @3..4\n"},
    {"missing open paren", "while x", M, true, "fatal: Expected: Expected '(', got 'x' @6..7\n"},
    {"missing while", "do x; until (y)", M, true,
     "fatal: Expected: Expected 'while', got 'until' @6..11\n"},
};

// Spans here depend on which token the parser had reached. In "switch (x) { default: default: }"
// the second default covers 22..29 and the error lies on its colon, 29..30. "return;" is marked
// through its semicolon, 0..7. When input runs out, the place can be the last token read: "{ a; "
// reports the missing brace on the semicolon at 3..4, although the message names <eof>. "try {}"
// instead gives the empty span 6..6 right after the block.
TEST(StmtErrors, ControlFlow) {
  // Whether a missing token ends the parse depends on the statement. After `if`, a missing closing
  // parenthesis is recorded as TS1005 and parsing goes on, but a missing opening parenthesis after
  // `while`, or a missing `while` after a do body, is fatal. Changing one of these from recorded
  // to fatal adds the "fatal: " prefix and can drop later errors, so it shows up here. The row
  // "return a b" holds both kinds, with the fatal one first even though its span starts later.
  for (const auto& c : kControl) run(c);
}

// ---- Labels, break and continue -------------------------------------------------

const ErrorCase kJumps[] = {
    {"duplicate label", "a: a: ;", M, true, "DuplicateLabel: Label a is already declared @3..4\n"},
    {"same label in sequence", "a: ; a: ;", M, true, ""},
    {"break outside loop", "break;", M, true,
     "TS1105: A 'break' statement can only be used within an enclosing iteration or switch "
     "statement @0..6\n"},
    {"break unknown label", "break foo;", M, true,
     "TS1116: A 'break' statement can only jump to a label of an enclosing statement @0..10\n"},
    {"break unknown label in loop", "while (x) break foo;", M, true,
     "TS1116: A 'break' statement can only jump to a label of an enclosing statement @10..20\n"},
    {"continue outside loop", "continue;", M, true,
     "TS1115: A 'continue' statement can only jump to a label of an enclosing iteration statement "
     "@0..9\n"},
    {"continue unknown label", "for (;;) { continue foo; }", M, true,
     "TS1107: Jump target cannot cross function boundary @11..24\n"},
    {"break to enclosing label", "a: { break a; }", M, true, ""},
    {"continue to enclosing label", "a: while (x) { continue a; }", M, true, ""},
    {"break in switch", "switch (x) { case 1: break; }", M, true, ""},
    {"label gone after statement", "a: ; break a;", M, true,
     "TS1116: A 'break' statement can only jump to a label of an enclosing statement @5..13\n"},
    {"break label on next line", "while (x) { break\nfoo; }", M, true, ""},
};

// Labelled and plain jumps follow different rules. A plain break needs an enclosing loop or
// switch, while a labelled one needs its label around it and no loop, so "a: { break a; }" passes
// and "while (x) break foo;" does not. A label lives as long as its own statement: "a: ; a: ;" is
// no duplicate, and in "a: ; break a;" the label is already gone. Jump errors cover the whole
// statement with its semicolon, as in 10..20 for "break foo;" behind "while (x) ".
TEST(StmtErrors, LabelsBreakContinue) {
  // Three codes keep the failures apart: TS1105 for a plain break outside a loop or switch, TS1115
  // for a plain continue outside a loop, and TS1116 or TS1107 for an unknown label after break or
  // continue. A label must be on the same line as its keyword. In "break\nfoo;" the break ends at
  // the line end and foo becomes an expression statement, so the undeclared name raises no error.
  for (const auto& c : kJumps) run(c);
}

// ---- For statements --------------------------------------------------------------

const ErrorCase kFor[] = {
    {"for await in", "for await (x in o) {}", M, true,
     "fatal: AwaitForStmt: for await syntax is valid only for for-of statement @4..9\n"},
    {"for await classic", "for await (;;) {}", M, true,
     "fatal: AwaitForStmt: for await syntax is valid only for for-of statement @4..9\n"},
    {"for await of", "for await (x of xs) {}", M, true, ""},
    // `for await` belongs where an `await` expression does: the same error in
    // a function that is not async, at the `await` keyword.
    {"for await in plain function", "function f(): void { for await (const x of y); }", M, true,
     "AwaitInFunction: await isn't allowed in non-async function @25..30\n"},
    {"await expression in plain function", "function f(): void { await y; }", M, true,
     "AwaitInFunction: await isn't allowed in non-async function @27..28\n"},
    {"for await in generator", "function* g() { for await (x of y); }", S, false,
     "AwaitInFunction: await isn't allowed in non-async function @20..25\n"},
    {"for await in method", "class C { m(): void { for await (x of y); } }", M, true,
     "AwaitInFunction: await isn't allowed in non-async function @26..31\n"},
    {"for await in arrow inside async function",
     "async function f() { const g = () => { for await (x of y); }; }", M, true,
     "AwaitInFunction: await isn't allowed in non-async function @43..48\n"},
    {"for await classic in plain function", "function f() { for await (;;) {} }", M, true,
     "fatal: AwaitForStmt: for await syntax is valid only for for-of statement @19..24\n"
     "AwaitInFunction: await isn't allowed in non-async function @19..24\n"},
    {"for await in async function", "async function f() { for await (x of y); }", M, true, ""},
    {"for await in async generator", "async function* g() { for await (x of y); }", S, false, ""},
    {"for await in async arrow", "const g = async () => { for await (x of y); };", M, true, ""},
    {"for await in async method", "class C { async m() { for await (x of y); } }", M, true, ""},
    {"for await in block at module top", "{ for await (const x of y) {} }", M, true, ""},
    {"two bindings before in", "for (var a, b in o) {}", M, true,
     "TooManyVarInForInHead: Expected one variable binding @12..13\n"},
    {"initializer before of", "for (let a = 1 of o) {}", S, false,
     "VarInitializerInForInHead: Unexpected initializer in for in/of loop @9..10\n"},
    {"initializer before in, sloppy", "for (var a = 1 in o) {}", S, false, ""},
    {"initializer before in, module", "for (var a = 1 in o) {}", M, false,
     "VarInitializerInForInHead: Unexpected initializer in for in/of loop @9..10\n"},
    {"missing semicolon in head", "for (a b) {}", M, true,
     "fatal: Expected: Expected ';', got 'b' @7..8\n"},
    {"missing semicolon after decl", "for (let a = 1 b) {}", M, true,
     "fatal: Expected: Expected ';', got 'b' @15..16\n"},
    {"let at end of head", "for (let", M, true, "fatal: Eof: Unexpected eof @8..8\n"},
    {"destructuring left of in", "for ([a, b] in o) {}", M, true,
     "TS2491: The left-hand side of a 'for...in' statement cannot be a destructuring pattern "
     "@5..11\n"},
    {"destructuring left of of", "for ([a, b] of o) {}", M, true, ""},
    {"destructuring left of in, plain", "for ([a, b] in o) {}", M, false, ""},
    {"empty let before of", "for (let of xs) {}", M, true,
     "TS1123: Variable declaration list cannot be empty @8..8\n"},
    {"empty const before in", "for (const in o) {}", M, true,
     "TS1123: Variable declaration list cannot be empty @10..10\n"},
    {"annotated binding before of", "for (const x: number of xs) {}", M, true,
     "TS2483: The left-hand side of a 'for...of' statement cannot use a type annotation @11..12\n"},
    {"annotated binding before in", "for (const k: string in o) {}", M, true,
     "TS2483: The left-hand side of a 'for...of' statement cannot use a type annotation @11..12\n"},
    {"classic with declarations", "for (let i = 0, j = 1; i < j; i++) {}", M, true, ""},
};

// The head of a for statement is read before the parser can know which kind of loop it is, so many
// errors depend on what follows the first part. "for await" is checked against the kind of loop,
// with a fatal error at the await keyword, 4..9, when it is not for-of. The function check is
// independent of that: "for await (;;) {}" in a plain function gives both errors at 19..24. An
// arrow function is judged by its own async mark, not by that of the function around it.
TEST(StmtErrors, ForStatements) {
  // Declarations in for-in and for-of heads have rules of their own. "for (var a, b in o)" blames
  // the second binding, 12..13. An initializer before `in` passes for var in a sloppy plain
  // script, but is refused in a module and before `of`. In "for (let of xs)" the word `of` is
  // taken as the loop word, not as a binding name, so the list is empty and the error is the empty
  // span 8..8 just after let.
  for (const auto& c : kFor) run(c);
}

// ---- Variable declarations -------------------------------------------------------

const ErrorCase kVars[] = {
    {"let pattern without init", "let [a];", M, true,
     "fatal: PatVarWithoutInit: Destructuring bindings require initializers @4..7\n"},
    {"const without init, module", "const x;", M, true,
     "ConstDeclarationsRequireInitialization: 'const' declarations must be initialized @6..7\n"},
    {"const without init, script", "const x;", S, true, ""},
    {"const pattern without init", "const [a];", M, true,
     "ConstDeclarationsRequireInitialization: 'const' declarations must be initialized @6..9\n"},
    {"definite mark", "let x!: number = 1;", M, true,
     "fatal: KUVDefinite: Definite Assignment Assertions is not supported. @5..6\n"},
    {"bang after pattern is no mark", "let [x]!: T = v;", M, true,
     "fatal: PatVarWithoutInit: Destructuring bindings require initializers @4..7\n"},
    {"trailing comma", "var a,;", M, true, "TS1009: Trailing comma is not allowed @5..6\n"},
    {"no declarator", "var;", M, true, "TS1009: Trailing comma is not allowed @3..3\n"},
    {"no declarator at end", "let x, ", S, true, "TS1009: Trailing comma is not allowed @5..6\n"},
    {"junk after declaration", "let a = 1 b", M, true, "TS1005: Expected a semicolon @10..11\n"},
    {"junk skipped to line end", "let a = 1 b c d\nlet e = 2;", M, true,
     "TS1005: Expected a semicolon @10..11\n"},
    {"let as identifier", "let = 1;", S, false, ""},
    // `this` names a function's `this` parameter and no other binding.
    {"this as var name", "var this = 1;", M, true, "fatal: ExpectedIdent: Expected ident @4..8\n"},
    {"this as pattern value", "var {a: this} = 1;", M, true,
     "fatal: ExpectedIdent: Expected ident @8..12\n"},
    {"this as array element", "let [this] = a;", M, true,
     "fatal: ExpectedIdent: Expected ident @5..9\n"},
    {"this in a parameter pattern", "function f(a: number, [this]: number[]): void {}", M, true,
     "fatal: ExpectedIdent: Expected ident @23..27\n"},
    {"this as catch binding", "try {} catch (this) {}", M, true,
     "fatal: ExpectedIdent: Expected ident @14..18\n"},
    {"this as function name", "function this(): void {}", M, true,
     "fatal: ExpectedIdent: Expected ident @9..13\n"},
    {"this as import binding", "import { a as this } from 'm';", M, true,
     "fatal: ExpectedIdent: Expected ident @14..18\n"},
    {"this parameter", "function f(this: A, a: number): void {}", M, true, ""},
    {"this parameter of a method", "class A { m(this: A): void {} }", M, true, ""},
};

// The same omission can be fatal or recorded: "let [a];" ends the parse, while "const [a];" is
// recorded under the const error. In "let [x]!: T = v;" the mark is not taken after a pattern, so
// the declarator ends at 4..7 and counts as having no initializer, although one appears later in
// the text. With a trailing comma the error lies on the comma, 5..6 in "var a,;"; without one, as
// in "var;", it is the empty span 3..3 after the keyword.
TEST(StmtErrors, VariableDeclarations) {
  // Recovery after a declaration skips to the end of the line. In "let a = 1 b c d\nlet e = 2;"
  // one error is recorded at b, 10..11; c and d add none, and the second line parses normally.
  // Stopping the skip too early would add errors for the leftover words. The `this` rows check
  // binding places one by one, because a pattern, a catch clause, a function name and an import
  // each have to refuse it.
  for (const auto& c : kVars) run(c);
}

// ---- Object literals that only patterns may hold, and assignment targets ---------

const ErrorCase kPatterns[] = {
    // A shorthand entry with a default means something only once its object
    // literal has become a pattern.
    {"shorthand default assigned", "x = {a = 0};", M, true,
     "AssignProperty: assignment property is invalid syntax @5..10\n"},
    {"shorthand default in array", "[{a = 0}];", M, true,
     "AssignProperty: assignment property is invalid syntax @2..7\n"},
    {"shorthand default as argument", "f({a = 0});", M, true,
     "AssignProperty: assignment property is invalid syntax @3..8\n"},
    {"shorthand default in parens", "({a = 0});", M, true,
     "AssignProperty: assignment property is invalid syntax @2..7\n"},
    {"shorthand default nested in parens", "({b: {a = 0}});", M, true,
     "AssignProperty: assignment property is invalid syntax @6..11\n"},
    {"shorthand default as async argument", "async({a = 0});", M, true,
     "AssignProperty: assignment property is invalid syntax @7..12\n"},
    {"shorthand default exported", "export default {a = 0};", M, true,
     "AssignProperty: assignment property is invalid syntax @16..21\n"},
    {"shorthand default in for-of source", "for (const x of [{a = 0}]);", M, true,
     "AssignProperty: assignment property is invalid syntax @18..23\n"},
    {"shorthand defaults in source order", "x = [{a = 0}, {b = 1}];", M, true,
     "AssignProperty: assignment property is invalid syntax @6..11\n"
     "AssignProperty: assignment property is invalid syntax @15..20\n"},
    {"shorthand default before a nested statement", "x = {a = 0, f: () => { y; }};", M, true,
     "AssignProperty: assignment property is invalid syntax @5..10\n"},
    {"shorthand default script", "x = {a = 0};", S, false,
     "AssignProperty: assignment property is invalid syntax @5..10\n"},
    {"key-value entry", "x = {a: 0};", M, true, ""},
    {"assignment pattern", "({a = 0} = b);", M, true, ""},
    {"nested assignment pattern", "({b: {a = 0}} = c);", M, true, ""},
    {"array assignment pattern", "[{a = 0}] = b;", M, true, ""},
    {"chained assignment pattern", "x = [{a = 0}] = b;", M, true, ""},
    {"for-of head", "for ({a = 0} of b);", M, true, ""},
    {"arrow parameter", "const f = ({a = 0}) => a;", M, true, ""},
    {"arrow parameter as argument", "f(({a = 0}) => a);", M, true, ""},
    {"async arrow parameter", "async ({a = 0}) => a;", M, true, ""},
    // Strict code assigns to `eval` and `arguments` through no nested target.
    {"shorthand eval target", "({eval} = 1);", M, true,
     "NotSimpleAssign: Cannot assign to this @2..6\n"},
    {"shorthand arguments target with default", "({arguments = 1} = 2);", M, true,
     "NotSimpleAssign: Cannot assign to this @2..11\n"},
    {"key-value eval target", "({a: eval} = 1);", M, true,
     "NotSimpleAssign: Cannot assign to this @5..9\n"},
    {"array eval target", "[eval] = 1;", M, true, "NotSimpleAssign: Cannot assign to this @1..5\n"},
    {"nested shorthand eval target", "[{eval}] = 1;", M, true,
     "NotSimpleAssign: Cannot assign to this @2..6\n"},
    {"shorthand arguments in for-of head", "for ({arguments} of a);", M, true,
     "NotSimpleAssign: Cannot assign to this @6..15\n"},
    {"shorthand eval target in sloppy script", "({eval} = 1);", S, false, ""},
    {"shorthand eval in arrow parameter", "({eval}) => 1;", M, true,
     "EvalAndArgumentsInStrict: 'eval' and 'arguments' cannot be used as a binding identifier in "
     "strict mode @2..6\n"},
};

// An entry such as {a = 0} cannot be judged when it is read, since a later `=`, `of` or `=>` may
// turn the literal into a pattern. The error has to wait until the enclosing expression is
// settled, then be dropped or reported. "x = [{a = 0}, {b = 1}];" must report both, 6..11 before
// 15..20, and "[{a = 0}] = b;" neither. The row with a nested arrow body checks that finishing the
// inner statement "y;" does not lose the entry still waiting outside it.
TEST(StmtErrors, PatternsAndAssignmentTargets) {
  // For eval and arguments the span marks the target name alone: in "({a: eval} = 1);" the value
  // at 5..9, not the key, and in "({arguments = 1} = 2);" the name at 2..11 without its default.
  // An arrow parameter declares a binding rather than assigning to one, so "({eval}) => 1;"
  // expects EvalAndArgumentsInStrict in place of NotSimpleAssign.
  for (const auto& c : kPatterns) run(c);
}

// ---- Statement lists, directives and dispatch ------------------------------------

const ErrorCase kLists[] = {
    {"import in block of module", "{ import x from 'm'; }", M, true,
     "fatal: ImportExportInScript: 'import', and 'export' cannot be used outside of module code "
     "@2..8\n"},
    {"export in block of module", "{ export const a = 1; }", M, true,
     "fatal: ImportExportInScript: 'import', and 'export' cannot be used outside of module code "
     "@2..8\n"},
    {"top-level await", "await x", M, true, ""},
    {"top-level await then statement", "await x y", M, true, ""},
    {"use strict directive", "\"use strict\"; const x;", S, true,
     "ConstDeclarationsRequireInitialization: 'const' declarations must be initialized @20..21\n"},
    {"use strict without semicolon", "'use strict'\nconst x;", S, true,
     "ConstDeclarationsRequireInitialization: 'const' declarations must be initialized @19..20\n"},
    {"use strict not first", "a; \"use strict\"; const x;", S, true, ""},
    {"use strict with escape", "\"use\\u0020strict\"; const x;", S, true, ""},
    {"use strict in plain block", "{ \"use strict\"; } const x;", S, true, ""},
};

// Import and export are judged by position as well as mode: inside a block they are fatal even in
// a module. The directive rows use "const x;" as a probe, because a TypeScript script accepts it
// in sloppy code and refuses it in strict code. With "use strict" and its semicolon in front, x
// lies at 20..21 and is reported.
TEST(StmtErrors, ListsAndDispatch) {
  for (const auto& c : kLists) run(c);
}

// ---- Function and class declarations in statement positions -----------------------

const ErrorCase kDecls[] = {
    {"function as if body", "if (x) function f() {}", M, true,
     "DeclNotAllowed: Declaration is not allowed @7..15\n"},
    {"class as if body", "if (x) class C {}", M, true,
     "DeclNotAllowed: Declaration is not allowed @7..12\n"},
    {"async function as if body", "if (x) async function f() {}", M, true, ""},
    {"function in block", "{ function f() {} class C {} }", M, true, ""},
    {"labelled generator in module", "a: function* f() {}", M, true,
     "LabelledFunctionInStrict: Function cannot be labelled in strict mode @3..19\n"
     "LabelledGeneratorOrAsync: Generator or async function cannot be labelled @3..19\n"},
    {"labelled function in sloppy script", "a: function f() {}", S, false, ""},
    {"labelled async function", "a: async function f() {}", S, false, ""},
    {"use strict ends with the function body",
     "function f() { \"use strict\"; const x; }\nconst y;", S, true,
     "ConstDeclarationsRequireInitialization: 'const' declarations must be initialized @35..36\n"},
    {"labels stop at function bodies", "a: { function f() { break a; } }", M, true,
     "TS1116: A 'break' statement can only jump to a label of an enclosing statement @20..28\n"},
    {"loops stop at function bodies", "while (x) { function f() { continue; } }", M, true,
     "TS1115: A 'continue' statement can only jump to a label of an enclosing iteration statement "
     "@27..36\n"},
    {"return inside function", "function f() { return; }", M, true, ""},
};

// A declaration as an if body is marked at its keyword, 7..15 for function and 7..12 for class,
// while the errors for labelled functions cover the whole declaration: "a: function* f() {}" gives
// 3..19 twice, once for strict mode and once for the generator.
TEST(StmtErrors, DeclarationsInStatementPositions) {
  // A function body starts with fresh labels and loop state, and the outer state returns after it.
  // So "break a;" at 20..28 cannot see the label around the function, and continue at 27..36 does
  // not count the outer while. Strictness set by a directive in the body also ends there: x inside
  // is reported at 35..36 and "const y;" on the next line is accepted.
  for (const auto& c : kDecls) run(c);
}

// ---- Words written with escapes ------------------------------------------------------
//
// An escaped word is only ever a name: where the grammar would take it as a
// contextual keyword it is refused on the word's span; where a name fits, the
// program parses. Each escape in a word must be an identifier character by
// itself, so two surrogate escapes do not combine there (they still do in
// strings).

const ErrorCase kEscapedWords[] = {
    {"new.target", "function f(): void { new.\\u0074arget; }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: target @25..36\n"},
    {"import.meta", "import.m\\u0065ta;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: meta @7..16\n"},
    {"static method", "class A { st\\u0061tic m(): void {} }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: static @10..21\n"},
    {"static method, plain syntax", "class A { st\\u0061tic m() {} }", M, false,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: static @10..21\n"},
    {"static property, plain syntax", "class A { st\\u0061tic x = 1; }", M, false,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: static @10..21\n"},
    {"static block", "class A { st\\u0061tic {} }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: static @10..21\n"},
    {"method named static", "class A { st\\u0061tic(): void {} }", M, true, ""},
    {"property named static", "class A { st\\u0061tic = 1; }", M, true, ""},
    {"accessibility modifier", "class A { \\u0070rivate x: number = 1; }", M, true,
     "fatal: EscapeInReservedWord: Unexpected escape sequence in reserved word: private @10..22\n"},
    {"readonly modifier", "class A { r\\u0065adonly x: number = 1; }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: readonly @10..23\n"},
    {"declare modifier", "class A { d\\u0065clare x: number; }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: declare @10..22\n"},
    {"getter in class", "class A { g\\u0065t x(): number { return 1; } }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: get @10..18\n"},
    {"setter in class", "class A { s\\u0065t x(v: number) {} }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: set @10..18\n"},
    {"method named get", "class A { g\\u0065t(): number { return 1; } }", M, true, ""},
    {"async method in class", "class A { \\u0061sync m(): Promise<void> {} }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: async @10..20\n"},
    {"async function", "\\u0061sync function f(): Promise<void> {}", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: async @0..10\n"},
    {"exported async function", "export \\u0061sync function f(): Promise<void> {}", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: async @7..17\n"},
    {"async arrow", "const g = \\u0061sync (): Promise<void> => {};", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: async @10..20\n"},
    {"async arrow, one parameter", "const g = \\u0061sync x => x;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: async @10..20\n"},
    {"variable named async", "var \\u0061sync = 1;", M, true, ""},
    {"call of async", "\\u0061sync();", M, true, ""},
    {"call of async with argument", "\\u0061sync(x);", M, true, ""},
    {"for of", "for (x o\\u0066 y);", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: of @7..14\n"},
    {"for const of", "for (const x o\\u0066 y);", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: of @13..20\n"},
    {"binding named of", "for (const \\u006ff of y);", M, true, ""},
    {"getter in object", "const o = { g\\u0065t x(): number { return 1; } };", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: get @12..20\n"},
    {"async method in object", "const o = { \\u0061sync m(): Promise<void> {} };", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: async @12..22\n"},
    {"object keys named get and async", "const o = { g\\u0065t: 1, \\u0061sync(): void {} };", M,
     true, ""},
    {"member named target", "x.\\u0074arget;", M, true, ""},
    {"as expression", "let y = x \\u0061s T;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: as @10..17\n"},
    {"satisfies expression", "let y = x s\\u0061tisfies T;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: satisfies @10..24\n"},
    {"import as", "import { a \\u0061s b } from \"m\";", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: as @11..18\n"},
    {"import from", "import a fr\\u006fm \"m\";", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: from @9..18\n"},
    {"export as", "export { a \\u0061s b };", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: as @11..18\n"},
    {"type alias", "\\u0074ype T = number;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: type @0..9\n"},
    {"exported type alias", "export \\u0074ype T = number;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: type @7..16\n"},
    {"type predicate", "function f(x: unknown): x \\u0069s string { return true; }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: is @26..33\n"},
    {"abstract class", "\\u0061bstract class A {}", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: abstract @0..13\n"},
    {"exported abstract class", "export \\u0061bstract class A {}", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: abstract @7..20\n"},
    {"default abstract class", "export default \\u0061bstract class A {}", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: abstract @15..28\n"},
    {"readonly in mapped type", "type M = { r\\u0065adonly [K in T]: K };", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: readonly @11..24\n"},
    {"import type", "import \\u0074ype { A } from \"m\";", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: type @7..16\n"},
    {"getter in interface", "interface I { g\\u0065t x(): number }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: get @14..22\n"},
    {"interface method named get", "interface I { g\\u0065t(): number }", M, true, ""},
    {"readonly parameter property", "class A { constructor(r\\u0065adonly x: number) {} }", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: readonly @22..35\n"},
    {"import star as", "import * \\u0061s ns from \"m\";", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: as @9..16\n"},
    {"export star from", "export * fr\\u006fm \"m\";", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: from @9..18\n"},
    {"unique symbol", "type U = \\u0075nique symbol;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: unique @9..20\n"},
    {"abstract constructor type", "type F = \\u0061bstract new () => A;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: abstract @9..22\n"},
    {"asserts predicate", "function f(x: unknown): \\u0061sserts x is string {}", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: asserts @24..36\n"},
    {"infer", "type J<T> = T extends (\\u0069nfer U)[] ? U : never;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: infer @23..33\n"},
    {"as const", "let y = x \\u0061s const;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: as @10..17\n"},
    {"contextual words as variable names",
     "var \\u0061s = 1, \\u006ff = 2, \\u0074ype = 3, \\u0067et = 4;", M, true, ""},
    {"for await of", "for await (x o\\u0066 y);", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: of @13..20\n"},
    {"static method named static", "class A { static st\\u0061tic(): void {} }", M, true, ""},
    {"type as a name", "\\u0074ype = 1; \\u0074ype;", M, true, ""},
    {"keyof", "type K = k\\u0065yof T;", M, true,
     "EscapeInReservedWord: Unexpected escape sequence in reserved word: keyof @9..19\n"},
    // The escaped keywords that are not reserved in sloppy code (`let`,
    // `await`, `yield`) stay keywords there; in module code they are refused.
    {"let in sloppy script", "l\\u0065t x = 1;", S, false, ""},
    {"let as a name in sloppy script", "l\\u0065t = 1;", S, false, ""},
    {"let in module", "l\\u0065t x = 1;", M, true,
     "fatal: EscapeInReservedWord: Unexpected escape sequence in reserved word: let @0..8\n"},
    {"reserved word", "\\u0069f (x) {}", M, true,
     "fatal: EscapeInReservedWord: Unexpected escape sequence in reserved word: if @0..7\n"},
    {"surrogate pair", "var \\uD83B\\uDE00;", M, true,
     "InvalidIdentChar: Invalid character in identifier @4..10\nInvalidIdentChar: Invalid "
     "character in identifier @10..16\n"},
    {"lone surrogate", "var a\\uD83B;", M, true,
     "InvalidIdentChar: Invalid character in identifier @5..11\n"},
    {"astral character as one escape", "var \\u{1EE00};", M, true, ""},
    {"surrogate pair in a string", "var s = \"\\uD83B\\uDE00\";", M, true, ""},
};

TEST(StmtErrors, EscapedWords) {
  for (const auto& c : kEscapedWords) run(c);
}

// Pins the lowest target that permits await at module top level by parsing the same source on both
// sides of the boundary. It stays out of the tables because it must choose the target itself, and
// the two calls must differ in nothing else for the result to show the target's effect.
TEST(StmtErrors, TopLevelAwaitNeedsModernTarget) {
  // The error is recorded, not fatal, so the expected text has no "fatal: " prefix, and its span
  // 0..5 covers the await keyword without the operand.
  Parsed old = parse("await x;", Mode::Module, ts(), kuv_ast::EsVersion::Es2016);
  EXPECT_EQ(old.errors(),
            "TopLevelAwait: top level await requires target to es2017 or higher and "
            "topLevelAwait:true for "
            "ecmascript @0..5\n");
  // Es2017 itself must pass, which catches a comparison that is off by one version.
  Parsed modern = parse("await x;", Mode::Module, ts(), kuv_ast::EsVersion::Es2017);
  EXPECT_EQ(modern.errors(), "");
}

}  // namespace
}  // namespace stmt_errors
}  // namespace kuv_parser::stmt_test
