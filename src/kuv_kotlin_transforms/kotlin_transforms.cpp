#include "kuv_kotlin_transforms/kotlin_transforms.hpp"

#include <exception>
#include <string>
#include <utility>

#include "kuv_common/failure.hpp"
#include "kuv_kotlin_transforms/passes.hpp"
#include "kuv_visit/combinators.hpp"

namespace kuv_kotlin_transforms {

namespace {

// A dialect pass that is not built yet: its slot keeps the chain's order and
// changes nothing. Each slot below names, in its comment, the pass that goes
// there and what it is built with.
struct Unbuilt : kuv_visit::VisitMut<Unbuilt> {
  void visit_mut_module(kuv_ast::Module&) {}
};

// The 27 passes in their order. `o` is consumed: the imports list and the
// callback class name move into the passes that keep them; TypeAlias and
// Json each get the JSON class name (absent counts as empty).
auto build_passes(KotlinTransformOptions& o) {
  using kuv_visit::optional_pass_mut;
  [[maybe_unused]] const std::string json_class = o.json_class.value_or("");
  return kuv_visit::chain_mut(
      // 1. Exports, bundles only: kuv_transforms::Exports()
      optional_pass_mut(o.exports, Unbuilt{}),
      // 2. kuv_transforms::ComponentV1Import(/*uses_component_base=*/false)
      Unbuilt{},
      // 3. kuv_transforms::Import(std::move(o.imports))
      Unbuilt{},
      // 4. Marks interface methods while the classes are whole.
      Interface{},
      // 5. kuv_transforms::Sort()
      Unbuilt{},
      // 6. Groups top-level statements into run blocks.
      optional_pass_mut(o.run, Run{}),
      // 7. TypeAlias, plugins only: kuv_transforms::TypeAlias(
      //    /*callback_class=*/std::move(*o.callback_class), /*base_class=*/json_class,
      //    /*call_base_constructor=*/true)
      optional_pass_mut(o.is_plugin, Unbuilt{}),
      // 8. kuv_transforms::Types(/*type_names=*/{{"Array", "MutableList"}})
      Unbuilt{},
      // 9. kuv_transforms::Enum()
      Unbuilt{},
      // 10.
      InnerClass{},
      // 11. kuv_transforms::For(/*wrap_in_run=*/true)
      Unbuilt{},
      // 12. kuv_transforms::ForIn()
      Unbuilt{},
      // 13.
      Try{},
      // 14. kuv_transforms::Json(/*json_class=*/json_class, /*typed_literals=*/true,
      //     /*deferred_async=*/true)
      Unbuilt{},
      // 15.
      Promise{},
      // 16. kuv_transforms::ArrowFunction()
      Unbuilt{},
      // 17. kuv_transforms::WatchCallExpr(/*is_ios=*/false)
      Unbuilt{},
      // 18. kuv_transforms::Reassigned()
      Unbuilt{},
      // 19. kuv_transforms::Shorthand()
      Unbuilt{},
      // 20.
      Constructor{},
      // 21. kuv_transforms::ClassProperty()
      Unbuilt{},
      // 22.
      Companion{},
      // 23. Before Conditional, so no if-expression passes through it.
      Switch{},
      // 24.
      Conditional{},
      // 25. After every pass that makes expressions, as is Operator.
      Tilde{},
      // 26. kuv_transforms::Operator()
      Unbuilt{},
      // 27. kuv_transforms::Nullable(), last
      Unbuilt{});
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
  try {
    if (auto ran = kuv_visit::run_mut(passes_->chain, module); !ran) {
      return kuv::fail("failed to handle: " + ran.error().message);
    }
  } catch (...) {
    // Reported like any internal failure of a request, and handed back as a
    // value: the request fails, the process goes on.
    return kuv::fail(kuv_common::report_internal_failure(std::current_exception()));
  }
  return {};
}

}  // namespace kuv_kotlin_transforms
