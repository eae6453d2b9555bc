#include "kuv/output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "kuv_common/json_string.hpp"

namespace kuv {
namespace {

// The components of a "/"-separated path, with "." dropped and each ".."
// taking back the ordinary name before it; what ".." remain stand first.
std::vector<std::string_view> normalized_components(std::string_view path) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !out.empty() && out.back() != "..") {
      out.pop_back();
    } else {
      out.push_back(part);
    }
  }
  return out;
}

// `path` without trailing "/" (a path of only "/" keeps one).
std::string_view trim_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<void> create_parent_of(std::string_view path) {
  auto parent = parent_dir(path);
  if (!parent) return fail("Parent should be available");
  if (parent->empty() || is_directory(*parent)) return {};
  std::error_code ec;
  std::filesystem::create_directories(*parent, ec);
  if (ec) return fail(os_error_text(ec.value()));
  return {};
}

Result<void> write_file(std::string_view path, std::string_view bytes) {
  int fd = ::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(os_error_text(err));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (::close(fd) != 0 && errno != EINTR) return fail(os_error_text(errno));
  return {};
}

Result<void> write_with_parent(std::string_view path, std::string_view bytes) {
  if (auto made = create_parent_of(path); !made) return made;
  return write_file(path, bytes);
}

}  // namespace

std::string relative_source_path(std::string_view root, std::string_view filename) {
  auto base = normalized_components(root);
  auto target = normalized_components(filename);
  size_t common = 0;
  while (common < base.size() && common < target.size() && base[common] == target[common]) {
    ++common;
  }
  if (common < base.size() && base[common] == "..") return {};
  std::string out;
  auto append = [&out](std::string_view part) {
    if (!out.empty()) out += '/';
    out += part;
  };
  for (size_t i = common; i < base.size(); ++i) append("..");
  for (size_t i = common; i < target.size(); ++i) append(target[i]);
  return out;
}

std::string join_path(std::string_view dir, std::string_view relative) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  while (relative.starts_with('/')) relative.remove_prefix(1);
  out += relative;
  return out;
}

std::string replace_extension(std::string_view path, std::string_view extension) {
  std::string_view trimmed = trim_trailing_slashes(path);
  size_t slash = trimmed.rfind('/');
  size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view name = trimmed.substr(name_start);
  if (name.empty() || name == "." || name == "..") return std::string(path);
  // The stem ends at the last "."; a name whose last "." is its first
  // character is all stem.
  size_t dot = name.rfind('.');
  size_t stem_length = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
  std::string out(trimmed.substr(0, name_start + stem_length));
  if (!extension.empty()) {
    out += '.';
    out += extension;
  }
  return out;
}

std::string output_path(std::string_view out_dir, std::string_view relative,
                        std::string_view extname) {
  return replace_extension(join_path(out_dir, relative), extname);
}

std::string map_path(std::string_view map_dir, std::string_view relative,
                     std::string_view extname) {
  return replace_extension(join_path(map_dir, relative), std::string(extname) + ".map");
}

std::string result_name(std::string_view relative, std::string_view extname) {
  return replace_extension(relative, extname);
}

std::optional<std::string> parent_dir(std::string_view path) {
  std::string_view trimmed = trim_trailing_slashes(path);
  if (trimmed.empty() || trimmed == "/") return std::nullopt;
  size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  std::string_view parent = trimmed.substr(0, slash);
  // "//a" and "/a" both live in "/".
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return std::string(parent.empty() ? "/" : parent);
}

Result<void> check_inside_out_dir(std::string_view relative) {
  const std::vector<std::string_view> parts = normalized_components(relative);
  if (parts.empty() || parts.front() == "..") {
    return fail("output path escapes outDir: " + std::string(relative));
  }
  return {};
}

std::string KuvResult::to_json() const {
  std::string out = "{\"filename\":";
  kuv_common::append_json_string(out, filename);
  out += ",\"deps\":[";
  for (size_t i = 0; i < deps.size(); ++i) {
    if (i) out += ',';
    kuv_common::append_json_string(out, deps[i]);
  }
  out += "]}";
  return out;
}

std::string KuvSourceMapConfig::file_name_to_source(const kuv_common::FileName& name) const {
  return source_file_name ? *source_file_name : name.text();
}

std::optional<std::string> KuvSourceMapConfig::name_for_bytepos(
    kuv_common::BytePosition pos) const {
  auto name = names.find(pos);
  if (!name) return std::nullopt;
  return name->str();
}

Result<KuvResult> emit_output(std::string_view result_name, const TransformOutput& output,
                              std::string_view output_path,
                              std::optional<std::string_view> map_path) {
  if (map_path && !output.map) return fail("failed to handle: a map path without a map");
  // Both paths are checked before either file (or a folder for it) is made.
  if (holds_nul(output_path) || (map_path && holds_nul(*map_path))) {
    return fail(os_error_text(EINVAL));
  }
  if (auto written = write_with_parent(output_path, output.code); !written) {
    return std::unexpected(std::move(written).error());
  }
  if (map_path) {
    if (auto written = write_with_parent(*map_path, *output.map); !written) {
      return std::unexpected(std::move(written).error());
    }
  }
  return KuvResult{std::string(result_name), output.deps};
}

}  // namespace kuv
