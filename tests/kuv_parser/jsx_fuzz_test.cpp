// Robustness of the JSX lexer and grammar together: random texts made of the
// pieces that switch the lexer between its JSX modes (tag starts and ends,
// closing tags, names, attribute strings, containers, references, line
// breaks, templates, type arguments) parse to a tree or to an error inside
// the text, under both syntaxes, and never crash, hang or read outside the
// text. (Run also in the sanitizer build.)
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core_harness.hpp"

namespace kuv_parser::test {
namespace {

const char* const kPieces[] = {
    "<",     ">",      "</",     "/>",      "<>",   "</>", "a", "b.c",   "x:y",   "data-z",
    " ",     "\n",     "\r\n",   "{",       "}",    "...", "=", "\"s\"", "'t'",   "\"u",
    "&amp;", "&#x41;", "&#;",    "&lt",     "text", "(",   ")", "`",     "${",    "<T,>",
    "1",     ",",      ";",      "return ", "=>",   "f(",  "/", "!",     "//c\n", "/*c*/",
    "&",     "<!--",   "\u2028", "\xff",    "?",    ":",   "[", "]"};

std::string random_text(std::mt19937& rng) {
  std::string s;
  const size_t pieces = 1 + rng() % 24;
  for (size_t i = 0; i < pieces; ++i) s += kPieces[rng() % std::size(kPieces)];
  return s;
}

bool within(SourceSpan span, const Source& src) {
  const BytePosition lo(kFileStart);
  const BytePosition hi(kFileStart + static_cast<uint32_t>(src.file->text().size()));
  return lo <= span.lo && span.lo <= span.hi && span.hi <= hi;
}

TEST(JsxFuzz, RandomTagSoupParsesOrFailsInsideTheText) {
  std::mt19937 rng(2024);
  size_t parsed = 0, failed = 0;
  ASSERT_TRUE(run_on_large_stack([&] {
    for (int round = 0; round < 20000; ++round) {
      const std::string text = random_text(rng);
      const Source src(text);
      for (Syntax syntax :
           {Syntax::type_script({.jsx = true}), Syntax::ecma_script({.jsx = true})}) {
        std::vector<Error> recorded;
        kuv_common::CommentStore comments;
        auto module = parse_file_as_module(*src.file, syntax, kuv_ast::EsVersion::latest(),
                                           &comments, recorded);
        if (module) {
          ++parsed;
        } else {
          ++failed;
          EXPECT_TRUE(within(module.error().span(), src)) << text << "\n"
                                                          << error_line(module.error());
        }
        for (const Error& e : recorded)
          EXPECT_TRUE(within(e.span(), src)) << text << "\n" << error_line(e);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }));
  // The pieces reach both outcomes, so the run explores more than one path.
  EXPECT_GT(parsed, 0u);
  EXPECT_GT(failed, 0u);
}

}  // namespace
}  // namespace kuv_parser::test
