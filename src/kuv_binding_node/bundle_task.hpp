// What the two bundle requests' call entries share: the work queued for a
// request, the same for both targets but for the work's own entry point.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kuv/compiler.hpp"
#include "kuv_binding_node/compile_task.hpp"
#include "kuv_binding_node/task.hpp"
#include "kuv_node_bundler/bundle.hpp"
#include "kuv_node_bundler/import_meta_hook.hpp"

namespace kuv_binding_node {

using BundleWork = kuv::RequestOutcome (*)(kuv::Compiler&, std::string_view,
                                           std::unique_ptr<kuv_bundler::Hook>, kuv::ReplaceGate);

// A bundle request's work on a worker thread: `bundle` with the request
// hook, its outputs replacing their destinations only while the request is
// still wanted.
template <BundleWork Bundle>
TaskOutcome compute_bundle(kuv::Compiler& compiler, const std::string& options_text) {
  return task_outcome(Bundle(compiler, options_text,
                             std::make_unique<kuv_node_bundler::ImportMetaHook>(),
                             &commit_outcome));
}

}  // namespace kuv_binding_node
