// Shared by the resolver suites: an answer written as one line, so that
// tables of cases compare texts.
#pragma once

#include <string>

#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"

namespace kuv_loader_test {

// A real path as it is, any other name as "custom:" + its text, a failure as
// "error: " + its message and each cause after " <- ".
inline std::string outcome(const kuv_common::Result<kuv_common::FileName>& result) {
  if (result) return result->is_real() ? result->text() : "custom:" + result->text();
  std::string out = "error: " + result.error().message();
  for (const std::string& cause : result.error().causes()) out += " <- " + cause;
  return out;
}

}  // namespace kuv_loader_test
