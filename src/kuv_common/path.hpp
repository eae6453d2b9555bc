// Paths as texts, with "/" as the only separator, handled without consulting
// the file system: normalisation by path rules, joining, the parts of a
// path's last component, and comparison component by component (so that
// a/./b, a//b and a/b/ name one key of a cache).
//
// The last component is what follows the last separator once trailing
// separators and "." components are dropped: "a/b/" and "a/b/." end in "b".
// A path whose last component is ".." (or that has none: "", ".", "/") has
// no file name, so no extension either.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv_common {

inline bool is_absolute_path(std::string_view path) { return path.starts_with('/'); }

// The components of a path as compared: empty ones and "." dropped, ".."
// kept as written. A rooted path is told apart by is_absolute_path.
std::vector<std::string_view> path_components(std::string_view path);

// The components with "." and empty ones dropped and each ".." taking back
// the ordinary name before it; the ".." that remain stand first. A rooted
// and a relative path give the same components.
std::vector<std::string_view> normalized_path_components(std::string_view path);

// `path` relative to `base`, both taken as normalized_path_components gives
// them, so an absolute and a relative path are treated alike. A path outside
// the base begins with ".."; a base whose first component past the common
// leading part is ".." gives the empty path (no relative path exists), as do
// equal paths.
std::string relative_path(std::string_view base, std::string_view path);

// Normalisation by path rules: "." components and repeated separators go,
// each ".." cancels the normal component before it (at the start of a rooted
// path it is dropped, at the start of a relative one it stays), and an empty
// result is ".". Symbolic links are not looked at, so a/../b is b even where
// a is a link.
std::string normalize_path(std::string_view path);

// `path` taken from `dir`: an absolute `path` as it is, otherwise `dir`, one
// separator and `path` (just `path` when `dir` is empty).
std::string path_join(std::string_view dir, std::string_view path);

// `relative` placed below `dir` even when it begins with "/": `dir`, one
// separator unless `dir` is empty or ends with one, and `relative` without
// its leading separators. Unlike path_join, the result never leaves `dir`
// by being absolute.
std::string path_below(std::string_view dir, std::string_view relative);

// The directory that holds the last component, as written ("a/b" gives "a",
// "/a" gives "/", "a" gives ""); none for a path without components but the
// root ("", "/").
std::optional<std::string> path_parent(std::string_view path);

// The path without its trailing separators and "." components ("a/b/./"
// gives "a/b"), so that appending to it appends to the last component.
std::string_view path_trimmed(std::string_view path);

// The last component, none when it is ".." or missing.
std::optional<std::string_view> path_file_name(std::string_view path);

// The text after the last "." of the file name, none when the file name has
// no "." but a leading one (".hidden") or there is no file name. "a." has
// the empty extension.
std::optional<std::string_view> path_extension(std::string_view path);

// The trimmed path with its extension replaced by `extension` (or given one
// when it has none), the empty extension dropping the old one without a
// "."; the path unchanged when it has no file name.
std::string path_with_extension(std::string_view path, std::string_view extension);

// Equality and hashing of paths component by component (see
// path_components); the hash agrees with the equality.
bool same_path(std::string_view a, std::string_view b);
size_t path_hash(std::string_view path);

struct PathHash {
  size_t operator()(std::string_view path) const { return path_hash(path); }
};
struct PathEqual {
  bool operator()(std::string_view a, std::string_view b) const { return same_path(a, b); }
};

}  // namespace kuv_common
