// Where a compile request's results go on disk, and what it answers.
//
// One output file (Kotlin or Swift) and, when asked, one source-map file are
// placed under the directories the options name, at the source file's path
// relative to `input.root`. Paths here are texts with "/" as the only
// separator, computed without consulting the file system.
//
// The map is built before anything is written, and a request whose relative
// path would leave the output directory is refused before anything is
// written. Each output is written whole beside its destination and renamed
// over it, so a reader (or a process killed midway) never meets a partial
// output, and a failed request leaves its destinations as they were (with
// the one exception `emit_output` names).
#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_common/error.hpp"
#include "kuv_common/source_map.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_transforms/ident_collector.hpp"

namespace kuv {

// `filename` relative to `root`, both normalized first ("." dropped, ".."
// taking back the name before it). A target outside the base gives a path
// that begins with ".."; a base whose first component past the common
// leading part is ".." gives the empty path (no relative path exists). An absolute and a
// relative path are treated alike.
std::string relative_source_path(std::string_view root, std::string_view filename);

// `dir` and then `relative`, with one "/" between them when `dir` is not
// empty and does not end with one.
std::string join_path(std::string_view dir, std::string_view relative);

// The path with the extension of its last name replaced: "a.b.kuv" with
// "kt" gives "a.b.kt", "noext" gives "noext.kt", ".hidden" gives
// ".hidden.kt", and an empty extension drops the old one. A path whose last
// component is "." or ".." (or that has none) is returned unchanged.
std::string replace_extension(std::string_view path, std::string_view extension);

// `outDir`/relative with the extension `extname`.
std::string output_path(std::string_view out_dir, std::string_view relative,
                        std::string_view extname);
// `sourceMap`/relative with the extension "<extname>.map".
std::string map_path(std::string_view map_dir, std::string_view relative, std::string_view extname);
// The result's `filename`: the relative path with the extension `extname`.
std::string result_name(std::string_view relative, std::string_view extname);

// The directory that holds `path` ("" for a bare name, which means the
// working directory); none for the empty path and for "/".
std::optional<std::string> parent_dir(std::string_view path);

// Fails with "output path escapes outDir: <relative>" when the relative
// path would place the output outside the output directory: when, with "."
// and ".." taken as they read, it climbs out or is empty (the output would
// be `outDir` itself). Also asked of the result name, as an `extname` that
// holds "/.." could climb out too.
Result<void> check_inside_out_dir(std::string_view relative);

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
  // to this base (as `relative_source_path` makes it, when there is one);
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

// Where an output goes: the folder a request names (`outDir`, the map
// folder), which is taken as it is, links and all, and the path below it,
// which the request's source decides and which must stay below it: a link
// on the way that leads out of the folder refuses the write.
struct Destination {
  std::string dir;
  std::string below;
  // The whole path as one text: its folder, and its last name below that.
  Destination(std::string_view path);                                  // NOLINT
  Destination(const std::string& path) : Destination(std::string_view(path)) {}  // NOLINT
  Destination(const char* path) : Destination(std::string_view(path)) {}         // NOLINT
  Destination(std::string dir, std::string below) : dir(std::move(dir)), below(std::move(below)) {}
  std::string path() const { return join_path(dir, below); }
};

// An output written whole to a temporary file beside its destination, which
// `replace` renames over the destination. Until then the destination is as
// it was; a staged file dropped unreplaced removes its temporary.
class StagedFile {
 public:
  // Creates the missing directories of `destination` and writes `bytes` to a
  // new temporary file in its directory, with the mode an existing regular
  // file there has (a new file's otherwise). Fails with the system's
  // description, leaving no temporary, also when the destination is a
  // directory, and with "output path escapes outDir: <below>" when a link
  // below `destination.dir` leads out of it.
  static Result<StagedFile> write(const Destination& destination, std::string_view bytes);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // Puts the file in the destination's place in one step: whatever stood
  // there (a file, a link, which is not followed) is replaced, and the
  // last reference to it dropped in the background.
  Result<void> replace();

  // The temporary's path, through the folder as it was opened.
  std::string temporary() const;

  // Held by a request of this process while it puts its outputs for this
  // destination in place.
  std::mutex& lock() const;

 private:
  StagedFile() = default;
  // The folder both names below stand in, held open so that the rename
  // lands where the temporary was written whatever its path meets later.
  int dir_ = -1;
  // The lock this destination's pair is put in place under.
  std::mutex* pair_lock_ = nullptr;
  std::string dir_path_;   // that folder's path, for messages
  std::string name_;       // the destination's last name
  std::string temporary_;  // the temporary's name in `dir_`; empty once replaced
  // What stood at the destination when the file was staged, held open as
  // a path until the rename replaces it; -1 for none.
  int replaced_ = -1;
};

// Returns once every output replaced before the call has let go of the
// file it replaced: replaced files are let go of in the background, where
// freeing their space may wait for the device without a request waiting.
void settle_replaced_outputs();

// Asked once both outputs are complete, before either replaces its
// destination: false leaves both destinations unchanged.
using ReplaceGate = bool (*)();

// Writes the code (and the map) to temporary files beside their paths,
// creating the missing directories, then asks `may_replace` (when given)
// and renames the map and then the code over their destinations: a reader
// that finds the new code finds its map. Fails with the system's
// description of the first file-system failure, and with "cancelled before
// the outputs were replaced" when the gate says no; a failure before the
// renames leaves both destinations as they were and no temporary file. A
// destination that is a directory fails before the renames; the code's
// rename can still fail after the map's when its directory changes
// meanwhile, and the new map then stays. Before anything is written, a
// destination that is one of the files at `inputs` (the files the request
// read) fails with "the output path <path> is an input of this request".
Result<KuvResult> emit_output(std::string_view result_name, const TransformOutput& output,
                              const Destination& output_path,
                              const std::optional<Destination>& map_path,
                              ReplaceGate may_replace = nullptr,
                              std::span<const std::string> inputs = {});

}  // namespace kuv
