// The component transform end to end: a component's script (or a whole
// `.vue` file) in, the class through the bundler's merge, each target's pass
// chain and printer out, as a bundle request has it.
#include "component_bundle_util.hpp"

namespace kuv_transforms_test {
namespace {

KUV_COMPONENT_GOLDEN_SUITE(ComponentGolden,
                           component_suite("component", {kotlin_bundle_run(), swift_bundle_run()}))
// Whole `.vue` files, read as the bundle road reads them.
KUV_COMPONENT_GOLDEN_SUITE(ComponentVueGolden,
                           component_suite("component_vue",
                                           {kotlin_bundle_run(), swift_bundle_run()}, ".vue"))

}  // namespace
}  // namespace kuv_transforms_test
