#include "kuv_swift_transforms/swift_transforms.hpp"

#include <string>
#include <utility>

#include "kuv_swift_transforms/passes.hpp"
#include "kuv_transforms/arrow_function.hpp"
#include "kuv_transforms/class_prop.hpp"
#include "kuv_transforms/component_v1_dollar_wrapper.hpp"
#include "kuv_transforms/exports.hpp"
#include "kuv_transforms/import.hpp"
#include "kuv_transforms/json.hpp"
#include "kuv_transforms/loops.hpp"
#include "kuv_transforms/nullable.hpp"
#include "kuv_transforms/operators.hpp"
#include "kuv_transforms/reassigned.hpp"
#include "kuv_transforms/run_chain.hpp"
#include "kuv_transforms/typealias.hpp"
#include "kuv_transforms/watch_call_expr.hpp"
#include "kuv_visit/combinators.hpp"

namespace kuv_swift_transforms {

namespace {

// The 27 passes in their order, and BlockDo after For. `o` is consumed: the imports list and the
// option texts move into the passes that keep them.
auto build_passes(SwiftTransformOptions& o) {
  using kuv_visit::optional_pass_mut;
  const bool objc = o.package.has_value() && o.is_plugin;
  return kuv_visit::chain_mut(
      // 1.
      kuv_transforms::Import(std::move(o.imports)),
      // 2. After Import, whose added imports it treats like the others.
      ImportAs{},
      // 3-8. The runtime names, each its own walk: an identifier renamed by
      // one is looked at again only by the others.
      Date{}, RegExp{}, Boolean{}, Number{}, Error{}, Set{},
      // 9.
      kuv_transforms::ForIn(),
      // 10. Before FunctionDecl, so that every arrow constant has a block body.
      kuv_transforms::ArrowFunction(),
      // 11. The iOS form of the watcher rewrite.
      kuv_transforms::WatchCallExpr(/*is_ios=*/true),
      // 12.
      kuv_transforms::Reassigned(),
      // 13.
      kuv_transforms::ComponentV1DollarWrapper("__$"),
      // 14.
      FunctionDecl{},
      // 15. Function declarations made by FunctionDecl get their types too.
      kuv_transforms::Json(o.json_type_name.value_or(""), /*typed_literals=*/false,
                           /*deferred_async=*/false),
      // 16. Plugins only; the classes extend `NSObject` by name.
      optional_pass_mut(o.is_plugin, kuv_transforms::TypeAlias(
                                         std::move(o.callback_type_name).value_or(""), "NSObject",
                                         /*call_base_constructor=*/false)),
      // 17. After TypeAlias, whose classes it names; before AsyncAvailable,
      // which marks its async wrappers.
      optional_pass_mut(objc, Objc(std::move(o.package).value_or(""))),
      // 18. Bundles only.
      optional_pass_mut(o.exports, kuv_transforms::Exports()),
      // 19-21. AsyncAvailable before ArrowFn, which drops the attribute with
      // the function expression; RemovePromise after it, so an argument keeps
      // its `Promise<T>`.
      AsyncAvailable{}, ArrowFn{}, RemovePromise{},
      // 22.
      IfStatement{},
      // 23. Without a `run` wrapper: a plain block scopes the initializer.
      kuv_transforms::For(/*wrap_in_run=*/false),
      // After For, whose initializer blocks it makes `do` blocks; every block
      // standing among statements is one by now.
      BlockDo{},
      // 24.
      kuv_transforms::ClassProperty(),
      // 25. After ArrowFn: the methods it turns into function expressions
      // stay function expressions.
      Shorthand{},
      // 26.
      kuv_transforms::Operator(),
      // 27. Last.
      kuv_transforms::Nullable());
}

}  // namespace

struct SwiftChain::Passes {
  explicit Passes(SwiftTransformOptions& options) : chain(build_passes(options)) {}
  decltype(build_passes(std::declval<SwiftTransformOptions&>())) chain;
};

SwiftChain::SwiftChain(SwiftTransformOptions options)
    : passes_(std::make_unique<Passes>(options)) {}
SwiftChain::SwiftChain(SwiftChain&&) noexcept = default;
SwiftChain& SwiftChain::operator=(SwiftChain&&) noexcept = default;
SwiftChain::~SwiftChain() = default;

kuv::Result<SwiftChain> swift_transforms(SwiftTransformOptions options) {
  if (!options.callback_type_name) {
    return kuv::fail("failed to handle: the Swift pass chain needs a callback type name");
  }
  return SwiftChain(std::move(options));
}

kuv::Result<void> SwiftChain::run(kuv_ast::Module& module) {
  return kuv_transforms::run_chain(passes_->chain, module);
}

}  // namespace kuv_swift_transforms
