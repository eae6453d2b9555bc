/*
 * Feeds source text to the preprocessor, whether read from disk or held in memory. Both routes
 * turn a platform name into defines, run the preprocessor, and reduce its error kinds to the
 * common result type. Relative paths are made absolute against a working directory captured once
 * per process, so a later directory change does not affect them.
 */
#include "kuv_preprocessor/file_loader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "kuv_common/env.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_preprocessor/preprocessor.hpp"

namespace kuv_preprocessor {
namespace {

// The process's current directory at the first use, never refreshed.
const std::optional<std::string>& current_dir() {
  // A failed lookup is kept too: relative paths then get no absolute form for the rest of the
  // process.
  static const std::optional<std::string> dir = []() -> std::optional<std::string> {
    std::string buf(PATH_MAX, '\0');
    if (!::getcwd(buf.data(), buf.size())) return std::nullopt;
    // Cuts the zero padding, which would otherwise end up inside joined paths.
    buf.resize(std::char_traits<char>::length(buf.data()));
    return buf;
  }();
  return dir;
}

Defines defines_for(std::string_view platform) {
  Defines defines;
  if (!platform.empty()) {
    defines.emplace("APP", "true");
    defines.emplace(std::string(platform), "true");
  }
  return defines;
}

// An I/O failure reads as the system's own description; any other failure
// by its text form.
kuv_common::Result<std::string> to_result(Result<std::string> text) {
  if (!text) {
    if (auto* io = std::get_if<IoError>(&text.error().kind))
      return kuv_common::fail(io->description);
    return kuv_common::fail(text.error().to_string());
  }
  return std::move(*text);
}

}  // namespace

// Anything `stat` reaches counts, directories included; a dangling symlink does not.
bool PreprocessorRealFileLoader::file_exists(std::string_view path) const {
  struct stat st;
  return ::stat(std::string(path).c_str(), &st) == 0;
}

// Joins text only, resolving no `..` or symlink: with `/work`, `a/../b.js` gives
// `/work/a/../b.js`.
std::optional<std::string> PreprocessorRealFileLoader::abs_path(std::string_view path) const {
  if (path.starts_with('/')) return std::string(path);
  const auto& dir = current_dir();
  if (!dir) return std::nullopt;
  std::string joined = *dir;
  if (!joined.ends_with('/')) joined += '/';
  joined += path;
  return joined;
}

kuv_common::Result<std::string> PreprocessorRealFileLoader::read_file(std::string_view path) const {
  std::string platform;
  // A platform that is set but empty still wins over the environment and yields no defines.
  if (platform_) {
    platform = *platform_;
  } else if (auto value = kuv_common::env::get("KUV_PLATFORM");
             value && kuv_common::is_valid_utf8(*value)) {
    platform = *value;
  }
  return to_result(process_filepath(path, defines_for(platform)));
}

kuv_common::Result<std::string> preprocess_text(std::string_view path, std::string_view text,
                                                std::string_view platform) {
  // Text goes before path here, the reverse of this function's parameters; both are string views,
  // so a swap would compile.
  return to_result(process_text(text, path, defines_for(platform), has_vue_extension(path)));
}

}  // namespace kuv_preprocessor
