/*
 * Derives the output, map and result names from a source's relative path, then hands finished code
 * and map to `replace_outputs` and answers with the name and dependencies. The path helpers build
 * names without refusing any, so `check_inside_out_dir` has to be asked before `emit_output`
 * writes. The source map configuration only answers naming questions while a map is built.
 */
#include "kuv/output.hpp"

#include <string>
#include <utility>
#include <vector>

#include "kuv_common/json_string.hpp"
#include "kuv_common/path.hpp"

namespace kuv {

std::string output_path(std::string_view out_dir, std::string_view relative,
                        std::string_view extname) {
  return kuv_common::path_with_extension(kuv_common::path_below(out_dir, relative), extname);
}

std::string map_path(std::string_view map_dir, std::string_view relative,
                     std::string_view extname) {
  return kuv_common::path_with_extension(kuv_common::path_below(map_dir, relative),
                                         std::string(extname) + ".map");
}

std::string result_name(std::string_view relative, std::string_view extname) {
  return kuv_common::path_with_extension(relative, extname);
}

kuv_common::Result<void> check_inside_out_dir(std::string_view relative) {
  const std::vector<std::string_view> parts = kuv_common::normalized_path_components(relative);
  // Emptiness is tested first because `front()` on an empty vector is undefined. Normalizing
  // cancels each ".." against a preceding name, so one that climbs out ends up in front: "a/../b"
  // becomes "b" and passes, "a/../../b" becomes "../b" and fails.
  if (parts.empty() || parts.front() == "..") {
    return kuv_common::fail("output path escapes outDir: " + std::string(relative));
  }
  return {};
}

std::string KuvResult::to_json() const {
  std::string out = "{\"filename\":";
  kuv_common::append_json_string(out, filename);
  out += ",\"deps\":[";
  // The comma precedes every entry but the first, so empty `deps` yields "[]".
  for (size_t i = 0; i < deps.size(); ++i) {
    if (i) out += ',';
    kuv_common::append_json_string(out, deps[i]);
  }
  out += "]}";
  return out;
}

std::string KuvSourceMapConfig::file_name_to_source(const kuv_common::FileName& name) const {
  if (source_file_name) return *source_file_name;
  if (output_path && name.is_real()) {
    // A path with no way down from the base keeps its own name.
    std::string relative = kuv_common::relative_path(*output_path, name.text());
    if (!relative.empty()) return relative;
  }
  return name.text();
}

std::optional<std::string> KuvSourceMapConfig::name_for_bytepos(
    kuv_common::BytePosition pos) const {
  // Shares the interned lookup, so both forms agree on a position's name.
  auto name = interned_name_for_bytepos(pos);
  if (!name) return std::nullopt;
  return name->str();
}

kuv_common::Result<KuvResult> emit_output(std::string_view result_name,
                                          const TransformOutput& output,
                                          const Destination& output_path,
                                          const std::optional<Destination>& map_path,
                                          ReplaceGate may_replace,
                                          std::span<const std::string> inputs) {
  // Borrows the map text without copying it; `output` must stay alive until `replace_outputs`
  // returns.
  const std::optional<std::string_view> map =
      output.map ? std::optional<std::string_view>(*output.map) : std::nullopt;
  if (auto replaced = replace_outputs(output_path, output.code, map_path, map, may_replace, inputs);
      !replaced) {
    return kuv_common::fail(std::move(replaced).error());
  }
  return KuvResult{std::string(result_name), output.deps};
}

}  // namespace kuv
