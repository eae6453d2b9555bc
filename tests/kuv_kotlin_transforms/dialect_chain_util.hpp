// The dialect passes as each target's chain runs them, for the suites that
// check how they compose (the order and settings each chain gives them,
// the chains' other passes left out), with the helpers of the dialect
// passes' own suites.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_kotlin_transforms/kotlin_transforms.hpp"
#include "kuv_swift_transforms/swift_transforms.hpp"
#include "kuv_visit/pipeline.hpp"
#include "pass_suite_util.hpp"

namespace kuv_transforms_test {

// The settings the two chains give these passes.
struct ChainOptions {
  std::vector<std::string> imports;
  bool exports = false;
  bool is_plugin = false;
};

inline std::vector<kuv_common::InternedStr> interned(const std::vector<std::string>& texts) {
  std::vector<kuv_common::InternedStr> out;
  for (const std::string& t : texts) out.emplace_back(t);
  return out;
}

// Each target's single-file chain options with `o`'s imports, plugin flag
// and export dropping (the Swift package empty, as a request's default).
inline kuv_kotlin_transforms::KotlinTransformOptions kotlin_options(const ChainOptions& o) {
  auto options = kuv_kotlin_transforms::single_file_options(interned(o.imports), o.is_plugin);
  options.exports = o.exports;
  return options;
}
inline kuv_swift_transforms::SwiftTransformOptions swift_options(const ChainOptions& o) {
  auto options = kuv_swift_transforms::single_file_options(interned(o.imports), "", o.is_plugin);
  options.exports = o.exports;
  return options;
}

// Either target's chain, from its options.
inline kuv_visit::Pipeline<> chain_of(const kuv_kotlin_transforms::KotlinTransformOptions& o) {
  return kuv_kotlin_transforms::kotlin_chain(o);
}
inline kuv_visit::Pipeline<> chain_of(const kuv_swift_transforms::SwiftTransformOptions& o) {
  return kuv_swift_transforms::swift_chain(o);
}

// The passes named in `names` of the chain built from `options` afresh for
// each module, in the chain's order; a failure as the pass's own message,
// without the request's prefix.
template <class Options>
PassRun chain_passes(Options options, std::vector<std::string_view> names) {
  return [options = std::move(options),
          names = std::move(names)](kuv_ast::Module& m) -> std::optional<std::string> {
    auto cut = chain_of(options).only(names);
    if (!cut) return cut.error().render();
    auto ran = cut->run(m);
    if (ran) return std::nullopt;
    std::string message = ran.error().message();
    constexpr std::string_view kPrefix = "failed to handle: ";
    if (message.starts_with(kPrefix)) message.erase(0, kPrefix.size());
    return message;
  };
}

}  // namespace kuv_transforms_test
