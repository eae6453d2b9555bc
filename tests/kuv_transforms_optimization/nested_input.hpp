// Input nested as deep as the parser allows, run through an optimizer pass
// on a pool thread's stack: the passes recurse along the tree, and the
// request's threads must hold the deepest tree the parser accepts.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "kuv_ast/ast.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "parsed_source.hpp"
#include "stack_thread.hpp"
#include "tree_normalize.hpp"

namespace kuv_transforms_optimization_test_support {

// Parses `make` at the deepest depth the parser accepts, resolves it with a
// fresh unresolved mark and hands module and mark to `pass` on a pool
// thread's stack; then, unless `expected` is empty, compares the result
// with it (grouping parentheses, raw texts, spans and contexts aside).
inline void run_nested(const std::function<std::string(size_t)>& make, std::string_view expected,
                       const std::function<void(kuv_ast::Module&, kuv_common::HygieneMark)>& pass) {
  ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
    const size_t depth = kuv_test::deepest_parsed(make, 20000);
    EXPECT_GT(depth, 100u);
    kuv_test::Parsed parsed = kuv_test::parse_source(make(depth));
    ASSERT_TRUE(parsed.module.has_value());
    kuv_common::HygieneGlobals globals;
    ASSERT_TRUE(kuv_test::run_with_stack(kuv_common::parallel::kPoolStackSize, [&] {
      kuv_common::HygieneScope scope(globals);
      const auto unresolved = kuv_common::HygieneMark::fresh();
      kuv_transforms_base::resolver::resolver(unresolved, kuv_common::HygieneMark::fresh(), false)
          .visit_mut_module(*parsed.module);
      pass(*parsed.module, unresolved);
    }));
    if (expected.empty()) return;
    kuv_test::Parsed wanted = kuv_test::parse_source(expected);
    ASSERT_TRUE(wanted.module.has_value());
    Normalize normalize;
    normalize.visit_mut_module(*parsed.module);
    normalize.visit_mut_module(*wanted.module);
    kuv_ast::EqIgnoreCtxtScope by_text;
    EXPECT_TRUE(parsed.module->eq_ignore_span(*wanted.module)) << printed(parsed).substr(0, 400);
  }));
}

}  // namespace kuv_transforms_optimization_test_support
