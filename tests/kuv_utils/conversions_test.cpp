// Three-valued logic, text-to-number and ToInt32.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kuv_utils/expr_ext.hpp"
#include "kuv_utils/value.hpp"

namespace {

using kuv_utils::BoolValue;
using kuv_utils::NumValue;
using kuv_utils::Type;
using kuv_utils::TypeValue;

// Checks the small value types and conversion helpers that expression analysis rests on:
// three-valued truth, type answers, purity, text to number and ToInt32. The larger tests walk a
// table of inputs and expected results through one loop. An answer that cannot be told is an
// outcome of its own, distinct from false and from NaN, so the tables spell it out.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Used here only as an input. NaN is unequal to itself, so an expected NaN has to be tested with
// std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 'T', 'F' or '?' for a three-valued truth value.
char tv(BoolValue v) { return v.is_unknown() ? '?' : (v.get() ? 'T' : 'F'); }
// Undoes tv for its three characters. Anything but 'T' and '?' becomes a known false.
BoolValue from(char c) { return c == '?' ? BoolValue() : BoolValue::known(c == 'T'); }

TEST(ThreeValuedLogic, AndOrNotOverEveryPair) {
  struct Case {
    // The trailing underscores are needed because and and or are reserved operator words in C++.
    char a, b, and_, or_;
  };
  // One known operand can settle the result: F and ? is F, T or ? is T. Otherwise the unknown
  // carries through, as in T and ?. Both orders of a mixed pair are listed, so an answer that
  // looks at the left side alone would fail.
  const Case cases[] = {
      {'T', 'T', 'T', 'T'}, {'T', 'F', 'F', 'T'}, {'T', '?', '?', 'T'},
      {'F', 'T', 'F', 'T'}, {'F', 'F', 'F', 'F'}, {'F', '?', 'F', '?'},
      {'?', 'T', '?', 'T'}, {'?', 'F', 'F', '?'}, {'?', '?', '?', '?'},
  };
  for (const Case& c : cases) {
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    SCOPED_TRACE((std::string{c.a, ' ', c.b}));
    EXPECT_EQ(tv(from(c.a).and_(from(c.b))), c.and_);
    EXPECT_EQ(tv(from(c.a).or_(from(c.b))), c.or_);
  }
  EXPECT_EQ(tv(from('T').not_()), 'F');
  EXPECT_EQ(tv(!from('F')), 'T');
  EXPECT_EQ(tv(from('?').not_()), '?');
}

TEST(TypeAnswers, CombinationAndStringTests) {
  struct Case {
    TypeValue t;
    // True for a type that + turns into a number. The unknown type answers false, since it could
    // be a string.
    bool number_on_add;
    // True means a string cannot be ruled out, which is why the unknown type is in this group.
    bool may_be_str;
  };
  const Case cases[] = {
      {TypeValue::known(Type::Undefined), true, false},
      {TypeValue::known(Type::Null), true, false},
      {TypeValue::known(Type::Boolean), true, false},
      {TypeValue::known(Type::Number), true, false},
      {TypeValue::known(Type::String), false, true},
      {TypeValue::known(Type::Symbol), false, true},
      {TypeValue::known(Type::Object), false, true},
      {TypeValue(), false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.t.casted_to_number_on_add(), c.number_on_add);
    EXPECT_EQ(kuv_utils::may_be_str(c.t), c.may_be_str);
  }
  EXPECT_TRUE(kuv_utils::and_(TypeValue::known(Type::Number), TypeValue::known(Type::Number))
                  .is(Type::Number));
  // Two known types that differ leave no single type to report.
  EXPECT_TRUE(
      kuv_utils::and_(TypeValue::known(Type::Number), TypeValue::known(Type::String)).is_unknown());
  EXPECT_TRUE(kuv_utils::and_(TypeValue(), TypeValue::known(Type::String)).is_unknown());
}

TEST(Purity, SumIsPureOnlyWhenBothAre) {
  using kuv_utils::Purity;
  EXPECT_TRUE((Purity(Purity::Pure) + Purity(Purity::Pure)).is_pure());
  EXPECT_FALSE((Purity(Purity::Pure) + Purity(Purity::MayHaveEffects)).is_pure());
  EXPECT_FALSE((Purity(Purity::MayHaveEffects) + Purity(Purity::Pure)).is_pure());
}

// Expected results: a number, NaN, or unknown.
struct NumCase {
  std::string text;
  // Keeps a known NaN apart from an unknown result. The value field is read for Num rows alone.
  enum { Num, IsNaN, Unk } kind;
  double value = 0;
};

TEST(NumFromStr, FollowsStringToNumber) {
  // Some literals are split in two because a hex escape swallows every hex digit after it: "\xA05"
  // would be one escape. Digits and exponent count together, so 1 with thirty zeros and e-330 is
  // 1e-300, not 0. The 300 hex digits f come to about 2^1200, beyond a double, hence infinity.
  const NumCase cases[] = {
      {"", NumCase::Num, 0},
      {"   ", NumCase::Num, 0},
      {"  12\n", NumCase::Num, 12},
      {"\t\r\f 7 ", NumCase::Num, 7},
      {"\xC2\xA0"
       "5\xE2\x80\xA8",
       NumCase::Num, 5},  // no-break space, line separator
      {"\xEF\xBB\xBF"
       "3",
       NumCase::Num, 3},  // byte-order mark is white space
      {"\xC2\x85"
       "1",
       NumCase::IsNaN},  // U+0085 is not
      {"1e3", NumCase::Num, 1000},
      {".5", NumCase::Num, 0.5},
      {"5.", NumCase::Num, 5},
      {"-2.5e-1", NumCase::Num, -0.25},
      {"+42", NumCase::Num, 42},
      {"1E+2", NumCase::Num, 100},
      {"0x1A", NumCase::Num, 26},
      {"0XfF", NumCase::Num, 255},
      {"0b101", NumCase::Num, 5},
      {"0B11", NumCase::Num, 3},
      {"0o17", NumCase::Num, 15},
      {"0O7", NumCase::Num, 7},
      {"0x", NumCase::IsNaN},
      {"0b2", NumCase::IsNaN},
      {"0o8", NumCase::IsNaN},
      {"0x1g", NumCase::IsNaN},
      {"-0x1", NumCase::IsNaN},
      {"+0b1", NumCase::IsNaN},
      {"Infinity", NumCase::Num, kInf},
      {"-Infinity", NumCase::Num, -kInf},
      {"+Infinity", NumCase::Num, kInf},
      {"infinity", NumCase::IsNaN},
      {"INF", NumCase::IsNaN},
      {"inf", NumCase::IsNaN},
      {"nan", NumCase::IsNaN},
      {"NaN", NumCase::IsNaN},
      {"1_000", NumCase::IsNaN},
      {"+", NumCase::IsNaN},
      {"-", NumCase::IsNaN},
      {".", NumCase::IsNaN},
      {"1e", NumCase::IsNaN},
      {"1e+", NumCase::IsNaN},
      {"e5", NumCase::IsNaN},
      {"1 2", NumCase::IsNaN},
      {"12px", NumCase::IsNaN},
      {"1e400", NumCase::Num, kInf},
      {"-1e400", NumCase::Num, -kInf},
      {"1e-400", NumCase::Num, 0},
      {"0.0000000000000000000000000001e400", NumCase::Num, kInf},
      {"1000000000000000000000000000000e-330", NumCase::Num, 1e-300},
      {"0x" + std::string(300, 'f'), NumCase::Num, kInf},
      {"1\v", NumCase::Unk},
      {"\v", NumCase::Unk},
  };
  for (const NumCase& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    NumValue v = kuv_utils::num_from_str(c.text);
    switch (c.kind) {
      case NumCase::Unk:
        EXPECT_TRUE(v.is_unknown());
        break;
      case NumCase::IsNaN:
        // Stops the test here, so get() is not reached on an unknown value.
        ASSERT_TRUE(v.is_known());
        EXPECT_TRUE(std::isnan(v.get()));
        break;
      case NumCase::Num:
        ASSERT_TRUE(v.is_known());
        EXPECT_EQ(v.get(), c.value);
        break;
    }
  }
}

TEST(NumFromStr, RoundsLongInputsCorrectly) {
  // 2^53 + 1 rounds to even: 2^53.
  EXPECT_EQ(kuv_utils::num_from_str("9007199254740993").get(), 9007199254740992.0);
  EXPECT_EQ(kuv_utils::num_from_str("0x20000000000001").get(), 9007199254740992.0);
  // One, 52 zeros and one make 54 binary digits, again 2^53 + 1.
  EXPECT_EQ(kuv_utils::num_from_str("0b" + std::string("1") + std::string(52, '0') + "1").get(),
            9007199254740992.0);
  // 2^53 + 3 lies halfway between + 2 and + 4, and the even neighbour is the upper one. Plain
  // truncation would fail here.
  EXPECT_EQ(kuv_utils::num_from_str("0x20000000000003").get(), 9007199254740996.0);
  // -0 equals 0 in a comparison, so the sign has to be read from its bit.
  EXPECT_TRUE(std::signbit(kuv_utils::num_from_str("-0").get()));
}

TEST(ToInt32, WrapsTruncatesAndZeroesNonFinite) {
  struct Case {
    double in;
    int32_t out;
  };
  // The fraction is dropped, the rest is taken modulo 2^32, and results from 2^31 up become
  // negative. So 4294967297.9 becomes 4294967297 and then 1, while -2147483649 + 2^32 gives
  // 2147483647.
  const Case cases[] = {
      {0, 0},
      {-0.0, 0},
      {1.9, 1},
      {-1.5, -1},
      {2147483647, 2147483647},
      {2147483648.0, -2147483647 - 1},
      {-2147483649.0, 2147483647},
      {4294967296.0, 0},
      {4294967297.9, 1},
      {-4294967297.0, -1},
      {1e20, 1661992960},
      {kNaN, 0},
      {kInf, 0},
      {-kInf, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(kuv_utils::to_int32(c.in), c.out);
  }
}

}  // namespace
