#include "kuv/chains.hpp"

namespace kuv {

kuv_kotlin_transforms::KotlinTransformOptions for_single_file(const OutputKotlinOptions& output) {
  kuv_kotlin_transforms::KotlinTransformOptions options;
  options.imports = output.imports;
  options.callback_class = "KUVCallback";
  options.json_class = "KUVJSONObject";
  options.run = true;
  options.exports = false;
  options.is_plugin = output.is_plugin;
  return options;
}

kuv_swift_transforms::SwiftTransformOptions for_single_file(const OutputSwiftOptions& output) {
  kuv_swift_transforms::SwiftTransformOptions options;
  options.imports = output.imports;
  options.package = output.package;
  options.callback_type_name = "KUVCallback";
  options.json_type_name = "KUVJSONObject";
  options.is_plugin = output.is_plugin;
  options.exports = false;
  return options;
}

kuv_kotlin_transforms::KotlinTransformOptions for_bundle(const OutputKotlinOptions& output,
                                                         kuv_transforms::SourceWords words) {
  auto options = for_single_file(output);
  options.exports = true;
  options.words = words;
  return options;
}

kuv_swift_transforms::SwiftTransformOptions for_bundle(const OutputSwiftOptions& output,
                                                       kuv_transforms::SourceWords words) {
  auto options = for_single_file(output);
  options.exports = true;
  options.words = words;
  return options;
}

}  // namespace kuv
