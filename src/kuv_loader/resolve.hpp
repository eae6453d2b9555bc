// How a bundle finds the file behind an import specifier.
#pragma once

#include <string_view>

#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"

namespace kuv_loader {

// Whether a specifier is a bare name (a package, a platform module): one
// without "/", other than "." and "..", which name their directories as
// "./" and "../" do.
inline bool is_bare_name(std::string_view specifier) {
  return specifier.find('/') == std::string_view::npos && specifier != "." && specifier != "..";
}

// Turns (importing file, specifier) into the file to load. Called from
// several pool threads at once: implementations synchronize themselves.
class Resolve {
 public:
  virtual ~Resolve() = default;
  virtual kuv_common::Result<kuv_common::FileName> resolve(const kuv_common::FileName& base,
                                                           std::string_view specifier) const = 0;
};

}  // namespace kuv_loader
