// Table tests of the Kotlin printer: expressions, including the trees only
// passes make (no parenthesis nodes, if-expressions) and the state the class
// printer sets for async methods.
#include <pthread.h>

#include "node_print.hpp"
#include "print_util.hpp"
#include "stack_thread.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

using namespace build;
using kuv_ast::BinaryOp;

TEST(ExprPrint, MinifiedOperatorsKeepTheirBlanksWhereNeeded) {
  PrintOptions minified;
  minified.config.minify = true;
  expect_rows(
      {
          {"a << b;", "a shl b;"},
          {"a & b | c;", "a and b or c;"},
          {"a instanceof B;", "a is B;"},
          {"a + b;", "a+b;"},
          {"a - -b;", "a- -b;"},
          {"a-- > b;", "a-- >b;"},
          {"a <<= b;", "a <<= b;"},
          {"a += b;", "a+=b;"},
          {"[];", "mutableListOf();"},
          {"new Foo();", "Foo();"},
      },
      minified);
}

// Trees built by passes hold no parenthesis nodes: the printed operators
// are grouped by Kotlin's levels, where the bit words sit between
// comparisons and arithmetic.
TEST(ExprPrint, BuiltTreesAreGroupedAsKotlinReadsThem) {
  const auto a = [] { return ident("a"); };
  const auto b = [] { return ident("b"); };
  const auto c = [] { return ident("c"); };
  struct Row {
    kuv_ast::Expr tree;
    std::string_view kotlin;
  };
  std::vector<Row> rows;
  rows.push_back({bin(BinaryOp::BitOr, a(), bin(BinaryOp::BitXor, b(), c())), "a or (b xor c)"});
  rows.push_back({bin(BinaryOp::BitXor, bin(BinaryOp::BitOr, a(), b()), c()), "a or b xor c"});
  rows.push_back({bin(BinaryOp::BitAnd, bin(BinaryOp::EqEqEq, a(), b()), c()), "(a === b) and c"});
  rows.push_back({bin(BinaryOp::EqEqEq, bin(BinaryOp::BitAnd, a(), b()), c()), "a and b === c"});
  rows.push_back(
      {bin(BinaryOp::BitAnd, bin(BinaryOp::BitAnd, bin(BinaryOp::Lt, a(), b()), c()), ident("d")),
       "(a < b) and c and d"});
  rows.push_back({bin(BinaryOp::LShift, bin(BinaryOp::Add, a(), b()), c()), "a + b shl c"});
  rows.push_back({bin(BinaryOp::Add, bin(BinaryOp::LShift, a(), b()), c()), "(a shl b) + c"});
  rows.push_back({bin(BinaryOp::Sub, a(), bin(BinaryOp::Sub, b(), c())), "a - (b - c)"});
  rows.push_back({bin(BinaryOp::Mul, bin(BinaryOp::Add, a(), b()), c()), "(a + b) * c"});
  rows.push_back({bin(BinaryOp::Add, a(), bin(BinaryOp::Mul, b(), c())), "a + b * c"});
  rows.push_back({bin(BinaryOp::Exp, a(), bin(BinaryOp::Exp, b(), c())), "a ** b ** c"});
  rows.push_back({bin(BinaryOp::LogicalAnd, bin(BinaryOp::BitOr, a(), b()), c()), "a or b && c"});
  rows.push_back({bin(BinaryOp::InstanceOf, bin(BinaryOp::BitAnd, a(), b()), c()), "a and b is c"});
  // A parenthesis node of the tree is printed once, never doubled.
  rows.push_back(
      {bin(BinaryOp::BitAnd, a(), paren(bin(BinaryOp::LShift, b(), c()))), "a and (b shl c)"});
  for (const Row& row : rows) EXPECT_EQ(print_node(row.tree), row.kotlin);
}

// 200,000 links print on a 512 KiB stack: one call per link would need
// far more.
TEST(ExprPrint, LongLeftNestedChainPrintsInALoop) {
  constexpr int kLinks = 200000;
  kuv_ast::Expr chain = ident("a");
  for (int i = 0; i < kLinks; ++i) {
    chain = bin(i % 2 == 0 ? BinaryOp::Add : BinaryOp::Sub, std::move(chain), ident("b"));
  }
  std::string text;
  ASSERT_TRUE(kuv_test::run_with_stack(512 * 1024, [&] { text = print_node(chain); }));
  std::string expected = "a";
  for (int i = 0; i < kLinks; ++i) expected += i % 2 == 0 ? " + b" : " - b";
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected) << text.substr(0, 200);
}

