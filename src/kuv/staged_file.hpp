// Outputs put in place whole: each is written to a temporary file beside
// its destination and renamed over it, so a reader (or a process killed
// midway) never meets a partial output, and a code file and its map are
// renamed one after the other, the map first, so a reader that finds the new
// code finds its map.
#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kuv_common/error.hpp"
#include "kuv_common/path.hpp"

namespace kuv {

// Where an output goes: the folder a request names (`outDir`, the map
// folder), which is taken as it is, links and all, and the path below it,
// which the request's source decides and which must stay below it: a link
// on the way that leads out of the folder refuses the write.
struct Destination {
  std::string dir;
  std::string below;
  // The whole path as one text: its folder, and its last name below that.
  Destination(std::string_view path);                                            // NOLINT
  Destination(const std::string& path) : Destination(std::string_view(path)) {}  // NOLINT
  Destination(const char* path) : Destination(std::string_view(path)) {}         // NOLINT
  Destination(std::string dir, std::string below) : dir(std::move(dir)), below(std::move(below)) {}
  std::string path() const { return kuv_common::path_below(dir, below); }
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
  static kuv_common::Result<StagedFile> write(const Destination& destination,
                                              std::string_view bytes);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // Puts the file in the destination's place in one step: whatever stood
  // there (a file, a link, which is not followed) is replaced, and the
  // last reference to it dropped in the background.
  kuv_common::Result<void> replace();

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
kuv_common::Result<void> replace_outputs(const Destination& code_path, std::string_view code,
                                         const std::optional<Destination>& map_path,
                                         std::optional<std::string_view> map,
                                         ReplaceGate may_replace = nullptr,
                                         std::span<const std::string> inputs = {});

}  // namespace kuv
