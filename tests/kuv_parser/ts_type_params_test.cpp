// Annotations, return annotations with predicates, type-parameter and
// type-argument lists, modifier words and heritage lists, each called on a
// parser over a literal text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_type_test_util.hpp"

namespace kuv_parser::test {
namespace {

// Calls single entry points of the type grammar on a parser placed at the start of a literal text.
// `run_list` does the shared work: it parses, renders the result through a `show` function, and
// notes the token left over and the errors recorded. Tests that need node spans, the parser's
// state after the call or several calls in a row drive a `Parser` themselves. Between them they
// cover type-parameter and type-argument lists, return annotations and predicates, modifier words
// and heritage lists.
struct ListRun {
  bool ok = false;
  std::string shape;
  std::string fatal;
  std::string recorded;
  // Set on success only, like `shape`; after a failure both stay empty and `fatal` holds the
  // message.
  std::string rest;
  SourceSpan span;
};

// `parse` gets the parser and returns a value or an error; `show` turns the value into text and is
// not called on an error. The result is rendered before `src` and `parser` go out of scope, so a
// `ListRun` keeps no tree.
template <class Parse, class Show>
ListRun run_list(std::string_view text, Context ctx, Parse parse, Show show) {
  Source src(text);
  Parser parser = src.parser(Syntax::type_script(), ctx);
  auto result = parse(parser);
  ListRun run;
  run.ok = result.has_value();
  if (result) {
    run.shape = show(*result);
    run.rest = parser.input().dump_cur();
  } else {
    run.fatal = msg_line(result.error());
  }
  // Collected after success and failure alike, as a list may parse and still have recorded errors.
  run.recorded = msg_lines(parser.input().iter().take_errors());
  return run;
}

// `in_out` allows the `in` and `out` modifiers and `permit_const` allows `const`, according to the
// kind of declaration the list belongs to.
ListRun run_type_params(std::string_view text, bool in_out, bool permit_const) {
  return run_list(
      text, Context{}, [&](Parser& p) { return p.parse_ts_type_params(in_out, permit_const); },
      [](const kuv_ast::Box<kuv_ast::TsTypeParamDecl>& d) { return shape(*d); });
}

// Joins the shape and the annotation's span in one string, so a table row can check both.
ListRun run_return_ann(std::string_view text) {
  return run_list(
      text, Context{},
      [](Parser& p) { return p.parse_ts_type_or_type_predicate_ann(TokenKind::Colon); },
      [](const kuv_ast::Box<kuv_ast::TsTypeAnn>& a) {
        return shape(*a->type_ann) + " " + rel_span(a->span);
      });
}

// A modifier that is not permitted, repeated or out of order is recorded and dropped, and the list
// still parses: "<out in T>" keeps `out` alone. A modifier word with no name after it is the name
// itself, so "<out>" declares a parameter called `out`. In "<T = Array<Array<U>>>" the three `>`
// close two argument lists and then the parameter list.
TEST(TypeParams, ModifiersFollowTheDeclarationsPermissions) {
  struct Case {
    const char* text;
    bool in_out, permit_const;
    const char* shape;
    const char* recorded;
  };
  for (const Case& c : std::vector<Case>{
           {"<T,>", false, false, "<T>", ""},
           {"<A, B,>", false, false, "<A,B>", ""},
           {"<>", false, false, "<>", ""},
           {"<const T>", false, true, "<const T>", ""},
           {"<const T>", true, false, "<T>",
            "'const' modifier can only appear on a type parameter of a function, method or class "
            "@1..6\n"},
           {"<in out T>", true, true, "<in out T>", ""},
           {"<out in T>", true, false, "<out T>",
            "'in' modifier must precede 'out' modifier. @5..7\n"},
           {"<in in T>", true, false, "<in T>", "'in' modifier already seen. @4..6\n"},
           {"<out out T>", true, false, "<out T>", "'out' modifier already seen. @5..8\n"},
           {"<in T>", false, true, "<T>",
            "'in' modifier can only appear on a type parameter of a class, interface or type alias "
            "@1..3\n"},
           {"<public T>", true, true, "<T>",
            "'public' modifier cannot appear on a type parameter @1..7\n"},
           {"<readonly abstract T>", true, true, "<T>",
            "'readonly' modifier cannot appear on a type parameter @1..9\n"
            "'abstract' modifier cannot appear on a type parameter @10..18\n"},
           {"<out>", true, true, "<out>", ""},
           {"<in>", true, true, "<in>", ""},
           {"<T extends keyof U = never>", false, false, "<T extends (keyof U) = never>", ""},
           {"<T = Array<Array<U>>>", false, false, "<T = Array<Array<U>>>", ""},
       }) {
    SCOPED_TRACE(c.text);
    ListRun run = run_type_params(c.text, c.in_out, c.permit_const);
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(run.shape, c.shape);
    EXPECT_EQ(run.recorded, c.recorded);
    EXPECT_EQ(run.rest, "<eof>");
  }
}

// Three nested spans: the list with its brackets is 0..20, the parameter with its modifier,
// constraint and default is 1..19, and the bare name is 4..5.
TEST(TypeParams, SpansCoverModifiersAndTheBrackets) {
  Source src("<in T extends U = V>");
  Parser p = src.parser();
  auto decl = p.parse_ts_type_params(true, true);
  ASSERT_TRUE(decl.has_value());
  EXPECT_EQ(rel_span((*decl)->span), "@0..20");
  EXPECT_EQ(rel_span((*decl)->params.at(0).span), "@1..19");
  EXPECT_EQ(rel_span((*decl)->params.at(0).name.span), "@4..5");
}

TEST(TypeParams, Failures) {
  struct Case {
    const char* text;
    const char* fatal;
  };
  // At the end of input the span falls back to the last token, 1..2 for "<T", and is empty at 0..0
  // when there was none.
  for (const Case& c : std::vector<Case>{
           {"T>", "Unexpected token `T`. Expected < (jsx tag start) @0..1"},
           {"<T U>", "Expected ',', got 'U' @3..4"},
           {"<T", "Expected ',', got '<eof>' @1..2"},
           {"", "Unexpected token `<eof>`. Expected < (jsx tag start) @0..0"},
       }) {
    SCOPED_TRACE(c.text);
    ListRun run = run_type_params(c.text, true, true);
    ASSERT_FALSE(run.ok) << run.shape;
    EXPECT_EQ(run.fatal, c.fatal);
  }
}

TEST(TypeArgs, ListsAndTheirFailures) {
  struct Case {
    const char* text;
    const char* result;  // shape, or the fatal message
  };
  for (const Case& c : std::vector<Case>{
           {"<A, B>", "<A,B>"},
           {"<A,>", "<A>"},
           {"<>", "<>"},
           {"<Array<Array<number>>>", "<Array<Array<number>>>"},
           {"<A | B, () => C>", "<(| A B),(fn () C)>"},
           {"<A B>", "Expected ',', got 'B' @3..4"},
           {"A", "Expected '<', got 'A' @0..1"},
           {"<A", "Expected ',', got '<eof>' @1..2"},
       }) {
    SCOPED_TRACE(c.text);
    ListRun run = run_list(
        c.text, Context{}, [](Parser& p) { return p.parse_ts_type_args(); },
        [](const kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>& a) {
          // Shape and span are glued together, and the `@` that opens the span is where they are
          // split again below. This works as long as no shape in the table contains an `@`.
          return shape(*a) + rel_span(a->span);
        });
    EXPECT_EQ(run.ok ? run.shape.substr(0, run.shape.find('@')) : run.fatal, c.result);
    if (run.ok) {
      // The span must cover the whole text, both brackets included, so a successful row cannot
      // have spaces or tokens around its list.
      EXPECT_EQ(run.shape.substr(run.shape.find('@')),
                "@0.." + std::to_string(std::string_view(c.text).size()));
    }
  }
}

TEST(TypeArgs, TokenAfterTheListIsReadAsAnOperator) {
  // After `>` no expression may start, so `/` divides instead of opening a
  // regular expression.
  Source src("<T> / 2");
  Parser p = src.parser();
  auto args = p.parse_ts_type_args();
  ASSERT_TRUE(args.has_value());
  EXPECT_TRUE(p.is_bin_op(BinOpToken::Div)) << p.input().dump_cur();
  // Type context ends with the list; if it stayed set, what follows would be read as part of a
  // type.
  EXPECT_FALSE(p.ctx().in_type);
}

// `asserts` and `is` are keywords only where a predicate can be formed. Bare ": asserts" is a type
// name, and in ": is is T" the first `is` is the parameter. A line break before `is` ends the type
// and leaves the word unread. The span starts at the colon, so ": x is string" gives 0..13.
TEST(ReturnAnnotations, TypesAndPredicates) {
  struct Case {
    const char* text;
    const char* shape;
    const char* rest;
  };
  for (const Case& c : std::vector<Case>{
           {": x is string", "(is x string) @0..13", "<eof>"},
           {": asserts x", "(asserts x) @0..11", "<eof>"},
           {": asserts x is T", "(asserts x T) @0..16", "<eof>"},
           {": asserts", "asserts @0..9", "<eof>"},
           {": asserts | A", "(| asserts A) @0..13", "<eof>"},
           {": is is T", "(is is T) @0..9", "<eof>"},
           {": this is T", "(is this T) @0..11", "<eof>"},
           {": x\nis string", "x @0..3", "is"},
           {": number", "number @0..8", "<eof>"},
       }) {
    SCOPED_TRACE(c.text);
    ListRun run = run_return_ann(c.text);
    ASSERT_TRUE(run.ok) << run.fatal;
    EXPECT_EQ(run.shape, c.shape);
    EXPECT_EQ(run.rest, c.rest);
  }
}

// The predicate starts after the colon and its space, at 2, and runs to the end of its type. The
// annotation inside it has no introducing token of its own, so its span is just that of `T`,
// 15..16.
TEST(ReturnAnnotations, PredicateSpans) {
  Source src(": asserts x is T");
  Parser p = src.parser();
  auto ann = p.parse_ts_type_or_type_predicate_ann(TokenKind::Colon);
  ASSERT_TRUE(ann.has_value());
  const auto& pred = std::get<kuv_ast::TsTypePredicate>(*(*ann)->type_ann);
  EXPECT_EQ(rel_span(pred.span), "@2..16");
  ASSERT_TRUE(pred.type_ann.has_value());
  EXPECT_EQ(rel_span((*pred.type_ann)->span), "@15..16");
}

// The colon is required here, and its absence is an error, unlike in `try_parse_ts_type_ann`,
// which then returns an empty value.
TEST(ReturnAnnotations, MissingIntroducingToken) {
  ListRun run = run_return_ann("x is T");
  ASSERT_FALSE(run.ok);
  EXPECT_EQ(run.fatal, "Expected ':', got 'x' @0..1");
  EXPECT_EQ(run_return_ann("").fatal, "Expected ':', got '<eof>' @0..0");
}

// The span includes the colon and stops before the `;`, which stays current for the caller. With
// no colon, as in "= 1", the call succeeds with an empty value.
TEST(Annotations, SpanRunsFromTheGivenStart) {
  Source src(": A | B;");
  Parser p = src.parser();
  auto ann = p.try_parse_ts_type_ann();
  ASSERT_TRUE(ann.has_value() && ann->has_value());
  EXPECT_EQ(rel_span((**ann)->span), "@0..7");
  EXPECT_EQ(shape(*(**ann)->type_ann), "(| A B)");
  EXPECT_TRUE(p.is(TokenKind::Semi));

  Source none("= 1");
  Parser q = none.parser();
  auto absent = q.try_parse_ts_type_ann();
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());
}

// The two calls differ when the token is missing: `expect_then_parse_ts_type` fails, while
// `eat_then_parse_ts_type` returns an empty value. The second call on `r` shows this at the end of
// input, after `B` has been consumed.
TEST(Annotations, TypeAfterAGivenToken) {
  Source src("= A");
  Parser p = src.parser();
  auto type = p.expect_then_parse_ts_type(TokenKind::AssignOp);
  ASSERT_TRUE(type.has_value());
  EXPECT_EQ(shape(**type), "A");

  Source missing("A");
  Parser q = missing.parser();
  auto refused = q.expect_then_parse_ts_type(TokenKind::AssignOp);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(msg_line(refused.error()), "Unexpected token `A`. Expected = @0..1");

  Source colon(": B");
  Parser r = colon.parser();
  auto eaten = r.eat_then_parse_ts_type(TokenKind::Colon);
  ASSERT_TRUE(eaten.has_value() && eaten->has_value());
  EXPECT_EQ(shape(***eaten), "B");
  auto nothing = r.eat_then_parse_ts_type(TokenKind::Colon);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());
}

