// The record reader's kinds of field beyond those the request options use
// (their messages are checked with the options): untagged alternatives,
// objects as member lists, optional records, and text after the value.
#include "kuv_common/json_record.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using kuv_common::read_json_record;
using kuv_common::RecordField;
using kuv_common::TrailingText;

// Untagged: the JSON value's own type picks the alternative, so `"1"` is read as a string and
// `false` as a bool. When neither fits inside a Shape, the error names Shape, because the failed
// member only rules out the member-list alternative there.
struct TextOrFlag {
  std::variant<std::string, bool> value;
  static constexpr std::string_view kUntaggedName = "untagged enum TextOrFlag";
};

// The pairs sit in a vector, not a map, so members keep their source order and repeated keys
// survive: `{"b":"1","a":false,"b":true}` gives three entries.
struct Shape {
  std::variant<std::string, std::vector<std::pair<std::string, TextOrFlag>>> value;
  static constexpr std::string_view kUntaggedName = "untagged enum Shape";
};

struct Inner {
  bool on = false;
  static constexpr std::string_view kName = "struct Inner";
  static constexpr auto fields() { return std::tuple{RecordField<&Inner::on>{"on"}}; }
};

struct Outer {
  std::optional<Shape> shape;
  std::optional<Inner> inner;
  static constexpr std::string_view kName = "struct Outer";
  static constexpr auto fields() {
    return std::tuple{RecordField<&Outer::shape>{"shape"}, RecordField<&Outer::inner>{"inner"}};
  }
};

// The record written back as a short text, or the failure.
std::string read(std::string_view text, TrailingText trailing = TrailingText::Ignore) {
  auto r = read_json_record<Outer>(text, trailing);
  // Failures come back through the same string as successes, so one table can hold expected values
  // of both kinds.
  if (!r) return r.error().message;
  std::string out;
  if (!r->shape) {
    out += "no shape";
  } else if (const auto* s = std::get_if<std::string>(&r->shape->value)) {
    out += "text " + *s;
  } else {
    out += "members";
    // Index 1 is certain to be held here: the variant has two alternatives and the string was
    // ruled out above.
    for (const auto& [key, member] : std::get<1>(r->shape->value)) {
      out += " " + key + "=";
      if (const auto* t = std::get_if<std::string>(&member.value))
        out += *t;
      else
        out += std::get<bool>(member.value) ? "true" : "false";
    }
  }
  // A missing or null `inner` adds nothing, while ", off" shows a record that is present with a
  // false flag.
  if (r->inner) out += r->inner->on ? ", on" : ", off";
  return out;
}

TEST(JsonRecord, UntaggedAlternativesInOrder) {
  // Columns count from 1. An untagged mismatch is reported one past the value: in `{"shape":1}`
  // the value is at column 10 and the error at 11. A wrong type in a plain record points at the
  // value itself, as in `{"inner":3}` at column 10. A duplicate field is reported at the closing
  // quote of the second key, column 20.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"shape":"x"})", "text x"},
      {R"({"shape":null})", "no shape"},
      {R"({})", "no shape"},
      {R"({"shape":{}})", "members"},
      {R"({"shape":{"b":"1","a":false,"b":true}})", "members b=1 a=false b=true"},
      {R"({"shape":{"a":{"deep":[1]}}})",
       "data did not match any variant of untagged enum Shape at line 1 column 28"},
      {R"({"shape":1})",
       "data did not match any variant of untagged enum Shape at line 1 column 11"},
      {"{\"shape\":\n[true] }",
       "data did not match any variant of untagged enum Shape at line 2 column 7"},
      {R"({"shape":true})",
       "data did not match any variant of untagged enum Shape at line 1 column 14"},
      // Syntax comes first: a broken value is no mismatch.
      {R"({"shape":{"a":}})", "expected value at line 1 column 15"},
      {R"({"shape":"x","shape":"y"})", "duplicate field `shape` at line 1 column 20"},
      {R"({"inner":{"on":true},"shape":"s"})", "text s, on"},
      {R"({"inner":null})", "no shape"},
      {R"({"inner":[false]})", "no shape, off"},
      {R"({"inner":{"on":1}})",
       "invalid type: integer `1`, expected a boolean at line 1 column 16"},
      {R"({"inner":3})", "invalid type: integer `3`, expected struct Inner at line 1 column 10"},
      {"[]", "no shape"},
      {"7", "invalid type: integer `7`, expected struct Outer at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;
}

TEST(JsonRecord, TextAfterTheValue) {
  EXPECT_EQ(read("{} x"), "no shape");
  // Column 4 is the `x`; the space before it is skipped.
  EXPECT_EQ(read("{} x", TrailingText::Reject), "trailing characters at line 1 column 4");
  EXPECT_EQ(read("{}\n \t\n", TrailingText::Reject), "no shape");
  // Column 0, since no character was read.
  EXPECT_EQ(read("", TrailingText::Reject), "EOF while parsing a value at line 1 column 0");
}

TEST(JsonRecord, DeepNestingFailsInsteadOfRecursing) {
  // The brackets balance, so only the depth can stop the parse. An array fits no Shape alternative
  // either, yet the depth error must be the one reported.
  const std::string deep =
      R"({"shape":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_NE(read(deep).find("recursion limit exceeded"), std::string::npos);
}

}  // namespace
