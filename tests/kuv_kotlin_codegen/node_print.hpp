// Prints the nodes that only passes make (built by node_build.hpp) through a
// fresh emitter without source text or comments.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "kuv_kotlin_codegen/emitter.hpp"
#include "node_build.hpp"

namespace kuv_kotlin_codegen::test {

namespace build = kuv_test::build;

struct NodePrint {
  Config config{};
  std::function<void(Emitter&)> setup;  // sets state flags before printing
  bool value = false;                   // printed as a whole value (`emit_value_expr`)
};

// The printed text, or "error: <message>".
inline std::string print_node(const kuv_ast::Expr& e, const NodePrint& how = {}) {
  std::string out;
  Emitter emitter(how.config, nullptr, nullptr, std::make_unique<KotlinWriter>(out, nullptr));
  if (how.setup) how.setup(emitter);
  const Res r = how.value ? emitter.emit_value_expr(e) : emitter.emit_expr(e);
  if (!r) return "error: " + r.error().render();
  return out;
}

}  // namespace kuv_kotlin_codegen::test
