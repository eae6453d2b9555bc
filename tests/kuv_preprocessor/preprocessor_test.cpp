#include "kuv_preprocessor/preprocessor.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace kuv_preprocessor;

Defines android() { return {{"APP", "true"}, {"APP-ANDROID", "true"}}; }

// Runs both readers, the stream's and the in-place splitter of texts and
// whole files, and insists they agree.
std::string run(std::string_view text, Defines defines, bool vue = false) {
  const auto show = [](const Result<std::string>& r) {
    return r ? *r : "ERR " + r.error().to_string();
  };
  std::istringstream in{std::string(text)};
  const std::string streamed = show(process_buf(in, "f.kuv", defines, vue));
  EXPECT_EQ(show(process_text(text, "f.kuv", std::move(defines), vue)), streamed) << text;
  return streamed;
}

TEST(Preprocessor, LinesAndTerminators) {
  EXPECT_EQ(run("a\r\nb", {}), "a\nb\n");
  EXPECT_EQ(run("", {}), "");
  EXPECT_EQ(run("\n", {}), "\n");
  EXPECT_EQ(run("a\rb\n", {}), "a\rb\n");  // a lone CR stays inside its line
  EXPECT_EQ(run("a\n\n", {}), "a\n\n");
  EXPECT_EQ(run("\n\nb", {}), "\n\nb\n");
  EXPECT_EQ(run("a\r", {}), "a\n");
  EXPECT_EQ(run("\r\n\r\n", {}), "\n\n");
  EXPECT_EQ(run(std::string_view("a\0b\nc", 5), {}), std::string("a\0b\nc\n", 6));
}

// Texts with neither `#` nor '\r' are taken whole rather than line by line;
// the stream reader, which always goes by line, must agree with them, and
// with those one byte away from them (a `#` or a '\r' that sends a text the
// long way).
TEST(Preprocessor, TextsWithoutCommandsOrCarriageReturns) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"a", "a\n"},
      {"a\nb", "a\nb\n"},
      {"a\nb\n", "a\nb\n"},
      {"  // ifdef APP\nlet x = 1; // c\n", "  // ifdef APP\nlet x = 1; // c\n"},
      {"\xc2\xa0// \xe2\x80\x83x\n\n", "\xc2\xa0// \xe2\x80\x83x\n\n"},
      {"class A { #x = 1; }\n", "class A { #x = 1; }\n"},
      {"a\r\nb\n", "a\nb\n"},
      {"// #ifdef APP\nx\n// #endif\ny", "\n\n\ny\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.in, {}), c.out) << c.in;
}

TEST(Preprocessor, Conditions) {
  struct Case {
    std::string_view name, in, out;
  } cases[] = {
      {"failed ifdef blanks its block", "// #ifdef APP-IOS\nios\n// #endif\nall\n", "\n\n\nall\n"},
      {"alternatives with spaces", "// #ifdef APP-IOS || APP-ANDROID\nboth\n// #endif\n",
       "\nboth\n\n"},
      {"empty alternative pieces", "//#ifdef ||APP\nx\n//#endif\n", "\nx\n\n"},
      {"ifndef inside a failed block keeps counting",
       "// #ifdef APP-IOS\n// #ifndef APP\na\n// #endif\nb\n// #endif\nc\n", "\n\n\n\n\n\nc\n"},
      {"ifndef of a defined name", "// #ifndef APP\nx\n// #endif\ny\n", "\n\n\ny\n"},
      {"white space around the markers", "  //   #   ifdef APP\nx\n\t// #endif   \n", "\nx\n\n"},
      {"third slash is ordinary", "/// #ifdef NOPE\nx\n", "/// #ifdef NOPE\nx\n"},
      {"capitals are ordinary", "// #IFDEF NOPE\nx\n", "// #IFDEF NOPE\nx\n"},
      {"tab separator is ordinary", "// #ifdef\tNOPE\nx\n", "// #ifdef\tNOPE\nx\n"},
      {"two words are one name", "// #ifdef APP APP-ANDROID\nx\n// #endif\n", "\n\n\n"},
      {"trailing comment is part of the name", "// #ifdef APP // note\nx\n// #endif\n", "\n\n\n"},
      {"surplus endif", "// #endif\nx\n", "\nx\n"},
      {"never closed", "// #ifdef NOPE\nx\ny", "\n\n\n"},
      {"ordinary lines in skipped blocks", "// #ifdef NOPE\n// #other\n// #endif\n", "\n\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.in, android()), c.out) << c.name;
  EXPECT_EQ(run("// #ifdef APP\na\n// #endif\n// #ifndef APP\nb\n// #endif\n", {}),
            "\n\n\n\nb\n\n");
}

TEST(Preprocessor, EndifWithArgumentFailsTheFile) {
  EXPECT_EQ(run("a\nb\nc\nd\n// #endif APP\n", android()),
            "ERR FileError { filename: \"f.kuv\", line: 4, error: TooManyParameters { command: "
            "\"endif\" } }");
  EXPECT_EQ(run("// #ifdef NOPE\n// #endif x\n", android()).substr(0, 35),
            "ERR FileError { filename: \"f.kuv\", ");
  EXPECT_EQ(run("// #endif   \n", android()), "\n");
  EXPECT_EQ(run("ok\n\xff\n", {}), "ERR IoError(stream did not contain valid UTF-8)");
  // Of a command error and an ill-formed line, the earlier line fails the file.
  EXPECT_EQ(run("// #endif x\n\xff\n", android()).substr(0, 35),
            "ERR FileError { filename: \"f.kuv\", ");
  EXPECT_EQ(run("\xff\n// #endif x\n", android()),
            "ERR IoError(stream did not contain valid UTF-8)");
  EXPECT_EQ(run("// #ifdef NOPE\n\xc3\n// #endif\n", android()),
            "ERR IoError(stream did not contain valid UTF-8)");
}

TEST(Preprocessor, VueKeepsTheScriptBlock) {
  std::string_view in =
      "<template>\n  <slot name=\"a\"/>\n  <div/>\n</template>\n<script lang=\"ts\">\nconst a = 1\n"
      "// #ifdef APP-IOS\nios()\n// #endif\n</script>\n<style>\n// #ifdef APP\n</style>\n";
  EXPECT_EQ(run(in, android(), true),
            "\n//   <slot name=\"a\"/>\n\n\n\nconst a = 1\n\n\n\n\n\n\n\n");
  // A script opened and closed on one line leaves the flag set.
  EXPECT_EQ(run("<script>x</script>\nkept\n</script>\nnot\n", {}, true), "\nkept\n\n\n");
}

}  // namespace