TEST(ExprPrint, IfExpressionHasSemicolonsOnlyAsAWholeValue) {
  NodePrint value;
  value.value = true;
  // A whole value (initializer, statement, return value): the statement form.
  EXPECT_EQ(print_node(if_expr(ident("a"), ident("b"), ident("c")), value), "if (a) b;\nelse c;\n");
  // The right side of an assignment is a whole value too.
  kuv_ast::Expr assign(
      kuv_ast::AssignExpr{.span = SourceSpan(),
                          .op = kuv_ast::AssignOp::Assign,
                          .left = kuv_ast::PatOrExpr(bx(ident("x"))),
                          .right = bx(if_expr(ident("a"), ident("b"), ident("c")))});
  EXPECT_EQ(print_node(assign, value), "x = if (a) b;\nelse c;\n");
  // An argument, an operand: no ";" and no line break.
  std::vector<kuv_ast::Expr> args;
  args.push_back(if_expr(ident("a"), ident("b"), ident("c")));
  args.push_back(ident("d"));
  EXPECT_EQ(print_node(call(ident("f"), std::move(args))), "f(if (a) b else c, d)");
  EXPECT_EQ(print_node(bin(BinaryOp::Add, paren(if_expr(ident("a"), num(1), num(2))), ident("d"))),
            "(if (a) 1 else 2) + d");
  // A whole value whose branch is an if-expression: no ";" anywhere.
  EXPECT_EQ(print_node(if_expr(ident("a"), if_expr(ident("b"), ident("c"), ident("d")), ident("e")),
                       value),
            "if (a) if (b) c else d else e");
  EXPECT_EQ(print_node(if_expr(ident("a"), ident("b"), if_expr(ident("c"), ident("d"), ident("e"))),
                       value),
            "if (a) b else if (c) d else e");
}

TEST(ExprPrint, ThisInAsyncMethodNamesTheClass) {
  NodePrint in_method;
  in_method.setup = [](Emitter& e) { e.async_method_class = "Foo"; };
  const auto this_expr = [] { return kuv_ast::Expr(kuv_ast::ThisExpr{.span = SourceSpan()}); };
  EXPECT_EQ(print_node(member(this_expr(), "x"), in_method), "this@Foo.x");
  EXPECT_EQ(print_node(call(member(this_expr(), "f")), in_method), "this@Foo.f()");
  EXPECT_EQ(print_node(member(this_expr(), "x")), "this.x");
  // In an arrow function of the method's body as well.
  kuv_ast::Expr arrow(kuv_ast::ArrowExpr{.span = SourceSpan(),
                                         .params = {},
                                         .body = kuv_ast::BlockStmtOrExpr(bx(this_expr())),
                                         .is_async = false,
                                         .is_generator = false,
                                         .type_params = std::nullopt,
                                         .return_type = std::nullopt});
  EXPECT_EQ(print_node(arrow, in_method), "fun()this@Foo");
}

TEST(ExprPrint, NewWithoutArgumentsCallsTheConstructor) {
  expect_rows({
      {"new Foo;", "Foo();\n"},
      {"x = new Foo;", "x = Foo();\n"},
      {"f(new Foo, new a.B);", "f(Foo(), a.B());\n"},
      {"new Foo().x;", "Foo().x;\n"},
      {"(new Foo).x;", "(Foo()).x;\n"},
  });
  // Positions that print the callee of a call: object, callee, optional chain.
  EXPECT_EQ(print_node(member(new_bare(ident("Foo")), "x")), "Foo().x");
  EXPECT_EQ(print_node(call(new_bare(ident("Foo")))), "Foo()()");
  kuv_ast::Expr chain(kuv_ast::OptChainExpr{
      .span = SourceSpan(),
      .question_dot_token = SourceSpan(),
      .base = kuv_ast::OptChainBase(kuv_ast::MemberExpr{.span = SourceSpan(),
                                                        .obj = bx(new_bare(ident("Foo"))),
                                                        .prop = kuv_ast::MemberProp(id("x"))})});
  EXPECT_EQ(print_node(chain), "Foo()?.x");
  NodePrint minified;
  minified.config.minify = true;
  EXPECT_EQ(print_node(new_bare(ident("Foo")), minified), "Foo()");
}

// An arrow function nested in an async body returns for itself: no
// "@async" label, and the enclosing body's flag is back afterwards.
TEST(ExprPrint, ArrowInAsyncBodyReturnsForItself) {
  kuv_ast::BlockStmt body{.span = SourceSpan(), .stmts = {}};
  body.stmts.push_back(
      kuv_ast::Stmt(kuv_ast::ReturnStmt{.span = SourceSpan(), .arg = bx(ident("x"))}));
  kuv_ast::Expr arrow(kuv_ast::ArrowExpr{.span = SourceSpan(),
                                         .params = {},
                                         .body = kuv_ast::BlockStmtOrExpr(std::move(body)),
                                         .is_async = true,
                                         .is_generator = false,
                                         .type_params = std::nullopt,
                                         .return_type = std::nullopt});
  std::string out;
  Emitter emitter({}, nullptr, nullptr, std::make_unique<KotlinWriter>(out, nullptr));
  emitter.in_async_body = true;
  ASSERT_TRUE(emitter.emit_expr(arrow));
  EXPECT_EQ(out, "suspend fun(){\n    return x;\n}\n");
  EXPECT_TRUE(emitter.in_async_body);
}

// Positions are recorded as (line, UTF-16 column): "é" counts one unit,
// U+1F600 two.
TEST(ExprPrint, PositionsCountUtf16Columns) {
  PrintOptions options;
  options.positions = true;
  const std::string source = "a;\nb = \"é😀\" + y;";
  const Printed p = print_source(source, options);
  ASSERT_EQ(p.err, "");
  ASSERT_EQ(p.kt, "a;\nb = \"é😀\" + y;\n");
  const uint32_t y = p.file_start.value + static_cast<uint32_t>(source.rfind('y'));
  bool found = false;
  for (const PositionEntry& e : p.positions) {
    if (e.pos != y) continue;
    found = true;
    EXPECT_EQ(e.line, 1u);
    EXPECT_EQ(e.column, 12u);
  }
  EXPECT_TRUE(found) << "no position recorded for y";
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
