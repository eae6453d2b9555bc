// Bad input never crashes, hangs or reads outside the text: deep nesting of
// parentheses, arrows, object literals and patterns ends in a syntax error,
// and every prefix of a sample rich in these forms parses or fails with
// spans inside the text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_harness.hpp"

namespace kuv_parser::test {
namespace paren_robustness {
namespace {

struct Outcome {
  bool ok = false;
  std::string fatal;  // the failure's message
  SourceSpan span;
};

Outcome parse_as_expr(const std::string& text) {
  Source src(text);
  std::vector<Error> recorded;
  auto result = parse_file_as_expr(*src.file, Syntax::type_script(), kuv_ast::EsVersion::latest(),
                                   nullptr, recorded);
  Outcome out;
  out.ok = result.has_value();
  if (!result) {
    out.fatal = result.error().msg().str();
    out.span = result.error().span();
  }
  return out;
}

struct DepthCase {
  const char* name;
  std::function<std::string(size_t)> make;
};

const DepthCase kDepthCases[] = {
    {"parentheses", [](size_t n) { return repeat("(", n) + "a" + repeat(")", n); }},
    {"arrow parameter lists", [](size_t n) { return repeat("(a) => ", n) + "a"; }},
    {"object literals", [](size_t n) { return repeat("{ a: ", n) + "1" + repeat(" }", n); }},
    {"computed keys", [](size_t n) { return repeat("{ [", n) + "a" + repeat("]: 1 }", n); }},
    {"array targets", [](size_t n) { return repeat("[", n) + "a" + repeat("]", n) + " = b"; }},
    {"object targets",
     [](size_t n) { return "(" + repeat("{ a: ", n) + "b" + repeat(" }", n) + " = c)"; }},
    {"parameter defaults", [](size_t n) { return repeat("(a = ", n) + "1" + repeat(") => a", n); }},
};

// On a thread with the stack that the driver gives parses, so that the tests
// measure the nesting limit and not the test runner's stack.
TEST(ParenRobustness, DeepNestingFailsWithASyntaxError) {
  const bool ran = run_on_large_stack([] {
    for (const DepthCase& c : kDepthCases) {
      SCOPED_TRACE(c.name);
      const Outcome shallow = parse_as_expr(c.make(100));
      EXPECT_TRUE(shallow.ok) << shallow.fatal;
      const Outcome deep = parse_as_expr(c.make(20000));
      EXPECT_FALSE(deep.ok);
      EXPECT_EQ(deep.fatal, "Nesting is too deep");
    }
  });
  ASSERT_TRUE(ran);
}

TEST(ParenRobustness, DeepBindingPatternsFailWithASyntaxError) {
  const bool ran = run_on_large_stack([] {
    for (const std::string& text : {repeat("[", 20000) + "a" + repeat("]", 20000),
                                    repeat("{ a: ", 20000) + "b" + repeat(" }", 20000)}) {
      Source src(text);
      Parser p = src.parser();
      auto pat = p.parse_binding_element();
      ASSERT_FALSE(pat.has_value());
      EXPECT_EQ(pat.error().msg().view(), "Nesting is too deep");
    }
  });
  ASSERT_TRUE(ran);
}

// Every prefix of the sample, under both syntaxes: the parse ends, and a
// failure points into the text.
TEST(ParenRobustness, EveryPrefixEndsWithinTheText) {
  const std::string sample =
      "x = ({ a, b: [c, ...d], e = 1, [f]: g, \"h\": 2, 3: i, ...j, m() {}, get k() {}, set l(v) "
      "{}, "
      "async *n() {} }, (p, q) => (r = 1, [s, , t] = u) => { }, async (v, ...w) => v, (x\n=> 1), "
      "c ? (y) : z, ({ ...aa } = bb), (cc?, ...dd?) => 1, async(ee, ...ff))";
  for (const Syntax syntax : {Syntax::type_script(), Syntax::ecma_script()}) {
    for (size_t len = 0; len <= sample.size(); ++len) {
      const std::string text = sample.substr(0, len);
      Source src(text);
      std::vector<Error> recorded;
      auto result =
          parse_file_as_expr(*src.file, syntax, kuv_ast::EsVersion::latest(), nullptr, recorded);
      const BytePosition end = src.pos(static_cast<uint32_t>(len));
      if (!result) {
        EXPECT_GE(result.error().span().lo, src.pos(0)) << text;
        EXPECT_LE(result.error().span().hi, end) << text;
      } else {
        EXPECT_LE((*result)->span().hi, end) << text;
      }
      for (const Error& e : recorded) EXPECT_LE(e.span().hi, end) << text;
    }
  }
}

}  // namespace
}  // namespace paren_robustness
}  // namespace kuv_parser::test
