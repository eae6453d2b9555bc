// The file system as module resolution sees it: five questions, asked through
// one narrow interface so that resolution runs the same over the disk and
// over files held in memory, and so that a cache in front of it can be seen
// to save work. Every question is counted.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "kuv_common/error.hpp"

namespace kuv_loader {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether the path names an existing regular file (a link to one counts).
  bool is_file(std::string_view path) const {
    count();
    return probe_file(path);
  }
  // Whether the path names an existing directory (a link to one counts).
  bool is_dir(std::string_view path) const {
    count();
    return probe_dir(path);
  }
  // The file's bytes as they are. A failure's message is the system's
  // description of the error.
  kuv_common::Result<std::string> read(std::string_view path) const {
    count();
    return read_bytes(path);
  }
  // The working directory, an absolute path.
  kuv_common::Result<std::string> current_dir() const {
    count();
    return working_dir();
  }
  // The absolute path without symbolic links, ".", ".." or repeated
  // separators; fails when the path names nothing.
  kuv_common::Result<std::string> canonicalize(std::string_view path) const {
    count();
    return canonical(path);
  }

  // The questions asked so far, from all threads.
  size_t calls() const { return calls_.load(std::memory_order_relaxed); }

 protected:
  virtual bool probe_file(std::string_view path) const = 0;
  virtual bool probe_dir(std::string_view path) const = 0;
  virtual kuv_common::Result<std::string> read_bytes(std::string_view path) const = 0;
  virtual kuv_common::Result<std::string> working_dir() const = 0;
  virtual kuv_common::Result<std::string> canonical(std::string_view path) const = 0;

 private:
  void count() const { calls_.fetch_add(1, std::memory_order_relaxed); }

  mutable std::atomic<size_t> calls_{0};
};

// A new instance over the process's file system, with a count of its own.
std::shared_ptr<const FileSystem> disk_file_system();

// The same, except that whether an absolute path names a file or a
// directory is answered from a listing of the directory that holds it, read
// the first time the instance is asked about that directory (by its path as
// written) and kept for the instance's lifetime, shared by every thread: a
// bundle's resolution asks about a few hundred directories, but some ten
// thousand paths in them, half of them missing. Files made or removed after
// their directory was listed are not seen, so an instance lives for one
// request. Every answer is the one a direct question would give: entries
// that are links (or of a type the listing does not say) are asked about
// directly, and so is a missing name whenever the listing cannot rule it out
// (another entry of its name up to letter case, or names beyond ASCII, which
// a file system that folds case might match); so is any path whose directory
// cannot be listed but may still be searched.
std::shared_ptr<const FileSystem> listing_file_system();

}  // namespace kuv_loader
