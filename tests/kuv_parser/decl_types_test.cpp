// Type members, mapped types and the type declarations (enums, interfaces,
// type aliases, abstract classes) with the dialect's refusals, table-driven:
// each case is one module, the expectation its items and errors (see
// decl_test_util.hpp for the line format).
#include <gtest/gtest.h>

#include "decl_test_util.hpp"

namespace kuv_parser::decl_test {
namespace {

// Holds no state of its own. It is a separate fixture from Declarations because gtest runs an
// instantiated table through the TEST_P bodies of the suite it names, so one shared fixture would
// mix the two tables.
class TypeMembers : public ::testing::TestWithParam<Case> {};

// Compares the whole rendered text, so a missing item, an extra error or a changed order fails
// just as a wrong name does. The source is streamed into the failure message because the case name
// alone doesn't show what was parsed.
TEST_P(TypeMembers, GiveTheExpectedMembersAndErrors) {
  EXPECT_EQ(outcome(GetParam().source), GetParam().expected) << GetParam().source;
}

// In the expected text `T` marks that a type is present, whatever it is, a number in parentheses
// counts parameters and `<>` marks type parameters. Positions are zero-based byte offsets with the
// end excluded: in `interface I { a: string b: number }` the opening `interface I { ` takes 14
// bytes and `a: string ` ten more, so `b` is at 24..25. A `fatal:` row lists no items, while a
// recovered error follows the item it belongs to, as in index_two_parameters.
const Case kMemberCases[] = {
    {"empty", "interface I {}", "interface I {}\n"},
    {"separators", "interface I { a: string, b: number; c: boolean }",
     "interface I {prop a:T; prop b:T; prop c:T}\n"},
    {"line_breaks", "interface I {\n  a: string\n  b: number\n}",
     "interface I {prop a:T; prop b:T}\n"},
    {"no_separator", "interface I { a: string b: number }",
     "fatal: Expected: Expected ';', got 'b' @24..25\n"},
    {"signatures", "interface I { (x: number): string; new (x: number): Foo; <T>(x: T): T }",
     "interface I {call(1):T; new(1):T; call<>(1):T}\n"},
    {"new_as_a_name", "interface I { new: string; new?(): void }",
     "interface I {prop new:T; method new?(0):T}\n"},
    {"accessors", "interface I { get x(): number; set x(v: number) }",
     "interface I {get x:T; set x(1)}\n"},
    {"accessor_words_as_names", "interface I { get: number; get(): void; set(v: T): void }",
     "interface I {prop get:T; method get(0):T; method set(1):T}\n"},
    {"readonly_getter_keeps_readonly", "interface I { readonly get x(): T }",
     "interface I {get readonly x:T}\n"},
    {"setter_without_parameter", "interface I { set x() }",
     "fatal: Expected: Expected ';', got 'x' @18..19\n"},
    {"readonly_method", "interface I { readonly m(): void }",
     "fatal: Expected: Expected ';', got '(' @24..25\n"},
    {"index_signatures", "interface I { readonly [k: string]: T; [i: number] }",
     "interface I {index readonly [k:T]:T; index [i:T]}\n"},
    {"index_two_parameters", "interface I { [a, b]: T }",
     "interface I {index [a:T]:T}\nTS1096: An index signature must have exactly one parameter "
     "@15..16\n"},
    {"computed_keys", "interface I { [Symbol.iterator](): void; [\"k\"]: T }",
     "interface I {method [...](0):T; prop [...]:T}\n"},
    {"literal_keys", "interface I { \"a-b\"?: T; 1: U }",
     "interface I {prop \"a-b\"?:T; prop 1:T}\n"},
    {"private_name", "interface I { #x: T }",
     "interface I {prop #x:T}\nPrivateNameInInterface: private names are not allowed in interface "
     "@14..16\n"},
    {"generic_method_and_predicate", "interface I { is<T>(x: unknown): x is T }",
     "interface I {method is<>(1):T}\n"},
    {"keyword_names", "interface I { if: T; class(): void; readonly default: T }",
     "interface I {prop if:T; method class(0):T; prop readonly default:T}\n"},
    {"readonly_as_a_name", "interface I { readonly: T; readonly?: U }",
     "interface I {prop readonly:T; prop readonly?:T}\n"},
    {"parameter_default_refused", "type F = { m(a: number = 1): void }",
     "fatal: Unexpected: Unexpected token `)`. Expected an identifier, [ for an array pattern, { "
     "for an object "
     "patter or ... for a rest pattern @26..27\n"},
    {"parameter_default_without_annotation_refused", "interface I { m(a = 1): void }",
     "fatal: KUVParameterType: A type annotation is required on a value parameter. @16..21\n"},
    {"parameter_without_annotation", "interface I { m(a, b?): void }",
     "interface I {method m(2):T}\n"},
    {"signature_parameter_forms", "interface I { m(a: T, [b]: U, {c}: V, ...d: W[]): void }",
     "interface I {method m(4):T}\n"},
    {"type_literal_alias", "type T = { a: string b: number }",
     "fatal: Expected: Expected ';', got 'b' @21..22\n"},
    {"unclosed", "interface I { a: string", "fatal: Eof: Unexpected eof @23..23\n"},
};

// ValuesIn reads the array defined above in this same file, which is therefore initialised first.
// The lambda replaces gtest's running index with the row's name, and gtest refuses duplicate names
// within one instantiation, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Members, TypeMembers, ::testing::ValuesIn(kMemberCases),
                         [](const auto& info) { return case_name(info.param.name); });

// Shares the Case type with TypeMembers, but stays a suite of its own so that its rows can be
// filtered and reported apart from the member rows.
class Declarations : public ::testing::TestWithParam<Case> {};

// Errors are part of the compared text here too, so a row without an error line also demands that
// none was recorded.
TEST_P(Declarations, GiveTheExpectedItemsAndErrors) {
  EXPECT_EQ(outcome(GetParam().source), GetParam().expected) << GetParam().source;
}

// Recovered errors come after the items, or after the fatal line, as enum_at_end shows. The enum
// rows fix what recovery keeps: in `A B` the second member is dropped with an empty span at
// 11..11, but in `A = 1 B = 2` both stay and the error covers `B` at 15..16. Numeric names keep
// their spelling as raw text beside a plain decimal value, so `0x10` gives 16 and `1e21` is
// written out with 21 zeros. A line break after `abstract` ends the statement, whereas `type` may
// have its name on the next line.
const Case kDeclarationCases[] = {
    // Enums.
    {"enum_members", "enum E { A, B = 2, \"c\", }", "enum E {A, B = init, \"c\"(raw \"c\")}\n"},
    {"enum_empty", "enum E {}", "enum E {}\n"},
    {"enum_const", "const enum E { A }", "enum const E {A}\n"},
    {"enum_keyword_member", "enum E { if, default = 1 }", "enum E {if, default = init}\n"},
    {"enum_computed_name", "enum E { [x] = 1 }",
     "enum E { = init}\nTS1164: Computed property names are not allowed in enums @9..11\n"},
    {"enum_numeric_name", "enum E { 1 = 2 }",
     "enum E {\"1\"(raw \"1\") = init}\nTS2452: An enum member cannot have a numeric name "
     "@9..10\n"},
    {"enum_numeric_names_decimal", "enum E { 0x10, 1.50, 1e21 }",
     "enum E {\"16\"(raw \"0x10\"), \"1.5\"(raw \"1.50\"), \"1000000000000000000000\"(raw "
     "\"1e21\")}\n"
     "TS2452: An enum member cannot have a numeric name @9..13\n"
     "TS2452: An enum member cannot have a numeric name @15..19\n"
     "TS2452: An enum member cannot have a numeric name @21..25\n"},
    {"enum_missing_comma_dropped", "enum E { A B }",
     "enum E {A}\nTS1005: Expected a semicolon @11..11\n"},
    {"enum_missing_comma_after_init", "enum E { A = 1 B = 2 }",
     "enum E {A = init, B = init}\nExpected: Expected ',', got 'B' @15..16\n"},
    {"enum_at_end", "enum E { A",
     "fatal: Eof: Unexpected eof @10..10\nExpected: Expected ',', got 'EOF' @9..10\n"},
    {"enum_without_brace", "enum E A", "fatal: Expected: Expected '{', got 'A' @7..8\n"},
    // Interfaces.
    {"interface_reserved_name", "interface string {}",
     "interface string {}\nTS2427: interface name is invalid @10..16\n"},
    {"interface_extends", "interface A<T> extends B<T>, C.D {}", "interface A<1> extends 2 {}\n"},
    {"interface_extends_twice", "interface A extends B extends C {}",
     "interface A extends 1 {}\nTS1172: `extends` clause already seen. @22..29\n"},
    {"interface_const_type_parameter", "interface A<in T, const U> {}",
     "interface A<2> {}\nTS1277: 'const' modifier can only appear on a type parameter of a "
     "function, method or "
     "class @18..23\n"},
    // Type aliases.
    {"alias_generic", "type A<T> = Array<T>;", "type A<1>\n"},
    {"alias_line_break_ends", "type A = string\ntype B = number", "type A\ntype B\n"},
    {"alias_same_line", "type A = string number",
     "fatal: Expected: Expected ';', got 'number' @16..22\n"},
    {"alias_name_on_next_line", "type\nA = string", "type A\n"},
    {"alias_without_equals", "type A string",
     "fatal: Unexpected: Unexpected token `string`. Expected = @7..13\n"},
    {"type_as_identifier", "type;\ntype = 1", "stmt\nstmt\n"},
    // Abstract classes.
    {"abstract_class", "abstract class C {}", "abstract class C\n"},
    {"abstract_line_break", "abstract\nclass C {}", "stmt\nclass C\n"},
    // Refusals and the words that stay identifiers.
    {"declare_const", "declare const x = 1;",
     "fatal: KUVDeclare: `declare` is not supported. @8..13\n"},
    {"declare_function", "declare function f(): void",
     "fatal: KUVDeclare: `declare` is not supported. @8..16\n"},
    {"declare_alone", "declare", "fatal: KUVDeclare: `declare` is not supported. @0..7\n"},
    {"declare_semicolon", "declare;", "fatal: KUVDeclare: `declare` is not supported. @7..8\n"},
    {"global_block", "global { }", "fatal: KUVGlobal: `global` is not supported. @7..8\n"},
    {"global_semicolon", "global;", "fatal: KUVGlobal: `global` is not supported. @6..7\n"},
    {"words_as_values", "declare = 5; let global = 1; declare(); global.x;",
     "stmt\nvar\nstmt\nstmt\n"},
    {"namespace_block", "namespace N { }",
     "fatal: ExpectedSemiForExprStmt: Expected ';', '}' or <eof> @10..11\n"},
    {"module_block", "module \"m\" { }",
     "fatal: ExpectedSemiForExprStmt: Expected ';', '}' or <eof> @7..10\n"},
    // Mapped types.
    {"mapped_minus", "type M = { -readonly [K in keyof T]-?: T[K] }", "type M\n"},
    {"mapped_plus_without_question", "type M = { [K in T]+: U }",
     "fatal: Expected: Expected '?', got ':' @20..21\n"},
    {"mapped_unclosed_bracket", "type M = { [K in T: U }",
     "fatal: Expected: Expected ']', got ':' @18..19\n"},
    // Without `readonly` after the sign, or without `in`, the braces hold a
    // type literal, whose member grammar then fails.
    {"plus_without_readonly_is_a_literal", "type M = { +[K in T]: U }",
     "fatal: ExpectedIdent: Expected ident @11..12\n"},
    {"of_instead_of_in_is_a_literal", "type M = { [K of T]: U }",
     "fatal: Expected: Expected ']', got 'of' @14..16\n"},
    {"mapped_same_line", "type M = { [K in T]: U V }",
     "fatal: Expected: Expected ';', got 'V' @23..24\n"},
    {"mapped_semicolon", "type M = { [K in T]: U; }", "type M\n"},
};

// The prefix becomes the first part of the test names, so these rows run under
// TypeDecls/Declarations and the earlier ones under Members/TypeMembers.
INSTANTIATE_TEST_SUITE_P(TypeDecls, Declarations, ::testing::ValuesIn(kDeclarationCases),
                         [](const auto& info) { return case_name(info.param.name); });

// The mapped type's parts, read from the tree.
TEST(MappedTypes, KeepTheirModifiersNameTypeAndMemberType) {
  // One row per mapped type, with the parts that the one-line rendering `type M` in the tables
  // above leaves out.
  struct Expect {
    const char* source;
    // Empty when the word is absent, True for a bare `readonly`, and Plus or Minus when a sign
    // stands before it. The three written forms must stay distinct in the tree, since `-readonly`
    // removes what the other two add.
    std::optional<kuv_ast::TruePlusMinus> readonly;
    // Follows the same scheme for the question mark after the bracket: `?` is True, `+?` is Plus,
    // `-?` is Minus, and nothing written leaves it empty.
    std::optional<kuv_ast::TruePlusMinus> optional;
    // True when an `as` clause follows the constraint, as in `[K in T as N]`.
    bool name_type;
    // False only for `{ [K in T] }`, where no colon and member type follow the bracket. The parser
    // must leave the field empty there and not invent a type.
    bool type_ann;
  };
  using M = kuv_ast::TruePlusMinus;
  // The first two rows give both modifiers the same sign, the third uses them bare, and the rest
  // leave them out. The last one spreads the braces over several lines and has no semicolon, so
  // the line break has to end the member.
  const Expect cases[] = {
      {"type M = { -readonly [K in keyof T]-?: T[K] }", M::Minus, M::Minus, false, true},
      {"type M = { +readonly [K in T]+?: U }", M::Plus, M::Plus, false, true},
      {"type M = { readonly [K in T]?: U }", M::True, M::True, false, true},
      {"type M = { [K in T as N]: V }", std::nullopt, std::nullopt, true, true},
      {"type M = { [K in T] }", std::nullopt, std::nullopt, false, false},
      {"type M = {\n  [K in T]: U\n}", std::nullopt, std::nullopt, false, true},
  };
  for (const Expect& c : cases) {
    // The checks below compare enums and booleans, whose failure output wouldn't tell which row
    // was running, so the source is attached to each failure in this round.
    SCOPED_TRACE(c.source);
    Parsed parsed = parse(c.source);
    // Must stop the test on failure, because the lines below dereference the module. An EXPECT
    // would go on into a tree that a failed parse need not have produced.
    ASSERT_TRUE(parsed.ok()) << parsed.errors();
    // Checked apart from ok(), since a parse can keep its items and still record errors, as the
    // enum rows above show.
    ASSERT_EQ(parsed.errors(), "");
    // The references taken from here on point into the tree held by `parsed`, so they are valid
    // only within this round of the loop. A node of another kind makes std::get throw, which gtest
    // reports as a failure.
    const auto& stmt = std::get<kuv_ast::Stmt>(parsed.module->body.at(0).base());
    const auto& alias = *std::get<kuv_ast::Box<kuv_ast::TsTypeAliasDecl>>(
        std::get<kuv_ast::Decl>(stmt.base()).base());
    // Gives a null pointer when the alias holds another type. That is the likely way to fail,
    // because braces that aren't recognised as a mapped type are parsed as a type literal.
    const auto* mapped = kuv_ast::get_node_if<kuv_ast::TsMappedType>(&alias.type_ann->base());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->readonly, c.readonly);
    EXPECT_EQ(mapped->optional, c.optional);
    EXPECT_EQ(mapped->name_type.has_value(), c.name_type);
    EXPECT_EQ(mapped->type_ann.has_value(), c.type_ann);
    // Each source in the table names its parameter `K`, so the name is checked here and has no
    // column in Expect. The same goes for the constraint, the type after `in`.
    EXPECT_EQ(mapped->type_param.name.sym.view(), "K");
    EXPECT_TRUE(mapped->type_param.constraint.has_value());
  }
}

