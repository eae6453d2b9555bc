// The pass chain settings that the requests give each back end,
// for the driver and for tests that run a chain as a request does.
#pragma once

#include "kuv/options.hpp"
#include "kuv_kotlin_transforms/kotlin_transforms.hpp"
#include "kuv_swift_transforms/swift_transforms.hpp"

namespace kuv {

// Each target's single-file settings (`single_file_options`) for the output
// options.
kuv_kotlin_transforms::KotlinTransformOptions for_single_file(const OutputKotlinOptions& output);
kuv_swift_transforms::SwiftTransformOptions for_single_file(const OutputSwiftOptions& output);

// A bundle's: the single-file settings, and export items dropped; `words`
// are what the bundle's module may hold (unknown unless given).
kuv_kotlin_transforms::KotlinTransformOptions for_bundle(const OutputKotlinOptions& output,
                                                         kuv_visit::SourceWords words = {});
kuv_swift_transforms::SwiftTransformOptions for_bundle(const OutputSwiftOptions& output,
                                                       kuv_visit::SourceWords words = {});

}  // namespace kuv
