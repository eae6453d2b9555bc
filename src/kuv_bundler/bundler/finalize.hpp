// Finalizing: the steps that turn a merged module into the module printed,
// in the order they run. Which steps run follows the bundler's
// configuration; each is a named entry of a list, so what runs, and in what
// order, can be seen and changed as a whole.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/error.hpp"

namespace kuv_bundler {

class Finalizer {
 public:
  using Run = std::function<kuv::Result<void>(Bundle& bundle)>;
  struct Step {
    std::string_view name;
    Run run;
  };

  // The steps `bundler`'s configuration asks for, in order: "constant
  // propagation", "dead-code elimination", "hygiene", "iife", "fixer",
  // "runtime helpers", "bundle kind".
  explicit Finalizer(Bundler& bundler);

  std::vector<Step>& steps() { return steps_; }

  // Runs every step over each bundle in turn, then joins the bundles to
  // each other when there is more than one. The first failure ends it.
  kuv::Result<std::vector<Bundle>> run(std::vector<Bundle> bundles);

 private:
  Bundler& bundler_;
  std::vector<Step> steps_;
};

}  // namespace kuv_bundler
