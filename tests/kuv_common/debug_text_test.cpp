/*
 * Checks that debug_string quotes a text and escapes quotes, backslashes and control characters
 * while leaving accented letters as they are, and that append_debug_string adds the same form
 * behind existing output.
 */
#include "kuv_common/debug_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kuv_common {
namespace {

TEST(DebugString, EscapesLikeTheDebugFormOfAString) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain é €", R"("plain é €")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string_view("a\0b", 3), R"("a\0b")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_string(c.text), c.shown) << c.shown;
  std::string out = "x=";
  append_debug_string(out, "q\"");
  EXPECT_EQ(out, R"(x="q\"")");
}

}  // namespace
}  // namespace kuv_common
