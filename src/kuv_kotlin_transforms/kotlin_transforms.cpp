#include "kuv_kotlin_transforms/kotlin_transforms.hpp"

#include <map>
#include <string>
#include <utility>

#include "kuv_kotlin_transforms/passes.hpp"
#include "kuv_transforms/arrow_function.hpp"
#include "kuv_transforms/class_prop.hpp"
#include "kuv_transforms/component_v1_import.hpp"
#include "kuv_transforms/exports.hpp"
#include "kuv_transforms/import.hpp"
#include "kuv_transforms/json.hpp"
#include "kuv_transforms/loops.hpp"
#include "kuv_transforms/nullable.hpp"
#include "kuv_transforms/operators.hpp"
#include "kuv_transforms/reassigned.hpp"
#include "kuv_transforms/run_chain.hpp"
#include "kuv_transforms/shorthand_property.hpp"
#include "kuv_transforms/sort.hpp"
#include "kuv_transforms/ts_enum.hpp"
#include "kuv_transforms/typealias.hpp"
#include "kuv_transforms/types.hpp"
#include "kuv_transforms/watch_call_expr.hpp"
#include "kuv_visit/combinators.hpp"

namespace kuv_kotlin_transforms {

namespace {

// The 27 passes in their order. `o` is consumed: the imports list and the
// callback class name move into the passes that keep them; TypeAlias and
// Json each get the JSON class name (absent counts as empty).
auto build_passes(KotlinTransformOptions& o) {
  using kuv_visit::optional_pass_mut;
  const std::string json_class = o.json_class.value_or("");
  return kuv_visit::chain_mut(
      // 1. Bundles only.
      optional_pass_mut(o.exports, kuv_transforms::Exports()),
      // 2.
      kuv_transforms::ComponentV1Import(),
      // 3.
      kuv_transforms::Import(std::move(o.imports)),
      // 4. Marks interface methods while the classes are whole.
      Interface{},
      // 5.
      kuv_transforms::Sort(),
      // 6. Groups top-level statements into run blocks.
      optional_pass_mut(o.run, Run{}),
      // 7. Plugins only; the class extends `json_class()`.
      optional_pass_mut(o.is_plugin,
                        kuv_transforms::TypeAlias(std::move(*o.callback_class), json_class,
                                                  /*call_base_constructor=*/true)),
      // 8.
      kuv_transforms::Types(std::map<std::string, std::string>{{"Array", "MutableList"}}),
      // 9.
      kuv_transforms::Enum(),
      // 10.
      InnerClass{},
      // 11.
      kuv_transforms::For(/*wrap_in_run=*/true),
      // 12.
      kuv_transforms::ForIn(),
      // 13.
      Try{},
      // 14.
      kuv_transforms::Json(json_class, /*typed_literals=*/true, /*deferred_async=*/true),
      // 15.
      Promise{},
      // 16.
      kuv_transforms::ArrowFunction(),
      // 17.
      kuv_transforms::WatchCallExpr(/*is_ios=*/false),
      // 18.
      kuv_transforms::Reassigned(),
      // 19.
      kuv_transforms::Shorthand(),
      // 20.
      Constructor{},
      // 21.
      kuv_transforms::ClassProperty(),
      // 22.
      Companion{},
      // 23. Before Conditional, so no if-expression passes through it.
      Switch{},
      // 24.
      Conditional{},
      // 25. After every pass that makes expressions, as is Operator.
      Tilde{},
      // 26.
      kuv_transforms::Operator(),
      // 27. Last.
      kuv_transforms::Nullable());
}

}  // namespace

struct KotlinChain::Passes {
  explicit Passes(KotlinTransformOptions& options) : chain(build_passes(options)) {}
  decltype(build_passes(std::declval<KotlinTransformOptions&>())) chain;
};

KotlinChain::KotlinChain(KotlinTransformOptions options)
    : passes_(std::make_unique<Passes>(options)) {}
KotlinChain::KotlinChain(KotlinChain&&) noexcept = default;
KotlinChain& KotlinChain::operator=(KotlinChain&&) noexcept = default;
KotlinChain::~KotlinChain() = default;

kuv::Result<KotlinChain> kotlin_transforms(KotlinTransformOptions options) {
  if (!options.callback_class) {
    return kuv::fail("failed to handle: the Kotlin pass chain needs a callback class name");
  }
  return KotlinChain(std::move(options));
}

kuv::Result<void> KotlinChain::run(kuv_ast::Module& module) {
  return kuv_transforms::run_chain(passes_->chain, module);
}

}  // namespace kuv_kotlin_transforms
