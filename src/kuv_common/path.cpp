/*
 * Splits path texts at "/" and puts the parts back together. path_components serves comparison and
 * hashing, while normalized_path_components builds on it and also folds ".." for relative_path and
 * normalize_path. The functions concerned with the last component start from path_trimmed instead.
 * Views returned here point into the caller's text, which must outlive them.
 */
#include "kuv_common/path.hpp"

#include <functional>

namespace kuv_common {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  // The bound includes path.size(): for "a/" the second round starts at 2, finds an empty part and
  // drops it, and the next start, 3, ends the loop.
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

std::vector<std::string_view> normalized_path_components(std::string_view path) {
  std::vector<std::string_view> out;
  for (const std::string_view part : path_components(path)) {
    // A ".." with no name left to cancel is kept, so "a/../../b" gives "..", "b".
    if (part == ".." && !out.empty() && out.back() != "..") {
      out.pop_back();
    } else {
      out.push_back(part);
    }
  }
  return out;
}

std::string relative_path(std::string_view base, std::string_view path) {
  const std::vector<std::string_view> from = normalized_path_components(base);
  const std::vector<std::string_view> to = normalized_path_components(path);
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  // Climbing back out of a ".." would need the name of the directory it left, which the text
  // doesn't hold. Since ".." components stand first, testing this one is enough.
  if (common < from.size() && from[common] == "..") return {};
  std::string out;
  const auto append = [&out](std::string_view part) {
    if (!out.empty()) out += '/';
    out += part;
  };
  // One ".." for each base component past the common part: from "a/b" to "a/c/d" gives "../c/d".
  for (size_t i = common; i < from.size(); ++i) append("..");
  for (size_t i = common; i < to.size(); ++i) append(to[i]);
  return out;
}

std::string normalize_path(std::string_view path) {
  const bool rooted = is_absolute_path(path);
  const std::vector<std::string_view> kept = normalized_path_components(path);
  // Nothing stands above the root: a rooted path's leading ".." go.
  size_t first = 0;
  while (rooted && first < kept.size() && kept[first] == "..") ++first;
  std::string out = rooted ? "/" : "";
  for (size_t i = first; i < kept.size(); ++i) {
    if (i > first) out += '/';
    out += kept[i];
  }
  return out.empty() ? "." : out;
}

std::string path_join(std::string_view dir, std::string_view path) {
  if (is_absolute_path(path) || dir.empty()) return std::string(path);
  std::string out(dir);
  if (!out.ends_with('/')) out += '/';
  out += path;
  return out;
}

std::string path_below(std::string_view dir, std::string_view relative) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  while (relative.starts_with('/')) relative.remove_prefix(1);
  out += relative;
  return out;
}

std::string_view path_trimmed(std::string_view path) {
  for (;;) {
    // The size test keeps the root: "/." becomes "/" and stops there.
    if (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.ends_with("/.")) {
      path.remove_suffix(1);  // the separator goes in the next round
    } else {
      return path;
    }
  }
}

std::optional<std::string> path_parent(std::string_view path) {
  std::string_view trimmed = path_trimmed(path);
  if (trimmed.empty() || trimmed == "/") return std::nullopt;
  const size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  // With repeated separators the cut leaves some behind: "a//b" gives "a/" here, then "a". For
  // "/a" it is empty, which stands for the root.
  std::string_view parent = trimmed.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return std::string(parent.empty() ? "/" : parent);
}

std::optional<std::string_view> path_file_name(std::string_view path) {
  const std::string_view trimmed = path_trimmed(path);
  const size_t slash = trimmed.rfind('/');
  const std::string_view last =
      slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return last;
}

std::optional<std::string_view> path_extension(std::string_view path) {
  const std::optional<std::string_view> name = path_file_name(path);
  if (!name) return std::nullopt;
  const size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::string path_with_extension(std::string_view path, std::string_view extension) {
  if (!path_file_name(path)) return std::string(path);
  std::string_view stem = path_trimmed(path);
  // The extension ends the trimmed path, so its length plus the dot can be cut: "d/a.b.ts/" with
  // "js" gives "d/a.b.js".
  if (const auto old = path_extension(path)) stem.remove_suffix(old->size() + 1);
  std::string out(stem);
  if (!extension.empty()) {
    out += '.';
    out += extension;
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) {
  // Components alone can't tell "/a" from "a".
  return is_absolute_path(a) == is_absolute_path(b) && path_components(a) == path_components(b);
}

size_t path_hash(std::string_view path) {
  // Rootedness seeds the hash because same_path compares it too.
  size_t h = is_absolute_path(path) ? 0x9E3779B97F4A7C15ull : 0;
  for (const std::string_view part : path_components(path)) {
    // Shifting the running hash makes the order of components count.
    h ^= std::hash<std::string_view>{}(part) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  }
  return h;
}

}  // namespace kuv_common
