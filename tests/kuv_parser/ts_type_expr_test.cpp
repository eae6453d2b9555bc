// Where the expression grammar hands over to the type grammar: type arguments
// on calls and instantiations, `as` and `<T>x` assertions, generic arrows
// and generic async arrows.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ts_type_test_util.hpp"

namespace kuv_parser::test {
namespace {

// Parses short texts as whole expressions and checks which node the parser chose where type syntax
// and expression syntax overlap, above all at `<`. `parse_expr_text` gathers the tree or the fatal
// error in a `Parsed`, `as` narrows an expression to the expected node, and `shape` renders the
// types found inside. The generic async arrow is also tried directly on a `Parser`, because what
// it leaves unread shows only there.
struct Parsed {
  // Filled only when `ok` is set, so assert `ok` before dereferencing it.
  kuv_ast::Box<kuv_ast::Expr> expr;
  std::string fatal;
  std::string recorded;
  bool ok = false;
};

Parsed parse_expr_text(std::string_view text) {
  Source src(text);
  std::vector<Error> recorded;
  auto result = parse_file_as_expr(*src.file, Syntax::type_script(), kuv_ast::EsVersion::latest(),
                                   nullptr, recorded);
  Parsed out;
  out.ok = result.has_value();
  if (result) {
    out.expr = std::move(*result);
  } else {
    out.fatal = msg_line(result.error());
  }
  out.recorded = msg_lines(recorded);
  return out;
}

// Throws on a wrong kind, since it returns a reference and a gtest ASSERT works only in a function
// returning void; the exception fails the calling test. The reference points into `expr`, so the
// `Parsed` that owns it must outlive it.
template <class Node>
const Node& as(const kuv_ast::Expr& expr) {
  const Node* node = kuv_ast::get_node_if<Node>(&expr.base());
  if (node == nullptr)
    throw std::runtime_error("unexpected expression kind " + std::to_string(expr.index()));
  return *node;
}

const kuv_ast::Expr& callee_expr(const kuv_ast::CallExpr& call) {
  return *std::get<kuv_ast::Box<kuv_ast::Expr>>(call.callee);
}

// The `(` after `>` makes `<...>` type arguments, whatever the spacing: "a < b > (c)" is a call of
// `a` with one type argument.
TEST(TypesInExpressions, TypeArgumentsOnCalls) {
  for (const char* text : {"f<string>(x)", "a < b > (c)"}) {
    SCOPED_TRACE(text);
    Parsed p = parse_expr_text(text);
    ASSERT_TRUE(p.ok) << p.fatal;
    const auto& call = as<kuv_ast::CallExpr>(*p.expr);
    ASSERT_TRUE(call.type_args.has_value());
    EXPECT_EQ((*call.type_args)->params.size(), 1u);
    EXPECT_EQ(call.args.size(), 1u);
    EXPECT_EQ(callee_expr(call).kind(), kuv_ast::Expr::Kind::Ident);
  }
  Parsed nested = parse_expr_text("f<Array<Array<number>>, B | C>(x)");
  ASSERT_TRUE(nested.ok) << nested.fatal;
  const auto& call = as<kuv_ast::CallExpr>(*nested.expr);
  ASSERT_TRUE(call.type_args.has_value());
  EXPECT_EQ(shape(**call.type_args), "<Array<Array<number>>,(| B C)>");
}

// The same tokens without the parenthesis are two comparisons grouped from the left, `(a < b) >
// c`, so the outer operator is `>`.
TEST(TypesInExpressions, ComparisonsStayComparisons) {
  Parsed p = parse_expr_text("a < b > c");
  ASSERT_TRUE(p.ok) << p.fatal;
  const auto& outer = as<kuv_ast::BinExpr>(*p.expr);
  EXPECT_EQ(outer.op, kuv_ast::BinaryOp::Gt);
  EXPECT_EQ(as<kuv_ast::BinExpr>(*outer.left).op, kuv_ast::BinaryOp::Lt);
}

TEST(TypesInExpressions, AssertionsCarryTheType) {
  Parsed as_expr = parse_expr_text("x as A | B");
  ASSERT_TRUE(as_expr.ok) << as_expr.fatal;
  EXPECT_EQ(shape(*as<kuv_ast::TsAsExpr>(*as_expr.expr).type_ann), "(| A B)");

  Parsed prefix = parse_expr_text("<Array<T>>x");
  ASSERT_TRUE(prefix.ok) << prefix.fatal;
  EXPECT_EQ(shape(*as<kuv_ast::TsTypeAssertion>(*prefix.expr).type_ann), "Array<T>");

  Parsed bad = parse_expr_text("x as ;");
  ASSERT_FALSE(bad.ok);
  // The first 30 characters end at "Expected"; the list of possible type starts after it is pinned
  // in the FatalMessages test.
  EXPECT_EQ(bad.fatal.substr(0, 30), "Unexpected token `;`. Expected");
}

TEST(TypesInExpressions, GenericAsyncArrow) {
  Parsed p = parse_expr_text("async <T>(x: T): T => x");
  ASSERT_TRUE(p.ok) << p.fatal;
  const auto& arrow = as<kuv_ast::ArrowExpr>(*p.expr);
  EXPECT_TRUE(arrow.is_async);
  EXPECT_FALSE(arrow.is_generator);
  // The span starts at `async`, not at the type parameters, which begin at 6.
  EXPECT_EQ(rel_span(arrow.span), "@0..23");
  ASSERT_TRUE(arrow.type_params.has_value());
  EXPECT_EQ(shape(**arrow.type_params), "<T>");
  EXPECT_EQ(rel_span((*arrow.type_params)->span), "@6..9");
  ASSERT_EQ(arrow.params.size(), 1u);
  EXPECT_EQ(shape(arrow.params[0]), "x:T");
  ASSERT_TRUE(arrow.return_type.has_value());
  EXPECT_EQ(shape(*(*arrow.return_type)->type_ann), "T");

  Parsed untyped = parse_expr_text("async <T>(x) => x");
  ASSERT_TRUE(untyped.ok) << untyped.fatal;
  EXPECT_TRUE(as<kuv_ast::ArrowExpr>(*untyped.expr).is_async);

  Parsed block = parse_expr_text("async <T>(x: T) => { return x; }");
  ASSERT_TRUE(block.ok) << block.fatal;
  EXPECT_EQ(as<kuv_ast::ArrowExpr>(*block.expr).body.kind(),
            kuv_ast::BlockStmtOrExpr::Kind::BlockStmt);

  // Once the head up to `=>` is read, a failure in the body is the result,
  // not a reason to read the text another way.
  Source src("async <T>(x: T) => )");
  Parser parser = src.parser();
  // Taken before `async` is skipped: the function expects to stand at `<` and is told where the
  // arrow began.
  const BytePosition start = parser.cur_pos();
  parser.bump();
  auto broken = parser.try_parse_ts_generic_async_arrow_fn(start);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(msg_line(broken.error()), "Expression expected @19..20");

  // Not an arrow: nothing is consumed and there is no value.
  Source cmp("async < b");
  Parser q = cmp.parser();
  const BytePosition cmp_start = q.cur_pos();
  q.bump();
  auto none = q.try_parse_ts_generic_async_arrow_fn(cmp_start);
  // The result has two levels: an error in the outer one is a real failure, while an empty inner
  // one means "not an arrow". The parser must then stand at `<` again, so that the caller can read
  // a comparison.
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(q.is_bin_op(BinOpToken::Lt));
}

TEST(TypesInExpressions, GenericArrowSpanStartsAtItsTypeParameters) {
  Parsed p = parse_expr_text("x = <T>(y: T): T => y");
  ASSERT_TRUE(p.ok) << p.fatal;
  const auto& assign = as<kuv_ast::AssignExpr>(*p.expr);
  const auto& arrow = as<kuv_ast::ArrowExpr>(*assign.right);
  // Without `async` the arrow starts at its `<`, offset 4, and so shares its start with the
  // type-parameter list.
  EXPECT_EQ(rel_span(arrow.span), "@4..21");
  ASSERT_TRUE(arrow.type_params.has_value());
  EXPECT_EQ(rel_span((*arrow.type_params)->span), "@4..7");
  EXPECT_FALSE(arrow.is_async);
}

}  // namespace
}  // namespace kuv_parser::test
