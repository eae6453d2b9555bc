// The passes together, in the order and with the settings each chain gives
// them (the other passes of the chains left out): source in, Kotlin text
// out. A case's header may set the plugin flag ("plugin") or have exports
// dropped, as a bundle has them ("exports"). The deepest input the parser
// accepts goes through both orders.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "../kuv_transforms_base/resolve_util.hpp"
#include "dialect_chain_util.hpp"

namespace kuv_transforms_test {
namespace {

ChainOptions options_for(bool exports, bool is_plugin) {
  return ChainOptions{
      .imports = {"kotlinx.coroutines.async", "io.brenlo.kuv.KUVJSONObject"},
      .exports = exports,
      .is_plugin = is_plugin,
  };
}

// The module passes of each chain, by name (the chain keeps its own order),
// as the chain builds them from the options.
PassRun kotlin_module_passes(const ChainOptions& o) {
  return chain_passes(kotlin_options(o), {"exports", "component_v1_import", "import", "sort",
                                          "type_alias", "types", "enum", "operator", "nullable"});
}
PassRun swift_module_passes(const ChainOptions& o) {
  return chain_passes(swift_options(o), {"import", "component_v1_dollar_wrapper", "type_alias",
                                         "exports", "operator", "nullable"});
}

const kuv_test::golden::Suite& order_suite() {
  static const kuv_test::golden::Suite suite = pass_suite(
      "pass_order", {".kt", ".swift.kt"},
      [](const kuv_test::golden::CaseOptions& header) {
        const ChainOptions o = options_for(header.flag("exports"), header.flag("plugin"));
        return std::vector<Setting>{{".kt", kotlin_module_passes(o)},
                                    {".swift.kt", swift_module_passes(o)}};
      },
      {{"exports", kuv_test::golden::OptionType::Bool},
       {"plugin", kuv_test::golden::OptionType::Bool}});
  return suite;
}

KUV_GOLDEN_SUITE(PassOrderGolden, order_suite)

// Counts what the passes must leave no trace of.
struct Leftovers : kuv_visit::Visit<Leftovers> {
  size_t compound = 0;
  size_t nullable = 0;
  void visit_assign_expr(const kuv_ast::AssignExpr& a) {
    if (kuv_transforms::operators::binary_op_of(a.op)) ++compound;
    kuv_visit::visit_assign_expr(*this, a);
  }
  void visit_ts_type_ref(const kuv_ast::TsTypeRef& r) {
    if (const auto* id = std::get_if<kuv_ast::Ident>(&r.type_name.base())) {
      if (id->sym.view() == "Nullable") ++nullable;
    }
    kuv_visit::visit_ts_type_ref(*this, r);
  }
};

TEST(PassOrderDepth, DeepestAcceptedNestingGoesThroughBothOrders) {
  using kuv_transforms_base_test::deepest_accepted;
  using kuv_transforms_base_test::repeat;
  struct Shape {
    const char* what;
    std::function<std::string(int)> make;
    size_t nullable;  // `Nullable` references left
  };
  const Shape shapes[] = {
      {"compound assignments in values",
       [](int n) { return repeat("x |= (", n) + "1" + repeat(")", n) + ";"; }, 0},
      {"calls in a target's object",
       [](int n) { return repeat("f(", n) + "o" + repeat(")", n) + ".x |= 1;"; }, 0},
      {"keys in a target",
       [](int n) { return "a" + repeat("[a", n) + repeat("]", n) + " &= g();"; }, 0},
      {"a nullable union of nested type arguments",
       [](int n) { return "let v: " + repeat("X<", n) + "T" + repeat(">", n) + " | null;"; }, 1},
      {"function types returning a union (nested: it stays)",
       [](int n) { return "let v: " + repeat("() => ", n) + "string | null;"; }, 0},
      {"array types",
       [](int n) { return "let v: " + repeat("Array<", n) + "T" + repeat(">", n) + ";"; }, 0},
      {"enums in blocks",
       [](int n) { return repeat("{ ", n) + "enum E { A, B }" + repeat(" }", n); }, 0},
  };
  for (const Shape& shape : shapes) {
    bool ran = false;
    Leftovers left;
    kuv_transforms_base_test::on_request_sized_stack([&] {
      const int depth = deepest_accepted(shape.make);
      for (const bool kotlin : {true, false}) {
        Parsed parsed = kuv_kotlin_codegen::test::parse_source(shape.make(depth));
        ASSERT_TRUE(parsed.module) << shape.what;
        const PassRun run = kotlin ? kotlin_module_passes(options_for(false, true))
                                   : swift_module_passes(options_for(false, true));
        EXPECT_FALSE(run(*parsed.module)) << shape.what;
        kuv_visit::visit_with(*parsed.module, left);
      }
      ran = true;
    });
    EXPECT_TRUE(ran) << shape.what;
    EXPECT_EQ(left.compound, 0u) << shape.what;
    EXPECT_EQ(left.nullable, 2 * shape.nullable) << shape.what;
  }
}

// A binary chain has no nesting limit in the parser: a key of a hundred
// thousand terms is searched for effects and copied.
TEST(PassOrderDepth, ALongChainInATargetIsCopiedWithoutOverflow) {
  const std::string source = "x[" + kuv_transforms_base_test::repeat("a + ", 100'000) + "a] |= 1;";
  bool ran = false;
  Leftovers left;
  kuv_transforms_base_test::on_request_sized_stack([&] {
    Parsed parsed = kuv_kotlin_codegen::test::parse_source(source);
    ASSERT_TRUE(parsed.module);
    EXPECT_FALSE(kotlin_module_passes(options_for(false, false))(*parsed.module));
    kuv_visit::visit_with(*parsed.module, left);
    ran = true;
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(left.compound, 0u);
}

}  // namespace
}  // namespace kuv_transforms_test
