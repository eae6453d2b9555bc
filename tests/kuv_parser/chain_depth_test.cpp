// Chains read in a loop and the nesting limit. The links of an expression
// chain (member accesses, calls, indices, `!`, `as`) and of an `else if`
// chain take no level, whatever their length and wherever they stand; what a
// link holds (arguments, an index, a type) is read one level below the
// chain and counts from there. The links of a type chain (`T[]`, `T[K]`)
// count by the height of the finished tree: what such a link reads ends up
// below every link after it, and what was read before the chain does not.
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
  const std::string arg = "(" + member_chain(1000) + ")";
  out.push_back({"long chains in the arguments of later calls", "a" + repeat(arg, 30) + ";", true});
  std::string nested = "x";
  for (int i = 0; i < 10; ++i) nested = "a(" + nested + ")" + repeat(".b", 900);
  out.push_back({"chains in the first call of chains", nested + ";", true});
  out.push_back({"indices below later links", "a" + repeat("[" + member_chain(1000) + "]", 30) + ";",
                 true});
  out.push_back({"a chain as the operand of a chain",
                 "(" + member_chain(600) + ")" + repeat("!", 600) + ";", true});
  out.push_back({"a long chain of every kind of link",
                 "a" + repeat(".b(c)[0]!?.d?.(e)", 20000) + repeat(" as any satisfies any", 20000) +
                     ";",
                 true});
  // A chain takes no level inside brackets at the limit, and a link's
  // brackets count below the chain however long it is.
  out.push_back({"a long chain inside brackets just within the limit",
                 repeat("(", 1022) + member_chain(100000) + repeat(")", 1022) + ";", true});
  out.push_back({"brackets in a call's argument one past the limit",
                 member_chain(100000) + "(" + repeat("[", 1023) + repeat("]", 1023) + ");",
                 false});
  out.push_back({"brackets in a call's argument at the limit",
                 member_chain(100000) + "(" + repeat("[", 1022) + repeat("]", 1022) + ");", true});
  out.push_back({"calls nested in arguments past the limit",
                 repeat("f(", 600) + repeat(")", 600) + ";", false});
  // An `else if` chain takes no level, below brackets or not.
  out.push_back({"a long else-if chain below brackets",
                 repeat("{", 1000) + "if (a) x;" + repeat(" else if (a) x;", 100000) +
                     repeat("}", 1000),
                 true});
  // Type chains count by the height of their tree: types below later
  // assertions stand one level below their own link, index types below
  // every later index.
  const std::string array_type = "B" + repeat("[]", 1000);
  out.push_back({"types below later assertions", "a" + repeat(" as " + array_type, 30) + ";",
                 true});
  out.push_back({"index types below later indices",
                 "let t: T" + repeat("[" + array_type + "]", 30) + ";", false});
  out.push_back({"a deep type before a long array type",
                 "let t: [" + repeat("A<", 400) + "B" + repeat(">", 400) + ", B" +
                     repeat("[]", 1000) + "];",
                 true});
  return out;
}

TEST(ChainDepth, ExpressionChainsTakeNoLevelAndTypeChainsCountByHeight) {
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
