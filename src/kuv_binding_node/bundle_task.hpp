// What the two bundle requests' call entries share: the work queued for a
// request, and its outcome as the promise takes it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "kuv/compiler.hpp"
#include "kuv_binding_node/bundle_swift.hpp"
#include "kuv_binding_node/task.hpp"
#include "kuv_node_bundler/bundle.hpp"

namespace kuv_binding_node {

using BundleWork = kuv_node_bundler::RequestOutcome (*)(kuv::Compiler&, std::string_view,
                                                        std::unique_ptr<kuv_bundler::Hook>,
                                                        kuv::ReplaceGate);

// A bundle request's work on a worker thread: `bundle` with the request
// hook, its outputs replacing their destinations only while the request is
// still wanted.
template <BundleWork Bundle>
TaskOutcome compute_bundle(kuv::Compiler& compiler, const std::string& options_text) {
  auto outcome =
      Bundle(compiler, options_text, std::make_unique<bundle_swift::Hook>(), &commit_outcome);
  if (outcome) return TaskOutcome::success(std::move(*outcome));
  const Status status = outcome.error().kind == kuv_node_bundler::FailureKind::InvalidOptions
                            ? Status::InvalidArg
                            : Status::GenericFailure;
  return TaskOutcome::failure(status, std::move(outcome.error().message));
}

}  // namespace kuv_binding_node
