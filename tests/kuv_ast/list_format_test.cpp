/*
 * Pins down the bit-flag rules that decide list brackets and the line break before a closing
 * bracket, then the ordering of language editions and the numbering of target languages. The list
 * tests are mostly tables: each row's bits are wrapped in a ListFormat and the answers compared
 * with the row. The tests share no state, so they can run in any order.
 */
#include "kuv_ast/list_format.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "kuv_ast/es_version.hpp"

namespace kuv_ast {
namespace {

TEST(ListFormatTest, BracketTexts) {
  struct Case {
    uint32_t bits;
    std::string_view open, close;
  };
  const std::vector<Case> cases = {
      {ListFormat::Braces, "{", "}"},
      {ListFormat::Parenthesis, "(", ")"},
      {ListFormat::AngleBrackets, "<", ">"},
      {ListFormat::SquareBrackets, "[", "]"},
      // Other bits do not disturb the bracket field.
      {ListFormat::SquareBrackets | ListFormat::CommaSeparated | ListFormat::MultiLine |
           ListFormat::IndentItems,
       "[", "]"},
      {ListFormat::Braces | ListFormat::NoTrailingNewLine | ListFormat::LineSeparated, "{", "}"},
  };
  // The member and static forms are both checked, so the two ways of asking cannot drift apart.
  // Failure messages print the bits in hex to match the flag values.
  for (const auto& c : cases) {
    ListFormat f(c.bits);
    EXPECT_EQ(f.opening_bracket(), c.open) << std::hex << c.bits;
    EXPECT_EQ(f.closing_bracket(), c.close) << std::hex << c.bits;
    EXPECT_EQ(ListFormat::opening_bracket(f), c.open);
    EXPECT_EQ(ListFormat::closing_bracket(f), c.close);
  }
}

// The lookup needs exactly one bracket bit: none and two both count as broken input. In builds
// with NDEBUG, EXPECT_DEBUG_DEATH only runs the statement and expects no death.
TEST(ListFormatTest, BracketWithoutExactlyOneBracketBitIsAnInvariantFailure) {
  EXPECT_DEBUG_DEATH((void)ListFormat(ListFormat::CommaSeparated).opening_bracket(), "bracket");
  EXPECT_DEBUG_DEATH(
      (void)ListFormat(ListFormat::Braces | ListFormat::Parenthesis).closing_bracket(), "bracket");
}

// BracketsMask 0x1e00 covers four adjacent bits, 0x200 to 0x1000, so Braces | NoTrailingNewLine
// (0x10200) masks down to 0x200.
TEST(ListFormatTest, LineAndBracketBitsKeepTheirValues) {
  EXPECT_EQ(ListFormat::MultiLine, 0x1u);
  EXPECT_EQ(ListFormat::PreserveLines, 0x2u);
  EXPECT_EQ(ListFormat::Braces, 0x200u);
  EXPECT_EQ(ListFormat::Parenthesis, 0x400u);
  EXPECT_EQ(ListFormat::PreferNewLine, 0x8000u);
  EXPECT_EQ(ListFormat::NoTrailingNewLine, 0x10000u);
  EXPECT_EQ(ListFormat::BracketsMask, 0x1e00u);
}

TEST(ListFormatTest, ClosingLineTerminator) {
  struct Case {
    uint32_t bits;
    bool expected;
  };
  // MultiLine is decided first, and there NoTrailingNewLine turns the break off even with
  // PreserveLines set. Without MultiLine, PreserveLines alone gives true and NoTrailingNewLine has
  // no effect.
  const std::vector<Case> cases = {
      {ListFormat::None, false},
      {ListFormat::MultiLine, true},
      {ListFormat::MultiLine | ListFormat::NoTrailingNewLine, false},
      {ListFormat::MultiLine | ListFormat::PreserveLines | ListFormat::NoTrailingNewLine, false},
      {ListFormat::PreserveLines, true},
      {ListFormat::PreserveLines | ListFormat::PreferNewLine, true},
      {ListFormat::PreserveLines | ListFormat::NoTrailingNewLine, true},
      {ListFormat::PreferNewLine, false},
      {ListFormat::NoTrailingNewLine | ListFormat::Braces | ListFormat::CommaSeparated, false},
  };
  // An empty type stands in for the source map, so this compiles only while the helpers use no
  // member of it.
  struct Registry {};
  const std::vector<int> empty_children;
  const std::vector<int> children = {1, 2};
  for (const auto& c : cases) {
    ListFormat f(c.bits);
    EXPECT_EQ(should_write_closing_line_terminator(f), c.expected) << std::hex << c.bits;
    // Children never change the answer, not even an empty list.
    EXPECT_EQ(SourceMapperExt::should_write_closing_line_terminator(Registry{}, empty_children, f),
              c.expected);
    EXPECT_EQ(SourceMapperExt::should_write_closing_line_terminator(
                  Registry{}, kuv_common::SourceSpan(), children, f),
              c.expected);
  }
}

TEST(EsVersionTest, OrderDefaultAndLatest) {
  EXPECT_EQ(EsVersion(), EsVersion::Es5) << "default is ES5, not the first edition";
  EXPECT_EQ(EsVersion().index(), 1);
  EXPECT_EQ(EsVersion::default_version(), EsVersion::Es5);
  EXPECT_EQ(EsVersion::latest(), EsVersion::Es2022);
  EXPECT_EQ(EsVersion::latest().index(), 9);
  // Oldest to newest, with each place equal to the edition's index. A new edition has to extend
  // this list, or the count check stops the test.
  const std::vector<EsVersion> ordered = {EsVersion::Es3,    EsVersion::Es5,    EsVersion::Es2015,
                                          EsVersion::Es2016, EsVersion::Es2017, EsVersion::Es2018,
                                          EsVersion::Es2019, EsVersion::Es2020, EsVersion::Es2021,
                                          EsVersion::Es2022};
  ASSERT_EQ(ordered.size(), EsVersion::count);
  for (size_t i = 0; i < ordered.size(); ++i) {
    EXPECT_EQ(ordered[i].index(), i);
    if (i > 0) {
      EXPECT_LT(ordered[i - 1], ordered[i]);
    }
  }
  EXPECT_TRUE(EsVersion(EsVersion::Es2018) > EsVersion::Es2016);
  EXPECT_TRUE(EsVersion() < EsVersion::Es2015);
}

}  // namespace
}  // namespace kuv_ast

#include "kuv_ast/target_language.hpp"

namespace kuv_ast {
namespace {

// The numeric values matter because a value-initialized TargetLanguage must come out as Kotlin,
// the zero value.
TEST(TargetLanguageTest, OneByteWithKotlinFirst) {
  static_assert(sizeof(TargetLanguage) == 1);
  EXPECT_EQ(static_cast<int>(TargetLanguage::Kotlin), 0);
  EXPECT_EQ(static_cast<int>(TargetLanguage::Swift), 1);
  EXPECT_EQ(TargetLanguage{}, TargetLanguage::Kotlin);
}

}  // namespace
}  // namespace kuv_ast
