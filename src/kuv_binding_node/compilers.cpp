#include "kuv_binding_node/compilers.hpp"

#include <optional>

#include "kuv_bundler/file_loader.hpp"

namespace kuv_binding_node {
namespace {

std::shared_ptr<kuv::Compiler> build(std::optional<std::string> platform) {
  auto loader = std::make_shared<kuv_bundler::PreprocessorRealFileLoader>(std::move(platform));
  return std::make_shared<kuv::Compiler>(kuv_common::SourceRegistry::create(std::move(loader)));
}

}  // namespace

std::shared_ptr<kuv::Compiler> get_compiler(std::string platform) {
  // Function-local statics: built once even when threads ask together.
  if (platform == "APP-IOS") {
    static const auto swift = build("APP-IOS");
    return swift;
  }
  if (platform == "APP-ANDROID") {
    static const auto kotlin = build("APP-ANDROID");
    return kotlin;
  }
  static const auto neutral = build(std::nullopt);
  return neutral;
}

}  // namespace kuv_binding_node
