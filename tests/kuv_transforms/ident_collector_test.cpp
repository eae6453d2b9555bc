#include "kuv_transforms/ident_collector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_ast/es_version.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_visit/visit.hpp"

namespace {

using kuv_common::BytePosition;

constexpr uint32_t kStart = 1;

kuv_ast::Module parse(std::string_view text) {
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   BytePosition(kStart));
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  std::vector<kuv_parser::Error> recovered;
  auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(flags),
                                                 kuv_ast::EsVersion::latest(), nullptr, recovered);
  EXPECT_TRUE(module.has_value()) << text;
  EXPECT_TRUE(recovered.empty()) << text;
  return module ? std::move(*module) : kuv_ast::Module{};
}

// The table as "offset:name" entries in offset order (offsets from the
// start of the text), so a case reads like the source it was made from.
std::vector<std::string> table(const kuv_transforms::IdentNames& names) {
  std::vector<std::string> out;
  for (const auto& [pos, name] : names.entries()) {
    out.push_back(std::to_string(pos - kStart) + ":" + name.str());
  }
  return out;
}

std::vector<std::string> collected(std::string_view text) {
  return table(kuv_transforms::collect_ident_names(parse(text)));
}

TEST(IdentCollector, RecordsEveryIdentifierOutsideTypesAtItsStart) {
  struct Case {
    std::string_view source;
    std::vector<std::string> names;
  } cases[] = {
      {"let total = price * count;", {"4:total", "12:price", "20:count"}},
      // The annotation's name is a type: only the binding and the callee.
      {"let t: MyType = make();", {"4:t", "16:make"}},
      // Member and property names written as identifiers are names too.
      {"a.b = {k: c};", {"0:a", "2:b", "7:k", "10:c"}},
      // Labels, at their declaration and their use.
      {"outer: while (x) { break outer; }", {"0:outer", "14:x", "25:outer"}},
      // Parameters and return types: the types go, the names stay.
      {"function f(p: Array<Foo>, q: string): Bar { return p; }", {"9:f", "11:p", "26:q", "51:p"}},
      // Interfaces and type aliases are types through and through.
      {"interface I { m(a: A): B; }\ntype T = { x: X };\nconst v = 1;", {"53:v"}},
      // Type arguments and the type of an `as` are left out; the names of
      // heritage clauses are kept.
      {"class C extends Base<T> implements I { m(): void { g<T>(y as Y); } }",
       {"6:C", "16:Base", "35:I", "39:m", "51:g", "56:y"}},
      // Enum members and their values.
      {"enum E { A = B }", {"5:E", "9:A", "13:B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(collected(c.source), c.names) << c.source;
}

TEST(IdentCollector, AnEmptyModuleGivesAnEmptyTable) {
  EXPECT_TRUE(kuv_transforms::collect_ident_names(parse("")).empty());
  EXPECT_TRUE(kuv_transforms::collect_ident_names(parse("1 + 2;")).empty());
}

// Identifiers made by passes carry the dummy span: they all land on
// position 0, and the one visited last holds it.
TEST(IdentCollector, TheLastIdentifierAtAPositionWins) {
  struct Dummy : kuv_visit::VisitMut<Dummy> {
    void visit_mut_ident(kuv_ast::Ident& ident) { ident.span = kuv_common::SourceSpan(); }
  };
  auto module = parse("first; second; third;");
  Dummy dummy;
  kuv_visit::visit_mut_with(module, dummy);
  kuv_transforms::IdentCollector collector;
  collector.collect(module);
  ASSERT_EQ(collector.names.size(), 1u);
  EXPECT_EQ(collector.names.find(BytePosition(0)), kuv_common::InternedStr("third"));
  EXPECT_EQ(collector.names.find(BytePosition(1)), std::nullopt);
}

// A map asks in any order; every answer is the one for exactly that position.
TEST(IdentNames, LooksUpExactPositionsInAnyOrder) {
  kuv_transforms::IdentNames names;
  for (uint32_t pos : {40u, 10u, 30u, 20u, 10u}) {
    names.insert(BytePosition(pos), kuv_common::InternedStr("n" + std::to_string(pos)));
  }
  names.insert(BytePosition(30), kuv_common::InternedStr("later"));
  names.seal();
  EXPECT_EQ(names.size(), 4u);
  const std::pair<uint32_t, std::optional<std::string>> asks[] = {
      {10, "n10"}, {11, {}}, {20, "n20"},   {30, "later"}, {40, "n40"},
      {41, {}},    {0, {}},  {25, {}},      {40, "n40"},   {10, "n10"},
      {9, {}},     {31, {}}, {30, "later"}, {20, "n20"},   {21, {}},
  };
  for (const auto& [pos, want] : asks) {
    auto got = names.find(BytePosition(pos));
    EXPECT_EQ(got ? std::optional<std::string>(got->str()) : std::nullopt, want) << pos;
  }
  EXPECT_EQ(kuv_transforms::IdentNames().find(BytePosition(1)), std::nullopt);
}

}  // namespace
