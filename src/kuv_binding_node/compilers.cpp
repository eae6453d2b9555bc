#include "kuv_binding_node/compilers.hpp"

namespace kuv_binding_node {

std::shared_ptr<kuv::Compiler> get_compiler(std::string platform) {
  // Function-local statics: built once even when threads ask together.
  if (platform == "APP-IOS") {
    static const auto swift = kuv::make_compiler("APP-IOS");
    return swift;
  }
  if (platform == "APP-ANDROID") {
    static const auto kotlin = kuv::make_compiler("APP-ANDROID");
    return kotlin;
  }
  static const auto neutral = kuv::make_compiler(std::nullopt);
  return neutral;
}

}  // namespace kuv_binding_node
