// A file system over texts held in memory, for resolution cases that need no
// disk: the directories its files imply exist, relative paths are taken from
// a working directory of the case's choosing, and a file can be made
// unreadable or the working directory unknown, as on disk.
#pragma once

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_common/error.hpp"
#include "kuv_common/path.hpp"
#include "kuv_loader/file_system.hpp"

namespace kuv_loader_test {

class MemoryFs final : public kuv_loader::FileSystem {
 public:
  struct File {
    std::string path;  // absolute
    std::string text;
  };

  explicit MemoryFs(const std::vector<File>& files, std::string cwd = "/w") : cwd_(std::move(cwd)) {
    add_dir_chain(*cwd_);
    for (const File& file : files) add_file(file.path, file.text);
  }

  void add_file(const std::string& path, std::string text) {
    const std::string normal = absolute(path);
    add_dir_chain(kuv_common::path_parent(normal).value_or("/"));
    files_.insert_or_assign(normal, std::move(text));
  }
  void add_dir(const std::string& path) { add_dir_chain(absolute(path)); }
  // Reads of the file fail as they do without permission.
  void make_unreadable(const std::string& path) { unreadable_.insert(absolute(path)); }
  // None: asking for it fails, as after the directory was removed.
  void set_cwd(std::optional<std::string> cwd) {
    if (cwd) add_dir(*cwd);
    cwd_ = std::move(cwd);
  }

 protected:
  bool probe_file(std::string_view path) const override {
    // A trailing separator asks for a directory.
    return !path.ends_with('/') && files_.contains(absolute(path));
  }
  bool probe_dir(std::string_view path) const override { return dirs_.contains(absolute(path)); }

  kuv_common::Result<std::string> read_bytes(std::string_view path) const override {
    const std::string normal = absolute(path);
    if (dirs_.contains(normal)) return kuv_common::fail(kuv_common::os_error_text(EISDIR));
    if (unreadable_.contains(normal)) return kuv_common::fail(kuv_common::os_error_text(EACCES));
    const auto it = files_.find(normal);
    if (it == files_.end()) return kuv_common::fail(kuv_common::os_error_text(ENOENT));
    return it->second;
  }

  kuv_common::Result<std::string> working_dir() const override {
    if (!cwd_) return kuv_common::fail(kuv_common::os_error_text(ENOENT));
    return *cwd_;
  }

  kuv_common::Result<std::string> canonical(std::string_view path) const override {
    const std::string normal = absolute(path);
    if (!files_.contains(normal) && !dirs_.contains(normal))
      return kuv_common::fail(kuv_common::os_error_text(ENOENT));
    return normal;
  }

 private:
  std::string absolute(std::string_view path) const {
    return kuv_common::normalize_path(
        kuv_common::path_join(cwd_.value_or("/nonexistent-working-dir"), path));
  }

  void add_dir_chain(std::string dir) {
    for (std::optional<std::string> d = std::move(dir); d && !d->empty();
         d = kuv_common::path_parent(*d))
      dirs_.insert(*d);
  }

  std::optional<std::string> cwd_;
  std::map<std::string, std::string, std::less<>> files_;
  std::set<std::string, std::less<>> dirs_;
  std::set<std::string, std::less<>> unreadable_;
};

}  // namespace kuv_loader_test
