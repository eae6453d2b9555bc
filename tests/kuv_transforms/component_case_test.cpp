// Upper camel case for component class and setter names: word boundaries,
// grapheme clusters and full case mapping.
#include "kuv_transforms/component_case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kuv_transforms_test {
namespace {

using kuv_transforms::component::to_upper_camel_case;

struct CaseRow {
  const char* text;
  const char* camel;
};

void expect_camel(const std::vector<CaseRow>& rows) {
  for (const CaseRow& row : rows) {
    auto camel = to_upper_camel_case(row.text);
    ASSERT_TRUE(camel) << row.text << ": " << camel.error().message();
    EXPECT_EQ(*camel, row.camel) << "text: " << row.text;
  }
}

TEST(ComponentCase, SeparatorsCaseChangesAndDigitsSplitWords) {
  expect_camel({
      {"my-button", "MyButton"},
      {"my_button2", "MyButton2"},
      {"fooBar baz", "FooBarBaz"},
      {"title-color", "TitleColor"},
      {"titleColor", "TitleColor"},
      {"a1b", "A1B"},
      {"v2", "V2"},
      {"2d-view", "2DView"},
      {"B2b", "B2B"},
      // Runs of separators give empty words, which are dropped.
      {"__a--b  c__", "ABC"},
      {"---", ""},
      {"", ""},
      // Uppercase to lowercase alone is no boundary.
      {"Abc", "Abc"},
  });
}

TEST(ComponentCase, AcronymEndsBeforeItsLastCapital) {
  expect_camel({
      {"JSONValue", "JsonValue"},
      {"ABC", "Abc"},
      {"XMLHttpRequest", "XmlHttpRequest"},
      {"HTML5Parser", "Html5Parser"},
      {"iOSButton", "IOsButton"},
      {"myURL", "MyUrl"},
  });
}

TEST(ComponentCase, WorksOnGraphemeClustersWithFullCaseMapping) {
  expect_camel({
      {"émile-zola", "ÉmileZola"},
      {"ÉTATCivil", "ÉtatCivil"},
      // A letter with a combining mark is one grapheme: it starts a word
      // as a whole and counts as lowercase before a capital (code point by
      // code point the mark would sit between them and join the words).
      {"e\u0301cole", "E\u0301cole"},
      {"cafe\u0301Bar", "Cafe\u0301Bar"},
      {"E\u0301TATCivil", "E\u0301tatCivil"},
      // Full mappings change the length: ß upper-cases to SS, ǰ to J and a
      // combining caron; a final capital sigma lower-cases to ς.
      {"ßeta", "SSeta"},
      {"straße", "Straße"},
      {"ǰob", "J\u030Cob"},
      {"ΟΔΟΣ-ΣΟΦΙΑΣ", "ΟδοςΣοφιας"},
      // Letters without case neither split nor change.
      {"中文-view", "中文View"},
  });
}

}  // namespace
}  // namespace kuv_transforms_test
