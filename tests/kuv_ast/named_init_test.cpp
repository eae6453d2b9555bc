// The construction rule of the tree's records: designated initializers only.
// Positional braces, parenthesized aggregate initialization and an explicit
// value for the marker member must not compile; designated initializers must,
// with every omitted field at its default.
#include <gtest/gtest.h>

#include <type_traits>

#include "tree_test_util.hpp"

namespace kuv_ast {
namespace {

using namespace kuv_ast::test;

template <class T, class... Args>
concept BracesFrom = requires(Args&&... args) {
  T{std::forward<Args>(args)...};
};

template <class T, class... Args>
concept ParensFrom = requires(Args&&... args) {
  T(std::forward<Args>(args)...);
};

// `{}` for the marker, then the fields.
template <class T, class... Args>
concept EmptyMarkerFirst = requires(Args&&... args) {
  T{{}, std::forward<Args>(args)...};
};

// A marker value named outright.
template <class T, class... Args>
concept ExplicitMarkerFirst = requires(Args&&... args) {
  T{detail::NamedInit<T>{}, std::forward<Args>(args)...};
};

// Rejected in every positional form for the given field values, which are the
// record's leading fields in order (so they would be accepted without the rule).
template <class T, class... Args>
constexpr bool positional_rejected =
    !BracesFrom<T, Args...> && !ParensFrom<T, Args...> && !EmptyMarkerFirst<T, Args...> &&
    !ExplicitMarkerFirst<T, Args...>;

static_assert(positional_rejected<IfStmt, SourceSpan, Box<Expr>, Box<Stmt>, std::nullopt_t>);
static_assert(positional_rejected<IfStmt, SourceSpan>);
static_assert(positional_rejected<Ident, SourceSpan, InternedStr, bool>);
static_assert(positional_rejected<BindingIdent, Ident, std::nullopt_t>);
static_assert(positional_rejected<VarDecl, SourceSpan, VarDeclKind, bool>);
static_assert(
    positional_rejected<ArrowExpr, SourceSpan, std::vector<Pat>, BlockStmtOrExpr, bool, bool>);
static_assert(
    positional_rejected<Function, std::vector<Param>, std::vector<Decorator>, SourceSpan>);
static_assert(positional_rejected<EmptyStmt, SourceSpan>);

// The default value and copies are unaffected.
static_assert(BracesFrom<IfStmt> && ParensFrom<IfStmt> && std::is_default_constructible_v<IfStmt>);
static_assert(BracesFrom<IfStmt, const IfStmt&> && ParensFrom<IfStmt, IfStmt&&>);
static_assert(std::is_copy_constructible_v<BindingIdent> &&
              std::is_nothrow_move_constructible_v<Ident>);

template <class T>
concept DesignatedIf = requires(SourceSpan s, Box<Expr> e) {
  T{.span = s, .test = std::move(e)};
};
template <class T>
concept DesignatedArrow = requires(SourceSpan s) {
  T{.span = s, .body = BlockStmtOrExpr(), .is_async = true};
};
static_assert(DesignatedIf<IfStmt> && DesignatedArrow<ArrowExpr>);

TEST(NamedInit, OmittedFieldsTakeTheirDefaults) {
  const ArrowExpr arrow{.span = sp(1, 9), .is_generator = true};
  EXPECT_EQ(arrow.span, sp(1, 9));
  EXPECT_TRUE(arrow.params.empty());
  EXPECT_FALSE(arrow.is_async);
  EXPECT_TRUE(arrow.is_generator);
  EXPECT_FALSE(arrow.type_params.has_value());
  EXPECT_FALSE(arrow.return_type.has_value());

  // An omitted boxed child is a placeholder, not a null box.
  const IfStmt branch{.span = sp(0, 4), .test = ident_expr("c", 1, 2)};
  ASSERT_NE(branch.cons.get(), nullptr);
  EXPECT_EQ(branch.cons->kind(), Stmt::Kind::Empty);
  EXPECT_FALSE(branch.alt.has_value());
  EXPECT_EQ(json(branch), json(IfStmt{.span = sp(0, 4),
                                      .test = ident_expr("c", 1, 2),
                                      .cons = Box<Stmt>(Stmt::dummy()),
                                      .alt = std::nullopt}));

  const VarDecl decl{.span = sp(0, 1)};
  EXPECT_EQ(decl.kind, VarDeclKind::Var);
  EXPECT_FALSE(decl.declare);
  EXPECT_TRUE(decl.decls.empty());

  const Number n{.span = sp(0, 1)};
  EXPECT_EQ(n.value, 0.0);
  EXPECT_FALSE(n.raw.has_value());

  // A default-initialized record (no braces) holds the same defaults.
  Function f;
  EXPECT_FALSE(f.is_async);
  EXPECT_FALSE(f.is_generator);
  EXPECT_FALSE(f.body.has_value());
  EXPECT_TRUE(f.span.is_dummy());
}

// The marker takes no storage: each record's first field sits at the record's
// address, also when that field is itself a record with a marker of its own.
template <class T>
bool first_field_at_start(const T& node, const void* first) {
  return static_cast<const void*>(&node) == first;
}

TEST(NamedInit, MarkerTakesNoStorage) {
  static_assert(std::is_empty_v<detail::NamedInit<IfStmt>>);
  const IfStmt branch{};
  const BindingIdent binding{};
  const ExportDefaultSpecifier specifier{};
  const Function fn{};
  EXPECT_TRUE(first_field_at_start(branch, &branch.span));
  EXPECT_TRUE(first_field_at_start(binding, &binding.id));
  EXPECT_TRUE(first_field_at_start(binding.id, &binding.id.span));
  EXPECT_TRUE(first_field_at_start(specifier, &specifier.exported));
  EXPECT_TRUE(first_field_at_start(fn, &fn.params));
}

}  // namespace
}  // namespace kuv_ast
