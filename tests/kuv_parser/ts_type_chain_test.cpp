// The type grammar's precedence chain and primary types, parsed one type at a
// time in type context: the grouping of every operator level, where a type
// ends, the primary forms, and the exact failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_type_test_util.hpp"

namespace kuv_parser::test {
namespace ts_type_chain {
namespace {

// Feeds literal texts to the type grammar through `run_type` and compares what comes back: a
// prefix-form shape that makes grouping visible, the token where reading stopped, and the errors
// recorded on the way. Texts expected to parse with nothing recorded go through `check_shapes` as
// tables. Texts that record errors or fail outright have their own loops, which compare the exact
// message and its `@lo..hi` offsets. The last tests stress the parser with deep nesting, long
// conditional chains and truncated input, where the way it ends matters more than the tree.
struct ShapeCase {
  const char* text;
  const char* shape;
  const char* rest;  // the token the type stopped at
};

// Errors must be empty here, so a text that records one needs a loop of its own, as in
// RecoverableErrors. A fatal parse failure trips the ASSERT, which returns from this helper, and
// the rest of that table is then not run.
void check_shapes(const std::vector<ShapeCase>& cases) {
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.text);
    TypeRun run = run_type(c.text);
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(run.shape, c.shape);
    // Checked beside the shape because a type that ends too early can still have the right shape:
    // "A, B" yields plain `A` and leaves `,` for the caller, while "<eof>" proves the whole text
    // was used.
    EXPECT_EQ(run.rest, c.rest);
    EXPECT_EQ(run.recorded, "");
  }
}

// `&` binds tighter than `|`, and prefix operators tighter than both, so `keyof A | B` is a union
// whose first member is `keyof A`. A leading `|` or `&` before a single operand adds no node: "|
// A" is just `A`. A conditional nested in the true branch takes the nearest `:`, so in "A extends
// B ? C extends D ? E : F : G" the inner one ends at `F` and `G` belongs to the outer.
TEST(TypeChain, OperatorLevelsGroupAsTheyBind) {
  check_shapes({
      {"A extends B ? C : D", "(? A B C D)", "<eof>"},
      {"A extends B ? C extends D ? E : F : G", "(? A B (? C D E F) G)", "<eof>"},
      {"A extends B ? C : D extends E ? F : G", "(? A B C (? D E F G))", "<eof>"},
      {"A | B & C", "(| A (& B C))", "<eof>"},
      {"A & B | C", "(| (& A B) C)", "<eof>"},
      {"| A", "A", "<eof>"},
      {"| A | B", "(| A B)", "<eof>"},
      {"& A", "A", "<eof>"},
      {"& A & B | C", "(| (& A B) C)", "<eof>"},
      {"keyof typeof x", "(keyof (typeof x))", "<eof>"},
      {"readonly string[]", "(readonly string[])", "<eof>"},
      {"readonly keyof T", "(readonly (keyof T))", "<eof>"},
      {"unique symbol", "(unique symbol)", "<eof>"},
      {"keyof A | B", "(| (keyof A) B)", "<eof>"},
      {"T[K][]", "([] T K)[]", "<eof>"},
      {"T[][]", "T[][]", "<eof>"},
      {"A[] | B", "(| A[] B)", "<eof>"},
      // A primary type, then each level it may go on to.
      {"A & B[]", "(& A B[])", "<eof>"},
      {"\"s\" | 1", "(| \"s\" 1)", "<eof>"},
      {"{ a: A }[] & B", "(& {..}[] B)", "<eof>"},
      {"A\n| B", "(| A B)", "<eof>"},
      {"A[]\n& B", "(& A[] B)", "<eof>"},
      {"A, B", "A", ","},
  });
}

// `extends`, `[`, `<` and `is` continue a type only on the same line; after a break they stay
// unread for whatever follows. `|` and `&` differ: "A\n| B" in the table above is still one union.
TEST(TypeChain, LineBreaksEndTheType) {
  check_shapes({
      {"A\nextends B ? C : D", "A", "extends"},
      {"T[]\n[K]", "T[]", "["},
      {"Foo\n<T>", "Foo", "<"},
      {"this\nis T", "this", "is"},
  });
}

// The return type reaches as far as it can, so "() => A | B" returns a union, and a function type
// as a union member needs parentheses. `abstract` is a modifier only before `new`; alone or before
// `|` it is an ordinary type name.
TEST(TypeChain, FunctionAndConstructorTypes) {
  check_shapes({
      {"() => void", "(fn () void)", "<eof>"},
      {"<T>(a: T) => T", "(fn <T> (a:T) T)", "<eof>"},
      {"<const T,>() => T", "(fn <const T> () T)", "<eof>"},
      {"(a: T, b?: U) => V", "(fn (a:T b?:U) V)", "<eof>"},
      {"(...a: T[]) => U", "(fn (...a:T[]) U)", "<eof>"},
      {"(this: T) => U", "(fn (this:T) U)", "<eof>"},
      {"(a, b) => U", "(fn (a b) U)", "<eof>"},
      {"(a) => U", "(fn (a) U)", "<eof>"},
      {"({a}: T) => U", "(fn ({..}:T) U)", "<eof>"},
      {"([a]: T) => U", "(fn ([..]:T) U)", "<eof>"},
      {"(x: unknown) => x is string", "(fn (x:unknown) (is x string))", "<eof>"},
      {"(x: unknown) => asserts x", "(fn (x:unknown) (asserts x))", "<eof>"},
      {"new () => X", "(new () X)", "<eof>"},
      {"new <T>(a: T) => X<T>", "(new <T> (a:T) X<T>)", "<eof>"},
      {"abstract new () => X", "(abstract new () X)", "<eof>"},
      {"() => A | B", "(fn () (| A B))", "<eof>"},
      {"A | (() => B)", "(| A (paren (fn () B)))", "<eof>"},
      {"abstract", "abstract", "<eof>"},
      {"abstract | A", "(| abstract A)", "<eof>"},
  });
}

// The counterpart of the function cases: "(A)" and "(a) => U" open alike, and without the arrow
// the text is a parenthesized type. The parentheses stay in the tree as a `paren` node, so "(A |
// B)[]" is an array of the whole union.
TEST(TypeChain, ParenthesesThatDoNotOpenParameters) {
  check_shapes({
      {"(string)", "(paren string)", "<eof>"},
      {"(A | B)[]", "(paren (| A B))[]", "<eof>"},
      {"(A)", "(paren A)", "<eof>"},
      {"(keyof T)[]", "(paren (keyof T))[]", "<eof>"},
      // Told by the token after `(`.
      {"(\"a\" | \"b\")[]", "(paren (| \"a\" \"b\"))[]", "<eof>"},
      {"((a: T) => U)[]", "(paren (fn (a:T) U))[]", "<eof>"},
      {"(-1)", "(paren -1)", "<eof>"},
      {"(<T>() => T) | A", "(| (paren (fn <T> () T)) A)", "<eof>"},
      {"(typeof a)[]", "(paren (typeof a))[]", "<eof>"},
  });
}

// An index signature and a mapped type can share their first tokens, `readonly` and `[` included;
// `in` after the name makes the type mapped, while `:` leaves it an object type. The shape prints
// members only as `{..}`, so these cases check which kind was chosen and not what it contains.
TEST(PrimaryTypes, BracesOpenObjectOrMappedTypes) {
  check_shapes({
      {"{}", "{..}", "<eof>"},
      {"{ a: T }[]", "{..}[]", "<eof>"},
      {"{ \"a\": T; 1: U }", "{..}", "<eof>"},
      {"{ (): T }", "{..}", "<eof>"},
      {"{ readonly a: T }", "{..}", "<eof>"},
      {"{ readonly [k: string]: T }", "{..}", "<eof>"},
      {"{ [k: string]: T }", "{..}", "<eof>"},
      {"{ [K in T]: U }", "(mapped)", "<eof>"},
      {"{ readonly [K in T]: U }", "(mapped)", "<eof>"},
      {"{ +readonly [K in T]: U }", "(mapped)", "<eof>"},
      {"{ -readonly [K in T]-?: U }", "(mapped)", "<eof>"},
  });
}

// A recoverable lexing error in the token after the opening `(` or `{` is
// recorded once, whichever reading the parenthesis or brace gets.
TEST(TypeChain, LexingErrorAfterTheOpeningTokenIsRecordedOnce) {
  struct Case {
    const char* text;
    const char* shape;
    // One entry for each expected error, in source order, as half-open offsets: in "(010)[]" the
    // literal fills 1, 2 and 3, hence "@1..4".
    std::vector<const char*> spans;
  };
  const Case cases[] = {
      {"(010)[]", "(paren 010)[]", {"@1..4"}},
      {"(010 | A)", "(paren (| 010 A))", {"@1..4"}},
      {"{ 010: T }", "{..}", {"@2..5"}},
      {"{ 010(): T; 011: U }", "{..}", {"@2..5", "@12..15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TypeRun run = run_type(c.text);
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(run.shape, c.shape);
    // Holds exactly one line per span, so an error recorded again when the text is read a second
    // way would lengthen `run.recorded` and fail the comparison.
    std::string expected;
    for (const char* at : c.spans) {
      expected += "Legacy octal literals are not available when targeting ECMAScript 5 and higher ";
      expected += at;
      expected += "\n";
    }
    EXPECT_EQ(run.recorded, expected);
  }
}

// The text `infer U extends string ?` has two readings, and position alone decides between them.
// At the start of a type, `string` becomes the extends operand of a conditional and `U` has no
// constraint; after `T extends`, `string` is the constraint and the `?` belongs to the outer
// conditional.
TEST(TypeChain, InferConstraintBindsOnlyOutsideTheCheckPosition) {
  check_shapes({
      // In the check position the `extends` belongs to the conditional type.
      {"infer U extends string ? A : B", "(? (infer U) string A B)", "<eof>"},
      // Inside the extends operand the constraint binds to `U`.
      {"T extends [infer U extends string] ? X : Y", "(? T [(infer U string)] X Y)", "<eof>"},
      {"T extends infer U extends string ? X : Y", "(? T (infer U string) X Y)", "<eof>"},
      // Parentheses start a fresh type, where the flag is clear again.
      {"T extends (infer U extends string ? X : Y) ? A : B",
       "(? T (paren (? (infer U) string X Y)) A B)", "<eof>"},
      {"T extends [infer U] ? U : never", "(? T [(infer U)] U never)", "<eof>"},
  });
}

// A run of `>` has to close several lists, one character each: `>>>` in "A<B<C<D>>>" ends three. A
// keyword followed by a dot turns into a dotted reference, as in "string.x". A trailing comma
// leaves no trace in the shape, and an empty list is kept as `<>` with no error.
TEST(PrimaryTypes, KeywordTypesAndReferences) {
  check_shapes({
      {"string", "string", "<eof>"},
      {"string.x", "string.x", "<eof>"},
      {"null", "null", "<eof>"},
      {"undefined", "undefined", "<eof>"},
      {"void", "void", "<eof>"},
      {"intrinsic", "intrinsic", "<eof>"},
      {"yield", "yield", "<eof>"},
      {"await", "await", "<eof>"},
      {"a.b.c", "a.b.c", "<eof>"},
      {"a.default", "a.default", "<eof>"},
      {"Array<Array<number>>", "Array<Array<number>>", "<eof>"},
      {"Map<K, V,>", "Map<K,V>", "<eof>"},
      {"Foo<>", "Foo<>", "<eof>"},
      {"A<B<C<D>>>", "A<B<C<D>>>", "<eof>"},
  });
}

// In a template type, strings and types alternate with a string at both ends. "`${A}${B | C}`"
// therefore has three strings around its two types, all three empty.
TEST(PrimaryTypes, LiteralTypes) {
  check_shapes({
      {"\"s\"", "\"s\"", "<eof>"},
      {"1", "1", "<eof>"},
      {"-1", "-1", "<eof>"},
      {"-0x10", "-0x10", "<eof>"},
      {"-1n", "-1n", "<eof>"},
      {"true | false", "(| true false)", "<eof>"},
      {"`a${B}c`", "(tpl \"a\" B \"c\")", "<eof>"},
      {"`x`", "(tpl \"x\")", "<eof>"},
      {"`${A}${B | C}`", "(tpl \"\" A \"\" (| B C) \"\")", "<eof>"},
  });
}

// The colon tells a label from an element type. In "[a, b?]" there is none, so `b?` is an optional
// type; in "[x\n?: T]" the name and `?` form a label, even across a line break. A labelled rest
// prints as `...rest:T[]`, an unlabelled one as `(rest T[])`.
TEST(PrimaryTypes, TuplesThisQueriesAndImports) {
  check_shapes({
      {"[]", "[]", "<eof>"},
      {"[A, B,]", "[A B]", "<eof>"},
      {"[A?, ...B[]]", "[(opt A) (rest B[])]", "<eof>"},
      {"[A?, B?]", "[(opt A) (opt B)]", "<eof>"},
      {"[a: string, b?: number, ...rest: T[]]", "[a:string b?:number ...rest:T[]]", "<eof>"},
      {"[string, number?, ...T[]]", "[string (opt number) (rest T[])]", "<eof>"},
      {"[a, b?]", "[a (opt b)]", "<eof>"},
      {"[a\n: A, new: B]", "[a:A new:B]", "<eof>"},
      {"[x\n?: T]", "[x?:T]", "<eof>"},
      {"this", "this", "<eof>"},
      {"this is T", "(is this T)", "<eof>"},
      {"asserts this is T", "(asserts this T)", "<eof>"},
      {"asserts this", "(asserts this)", "<eof>"},
      {"asserts", "asserts", "<eof>"},
      {"typeof a.b<T>", "(typeof a.b <T>)", "<eof>"},
      {"typeof import(\"m\")", "(typeof (import \"m\"))", "<eof>"},
      {"import(\"m\").A.B<C>", "(import \"m\" A.B <C>)", "<eof>"},
      {"import(\"m\")", "(import \"m\")", "<eof>"},
  });
}

TEST(PrimaryTypes, SpansStartWhereTheSourceDoes) {
  struct Case {
    const char* text;
    // Half-open offsets into `text`. A leading operator counts: "| A | B" spans 0..7 although its
    // first bar adds no node.
    uint32_t lo, hi;
  };
  for (const Case& c : std::vector<Case>{
           {"| A | B", 0, 7},
           {"T[K][]", 0, 6},
           {"-1", 0, 2},
           {"[a?: A]", 0, 7},
           {"(A)", 0, 3},
           {"A extends B ? C : D", 0, 19},
           {"`a${B}`", 0, 7},
       }) {
    SCOPED_TRACE(c.text);
    TypeRun run = run_type(c.text);
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(rel_span(run.type->span()), "@" + std::to_string(c.lo) + ".." + std::to_string(c.hi));
  }
}

// The minus belongs to the literal type and not to the number's span: in "-1.5" the number covers
// 1..4 and the type 0..4, yet the stored value is -1.5. For a bigint, both the value and the raw
// text carry the sign.
TEST(PrimaryTypes, NegativeLiteralKeepsItsOwnSpanAndNegatedValue) {
  TypeRun num = run_type("-1.5");
  ASSERT_TRUE(num.ok) << num.fatal;
  const auto& lit = std::get<kuv_ast::TsLitType>(*num.type);
  const auto& n = std::get<kuv_ast::Number>(lit.lit);
  EXPECT_EQ(n.value, -1.5);
  EXPECT_EQ(rel_span(n.span), "@1..4");
  EXPECT_EQ(rel_span(lit.span), "@0..4");

  TypeRun big = run_type("-12n");
  ASSERT_TRUE(big.ok) << big.fatal;
  const auto& b = std::get<kuv_ast::BigInt>(std::get<kuv_ast::TsLitType>(*big.type).lit);
  EXPECT_EQ(b.value.to_string(), "-12");
  EXPECT_EQ(std::string(b.raw->view()), "-12n");
}

// A tuple label is stored as a binding pattern. With a label, `...` makes the label a rest pattern
// and the element type stays the bare array `T[]`; `?` sets the `optional` flag on the label's
// identifier.
TEST(PrimaryTypes, TupleLabelsArePatterns) {
  TypeRun run = run_type("[...rest: T[]]");
  ASSERT_TRUE(run.ok) << run.fatal;
  const auto& elem = std::get<kuv_ast::TsTupleType>(*run.type).elem_types.at(0);
  ASSERT_TRUE(elem.label.has_value());
  const auto& rest = std::get<kuv_ast::RestPat>(*elem.label);
  // The pattern's span ends after the colon: `...rest` fills 1 to 7 and the colon sits at 8,
  // giving 1..9.
  EXPECT_EQ(rel_span(rest.span), "@1..9");
  EXPECT_EQ(rel_span(rest.dot3_token), "@1..4");
  EXPECT_EQ(elem.ty->kind(), kuv_ast::TsType::Kind::TsArrayType);

  TypeRun opt = run_type("[b?: number]");
  ASSERT_TRUE(opt.ok) << opt.fatal;
  const auto& label = std::get<kuv_ast::BindingIdent>(
      *std::get<kuv_ast::TsTupleType>(*opt.type).elem_types.at(0).label);
  EXPECT_TRUE(label.id.optional);
  // The label's span takes in its `?`, so `b?` at offsets 1 and 2 gives 1..3.
  EXPECT_EQ(rel_span(label.id.span), "@1..3");
}

// These texts still yield a type, with the problem recorded beside it. A specifier that is not a
// string is replaced by an empty one, so "import(1)" has the shape `(import "")`. After "a." the
// name keeps its first part, and the error is an empty span at the token where an identifier was
// wanted. `readonly` before a non-array type records nothing.
TEST(PrimaryTypes, RecoverableErrors) {
  struct Case {
    const char* text;
    const char* shape;
    const char* recorded;
  };
  for (const Case& c : std::vector<Case>{
           {"void.x", "void.x", "Expected a semicolon @4..4\n"},
           {"import(1)", "(import \"\")",
            "literal in an import type should be string literal @7..8\n"},
           {"a.)", "a", "Expected an identifier @2..2\n"},
           {"readonly x", "(readonly x)", ""},
       }) {
    SCOPED_TRACE(c.text);
    TypeRun run = run_type(c.text);
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(run.shape, c.shape);
    EXPECT_EQ(run.recorded, c.recorded);
  }
}

// A missing token at the end of input is reported on the last token read: "(A" gives 1..2, the
// `A`. "Unexpected eof", raised where a type or literal should begin, gets an empty span at the
// end instead, as 1..1 for "-". A tuple with a required element after an optional one is reported
// over the whole tuple.
TEST(TypeErrors, FatalMessages) {
  struct Case {
    const char* text;
    const char* fatal;
  };
  // The exact list, in the parser's order, of what may begin a type. A new kind of type start
  // changes this message and must be added here.
  const std::string type_start =
      "an identifier, void, yield, null, await, break, a string literal, a numeric literal, true, "
      "false, `, -, "
      "import, this, typeof, {, [, (";
  for (const Case& c : std::vector<Case>{
           {"A extends B ? C", "Expected ':', got '<eof>' @14..15"},
           {"A extends B C", "Expected '?', got 'C' @12..13"},
           {"[A?, B]", "A required element cannot follow an optional element. @0..7"},
           {"[A?, B, ...C[]]", "A required element cannot follow an optional element. @0..15"},
           {"-y", "Unexpected token `y`. Expected numeric literal or bigint literal @1..2"},
           {"-", "Unexpected eof @1..1"},
           {"", "Unexpected eof @0..0"},
           {"(a: T): U", "Expected '=>', got ':' @6..7"},
           {"(A", "Expected ')', got '<eof>' @1..2"},
           {"T[K", "Expected ']', got '<eof>' @2..3"},
           {"[A B]", "Expected ',', got 'B' @3..4"},
           {"abstract new X", "Expected '(', got 'X' @13..14"},
           {"import \"m\"", "Expected '(', got 'string literal (m, \"m\")' @7..10"},
           {"import(\"m\"", "Expected ')', got '<eof>' @7..10"},
           {"(a = 1) => T", "A type annotation is required on a value parameter. @1..6"},
           {"`a${B`", "Expected '}', got '`' @5..6"},
       }) {
    SCOPED_TRACE(c.text);
    TypeRun run = run_type(c.text);
    ASSERT_FALSE(run.ok) << run.shape;
    EXPECT_EQ(run.fatal, c.fatal);
  }
  // Tokens that cannot begin a type. The message quotes just the first token, so "=> T" expects
  // two characters and the span 0..2, and the others one character and 0..1.
  for (const char* text : {";", ")", "=> T", "?"}) {
    SCOPED_TRACE(text);
    TypeRun run = run_type(text);
    ASSERT_FALSE(run.ok) << run.shape;
    EXPECT_EQ(run.fatal, "Unexpected token `" +
                             std::string(text).substr(0, text[0] == '=' ? 2 : 1) + "`. Expected " +
                             type_start + " @0.." + (text[0] == '=' ? "2" : "1"));
  }
}

// A dotted name that fails part way: the failure, not the part read so far,
// is the outcome, and a name cut short before a token that cannot continue
// it keeps its links with the error recorded.
TEST(TypeErrors, DottedNamesThatFailPartWay) {
  struct Case {
    const char* text;
    const char* fatal;     // empty when the type is read
    const char* shape;     // the type read, when it is
    const char* recorded;  // recorded errors, when it is
  };
  // A bad escape or a stray `#` after a dot fails the whole type. A dot followed by `)` or `<` is
  // merely recorded, and reading goes on: "a.b.c.<T>" still gets its type arguments.
  for (const Case& c : std::vector<Case>{
           {"a.b.#", "Expected ident @4..5", "", ""},
           {"a.b.c.#x", "Expected ident @6..7", "", ""},
           {"a.\\u{zz}", "Bad character escape sequence, expected 1-6 hex characters @5..5", "",
            ""},
           {"a.b.\\u{zz}<T>", "Bad character escape sequence, expected 1-6 hex characters @7..7",
            "", ""},
           {"a.b.)", "", "a.b", "Expected an identifier @4..4\n"},
           {"a.b.c.<T>", "", "a.b.c<T>", "Expected an identifier @6..6\n"},
           {"a.b.c<T>", "", "a.b.c<T>", ""},
       }) {
    SCOPED_TRACE(c.text);
    TypeRun run = run_type(c.text);
    // An empty `fatal` marks a text that parses. In the other cases the shape and recorded errors
    // are not compared, hence the `continue`.
    if (*c.fatal != '\0') {
      ASSERT_FALSE(run.ok) << run.shape;
      EXPECT_EQ(run.fatal, c.fatal);
      continue;
    }
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(run.shape, c.shape);
    EXPECT_EQ(run.recorded, c.recorded);
  }
}

// Each opener recurses by a different route and is never closed, so the depth limit has to trip
// before the end of the text is reached; otherwise the failure would name a missing token. Just
// the message is matched, since the offset of the limit differs with the opener.
TEST(TypeErrors, DeepNestingFailsCleanly) {
  for (const char* open : {"(", "[", "Array<", "keyof ", "A | (", "`${"}) {
    SCOPED_TRACE(open);
    std::string text;
    for (int i = 0; i < 5000; ++i) text += open;
    TypeRun run = run_type(text);
    ASSERT_FALSE(run.ok);
    EXPECT_NE(run.fatal.find("Nesting is too deep"), std::string::npos) << run.fatal;
  }
}

// Conditional types nest through their branches without any bracket, so a
// long chain must count as nesting: beyond the limit it fails with the
// nesting error instead of exhausting the stack, and a chain of a few
// hundred links still parses.
TEST(TypeErrors, ConditionalChainsCountAsNesting) {
  // The input is `link` repeated and then `tail`, each link placing the next one in the branch or
  // operand that `name` tells.
  struct Case {
    const char* name;
    const char* link;
    const char* tail;
  };
  for (const Case& c :
       {Case{"false branch", "A extends B ? C : ", "D"}, Case{"true branch", "A extends B ? ", "C"},
        Case{"extends operand", "A extends (B extends C ? ", "D"}}) {
    SCOPED_TRACE(c.name);
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += c.link;
    deep += c.tail;
    TypeRun run = run_type(deep);
    ASSERT_FALSE(run.ok);
    EXPECT_NE(run.fatal.find("Nesting is too deep"), std::string::npos) << run.fatal;
  }

  // The expected shape is built from the inside out while the text grows to the right. It starts
  // as `D`, becomes `(? A B C D)`, then `(? A B C (? A B C D))`; as the links are all alike, 300
  // wraps match 300 links.
  std::string chain;
  std::string shape = "D";
  for (int i = 0; i < 300; ++i) {
    chain += "A extends B ? C : ";
    shape = "(? A B C " + shape + ")";
  }
  chain += "D";
  TypeRun run = run_type(chain);
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(run.shape, shape);
}

// The full text is parsed first, so that the prefixes come from a type known to be valid. A cut
// may fall anywhere, even inside a token or a string. Some prefixes are types themselves, so both
// outcomes are accepted and a failure only has to carry a message.
TEST(TypeErrors, EveryPrefixOfARichTypeEndsWithoutCrashing) {
  const std::string text =
      "<T extends keyof U = never>(a: T, ...b: [x?: A, ...y: B[]]) => asserts a is "
      "T extends infer V extends string ? `p${V}` : import(\"m\").Q<typeof z.w<-1n>>[K][] | -1 & "
      "this";
  TypeRun whole = run_type(text);
  ASSERT_TRUE(whole.ok) << whole.fatal;
  for (size_t n = 0; n < text.size(); ++n) {
    TypeRun run = run_type(std::string_view(text).substr(0, n));
    if (!run.ok) {
      EXPECT_FALSE(run.fatal.empty());
    }
  }
}

}  // namespace
}  // namespace ts_type_chain
}  // namespace kuv_parser::test
