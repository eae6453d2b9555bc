// Chains read in a loop count their links against the nesting limit by the
// height of the finished tree: what a link reads (arguments, an index, a
// type) ends up below every link after it, so a chain inside another's
// arguments, or inside brackets, adds to their depth, and what was read
// before a chain (an earlier statement, an earlier element) does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_harness.hpp"
#include "kuv_parser/parse.hpp"

namespace kuv_parser::test {
namespace chain_depth {
namespace {

// The message of the fatal error, or "" when the module parses.
std::string parse_module(const std::string& text) {
  Source src(text);
  std::vector<Error> recorded;
  auto result = parse_file_as_module(*src.file, Syntax::type_script(),
                                     kuv_ast::EsVersion::latest(), nullptr, recorded);
  return result ? std::string() : result.error().msg().str();
}

struct Case {
  const char* name;
  std::string text;
  bool parses;
};

// `b.b...` with `n` links.
std::string member_chain(size_t n) { return "b" + repeat(".b", n); }

std::vector<Case> cases() {
  std::vector<Case> out;
  // Each argument's chain stands below every later call of the outer chain:
  // 30 calls of 1,000-link chains nest about 1,030 deep, while the parse
  // itself is never more than two levels below any one of them.
  const std::string arg = "(" + member_chain(1000) + ")";
  out.push_back({"arguments of later calls", "a" + repeat(arg, 30) + ";", false});
  out.push_back({"one call of a long argument", "a" + arg + ";", true});
  // Each level's chain wraps the whole level below it: parsed ten levels
  // deep, the tree is 9,000 deep.
  std::string nested = "x";
  for (int i = 0; i < 10; ++i) nested = "a(" + nested + ")" + repeat(".b", 900);
  out.push_back({"chains in the first call of chains", nested + ";", false});
  std::string shallow = "x";
  for (int i = 0; i < 10; ++i) shallow = "a(" + shallow + ")" + repeat(".b", 50);
  out.push_back({"short chains in the first call of chains", shallow + ";", true});
  // The same with indices and `as` (a qualified type name is flat: the
  // types are array types).
  const std::string array_type = "B" + repeat("[]", 1000);
  out.push_back({"indices below later links", "a" + repeat("[" + member_chain(1000) + "]", 30) + ";",
                 false});
  out.push_back({"types below later assertions", "a" + repeat(" as " + array_type, 30) + ";",
                 false});
  out.push_back({"index types below later indices",
                 "let t: T" + repeat("[" + array_type + "]", 30) + ";", false});
  // Brackets around a chain add to its height.
  out.push_back({"a chain at the limit inside brackets",
                 repeat("(", 20) + "a" + repeat(".b", 1020) + repeat(")", 20) + ";", false});
  out.push_back({"a chain inside brackets within the limit",
                 repeat("(", 20) + "a" + repeat(".b", 990) + repeat(")", 20) + ";", true});
  out.push_back({"a chain as the operand of a chain",
                 "(" + member_chain(600) + ")" + repeat("!", 600) + ";", false});
  // Else-if chains nest their statements one level deeper per link.
  out.push_back({"else-if below brackets",
                 repeat("{", 20) + "if (a) x;" + repeat(" else if (a) x;", 1010) + repeat("}", 20),
                 false});
  // What came before the chain is no part of its height.
  out.push_back({"a deep statement before a long chain",
                 repeat("(", 1000) + "a" + repeat(")", 1000) + "; a" + repeat(".b", 1000) + ";",
                 true});
  out.push_back({"a deep element before a long chain",
                 "[" + repeat("(", 1000) + "a" + repeat(")", 1000) + ", a" + repeat(".b", 1000) +
                     "];",
                 true});
  out.push_back({"a deep type before a long array type",
                 "let t: [" + repeat("A<", 400) + "B" + repeat(">", 400) + ", B" +
                     repeat("[]", 1000) + "];",
                 true});
  return out;
}

TEST(ChainDepth, TheFinishedTreeIsHeldToTheLimit) {
  const bool ran = run_on_large_stack([] {
    for (const Case& c : cases()) {
      SCOPED_TRACE(c.name);
      const std::string fatal = parse_module(c.text);
      if (c.parses) {
        EXPECT_EQ(fatal, "");
      } else {
        EXPECT_EQ(fatal, "Nesting is too deep");
      }
    }
  });
  ASSERT_TRUE(ran);
}

}  // namespace
}  // namespace chain_depth
}  // namespace kuv_parser::test
