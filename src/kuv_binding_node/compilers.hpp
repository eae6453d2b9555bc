// The three long-lived compiler instances shared by every request: one
// without a platform (parse), one for "APP-ANDROID" and one for "APP-IOS".
// Each is built on first use, exactly once, and never dropped.
#pragma once

#include <memory>
#include <string>

#include "kuv/compiler.hpp"

namespace kuv_binding_node {

// "APP-IOS" gives the Swift instance, "APP-ANDROID" the Kotlin one, any
// other text the neutral one.
std::shared_ptr<kuv::Compiler> get_compiler(std::string platform);

}  // namespace kuv_binding_node
