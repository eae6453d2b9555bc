/*
 * Checks the operator and keyword enumerations against hand-written tables of spellings, with
 * precedence and short-circuit behaviour added for binary operators. Tables are matched by
 * position, so a row's place must equal the variant's index. Further tests look up variants by
 * name, since a name and its spelling could drift apart while the positions still agree. The
 * remaining tests cover default values, use in a switch, an out-of-range value and the quoted
 * debug form.
 */
#include "kuv_ast/operators.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kuv_ast {
namespace {

// These types must stay one byte wide; a wider underlying type or an extra member stops the build
// here.
static_assert(sizeof(BinaryOp) == 1 && sizeof(AssignOp) == 1 && sizeof(UnaryOp) == 1);
static_assert(sizeof(UpdateOp) == 1 && sizeof(VarDeclKind) == 1 && sizeof(TsKeywordTypeKind) == 1);

// Every binary operator in variant order, with its text and binding strength.
struct BinaryCase {
  BinaryOp op;
  std::string_view text;
  uint8_t precedence;
  bool short_circuits;
};

// Row order matters: row i must describe the variant whose index is i. A new variant needs its row
// at the same position, or the index check fails from there on.
const std::vector<BinaryCase> kBinary = {
    {BinaryOp::EqEq, "==", 6, false},
    {BinaryOp::NotEq, "!=", 6, false},
    {BinaryOp::EqEqEq, "===", 6, false},
    {BinaryOp::NotEqEq, "!==", 6, false},
    {BinaryOp::Lt, "<", 7, false},
    {BinaryOp::LtEq, "<=", 7, false},
    {BinaryOp::Gt, ">", 7, false},
    {BinaryOp::GtEq, ">=", 7, false},
    {BinaryOp::LShift, "<<", 8, false},
    {BinaryOp::RShift, ">>", 8, false},
    {BinaryOp::ZeroFillRShift, ">>>", 8, false},
    {BinaryOp::Add, "+", 9, false},
    {BinaryOp::Sub, "-", 9, false},
    {BinaryOp::Mul, "*", 10, false},
    {BinaryOp::Div, "/", 10, false},
    {BinaryOp::Mod, "%", 10, false},
    {BinaryOp::BitOr, "|", 3, false},
    {BinaryOp::BitXor, "^", 4, false},
    {BinaryOp::BitAnd, "&", 5, false},
    {BinaryOp::LogicalOr, "||", 1, true},
    {BinaryOp::LogicalAnd, "&&", 2, true},
    {BinaryOp::In, "in", 7, false},
    {BinaryOp::InstanceOf, "instanceof", 7, false},
    {BinaryOp::Exp, "**", 11, false},
    {BinaryOp::NullishCoalescing, "??", 1, true},
};

TEST(BinaryOpTest, TextPrecedenceAndShortCircuitPerVariant) {
  // A variant without a row, or a surplus row, stops the test here before the rows are compared.
  ASSERT_EQ(kBinary.size(), BinaryOp::count);
  for (size_t i = 0; i < kBinary.size(); ++i) {
    const auto& c = kBinary[i];
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(c.op.index(), i) << "variant order";
    EXPECT_EQ(c.op.as_str(), c.text);
    // Text and precedence can each be had from a member or from a free function, and both routes
    // must agree with the table.
    EXPECT_EQ(as_str(c.op), c.text);
    EXPECT_EQ(c.op.precedence(), c.precedence);
    EXPECT_EQ(precedence(c.op), c.precedence);
    EXPECT_EQ(c.op.may_short_circuit(), c.short_circuits);
  }
}

// States the ordering between neighbouring levels apart from the numbers, so it would still hold
// if the levels were renumbered consistently.
TEST(BinaryOpTest, RelativeBindingStrength) {
  // Pairs (weaker, stronger): the first binds strictly looser than the second.
  const std::vector<std::pair<BinaryOp, BinaryOp>> looser = {
      {BinaryOp::NullishCoalescing, BinaryOp::LogicalAnd},
      {BinaryOp::LogicalOr, BinaryOp::LogicalAnd},
      {BinaryOp::LogicalAnd, BinaryOp::BitOr},
      {BinaryOp::BitOr, BinaryOp::BitXor},
      {BinaryOp::BitXor, BinaryOp::BitAnd},
      {BinaryOp::BitAnd, BinaryOp::EqEqEq},
      {BinaryOp::NotEq, BinaryOp::Lt},
      {BinaryOp::InstanceOf, BinaryOp::LShift},
      {BinaryOp::ZeroFillRShift, BinaryOp::Add},
      {BinaryOp::Sub, BinaryOp::Mul},
      {BinaryOp::Mod, BinaryOp::Exp},
  };
  for (auto [weak, strong] : looser) {
    EXPECT_LT(weak.precedence(), strong.precedence()) << weak << " vs " << strong;
  }
  EXPECT_EQ(BinaryOp(BinaryOp::NullishCoalescing).precedence(),
            BinaryOp(BinaryOp::LogicalOr).precedence());
  EXPECT_EQ(BinaryOp(BinaryOp::In).precedence(), BinaryOp(BinaryOp::Lt).precedence());
  EXPECT_EQ(BinaryOp(BinaryOp::InstanceOf).precedence(), BinaryOp(BinaryOp::GtEq).precedence());
  uint8_t max = 0;
  // The maximum is taken over the whole table, so a new operator placed above ** would fail here.
  for (const auto& c : kBinary) max = std::max(max, c.op.precedence());
  EXPECT_EQ(max, BinaryOp(BinaryOp::Exp).precedence()) << "exponentiation binds tightest";
}

TEST(BinaryOpTest, OutOfRangeValueIsHarmless) {
  // 200 lies far beyond the 25 binary variants. Such a value must yield empty text and precedence
  // 0, which is below every real level, instead of reading past a table.
  BinaryOp bogus(static_cast<BinaryOp::Value>(200));
  EXPECT_EQ(bogus.as_str(), "");
  EXPECT_EQ(bogus.precedence(), 0);
  EXPECT_FALSE(bogus.may_short_circuit());
}

TEST(OperatorTextTest, AllTextsInVariantOrder) {
  // The sample argument serves to deduce the enumeration type; its value is not used. A failed
  // size assertion leaves just this lambda call, so the later checks still run.
  auto check = [](auto sample, const std::vector<std::string_view>& expected) {
    using T = decltype(sample);
    ASSERT_EQ(expected.size(), T::count);
    std::set<std::string_view> seen;
    for (uint8_t i = 0; i < T::count; ++i) {
      // Variants are rebuilt from the numbers 0 to count - 1, which requires the enumerators to be
      // contiguous from zero.
      T v(static_cast<typename T::Value>(i));
      // The index is cast to int because a uint8_t would be streamed as a character.
      EXPECT_EQ(v.as_str(), expected[i]) << "index " << int(i);
      EXPECT_EQ(as_str(v), expected[i]);
      seen.insert(v.as_str());
    }
    // The set drops duplicates, so two variants sharing a spelling would make it smaller than the
    // table.
    EXPECT_EQ(seen.size(), expected.size()) << "texts are distinct";
  };
  check(AssignOp{}, {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", ">>>=", "|=", "^=", "&=",
                     "**=", "&&=", "||=", "?\?="});
  check(UpdateOp{}, {"++", "--"});
  check(UnaryOp{}, {"-", "+", "!", "~", "typeof", "void", "delete"});
  check(VarDeclKind{}, {"var", "let", "const"});
  check(TsTypeOperatorOp{}, {"keyof", "unique", "readonly"});
  check(MetaPropKind{}, {"new.target", "import.meta"});
  check(MethodKind{}, {"method", "getter", "setter"});
  check(Accessibility{}, {"public", "protected", "private"});
  check(TruePlusMinus{}, {"true", "+", "-"});
  check(TsKeywordTypeKind{}, {"any", "unknown", "number", "object", "boolean", "bigint", "string",
                              "symbol", "void", "undefined", "null", "never", "intrinsic"});
}

TEST(OperatorTextTest, NamedVariantsMatchTheirTexts) {
  // Spot checks that the variant names line up with the tables, not only indices.
  EXPECT_EQ(AssignOp(AssignOp::ZeroFillRShiftAssign).as_str(), ">>>=");
  EXPECT_EQ(AssignOp(AssignOp::NullishAssign).as_str(), "?\?=");
  EXPECT_EQ(AssignOp(AssignOp::ExpAssign).as_str(), "**=");
  EXPECT_EQ(UnaryOp(UnaryOp::TypeOf).as_str(), "typeof");
  EXPECT_EQ(UnaryOp(UnaryOp::Tilde).as_str(), "~");
  EXPECT_EQ(UpdateOp(UpdateOp::MinusMinus).as_str(), "--");
  EXPECT_EQ(MetaPropKind(MetaPropKind::ImportMeta).as_str(), "import.meta");
  EXPECT_EQ(TsKeywordTypeKind(TsKeywordTypeKind::TsBigIntKeyword).as_str(), "bigint");
}

TEST(OperatorTextTest, DefaultIsFirstVariantAndSwitchWorks) {
  // A value-initialized operator equals its first variant, so reordering the variants also changes
  // the default.
  EXPECT_EQ(VarDeclKind{}, VarDeclKind::Var);
  EXPECT_EQ(BinaryOp{}, BinaryOp::EqEq);
  auto classify = [](BinaryOp op) {
    // The wrapper converts to its plain enumeration, which lets the enumerators serve directly as
    // case labels.
    switch (op) {
      case BinaryOp::Add:
        return 1;
      case BinaryOp::Exp:
        return 2;
      default:
        return 0;
    }
  };
  EXPECT_EQ(classify(BinaryOp::Add), 1);
  EXPECT_EQ(classify(BinaryOp::Exp), 2);
  EXPECT_EQ(classify(BinaryOp::Mul), 0);
  EXPECT_NE(BinaryOp(BinaryOp::Add), BinaryOp(BinaryOp::Sub));
}

TEST(OperatorDebugTest, DebugFormIsQuotedSpelling) {
  EXPECT_EQ(debug_str(BinaryOp::InstanceOf), "\"instanceof\"");
  EXPECT_EQ(debug_str(BinaryOp::NullishCoalescing), "\"??\"");
  EXPECT_EQ(debug_str(UnaryOp::Delete), "\"delete\"");
  std::ostringstream os;
  // Streaming gives the quoted debug form, not the bare text from as_str(), so failure messages
  // show quotes too.
  os << BinaryOp(BinaryOp::Exp) << ' ' << UnaryOp(UnaryOp::Bang);
  EXPECT_EQ(os.str(), "\"**\" \"!\"");
}

}  // namespace
}  // namespace kuv_ast
