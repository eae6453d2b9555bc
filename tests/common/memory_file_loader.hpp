// A file loader over texts held in memory, for suites whose cases hand a compiler several files
// without writing them to disk. Each text is preprocessed as the real loader preprocesses a file
// (`kuv_preprocessor::preprocess_text`, with a fixed platform), and the loader knows the
// directories its paths imply, so a compiler sees the same files, texts and failures as it would
// on disk. Relative paths are taken against one fixed working directory, `kWorkingDir`.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_preprocessor/file_loader.hpp"

namespace kuv_test {

class MemoryFileLoader final : public kuv_common::FileLoader {
 public:
  // The working directory relative paths are resolved against; no real directory, so that a
  // case can never reach a file on disk by a path that happens to exist there.
  static constexpr std::string_view kWorkingDir = "/kuv-memory";

  struct File {
    std::string path;  // absolute, or relative to kWorkingDir
    std::string text;  // before preprocessing
  };

  // `platform` is the one the real loader would be given ("APP-ANDROID", "APP-IOS"; empty for
  // none). A path given twice keeps its first text.
  MemoryFileLoader(const std::vector<File>& files, std::string platform)
      : platform_(std::move(platform)) {
    dirs_.insert("/");
    for (const File& file : files) {
      const std::string path = normal_path(file.path);
      files_.emplace(path, file.text);
      for (size_t slash = path.rfind('/'); slash != 0 && slash != std::string::npos;
           slash = path.rfind('/', slash - 1))
        dirs_.insert(path.substr(0, slash));
    }
  }

  // True for a file and for each directory above one.
  bool file_exists(std::string_view path) const override { return find(path) == 0; }

  // The real loader's rule: an absolute path as it is, a relative one joined to the working
  // directory, not normalized.
  std::optional<std::string> abs_path(std::string_view path) const override {
    if (path.starts_with('/')) return std::string(path);
    std::string joined(kWorkingDir);
    joined += '/';
    joined += path;
    return joined;
  }

  // The preprocessed text. A path that names no file fails as a read from disk does: with the
  // system's description, or as "not a regular file" for a directory.
  kuv_common::Result<std::string> read_file(std::string_view path) const override {
    const int err = kuv_common::holds_nul(path) ? EINVAL : find(path);
    if (err != 0) return kuv_common::fail(std::generic_category().message(err));
    const auto it = files_.find(normal_path(path));
    if (it == files_.end()) return kuv_common::fail("not a regular file: " + std::string(path));
    return kuv_preprocessor::preprocess_text(path, it->second, platform_);
  }

  // `path` made absolute, with "." and empty parts dropped and ".." taking back the part before
  // it (none above the root).
  static std::string normal_path(std::string_view path) {
    std::string joined;
    if (!path.starts_with('/')) {
      joined = kWorkingDir;
      joined += '/';
    }
    joined += path;
    std::vector<std::string_view> parts;
    const std::string_view whole = joined;
    for (size_t start = 0; start <= whole.size();) {
      size_t end = whole.find('/', start);
      if (end == std::string_view::npos) end = whole.size();
      const std::string_view part = whole.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
    std::string out;
    for (const std::string_view part : parts) {
      out += '/';
      out += part;
    }
    return out.empty() ? "/" : out;
  }

 private:
  // 0 when the path names a file or a directory, otherwise the error number a look-up on disk
  // would give: ENOTDIR when a file stands where the path needs a directory (a part before the
  // last, or a trailing "/"), ENOENT when nothing is there.
  int find(std::string_view path) const {
    const std::string normal = normal_path(path);
    for (size_t slash = normal.find('/', 1); slash != std::string::npos;
         slash = normal.find('/', slash + 1)) {
      if (files_.contains(std::string_view(normal).substr(0, slash))) return ENOTDIR;
    }
    if (files_.contains(normal)) return path.ends_with('/') ? ENOTDIR : 0;
    return dirs_.contains(normal) ? 0 : ENOENT;
  }

  std::string platform_;
  std::map<std::string, std::string, std::less<>> files_;  // by normal path
  std::set<std::string, std::less<>> dirs_;                // normal paths
};

}  // namespace kuv_test
