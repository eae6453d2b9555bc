// Tests of the Kotlin text writer: indentation, line and UTF-16 column
// counting, and the recorded source positions.
#include "kuv_kotlin_codegen/writer.hpp"

#include <gtest/gtest.h>

namespace kuv_kotlin_codegen {
namespace {

TEST(KotlinWriter, IndentsTheFirstTextOfALine) {
  std::string out;
  std::vector<PositionEntry> positions;
  KotlinWriter w(out, &positions);
  ASSERT_TRUE(w.increase_indent());
  ASSERT_TRUE(w.increase_indent());
  ASSERT_TRUE(w.write_keyword(std::nullopt, "val"));
  EXPECT_EQ(out, "        val");
  EXPECT_EQ(w.column(), 11u);
}

}  // namespace
}  // namespace kuv_kotlin_codegen
