// Token stream goldens: each golden/lexer/<case>.txt is lexed to the end and its dump (see
// lexer_test_util.hpp for the format) compared with <case>.tokens (no file when the dump is
// empty). Inputs are kept as exact bytes (line terminators, control characters, invalid UTF-8).
//
// Leading `// @` lines choose the lexer's options and are not lexed; offsets count from the
// first byte after them:
//   // @es             ECMAScript syntax (TypeScript otherwise)
//   // @function_bind  with the `::` operator (ECMAScript only)
//   // @jsx            with JSX
//   // @regex          read a regular expression where a `/` or `/=` follows a token after
//                      which an expression may begin (the parser's decision, simulated)
//   // @strict         strict module code
//   // @in_type        inside a type (`>>` is two tokens)
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "golden_runner.hpp"
#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace lexer_golden {
namespace {

namespace golden = kuv_test::golden;

// The options the directive lines choose, and the text after them.
std::pair<LexOptions, std::string_view> read_lex_directives(std::string_view text) {
  bool es = false;
  bool function_bind = false;
  bool jsx = false;
  LexOptions o;
  while (text.starts_with("// @")) {
    const size_t end = text.find('\n');
    const std::string_view word = text.substr(4, end == std::string_view::npos ? end : end - 4);
    if (word == "es") {
      es = true;
    } else if (word == "function_bind") {
      function_bind = true;
    } else if (word == "jsx") {
      jsx = true;
    } else if (word == "regex") {
      o.regex_after_expr_start = true;
    } else if (word == "strict") {
      o.ctx.strict = true;
      o.ctx.module = true;
    } else if (word == "in_type") {
      o.ctx.in_type = true;
    } else {
      ADD_FAILURE() << "unknown lexer directive: // @" << word;
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  EXPECT_TRUE(es || !function_bind) << "// @function_bind needs // @es";
  o.syntax = es ? Syntax::ecma_script({.jsx = jsx, .function_bind = function_bind})
                : Syntax::type_script({.jsx = jsx});
  return {o, text};
}

const golden::Suite& lexer_suite() {
  static const golden::Suite suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / "lexer",
      .kinds = {golden::text_kind(".tokens")},
      .run =
          [](const golden::Case& c) {
            const auto [options, text] = read_lex_directives(c.input);
            return golden::Outputs{{".tokens", dump(text, options)}};
          },
      .input_ext = ".txt",
      .names = {},
      .negative = {},
  };
  return suite;
}

KUV_GOLDEN_SUITE(LexerGolden, lexer_suite)

}  // namespace
}  // namespace lexer_golden
}  // namespace kuv_parser::test
