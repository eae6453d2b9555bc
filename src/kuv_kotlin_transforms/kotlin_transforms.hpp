// The Kotlin pass chain: the dialect rewrites shared with the Swift back end
// interleaved with the Kotlin-specific ones, in one fixed order. The Kotlin
// printer relies on the tree this chain leaves (statics in the companion,
// conditionals as if-expressions, switches reshaped, top-level statements
// grouped into run blocks).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kuv_common/error.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_visit/pipeline.hpp"
#include "kuv_visit/source_words.hpp"

namespace kuv_kotlin_transforms {

struct KotlinTransformOptions {
  // Names imported at the head of every module (the output option `imports`).
  std::vector<kuv_common::InternedStr> imports;
  // The runtime callback class; the drivers always pass "KUVCallback".
  std::optional<std::string> callback_class;
  // The runtime JSON object class; absent counts as empty.
  std::optional<std::string> json_class;
  // Group top-level statements into run blocks.
  bool run = false;
  // Drop export items (bundles only).
  bool exports = false;
  // Rewrite object type aliases into classes.
  bool is_plugin = false;
  // What the source text holds: passes with nothing to rewrite without a
  // word of it are left out. Unknown (every pass runs) unless set.
  kuv_visit::SourceWords words;
};

// The words the chain's gated passes need (its `words()`): what a request
// looks for in its source for `words`.
std::span<const kuv_visit::SourceWord> chain_words();

// The settings a single-file request gives the chain: the output's imports
// and plugin flag, the runtime class names "KUVCallback" and
// "KUVJSONObject", run blocks on, export items kept, every word unknown.
KotlinTransformOptions single_file_options(std::vector<kuv_common::InternedStr> imports,
                                           bool is_plugin);

// The passes, in their fixed order, each over the whole module before the
// next begins; the switched ones (Exports, Run, TypeAlias) keep their place
// and do nothing when their option is off. A pass that meets a tree it
// cannot handle fails with "failed to handle: ..."; the module is then left
// part-way and must not be printed. A chain may run again on another module:
// nothing of one run reaches the next.
//
// The chain for `options`, every pass in place (an absent callback class
// counts as empty here; `kotlin_transforms` refuses it).
kuv_visit::Pipeline<> kotlin_chain(const KotlinTransformOptions& options);

// Builds the chain; fails with an internal failure when `callback_class` is
// absent. The drivers build one per module they transform.
kuv_common::Result<kuv_visit::Pipeline<>> kotlin_transforms(KotlinTransformOptions options);

}  // namespace kuv_kotlin_transforms
