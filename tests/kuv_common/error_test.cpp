/*
 * Pins down how an error and its causes are stored and printed. An error holds a message and a
 * list of causes, nearest first, and adding context puts a new message on top while the old one
 * becomes the first cause. Rendering gives the bare message when there is no cause, an indented
 * block for one cause, and numbered entries for two or more. Result and fail carry either a value
 * or such an error out of a function.
 */
#include "kuv_common/error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RenderCase {
  const char* name;
  kuv_common::Error error;
  std::string expected;
};

TEST(ErrorRender, Chains) {
  // Twelve causes reach the indices 10 and 11, which get three spaces in front where 0 to 9 get
  // four, so the colons line up.
  std::vector<std::string> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(std::string("c").append(std::to_string(i)));
  const RenderCase cases[] = {
      {"no cause", kuv_common::Error("failed to emit module"), "failed to emit module"},
      {"one cause", kuv_common::Error("A", {"B"}), "A\n\nCaused by:\n    B"},
      {"one cause over two lines", kuv_common::Error("top", {"first line\nsecond line"}),
       "top\n\nCaused by:\n    first line\n    second line"},
      {"two causes", kuv_common::Error("A", {"B", "C"}), "A\n\nCaused by:\n    0: B\n    1: C"},
      {"several causes, multi-line", kuv_common::Error("A", {"B1\nB2", "C"}),
       "A\n\nCaused by:\n    0: B1\n       B2\n    1: C"},
      {"multi-line message stays as it is", kuv_common::Error("R1\nR2", {"Syntax Error"}),
       "R1\nR2\n\nCaused by:\n    Syntax Error"},
      {"two-digit indices stay right-aligned", kuv_common::Error("A", twelve),
       "A\n\nCaused by:\n    0: c0\n    1: c1\n    2: c2\n    3: c3\n    4: c4\n    5: c5\n"
       "    6: c6\n    7: c7\n    8: c8\n    9: c9\n   10: c10\n   11: c11"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.render(), c.expected) << c.name;
}

TEST(ErrorRender, ThreeLevelChainIsFiveLines) {
  // A caused by B, itself caused by C.
  kuv_common::Error e = kuv_common::Error("C").context("B").context("A");
  std::string text = e.render();
  EXPECT_EQ(text, "A\n\nCaused by:\n    0: B\n    1: C");
  // Five lines have four line breaks, as the text does not end with one.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST(ErrorChain, ContextPutsTheWrappedChainBelowTheNewMessage) {
  kuv_common::Error inner("error was recoverable, but proceeding would result in wrong codegen",
                          {"Syntax Error"});
  kuv_common::Error outer = kuv_common::Error::with_cause("R", inner);
  ASSERT_EQ(outer.causes().size(), 2u);
  EXPECT_EQ(outer.message(), "R");
  // The inner error's message comes first and its own cause after it, so the chain is flattened
  // into one list.
  EXPECT_EQ(outer.causes()[0], inner.message());
  EXPECT_EQ(outer.causes()[1], "Syntax Error");
  EXPECT_EQ(outer.chain(), (std::vector<std::string_view>{"R", inner.message(), "Syntax Error"}));
  // The copying form leaves the original alone.
  kuv_common::Error copy = inner.context("X");
  EXPECT_EQ(inner.causes().size(), 1u);
  EXPECT_EQ(copy.causes().size(), 2u);
}

kuv_common::Result<int> parse_digit(char c) {
  // A failure goes through fail with its message, while the plain int below converts to a Result
  // by itself: '7' - '0' gives 7.
  if (c < '0' || c > '9') return kuv_common::fail(std::string("not a digit: ") + c);
  return c - '0';
}

TEST(ErrorResult, CarriesValueOrError) {
  auto ok = parse_digit('7');
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 7);
  auto bad = parse_digit('x');
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().render(), "not a digit: x");
}

}  // namespace
