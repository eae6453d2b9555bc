/*
 * Turns each target's output options into settings for its pass chain, with the bundle form built
 * on top of the single-file one.
 */
#include "kuv/chains.hpp"

namespace kuv {

kuv_kotlin_transforms::KotlinTransformOptions for_single_file(const OutputKotlinOptions& output) {
  return kuv_kotlin_transforms::single_file_options(output.imports, output.is_plugin);
}

// Swift's package travels in these settings; Kotlin's is handed to transform_kotlin as a separate
// argument.
kuv_swift_transforms::SwiftTransformOptions for_single_file(const OutputSwiftOptions& output) {
  return kuv_swift_transforms::single_file_options(output.imports, output.package,
                                                   output.is_plugin);
}

kuv_kotlin_transforms::KotlinTransformOptions for_bundle(const OutputKotlinOptions& output,
                                                         kuv_visit::SourceWords words) {
  auto options = for_single_file(output);
  options.exports = true;
  // Replaces the words even when the caller gave none.
  options.words = words;
  return options;
}

kuv_swift_transforms::SwiftTransformOptions for_bundle(const OutputSwiftOptions& output,
                                                       kuv_visit::SourceWords words) {
  auto options = for_single_file(output);
  options.exports = true;
  options.words = words;
  return options;
}

}  // namespace kuv
