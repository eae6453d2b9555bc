/*
 * Feeds short texts through append_json_string and compares the complete output, quotes included.
 * The local helper starts from an empty string, so the table and the loop over control characters
 * see one finished literal each. The last test starts from a non-empty string instead, because the
 * function must add to its target and not overwrite it.
 */
#include "kuv_common/json_string.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

std::string json(std::string_view text) {
  std::string out;
  kuv_common::append_json_string(out, text);
  return out;
}

TEST(JsonString, EscapesExactlyTheQuoteBackslashAndControlCharacters) {
  struct Case {
    std::string_view text;
    std::string_view json;
  };
  // The NUL row gives its length explicitly, since a string_view made from a bare literal would
  // stop at the NUL and be empty.
  const Case cases[] = {
      {"", "\"\""},
      {"plain / text", "\"plain / text\""},  // the solidus stays
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string_view("\0", 1), "\"\\u0000\""},
      {"\x01\x0B\x0E\x1B\x1F", "\"\\u0001\\u000b\\u000e\\u001b\\u001f\""},
      {" \x7F", "\" \x7F\""},  // space and DEL as they are
      // U+2028 and U+2029 are valid in JSON strings and are copied.
      {"\xE2\x80\xA8|\xE2\x80\xA9", "\"\xE2\x80\xA8|\xE2\x80\xA9\""},
      {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      // Ill-formed bytes pass through; nothing here decodes.
      {"\xFF\xED\xA0\x80", "\"\xFF\xED\xA0\x80\""},
      {"run\"in the\nmiddle", "\"run\\\"in the\\nmiddle\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json(c.text), c.json) << testing::PrintToString(c.text);
}

TEST(JsonString, EveryControlCharacterHasOneEscape) {
  for (int c = 0; c < 0x20; ++c) {
    const std::string out = json(std::string(1, static_cast<char>(c)));
    // The shortest valid result is two quotes around a two-character escape. Stopping here on less
    // keeps out[1] in range.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.front(), '"');
    EXPECT_EQ(out[1], '\\') << c;
    EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](char b) { return b >= 0 && b < 0x20; }))
        << c;
    const bool named = c == 8 || c == 9 || c == 10 || c == 12 || c == 13;
    EXPECT_EQ(out.size(), named ? 4u : 8u) << c;
  }
}

TEST(JsonString, AppendsAfterWhatIsThere) {
  std::string out = "{\"k\":";
  kuv_common::append_json_string(out, "v\n");
  EXPECT_EQ(out, "{\"k\":\"v\\n\"");
}

}  // namespace
