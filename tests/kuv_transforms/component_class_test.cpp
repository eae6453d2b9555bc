// The component transform end to end: a component's script in, the class
// printed for each target.
#include <gtest/gtest.h>

#include "component_test_util.hpp"

namespace kuv_transforms_test {
namespace {

KUV_COMPONENT_GOLDEN_SUITE(ComponentGolden, component_suite("component", {kotlin_run(), ios_run()}))

}  // namespace
}  // namespace kuv_transforms_test
