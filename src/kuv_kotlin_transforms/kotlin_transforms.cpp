#include "kuv_kotlin_transforms/kotlin_transforms.hpp"

namespace kuv_kotlin_transforms {

kuv::Result<KotlinChain> kotlin_transforms(KotlinTransformOptions options) {
  if (!options.callback_class) {
    return kuv::fail("failed to handle: the Kotlin pass chain needs a callback class name");
  }
  return KotlinChain(std::move(options));
}

kuv::Result<void> KotlinChain::run(kuv_ast::Module&) { return {}; }

}  // namespace kuv_kotlin_transforms
