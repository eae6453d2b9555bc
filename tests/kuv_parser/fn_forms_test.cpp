// Function and class entry points that the statement dispatch does not reach
// yet (default exports, abstract classes), and the fresh state and context of
// function bodies.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "core_harness.hpp"
#include "kuv_parser/parser/class_and_fn.hpp"
#include "stmt_test_util.hpp"

namespace kuv_parser::test {
namespace {

namespace cf = parser::class_and_fn;

std::string line(const Error& e) { return std::string(e.kind().name()) + " " + rel_span(e.span()); }

std::string recorded(Parser& p) {
  std::string out;
  for (const Error& e : p.input().iter().take_errors()) out += line(e) + "\n";
  return out;
}

TEST(FnForms, DefaultExportFunctions) {
  struct Row {
    std::string_view source;
    bool is_async;
    bool named;
  };
  const Row rows[] = {
      {"function () {}", false, false},
      {"function* named() {}", false, true},
      {"async function () {}", true, false},
      {"async function named(): Promise<void> {}", true, true},
  };
  for (const Row& row : rows) {
    Source src(row.source);
    Parser p = src.parser(Syntax::type_script(), module_ctx());
    // The export keyword stood three bytes before the function.
    const BytePosition export_start(src.pos(0).value - 3);
    auto decl = row.is_async ? cf::parse_default_async_fn(p, export_start, {})
                             : cf::parse_default_fn(p, export_start, {});
    ASSERT_TRUE(decl.has_value()) << row.source << ": " << decl.error().debug();
    EXPECT_EQ(decl->span.lo, export_start) << row.source;
    EXPECT_EQ(decl->span.hi, src.pos(static_cast<uint32_t>(row.source.size()))) << row.source;
    const auto& fn = std::get<kuv_ast::FnExpr>(decl->decl.base());
    EXPECT_EQ(fn.ident.has_value(), row.named) << row.source;
    EXPECT_EQ(fn.function->is_async, row.is_async) << row.source;
    // The function's own span starts at `async` or `function`, not at the export.
    EXPECT_EQ(fn.function->span.lo, src.pos(0)) << row.source;
    EXPECT_EQ(recorded(p), "") << row.source;
  }
}

TEST(FnForms, DefaultExportFunctionKeepsTheReturnRule) {
  Source src("function () { return 1 }");
  Parser p = src.parser(Syntax::type_script(), module_ctx());
  auto decl = cf::parse_default_fn(p, src.pos(0), {});
  ASSERT_FALSE(decl.has_value());
  EXPECT_EQ(line(decl.error()), "KUVReturnType @0..24");
}

TEST(ClassForms, AbstractAndDefaultClasses) {
  {
    Source src("class A { abstract m(): void; abstract x: number }");
    Parser p = src.parser(Syntax::type_script(), module_ctx());
    auto decl = cf::parse_class_decl(p, src.pos(0), src.pos(0), {}, true);
    ASSERT_TRUE(decl.has_value()) << decl.error().debug();
    EXPECT_TRUE(std::get<kuv_ast::ClassDecl>(decl->base()).class_->is_abstract);
    EXPECT_EQ(recorded(p), "");
  }
  {
    Source src("class { abstract m(): void }");
    Parser p = src.parser(Syntax::type_script(), module_ctx());
    auto decl = cf::parse_default_class(p, src.pos(0), src.pos(0), {}, false);
    ASSERT_TRUE(decl.has_value()) << decl.error().debug();
    const auto& cls = std::get<kuv_ast::ClassExpr>(decl->decl.base());
    EXPECT_FALSE(cls.ident.has_value());
    EXPECT_FALSE(cls.class_->is_abstract);
    EXPECT_EQ(recorded(p), "TS1244 @8..26\n");
  }
  {
    // A declaration needs a name.
    Source src("class {}");
    Parser p = src.parser(Syntax::type_script(), module_ctx());
    auto decl = cf::parse_class_decl(p, src.pos(0), src.pos(0), {}, false);
    EXPECT_FALSE(decl.has_value());
  }
}

// A function body starts with no labels and with the loop flags cleared; the
// enclosing labels come back after it.
TEST(FnForms, BodyStartsWithFreshState) {
  using stmt_test::parse;
  EXPECT_EQ(
      parse("a: { function f() { break a } }").errors(),
      "TS1116: A 'break' statement can only jump to a label of an enclosing statement @20..27\n");
  EXPECT_EQ(parse("while (c) { function f() { break } }").errors(),
            "TS1105: A 'break' statement can only be used within an enclosing iteration or switch "
            "statement @27..32\n");
  EXPECT_EQ(parse("a: { function f() {} break a }").errors(), "");
}

}  // namespace
}  // namespace kuv_parser::test
