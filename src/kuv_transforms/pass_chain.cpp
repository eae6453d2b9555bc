/*
 * Runs an ordered list of passes over one module and turns both recorded errors and thrown
 * exceptions into failed results. `only` consumes the chain and hands its chosen passes to a new
 * one.
 */
#include "kuv_transforms/pass_chain.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "kuv_common/failure.hpp"

namespace kuv_transforms {

std::vector<std::string_view> PassChain::names() const {
  std::vector<std::string_view> out;
  out.reserve(passes_.size());
  for (const auto& pass : passes_) out.push_back(pass->name());
  return out;
}

kuv::Result<PassChain> PassChain::only(const std::vector<std::string_view>& names) && {
  const std::vector<std::string_view> known = this->names();
  for (std::string_view name : names) {
    if (std::ranges::find(known, name) != known.end()) continue;
    std::string list;
    for (std::string_view k : known) {
      if (!list.empty()) list += ", ";
      list += k;
    }
    return kuv::fail("unknown pass \"" + std::string(name) + "\"; the chain's passes are: " + list);
  }
  PassChain kept;
  // Looping over the chain instead of `names` keeps chain order, and a name given twice still
  // takes its pass once.
  for (auto& pass : passes_) {
    if (std::ranges::find(names, pass->name()) != names.end()) {
      kept.passes_.push_back(std::move(pass));
    }
  }
  // Each pass moved out leaves a null pointer here, which `names` and `run` would dereference.
  passes_.clear();
  return kept;
}

kuv::Result<void> PassChain::run(kuv_ast::Module& module) {
  try {
    for (const auto& pass : passes_) pass->run(module);
  } catch (...) {
    return kuv::fail(kuv_common::report_internal_failure(std::current_exception()));
  }
  // A throw returns before this point, so its report takes precedence over errors that earlier
  // passes recorded.
  for (const auto& pass : passes_) {
    if (const kuv_visit::PassError* e = pass->error()) {
      return kuv::fail("failed to handle: " + e->message);
    }
  }
  return {};
}

}  // namespace kuv_transforms
