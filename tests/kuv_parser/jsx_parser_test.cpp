// The JSX grammar through the expression entry point with the jsx option
// set: trees as JSON (checked against the tree's JSON rules: "type" first,
// fields in declaration order, "name" before "span" in an opening element,
// no "span" on member and namespaced names, null for empty options),
// failures as message and span, and the shape of children and attributes.
#include <gtest/gtest.h>

#include <string>

#include "expr_test_util.hpp"

namespace kuv_parser::test {
namespace jsx_parser {
namespace {

Syntax ts_jsx() { return Syntax::type_script({.jsx = true}); }
Syntax es_jsx() { return Syntax::ecma_script({.jsx = true}); }

// The outcome as one text: the JSON of the tree, or "fatal: <message>
// @lo..hi"; recorded errors follow on their own lines.
std::string run(std::string_view src, Syntax syntax = ts_jsx()) {
  ExprRun r = run_expr(src, syntax);
  std::string out;
  if (r.ok) {
    kuv_ast::serialize(*r.expr, out);
  } else {
    out = "fatal: " + r.fatal;
  }
  if (!r.recorded.empty()) out += "\n" + r.recorded;
  return out;
}

// A span object at offsets of the text (files start at kFileStart).
std::string sp(uint32_t lo, uint32_t hi) {
  return "{\"start\":" + std::to_string(lo + kFileStart) +
         ",\"end\":" + std::to_string(hi + kFileStart) + ",\"ctxt\":0}";
}

std::string ident(uint32_t lo, uint32_t hi, const char* name) {
  return "{\"type\":\"Identifier\",\"span\":" + sp(lo, hi) + ",\"value\":\"" + name +
         "\",\"optional\":false}";
}

TEST(JsxGolden, AttributesOfEveryKindOnASelfClosingElement) {
  // <a b="x" c={y} d/>
  // 0123456789012345678
  const std::string expected =
      "{\"type\":\"JSXElement\",\"span\":" + sp(0, 18) +
      ",\"opening\":{\"type\":\"JSXOpeningElement\",\"name\":" + ident(1, 2, "a") +
      ",\"span\":" + sp(0, 18) +
      ",\"attributes\":["
      "{\"type\":\"JSXAttribute\",\"span\":" +
      sp(3, 8) + ",\"name\":" + ident(3, 4, "b") +
      ",\"value\":{\"type\":\"StringLiteral\",\"span\":" + sp(5, 8) +
      ",\"value\":\"x\",\"raw\":\"\\\"x\\\"\"}},"
      "{\"type\":\"JSXAttribute\",\"span\":" +
      sp(9, 14) + ",\"name\":" + ident(9, 10, "c") +
      ",\"value\":{\"type\":\"JSXExpressionContainer\",\"span\":" + sp(11, 14) +
      ",\"expression\":" + ident(12, 13, "y") +
      "}},"
      "{\"type\":\"JSXAttribute\",\"span\":" +
      sp(15, 16) + ",\"name\":" + ident(15, 16, "d") +
      ",\"value\":null}"
      "],\"selfClosing\":true,\"typeArguments\":null},\"children\":[],\"closing\":null}";
  EXPECT_EQ(run("<a b=\"x\" c={y} d/>"), expected);
  EXPECT_EQ(run("<a b=\"x\" c={y} d/>", es_jsx()), expected);
}

TEST(JsxGolden, MemberNamesNestToTheLeftAndMatchAsText) {
  // <a.b.c></a.b.c>
  // 012345678901234
  auto name = [](uint32_t at) {
    return "{\"type\":\"JSXMemberExpression\",\"object\":{\"type\":\"JSXMemberExpression\","
           "\"object\":" +
           ident(at, at + 1, "a") + ",\"property\":" + ident(at + 2, at + 3, "b") +
           "},\"property\":" + ident(at + 4, at + 5, "c") + "}";
  };
  EXPECT_EQ(run("<a.b.c></a.b.c>"),
            "{\"type\":\"JSXElement\",\"span\":" + sp(0, 15) +
                ",\"opening\":{\"type\":\"JSXOpeningElement\",\"name\":" + name(1) +
                ",\"span\":" + sp(0, 7) +
                ",\"attributes\":[],\"selfClosing\":false,\"typeArguments\":null},\"children\":[],"
                "\"closing\":{\"type\":\"JSXClosingElement\",\"span\":" +
                sp(7, 15) + ",\"name\":" + name(9) + "}}");
}

TEST(JsxGolden, FragmentWithTextEntityAndCrLf) {
  // "<>a&amp;\r\n{}</>": the text decodes the reference and turns CR LF into
  // one LF; value and raw are the same text; `{}` holds the empty
  // expression on the empty span at the `}`.
  // offsets: < 0, > 1, text 2..10, { 10, } 11, </> 12..15
  EXPECT_EQ(run("<>a&amp;\r\n{}</>"),
            "{\"type\":\"JSXFragment\",\"span\":" + sp(0, 15) +
                ",\"opening\":{\"type\":\"JSXOpeningFragment\",\"span\":" + sp(0, 2) +
                "},\"children\":["
                "{\"type\":\"JSXText\",\"span\":" +
                sp(2, 10) +
                ",\"value\":\"a&\\n\",\"raw\":\"a&\\n\"},"
                "{\"type\":\"JSXExpressionContainer\",\"span\":" +
                sp(10, 12) +
                ",\"expression\":{\"type\":\"JSXEmptyExpression\",\"span\":" + sp(11, 11) +
                "}}"
                "],\"closing\":{\"type\":\"JSXClosingFragment\",\"span\":" +
                sp(12, 15) + "}}");
}

TEST(JsxGolden, NamespacedNamesAndSpreads) {
  // <a:b {...p} x:y="1"></a:b>
  // 01234567890123456789012345
  const std::string ns_name = "{\"type\":\"JSXNamespacedName\",\"namespace\":" + ident(1, 2, "a") +
                              ",\"name\":" + ident(3, 4, "b") + "}";
  const std::string closing_name =
      "{\"type\":\"JSXNamespacedName\",\"namespace\":" + ident(22, 23, "a") +
      ",\"name\":" + ident(24, 25, "b") + "}";
  EXPECT_EQ(run("<a:b {...p} x:y=\"1\"></a:b>"),
            "{\"type\":\"JSXElement\",\"span\":" + sp(0, 26) +
                ",\"opening\":{\"type\":\"JSXOpeningElement\",\"name\":" + ns_name +
                ",\"span\":" + sp(0, 20) +
                ",\"attributes\":["
                "{\"type\":\"SpreadElement\",\"spread\":" +
                sp(6, 9) + ",\"arguments\":" + ident(9, 10, "p") +
                "},"
                "{\"type\":\"JSXAttribute\",\"span\":" +
                sp(12, 19) + ",\"name\":{\"type\":\"JSXNamespacedName\",\"namespace\":" +
                ident(12, 13, "x") + ",\"name\":" + ident(14, 15, "y") +
                "},\"value\":{\"type\":\"StringLiteral\",\"span\":" + sp(16, 19) +
                ",\"value\":\"1\",\"raw\":\"\\\"1\\\"\"}}"
                "],\"selfClosing\":false,\"typeArguments\":null},\"children\":[],"
                "\"closing\":{\"type\":\"JSXClosingElement\",\"span\":" +
                sp(20, 26) + ",\"name\":" + closing_name + "}}");
}

struct ErrorCase {
  const char* name;
  const char* src;
  const char* expected;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class JsxErrors : public ::testing::TestWithParam<ErrorCase> {};

// Straight into the element grammar, so that the element's own error is
// seen: through an entry point the expression grammar may report past it
// (a failed operand followed by an operator such as the `/` of `/>` is
// replaced and parsing goes on; under TypeScript a failed element is tried
// speculatively first and parsed again).
std::string parse_element(std::string_view text, Syntax syntax) {
  Source src(text);
  Parser p = src.parser(syntax);
  auto r = p.parse_jsx_element();
  if (r) return json(**r);
  return "fatal: " + message_line(r.error());
}

TEST_P(JsxErrors, FailWithMessageAndSpan) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(parse_element(c.src, es_jsx()), c.expected) << c.src;
  EXPECT_EQ(parse_element(c.src, ts_jsx()), c.expected) << c.src;
  EXPECT_FALSE(run_expr(c.src, es_jsx()).ok) << c.src;
  EXPECT_FALSE(run_expr(c.src, ts_jsx()).ok) << c.src;
}

TEST(JsxErrorsThroughTheEntryPoint, ClosingTagMismatch) {
  EXPECT_EQ(run("<a></b>", es_jsx()),
            "fatal: Expected corresponding JSX closing tag for <a> @3..7");
  EXPECT_EQ(run("<a><b></a></b>", es_jsx()),
            "fatal: Expected corresponding JSX closing tag for <b> @6..10");
  EXPECT_EQ(run("<></a>", es_jsx()), "fatal: Expected corresponding JSX closing tag for <> @2..6");
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, JsxErrors,
    ::testing::Values(
        ErrorCase{"mismatched_tag", "<a></b>",
                  "fatal: Expected corresponding JSX closing tag for <a> @3..7"},
        ErrorCase{"mismatched_member", "<a.b></a.c>",
                  "fatal: Expected corresponding JSX closing tag for <a.b> @5..11"},
        ErrorCase{"element_closed_by_fragment", "<a></>",
                  "fatal: Expected corresponding JSX closing tag for <a> @3..6"},
        ErrorCase{"fragment_closed_by_element", "<></a>",
                  "fatal: Expected corresponding JSX closing tag for <> @2..6"},
        ErrorCase{"empty_attribute_value", "<a b={}/>",
                  "fatal: JSX attributes must only be assigned a non-empty expression @5..7"},
        ErrorCase{"bare_attribute_value", "<a b=c/>",
                  "fatal: JSX value should be either an expression or a quoted JSX text @5..6"},
        ErrorCase{"spread_in_attribute_container", "<a b={...c}/>",
                  "fatal: Expression expected @6..9"},
        ErrorCase{"namespaced_member_name", "<a:b.c/>",
                  "fatal: Unexpected token `.`. Expected > (jsx closing tag) @4..5"},
        ErrorCase{"namespaced_member_closing_name", "<a></a:b.c>",
                  "fatal: Unexpected token `.`. Expected > (jsx closing tag) @8..9"},
        ErrorCase{"unterminated_children", "<a>text", "fatal: Unterminated JSX contents @3..7"},
        ErrorCase{"unclosed_element", "<a>", "fatal: Unexpected eof @3..3"},
        ErrorCase{"closing_tag_with_nothing_open", "</a>",
                  "fatal: Unexpected token `/`. Expected jsx identifier @1..2"},
        ErrorCase{"spread_attribute_without_dots", "<a {b}/>",
                  "fatal: Expected '...', got 'b' @4..5"}));

TEST(JsxChildren, KindsInSourceOrder) {
  ExprRun r = run_expr("<a>{x}text<b/>{...items}<>f</></a>", ts_jsx());
  ASSERT_TRUE(r.ok) << r.fatal;
  const auto* element = std::get_if<kuv_ast::Box<kuv_ast::JSXElement>>(&r.expr->base());
  ASSERT_NE(element, nullptr);
  std::string kinds;
  for (const auto& child : (*element)->children) kinds += std::to_string(child.index());
  // container, text, element, spread child, fragment
  EXPECT_EQ(kinds, "10324");
  ASSERT_TRUE((*element)->closing.has_value());
}

TEST(JsxTypeArgs, ParsedWhenTheyParseAndIgnoredOtherwise) {
  ExprRun r = run_expr("<C<T> x={1}/>", ts_jsx());
  ASSERT_TRUE(r.ok) << r.fatal;
  const auto& opening = (*std::get<kuv_ast::Box<kuv_ast::JSXElement>>(r.expr->base())).opening;
  ASSERT_TRUE(opening.type_args.has_value());
  EXPECT_EQ((*opening.type_args)->params.size(), 1u);
  EXPECT_EQ(opening.attrs.size(), 1u);

  // The `<` is read on as if no type arguments had been tried.
  EXPECT_EQ(parse_element("<C<+> x/>", ts_jsx()),
            "fatal: Unexpected token `<`. Expected jsx identifier @2..3");
  // ECMAScript syntax tries no type arguments.
  EXPECT_EQ(parse_element("<C<T> x/>", es_jsx()),
            "fatal: Unexpected token `<`. Expected jsx identifier @2..3");
  // The element's own error, not hidden by a second attempt.
  EXPECT_EQ(parse_element("<a></b>", ts_jsx()),
            "fatal: Expected corresponding JSX closing tag for <a> @3..7");
}

TEST(JsxElements, NestedElementAsAttributeValueAndInExpressions) {
  ExprRun r = run_expr("<a b=<c/>>{<d>{1 + 2}</d>}</a>", es_jsx());
  ASSERT_TRUE(r.ok) << r.fatal;
  EXPECT_EQ(r.recorded, "");
  // Text after the element is its own child; the whole expression ends at
  // the closing tag.
  EXPECT_EQ(run("<p>a<br/>b</p>", es_jsx()).find("fatal"), std::string::npos);
}

TEST(JsxElements, DeepNestingIsRefusedNotACrash) {
  std::string src;
  for (int i = 0; i < 5000; ++i) src += "<a>";
  ExprRun r;
  ASSERT_TRUE(run_on_large_stack([&] { r = run_expr(src, es_jsx()); }));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.fatal.find("Nesting is too deep"), std::string::npos) << r.fatal;

