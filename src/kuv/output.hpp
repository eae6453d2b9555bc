// Where a compile request's results go on disk, and what it answers.
//
// One output file (Kotlin or Swift) and, when asked, one source-map file are
// placed under the directories the options name, at the source file's path
// relative to `input.root`. Paths here are texts with "/" as the only
// separator, computed without consulting the file system (kuv_common/path).
//
// The map is built before anything is written, and a request whose relative
// path would leave the output directory is refused before anything is
// written. The outputs are put in place whole (kuv/staged_file.hpp), and a
// failed request leaves its destinations as they were (with the one
// exception `replace_outputs` names).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kuv/staged_file.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/source_map.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_transforms/ident_collector.hpp"

namespace kuv {

// `outDir`/relative with the extension `extname`.
std::string output_path(std::string_view out_dir, std::string_view relative,
                        std::string_view extname);
// `sourceMap`/relative with the extension "<extname>.map".
std::string map_path(std::string_view map_dir, std::string_view relative, std::string_view extname);
// The result's `filename`: the relative path with the extension `extname`.
std::string result_name(std::string_view relative, std::string_view extname);

// Fails with "output path escapes outDir: <relative>" when the relative
// path would place the output outside the output directory: when, with "."
// and ".." taken as they read, it climbs out or is empty (the output would
// be `outDir` itself). Also asked of the result name, as an `extname` that
// holds "/.." could climb out too.
kuv_common::Result<void> check_inside_out_dir(std::string_view relative);

// What a print step produces.
struct TransformOutput {
  std::string code;
  // The map's JSON text; present exactly when a map path is given.
  std::optional<std::string> map;
  std::vector<std::string> deps;
};

// What a compile request answers.
struct KuvResult {
  // The output's path relative to the output directory.
  std::string filename;
  std::vector<std::string> deps;

  // {"filename":"...","deps":[...]}, without whitespace.
  std::string to_json() const;
  bool operator==(const KuvResult&) const = default;
};

// What a request decides about its map: how sources are named, and the
// names of mappings, looked up by their source positions. A single-file
// request names its source by the path as it gave it, and its mappings from
// the identifiers collected after the pass chain.
class KuvSourceMapConfig final : public kuv_common::SourceMapConfig {
 public:
  // The name put in "sources" for every source.
  std::optional<std::string> source_file_name;
  // Without `source_file_name`, a file on disk is named by its path relative
  // to this base (as `kuv_common::relative_path` makes it, when there is one);
  // any other source, or every source without a base, by its display name.
  std::optional<std::string> output_path;
  kuv_transforms::IdentNames names;
  bool inline_sources = false;

  std::string file_name_to_source(const kuv_common::FileName& name) const override;
  std::optional<std::string> name_for_bytepos(kuv_common::BytePosition pos) const override;
  bool interns_names() const override { return true; }
  std::optional<kuv_common::InternedStr> interned_name_for_bytepos(
      kuv_common::BytePosition pos) const override {
    return names.find(pos);
  }
  bool inline_sources_content(const kuv_common::FileName&) const override { return inline_sources; }
};

// Puts the code and the map in place as `replace_outputs` does, and
// answers the request with `result_name` and the output's dependencies.
kuv_common::Result<KuvResult> emit_output(std::string_view result_name,
                                          const TransformOutput& output,
                                          const Destination& output_path,
                                          const std::optional<Destination>& map_path,
                                          ReplaceGate may_replace = nullptr,
                                          std::span<const std::string> inputs = {});

}  // namespace kuv
