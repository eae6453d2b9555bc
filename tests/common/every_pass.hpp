// The gating guard of the request golden suites: a case printed with every
// pass on (every word held, so no pass is left out for want of a word of
// the source) must print what its gated run printed. A step that makes a
// word without declaring it (`creates`) switches a later pass off and
// prints something else: the case then fails here, instead of the wrong
// print shipping.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "golden_runner.hpp"
#include "kuv_visit/source_words.hpp"

namespace kuv_test {

// Runs `run` (a case's request, giving its outputs) gated, then with every
// word held; expects the two alike and gives the gated outputs.
template <class Run>
golden::Outputs gated_and_every_pass(const golden::Case& c, const Run& run) {
  golden::Outputs gated = run();
  golden::Outputs every;
  {
    kuv_visit::EveryWordHeld all;
    every = run();
  }
  for (const auto& [kind, text] : gated) {
    auto found = every.find(kind);
    if (found == every.end()) {
      ADD_FAILURE() << c.name << kind << ": printed gated, not with every pass on";
    } else {
      EXPECT_EQ(found->second, text)
          << c.name << kind << ": the print with every pass on (first) differs from the gated "
          << "print: a step makes a word that a gated pass needs without declaring it";
    }
  }
  for (const auto& [kind, text] : every) {
    if (!gated.contains(kind)) {
      ADD_FAILURE() << c.name << kind << ": printed with every pass on, not gated";
    }
  }
  return gated;
}

}  // namespace kuv_test