  std::string chain = "<a";
  for (int i = 0; i < 5000; ++i) chain += ".b";
  chain += "/>";
  ExprRun m = run_expr(chain, es_jsx());
  EXPECT_FALSE(m.ok);
}

// An element that begins with a `<` operator token (the lexer saw no tag
// start there) reads its names and tag end from ordinary tokens and builds
// the same tree; the flag that allows this is put back afterwards.
TEST(JsxElements, ForcedElementFromOrdinaryTokens) {
  const char* text = "<a b={1} c=\"s\"></a>";
  Source forced_src(text);
  Parser forced = forced_src.parser(es_jsx());
  forced.input().iter().set_expr_allowed(false);
  ASSERT_TRUE(forced.is_bin_op(BinOpToken::Lt));
  auto forced_tree = forced.parse_jsx_element();
  ASSERT_TRUE(forced_tree.has_value()) << message_line(forced_tree.error());
  EXPECT_FALSE(forced.ctx().forced_jsx);
  EXPECT_EQ(json(**forced_tree), parse_element(text, es_jsx()));

  // Outside forced mode an ordinary identifier is no tag name.
  Source plain_src("<a/>");
  Parser plain = plain_src.parser(es_jsx());
  Context c = plain.ctx();
  c.forced_jsx = true;
  plain.set_ctx(c);
  ASSERT_TRUE(plain.is(TokenKind::JSXTagStart));
  auto plain_tree = plain.parse_jsx_element();
  ASSERT_TRUE(plain_tree.has_value());
  // The element was not forced (it began with a tag start), and the caller's
  // flag comes back.
  EXPECT_TRUE(plain.ctx().forced_jsx);
}

// Every proper prefix of a complete element is incomplete: each one fails
// with an error (and none crashes or hangs), under both syntaxes.
TEST(JsxElements, EveryTruncationFails) {
  const std::string full =
      "<a.b c:d=\"x&amp;\r\n\" {...e} f={<g/>}>t&lt;\r\n{h}{...i}<><j k='l'/></></a.b>";
  for (Syntax syntax : {es_jsx(), ts_jsx()}) {
    ASSERT_TRUE(run_expr(full, syntax).ok) << run_expr(full, syntax).fatal;
    for (size_t n = 0; n < full.size(); ++n) {
      EXPECT_FALSE(run_expr(full.substr(0, n), syntax).ok) << full.substr(0, n);
    }
  }
}

TEST(JsxElements, QualifiedNames) {
  ExprRun r = run_expr("<a.b.c/>", es_jsx());
  ASSERT_TRUE(r.ok) << r.fatal;
  const auto& name = (*std::get<kuv_ast::Box<kuv_ast::JSXElement>>(r.expr->base())).opening.name;
  EXPECT_EQ(get_qualified_jsx_name(name).str(), "a.b.c");
  ExprRun n = run_expr("<x:y-z/>", es_jsx());
  ASSERT_TRUE(n.ok) << n.fatal;
  EXPECT_EQ(get_qualified_jsx_name(
                (*std::get<kuv_ast::Box<kuv_ast::JSXElement>>(n.expr->base())).opening.name)
                .str(),
            std::string("x:y-z"));
}

}  // namespace
}  // namespace jsx_parser
}  // namespace kuv_parser::test
