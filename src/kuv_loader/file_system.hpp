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
  kuv::Result<std::string> read(std::string_view path) const {
    count();
    return read_bytes(path);
  }
  // The working directory, an absolute path.
  kuv::Result<std::string> current_dir() const {
    count();
    return working_dir();
  }
  // The absolute path without symbolic links, ".", ".." or repeated
  // separators; fails when the path names nothing.
  kuv::Result<std::string> canonicalize(std::string_view path) const {
    count();
    return canonical(path);
  }

  // The questions asked so far, from all threads.
  size_t calls() const { return calls_.load(std::memory_order_relaxed); }

 protected:
  virtual bool probe_file(std::string_view path) const = 0;
  virtual bool probe_dir(std::string_view path) const = 0;
  virtual kuv::Result<std::string> read_bytes(std::string_view path) const = 0;
  virtual kuv::Result<std::string> working_dir() const = 0;
  virtual kuv::Result<std::string> canonical(std::string_view path) const = 0;

 private:
  void count() const { calls_.fetch_add(1, std::memory_order_relaxed); }

  mutable std::atomic<size_t> calls_{0};
};

// A new instance over the process's file system, with a count of its own.
std::shared_ptr<const FileSystem> disk_file_system();

}  // namespace kuv_loader
