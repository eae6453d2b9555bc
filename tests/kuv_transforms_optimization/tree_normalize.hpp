// What the optimizer's suites compare trees with: a normalizing walk that
// leaves only what a comparison is about, and the Kotlin printer's text of
// a module for failure messages.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/visit.hpp"
#include "parsed_source.hpp"
#include "print_util.hpp"

namespace kuv_transforms_optimization_test_support {

// Raw texts of string literals (a made literal has none) and grouping
// parentheses (an expected source needs them where an expression nests
// under a tighter operator) go.
struct Normalize : kuv_visit::VisitMut<Normalize> {
  void visit_mut_str(kuv_ast::Str& s) { s.raw.reset(); }
  void visit_mut_expr(kuv_ast::Expr& e) {
    while (auto* p = std::get_if<kuv_ast::ParenExpr>(&e.base())) {
      kuv_ast::Box<kuv_ast::Expr> inner = std::move(p->expr);
      e = std::move(*inner);
    }
    kuv_visit::visit_mut_expr(*this, e);
  }
};

inline std::string printed(const kuv_test::Parsed& parsed) {
  kuv_kotlin_codegen::test::Printed p = kuv_kotlin_codegen::test::print_parsed(parsed);
  return p.err.empty() ? p.kt : p.kt + "print error: " + p.err;
}

// Normalizes both modules in place and answers whether they are the same
// tree, identifiers compared by text alone.
inline bool same_module(kuv_test::Parsed& actual, kuv_test::Parsed& wanted) {
  Normalize normalize;
  normalize.visit_mut_module(*actual.module);
  normalize.visit_mut_module(*wanted.module);
  kuv_ast::EqIgnoreCtxtScope by_text;
  return actual.module->eq_ignore_span(*wanted.module);
}

}  // namespace kuv_transforms_optimization_test_support
