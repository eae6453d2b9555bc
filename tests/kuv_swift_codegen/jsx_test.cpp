// JSX in the Swift printer: written back in JSX syntax with Swift inside
// the braces; the spacing rules under minify, the expression forms that only
// the tree has, the positions a JSX module records, and nesting as deep as
// the parser accepts.
#include <string>

#include "node_build.hpp"
#include "print_util.hpp"
#include "stack_thread.hpp"

namespace kuv_swift_codegen::test {
namespace {

using kuv_test::repeat;

PrintOptions jsx_options() {
  PrintOptions options;
  options.jsx = true;
  return options;
}

TEST(JsxPrint, MinifyKeepsTheSpaceAfterTheNameOnly) {
  PrintOptions minify = jsx_options();
  minify.config.minify = true;
  expect_rows({{"x = <a b=\"1\" {...c} d={e} f />;", "x=<a b=\"1\"{...c}d={e}f/>;"},
               {"x = <a>{ b + c }</a>;", "x=<a>{b+c}</a>;"},
               {"x = <a.b c />;", "x=<a.b c/>;"}},
              minify);
}

TEST(JsxPrint, ExpressionVariantsOnlyTheTreeHas) {
  // Member and namespaced names and the empty expression reach the
  // expression printer only from trees the passes build.
  using kuv_test::build::id;
  kuv_ast::JSXMemberExpr inner{.obj = id("A"), .prop = id("B")};
  const kuv_ast::Expr member = kuv_ast::JSXMemberExpr{
      .obj = kuv_ast::Box<kuv_ast::JSXMemberExpr>(std::move(inner)), .prop = id("C")};
  const kuv_ast::Expr ns = kuv_ast::JSXNamespacedName{.ns = id("a"), .name = id("in")};
  const kuv_ast::Expr empty = kuv_ast::JSXEmptyExpr{.span = {}};
  auto text = [](const kuv_ast::Expr& e) {
    const Printed p = print_with([&](Emitter& em) { return em.emit_expr(e); });
    EXPECT_EQ(p.err, "");
    return p.swift;
  };
  EXPECT_EQ(text(member), "A.B.C");
  // A Swift keyword is no Swift name here: no backquotes.
  EXPECT_EQ(text(ns), "a:in");
  EXPECT_EQ(text(empty), "");
}

TEST(JsxPositions, NamesExpressionsAndTextRecordTheirOwn) {
  PrintOptions options = jsx_options();
  options.positions = true;
  const Printed p = print_source("x = <a b={c}>t&amp;{...d}</a>;\n", options);
  ASSERT_EQ(p.err, "");
  ASSERT_EQ(p.swift, "x = <a b={c}>t&{...d}</a>;\n");
  // x; the names a and b and the expression c; the text's start and end
  // (its end after the one decoded character, its source end after the
  // entity); the spread child's d; the closing name. The brackets, "=" and
  // "..." record nothing, and neither does the element itself.
  EXPECT_EQ(entries(p), "0@0:0 5@0:5 7@0:7 10@0:10 13@0:13 19@0:15 23@0:19 27@0:23 ");
}

TEST(JsxPrint, DeepestAcceptedNestingPrintsOnARequestStack) {
  struct Shape {
    std::string_view name;
    std::function<std::string(size_t)> make;
    std::function<std::string(size_t)> printed;
  };
  auto wrap = [](const std::string& jsx) { return "x = " + jsx + ";\n"; };
  auto elements = [&](size_t n) { return wrap(repeat("<a>", n) + repeat("</a>", n)); };
  auto fragments = [&](size_t n) { return wrap(repeat("<>", n) + repeat("</>", n)); };
  auto containers = [&](size_t n) { return wrap(repeat("<a>{", n) + "b" + repeat("}</a>", n)); };
  const std::vector<Shape> shapes = {
      {"elements", elements, elements},
      {"fragments", fragments, fragments},
      {"containers", containers, containers},
      {"attribute values",
       [&](size_t n) { return wrap(repeat("<a b=", n) + "\"c\"" + repeat(" />", n)); },
       [&](size_t n) { return wrap(repeat("<a b=", n) + "\"c\"" + repeat("/>", n)); }},
  };
  for (const Shape& shape : shapes) {
    size_t n = 0;
    Parsed parsed;
    ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
      n = kuv_test::deepest_parsed(shape.make, 200000, true);
      parsed = parse_source(shape.make(n), true);
    }));
    ASSERT_TRUE(parsed.module) << shape.name;
    EXPECT_GT(n, 1000u) << shape.name;
    Printed p;
    ASSERT_TRUE(
        kuv_test::run_with_stack(kuv_test::kRequestStack, [&] { p = print_parsed(parsed); }));
    EXPECT_EQ(p.err, "") << shape.name << " " << n;
    EXPECT_EQ(p.swift, shape.printed(n)) << shape.name << " " << n;
  }
}

}  // namespace
}  // namespace kuv_swift_codegen::test