// Bad input inside type bodies and declarations ends in an error, never a
// crash or a hang: every prefix of a declaration-rich text is parsed.
TEST(DeclarationRobustness, EveryPrefixEndsCleanly) {
  // The text must avoid constructs that end in a fatal error, such as `declare`, or the final
  // check on the whole text would fail. It is plain ASCII, so a cut at any byte offset never
  // splits a character.
  const std::string text =
      "import a, { type b as c, \"d\" as e } from \"m\" assert { type: \"json\" };\n"
      "export type { T } from \"t\";\nexport * as ns from \"n\";\n"
      "enum E { A = 1, [x] = 2, 3 B \"c\" }\nexport const enum F { G }\n"
      "interface I<T> extends J<T> { new (x: T): I<T>; readonly [k: string]: T; get g(): T; set "
      "s(v: T); "
      "m?<U>(u: U): asserts u is T; #p: T }\n"
      "type M<T> = { -readonly [K in keyof T as `k${K & string}`]+?: T[K] };\n"
      "export default abstract class C {}\nexport = C;\n";
  size_t failed = 0;
  // Starts at zero to include the empty input and stops before the full length, which is parsed on
  // its own below.
  for (size_t n = 0; n < text.size(); ++n) {
    // The shortened view copies nothing and has no terminator at its end, so the parser must go by
    // the view's length. The outcome of a single prefix isn't judged: returning at all is the
    // point, and the count feeds the check below.
    if (!parse(std::string_view(text).substr(0, n)).ok()) ++failed;
  }
  // Most prefixes cut a declaration short; the whole text is well formed.
  EXPECT_GT(failed, text.size() / 2);
  // Only ok() is required. The enum in the text has a computed and a numeric member name, which
  // the table above expects as recorded errors beside a kept item, so an empty error list would be
  // too strict.
  Parsed whole = parse(text);
  EXPECT_TRUE(whole.ok()) << whole.errors();
}

}  // namespace
}  // namespace kuv_parser::decl_test
