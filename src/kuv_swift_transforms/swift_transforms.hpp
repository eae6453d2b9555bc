// The Swift pass chain: the dialect rewrites shared with the Kotlin back end
// interleaved with the Swift-specific ones, in one fixed order. The Swift
// printer relies on the tree this chain leaves (runtime type names, type
// aliases for renamed imports, Objective-C attributes on plugin classes,
// function declarations, closures as call arguments, block branches,
// key-value object properties).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kuv_common/error.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_visit/pipeline.hpp"
#include "kuv_visit/source_words.hpp"

namespace kuv_swift_transforms {

struct SwiftTransformOptions {
  // Names imported at the head of every module (the output option `imports`).
  std::vector<kuv_common::InternedStr> imports;
  // Prefix of the Objective-C names given to exposed plugin classes; the
  // exposure runs only when this is present (an empty text counts) and
  // `is_plugin` is set.
  std::optional<std::string> package;
  // The runtime callback class; the drivers always pass "KUVCallback".
  std::optional<std::string> callback_type_name;
  // The runtime JSON object class; absent counts as empty.
  std::optional<std::string> json_type_name;
  // Rewrite object type aliases into classes (and, with `package`, expose
  // the module to Objective-C).
  bool is_plugin = false;
  // Drop export items (bundles only).
  bool exports = false;
  // What the source text holds: passes with nothing to rewrite without a
  // word of it are left out. Unknown (every pass runs) unless set.
  kuv_visit::SourceWords words;
};

// The words the chain's gated passes need (its `words()`): what a request
// looks for in its source for `words`.
std::span<const kuv_visit::SourceWord> chain_words();

// The settings a single-file request gives the chain: the output's imports,
// package (always present: an empty one exposes a plugin's classes with
// unprefixed Objective-C names) and plugin flag, the runtime type names
// "KUVCallback" and "KUVJSONObject", export items kept, every word unknown.
SwiftTransformOptions single_file_options(std::vector<kuv_common::InternedStr> imports,
                                          std::string package, bool is_plugin);

// The passes, in their fixed order, each over the whole module before the
// next begins; the switched ones (TypeAlias, Objc, Exports) keep their place
// and do not touch the module when their option is off. A pass that meets a
// tree it cannot handle fails with "failed to handle: ..."; the module is
// then left part-way and must not be printed. A chain may run again on
// another module: nothing of one run reaches the next.
//
// The chain for `options`, every pass in place (an absent callback type name
// counts as empty here; `swift_transforms` refuses it).
kuv_visit::Pipeline<> swift_chain(const SwiftTransformOptions& options);

// Builds the chain; fails with an internal failure when `callback_type_name`
// is absent. The drivers build one per module they transform.
kuv_common::Result<kuv_visit::Pipeline<>> swift_transforms(SwiftTransformOptions options);

}  // namespace kuv_swift_transforms
