// Source maps (revision 3) from the positions a text writer recorded while
// printing: each recorded source position is resolved through the registry
// to its file, line and UTF-16 column and becomes one mapping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_common/error.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/json_string.hpp"  // the map's strings
#include "kuv_common/source_registry.hpp"

namespace kuv_common {

// One recorded position: a source position and the place in the output
// (zero-based line, zero-based column in UTF-16 units) where it was written.
struct SourceMapPosition {
  BytePosition pos;
  uint32_t line = 0;
  uint32_t column = 0;
  bool operator==(const SourceMapPosition&) const = default;
};

// What the caller decides about the map's contents.
class SourceMapConfig {
 public:
  virtual ~SourceMapConfig() = default;
  // The "sources" entry for a file; its display name by default.
  virtual std::string file_name_to_source(const FileName& name) const { return name.text(); }
  // The "names" entry of a mapping, looked up by its exact source position.
  virtual std::optional<std::string> name_for_bytepos(BytePosition) const { return std::nullopt; }
  // A config whose names are interned says so and answers the lookup below
  // instead: the map then takes each name as its interned entry, without
  // copying its text or hashing it again.
  virtual bool interns_names() const { return false; }
  virtual std::optional<InternedStr> interned_name_for_bytepos(BytePosition) const {
    return std::nullopt;
  }
  // Whether the file's text goes into "sourcesContent".
  virtual bool inline_sources_content(const FileName&) const { return false; }
};

// The map as compact JSON with the keys "version", "sources",
// "sourcesContent" (only when some text is embedded), "names" and
// "mappings". Positions outside every file (the dummy position, reserved
// positions) give no mapping. Mappings are written in output order; the
// positions of one output place keep their recording order.
kuv_common::Result<std::string> build_source_map(const SourceRegistry& registry,
                                                 const std::vector<SourceMapPosition>& positions,
                                                 const SourceMapConfig& config);

// The base64 VLQ form of one value, as mappings hold it.
void append_vlq(std::string& out, int64_t value);

}  // namespace kuv_common
