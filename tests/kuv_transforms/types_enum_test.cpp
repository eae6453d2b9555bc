// Types renames type references by a table ("Array" to "MutableList" in the
// Kotlin chain); Enum numbers the members of numeric enums.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "kuv_transforms/ts_enum.hpp"
#include "kuv_transforms/types.hpp"
#include "pass_suite_util.hpp"

namespace kuv_transforms_test {
namespace {

PassRun kotlin_types() {
  return pass_run<kuv_transforms::Types>([] {
    return kuv_transforms::Types(std::map<std::string, std::string>{{"Array", "MutableList"}});
  });
}
PassRun numbering() {
  return pass_run<kuv_transforms::Enum>([] { return kuv_transforms::Enum(); });
}

KUV_PASS_GOLDEN_SUITE(TypesGolden, pass_suite("types", {{".kt", kotlin_types()}}))
KUV_PASS_GOLDEN_SUITE(EnumGolden, pass_suite("enum", {{".kt", numbering()}}))

// The printer spells `Array<T>` itself; the tree tells the two apart.
std::string type_names(std::string_view source, const PassRun& run) {
  // Writes down the names of type references in visiting order, each followed by a space. A dotted
  // name such as `a.Array` is recorded as "qualified", because it is not a plain identifier.
  struct Names : kuv_visit::Visit<Names> {
    std::string out;
    void visit_ts_type_ref(const kuv_ast::TsTypeRef& r) {
      if (const auto* id = std::get_if<kuv_ast::Ident>(&r.type_name.base())) {
        out += id->sym.str() + " ";
      } else {
        out += "qualified ";
      }
      // Walks on into the type arguments after the outer name is written. This is what makes
      // `Array<T>` yield "MutableList T " rather than the outer name alone.
      kuv_visit::visit_ts_type_ref(*this, r);
    }
  };
  Parsed parsed = kuv_kotlin_codegen::test::parse_source(source);
  // An error from the parser or the pass becomes the result, so the caller's comparison fails and
  // shows the message.
  if (!parsed.module) return parsed.err;
  if (auto failed = run(*parsed.module)) return *failed;
  Names names;
  kuv_visit::visit_with(*parsed.module, names);
  return names.out;
}

TEST(Types, RenamesTypeReferencesOnly) {
  const PassRun run = kotlin_types();
  struct Case {
    const char* source;
    const char* names;
  };
  // Two rows mark the limits of the renaming. In `new Array<Array<string>>()` the outer name is an
  // expression, so one reference is listed, the inner one. In `implements Array<T>` the
  // implemented name is not a type reference either, and just T is listed.
  const Case cases[] = {
      {"let a: Array<string>;", "MutableList "},
      {"function f(xs: Array<Item>): void {}", "MutableList Item "},
      {"const y = x as Array<number>;", "MutableList "},
      {"let g: (a: Array<T>) => Array<T>;", "MutableList T MutableList T "},
      {"const n = new Array<Array<string>>();", "MutableList "},
      {"let q: a.Array<T>;", "qualified T "},
      {"let l: List<Array<T>>;", "List MutableList T "},
      {"interface I { a: Array<T> }", "MutableList T "},
      {"type A = Array<T>;", "MutableList T "},
      {"class C implements Array<T> {}", "T "},
      {"{ let z: Array<number>; }", "MutableList "},
  };
  for (const Case& c : cases) EXPECT_EQ(type_names(c.source, run), c.names) << c.source;
}

// The new names come from the table alone: without an entry for "Array" the reference keeps its
// name.
TEST(Types, AnEmptyTableChangesNothing) {
  const PassRun run = pass_run<kuv_transforms::Types>(
      [] { return kuv_transforms::Types(std::map<std::string, std::string>{}); });
  EXPECT_EQ(type_names("let a: Array<string>;", run), "Array ");
}

// The function turns a member's double value into the int that counting goes on from. Fractions
// are cut towards zero, so 1.99 gives 1 and -1.5 gives -1, and values outside the int range stop
// at its nearest end.
TEST(Enum, CounterStartTruncatesAndSaturates) {
  using kuv_transforms::ts_enum::counter_start;
  EXPECT_EQ(counter_start(1.5), 1);
  EXPECT_EQ(counter_start(1.99), 1);
  EXPECT_EQ(counter_start(-1.5), -1);
  // Converting NaN to an int is undefined in C++, so it needs a defined result of its own, which
  // is 0.
  EXPECT_EQ(counter_start(std::nan("")), 0);
  EXPECT_EQ(counter_start(1e20), 2147483647);
  EXPECT_EQ(counter_start(std::numeric_limits<double>::infinity()), 2147483647);
  // The smallest int is written as a subtraction because the literal 2147483648 does not fit an
  // int before it is negated.
  EXPECT_EQ(counter_start(-1e20), -2147483647 - 1);
  // Not wrapped as a 32-bit conversion would: 2^32 + 5 saturates.
  EXPECT_EQ(counter_start(4294967301.0), 2147483647);
}

// In the second row `-1` is a minus applied to a literal, which does not count as a numeric start:
// B stays without a value and the enum prints as a string enum. An enum without members counts as
// numeric.
TEST(Enum, NumbersOnlyEnumsThatStartNumeric) {
  expect_rows(
      numbering(),
      {
          {"enum E { A = 1, B = 10, C }",
           "enum class E(override val value: Int) : KUVEnumInt {\n    A(1),\n    B(10),\n    "
           "C(11)\n}\n"},
          {"enum E { A = -1, B }",
           "enum class E(override val value: String) : KUVEnumString {\n    A(-1),\n    "
           "B\n}\n"},
          {"enum E {}", "enum class E(override val value: Int) : KUVEnumInt {\n}\n"},
      });
}

// Enums stand among statements at any depth: in blocks, function and
// method bodies, arrow bodies inside annotated code. Each is numbered.
TEST(Enum, NumbersEnumsWhereverTheyAreDeclared) {
  // Counts members with and without an initializer. After numbering, a member that was missed
  // shows up as unvalued.
  struct Members : kuv_visit::Visit<Members> {
    int valued = 0, unvalued = 0;
    void visit_ts_enum_member(const kuv_ast::TsEnumMember& m) { ++(m.init ? valued : unvalued); }
  };
  struct Case {
    const char* source;
    int members;
  };
  const Case cases[] = {
      {"enum E { A, B }", 2},
      {"if (ok) { enum E { A, B, C } }", 3},
      {"function f(x: Array<number>): number { enum E { A } return 1; }", 1},
      {"class C { m(a: string): void { const g = (b: number): void => { enum E { A, B } }; } }",
       2},
      {"const h: (n: number) => void = (n: number): void => { if (n) { enum E { A } } };", 1},
      {"let t = <T,>(x: T): T => { enum E { A, B } return x; };", 2},
  };
  const PassRun run = numbering();
  for (const Case& c : cases) {
    Parsed parsed = kuv_kotlin_codegen::test::parse_source(c.source);
    ASSERT_TRUE(parsed.module) << c.source << ": " << parsed.err;
    ASSERT_FALSE(run(*parsed.module)) << c.source;
    Members members;
    kuv_visit::visit_with(*parsed.module, members);
    // The exact count proves that the visitor reached the enum. Without it, an enum that was never
    // visited would also pass the zero check below.
    EXPECT_EQ(members.valued, c.members) << c.source;
    EXPECT_EQ(members.unvalued, 0) << c.source;
  }
}

// In the first row A starts at 0, C follows 10 as 11 and F follows -3 as -2. The string value of G
// gives nothing to count from, so H starts over at 0. In the second row 2.7 is cut to 2, which
// makes C 3, while B keeps its own 2.7.
TEST(Enum, MembersAfterAValuedOneCountOnFromItsValue) {
  expect_rows(numbering(),
              {
                  {"enum E { A, B = 10, C, D = -3, F, G = 'g', H }",
                   "enum class E(override val value: Int) : KUVEnumInt {\n    A(0),\n    B(10),\n "
                   "   C(11),\n    D(-3),\n    F(-2),\n    G(\"g\"),\n    H(0)\n}\n"},
                  {"enum E { A = 5, B = 2.7, C }",
                   "enum class E(override val value: Int) : KUVEnumInt {\n    A(5),\n    B(2.7),\n "
                   "   C(3)\n}\n"},
              });
}

// The error belongs to the member that needs a number, not to the one holding the large value.
// 1e12 is first held at 2147483647, so the unvalued member after it fails just as in the first
// row.
TEST(Enum, AMemberNumberedPastTheLargestIntIsAnError) {
  expect_rows(numbering(),
              {
                  {"enum Big { A = 2147483647, B }",
                   "error: enum Big: member B would be numbered past 2147483647\n"},
                  {"enum Big { A = 1e12, 'b c' }",
                   "error: enum Big: member b c would be numbered past 2147483647\n"},
                  // The member after the largest value has its own: nothing is numbered past it.
                  {"enum Fits { A = 2147483646, B, C = 7 }",
                   "enum class Fits(override val value: Int) : KUVEnumInt {\n    A(2147483646),\n "
                   "   B(2147483647),\n    C(7)\n}\n"},
              });
}

}  // namespace
}  // namespace kuv_transforms_test