TEST(Modifiers, WordIsAModifierOnlyBeforeAMemberStart) {
  // Only words in this list can be returned. "private x" has the form of a modifier, but `private`
  // is not listed, so it is left unread.
  constexpr KnownWord allowed[] = {"public", "readonly", "static", "in", "const"};
  struct Case {
    const char* text;
    // When set, `static` before `{` is not taken as a modifier, which leaves the word in place for
    // reading a static block.
    bool stop_static_block;
    const char* result;  // the modifier, or "-" for none
    const char* rest;
  };
  // What follows the word decides: a name, a literal, `[`, `{`, `*`, `#` or `...` on the same line
  // makes it a modifier. Before `(`, `:`, `=`, `?`, `<`, `;` or the end, the word is itself the
  // member's name. In the "-" rows `rest` is the word again, so a refused word must not be
  // consumed.
  for (const Case& c : std::vector<Case>{
           {"public x", false, "public", "x"},
           {"readonly [x]", false, "readonly", "["},
           {"static *gen", false, "static", "*"},
           {"public #p", false, "public", "#"},
           {"public \"k\"", false, "public", "string literal (k, \"k\")"},
           {"public 1", false, "public", "numeric literal (1, 1)"},
           {"public ...", false, "public", "..."},
           {"public {", false, "public", "{"},
           {"in T", false, "in", "T"},
           {"const T", false, "const", "T"},
           {"public\nx", false, "-", "public"},
           {"public (", false, "-", "public"},
           {"public :", false, "-", "public"},
           {"public =", false, "-", "public"},
           {"public ?", false, "-", "public"},
           {"public <", false, "-", "public"},
           {"public ;", false, "-", "public"},
           {"public", false, "-", "public"},
           {"private x", false, "-", "private"},
           {"static {", true, "-", "static"},
           {"static {", false, "static", "{"},
       }) {
    SCOPED_TRACE(c.text);
    Source src(c.text);
    Parser p = src.parser();
    auto word = p.parse_ts_modifier(allowed, c.stop_static_block);
    ASSERT_TRUE(word.has_value()) << msg_line(word.error());
    EXPECT_EQ(word->has_value() ? std::string((*word)->text()) : "-", c.result);
    EXPECT_EQ(p.input().dump_cur(), c.rest);
  }

  // An empty text is an error and not "no modifier", so a caller has to handle the failure at the
  // end of input.
  Source empty("");
  Parser p = empty.parser();
  auto eof = p.parse_ts_modifier(allowed, false);
  ASSERT_FALSE(eof.has_value());
  EXPECT_EQ(msg_line(eof.error()), "Unexpected eof @0..0");

  // In plain ECMAScript syntax no word is a modifier, even one that is listed and followed by a
  // name.
  Source js("public x");
  Parser q = js.parser(Syntax::ecma_script());
  auto none = q.parse_ts_modifier(allowed, false);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

// The outermost member node holds the last name, so the walk goes inward and puts each name at the
// front: for `B.C` it stores `C`, then reaches `B` and prints "B.C". A property that is not a
// plain identifier prints as "?", and a base that is not one prints as "<expr>".
std::string heritage_element(const kuv_ast::TsExprWithTypeArgs& e) {
  std::string out;
  const kuv_ast::Expr* expr = &*e.expr;
  std::vector<std::string> parts;
  while (const auto* member = std::get_if<kuv_ast::MemberExpr>(&expr->base())) {
    const auto* prop = std::get_if<kuv_ast::Ident>(&member->prop.base());
    parts.insert(parts.begin(), prop ? std::string(prop->sym.view()) : "?");
    expr = &*member->obj;
  }
  if (const auto* id = std::get_if<kuv_ast::Ident>(&expr->base())) {
    out = std::string(id->sym.view());
  } else {
    out = "<expr>";
  }
  for (const std::string& part : parts) out += "." + part;
  if (e.type_args) out += shape(**e.type_args);
  return out + " " + rel_span(e.span);
}

// The list ends before `{`, `implements` or `extends`, may end in a comma, and may be empty. Any
// other token after an element, as in "a b {", is fatal. An element that is not a dotted name,
// such as `A!`, is kept and an error is recorded for it.
TEST(HeritageLists, ElementsUpToTheBody) {
  struct Case {
    const char* text;
    const char* result;
    const char* recorded;
  };
  for (const Case& c : std::vector<Case>{
           {"A, B.C<T>, {", "A @0..1|B.C<T> @3..9|", ""},
           {"A {", "A @0..1|", ""},
           {"{", "", ""},
           {"A implements B", "A @0..1|", ""},
           {"A<B<C>> extends D", "A<B<C>> @0..7|", ""},
           {"A! {", "<expr> @0..2|",
            "An interface can only extend an identifier/qualified-name with optional type "
            "arguments. @0..2\n"},
           {"a() {", "Expected ',', got '(' @1..2", ""},
           {"a b {", "Expected ',', got 'b' @2..3", ""},
       }) {
    SCOPED_TRACE(c.text);
    Source src(c.text);
    Parser p = src.parser();
    auto list = p.parse_ts_delimited_list_inner();
    std::string result;
    if (list) {
      // The bar closes each element, so an empty result means an empty list, and a failure
      // message, which has no bar here, cannot pass for a list.
      for (const auto& e : *list) result += heritage_element(e) + "|";
    } else {
      result = msg_line(list.error());
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(msg_lines(p.input().iter().take_errors()), c.recorded);
  }
}

}  // namespace
}  // namespace kuv_parser::test
