/*
 * Turns an importing file and a specifier into a file name by trying paths against the file system
 * in a fixed order. The target, after aliasing, is taken as a path or searched for in node_modules
 * directories; a candidate is tried as a file first, then as a directory, and a hit gets its final
 * form from wrap. Entering a directory whose package.json has an object-form browser field also
 * fills the shared browser cache. Outside library mode a found file is then looked up in that
 * cache, so replacements apply only once this resolver or a copy has entered their package.
 */
#include "kuv_loader/resolvers/node.hpp"

namespace kuv_loader {

using kuv_common::FileName;
using kuv_common::path_join;

kuv_common::Result<PackageJson> read_package_json(std::string_view text) {
  auto read = kuv_common::read_json_record<PackageJson>(text, kuv_common::TrailingText::Reject);
  if (!read) return kuv_common::fail(std::move(read.error().message));
  return std::move(*read);
}

namespace {

// Whether the first component of a specifier is "." or "..".
bool starts_relative(std::string_view specifier) {
  // The whole first component counts, not just a leading dot: "../x" gives ".." and is relative,
  // while ".x/y" gives ".x" and is looked up in node_modules.
  const std::string_view first = specifier.substr(0, specifier.find('/'));
  return first == "." || first == "..";
}

// The key of a package in the browser cache: its directory made absolute, so that
// a package entered from two places is one package; as written when the
// working directory cannot be read.
std::string package_key(const NodeModulesResolver& resolver, std::string_view dir) {
  auto absolute = resolver.to_absolute_path(dir);
  return absolute ? *std::move(absolute) : kuv_common::normalize_path(dir);
}

}  // namespace

NodeModulesResolver::NodeModulesResolver(bool library_mode, Alias alias, bool preserve_symlinks,
                                         std::shared_ptr<const FileSystem> fs)
    : library_mode_(library_mode),
      alias_(std::move(alias)),
      preserve_symlinks_(preserve_symlinks),
      fs_(std::move(fs)) {}

std::string NodeModulesResolver::base_dir(const std::string& base) const {
  // Every base names a module's file, on disk or not and of any extension;
  // only an existing directory is taken as the directory itself.
  if (fs_->is_dir(base)) return base;
  // For "src/a.js" this gives "src". A lone "a.js" has no directory part, so "." stands in for it
  // and later joins still start from a directory.
  std::optional<std::string> parent = kuv_common::path_parent(base);
  return parent && !parent->empty() ? *std::move(parent) : ".";
}

kuv_common::Result<FileName> NodeModulesResolver::resolve(const FileName& base,
                                                          std::string_view specifier) const {
  if (!base.is_real()) return kuv_common::fail("node-resolver supports only files");
  // A library name asks nothing else, the file system included.
  if (library_mode_ && is_bare_name(specifier))
    return FileName::custom("lib:" + std::string(specifier));

  // Aliases are applied once: the value is not looked up again as a key. A value such as "./x" is
  // taken from the importing file's directory, like a specifier written there.
  const auto aliased = alias_.find(specifier);
  const std::string_view target = aliased != alias_.end() ? aliased->second : specifier;
  const std::string dir = base_dir(base.text());

  kuv_common::Result<FileName> found = resolve_target(dir, target);
  if (!found || library_mode_ || !found->is_real()) return found;
  return replace_for_browser(dir, *std::move(found));
}

kuv_common::Result<FileName> NodeModulesResolver::resolve_target(const std::string& base_dir,
                                                                 std::string_view target) const {
  if (kuv_common::is_absolute_path(target)) return resolve_path(std::string(target));
  if (starts_relative(target)) return resolve_path(path_join(base_dir, target));
  return resolve_in_node_modules(base_dir, target);
}

kuv_common::Result<FileName> NodeModulesResolver::resolve_path(std::string path) const {
  // The error of the file attempt is dropped, so a path that is neither a file nor an enterable
  // directory fails with wrap's "index not found" or with the package.json error.
  if (auto file = resolve_as_file(path)) return wrap(*std::move(file));
  auto entry = resolve_as_directory(path, true);
  if (!entry) return std::unexpected(std::move(entry.error()));
  return wrap(*std::move(entry));
}

kuv_common::Result<FileName> NodeModulesResolver::resolve_in_node_modules(
    const std::string& base_dir, std::string_view target) const {
  auto start = to_absolute_path(base_dir);
  if (!start) return std::unexpected(std::move(start.error()));
  // The start is made absolute so that the walk can go above the working directory. From "/a/b" it
  // looks in "/a/b/node_modules", "/a/node_modules" and "/node_modules", and the nearest match
  // wins.
  for (std::optional<std::string> dir = *std::move(start); dir;
       dir = kuv_common::path_parent(*dir)) {
    const std::string modules = path_join(*dir, "node_modules");
    if (!fs_->is_dir(modules)) continue;
    const std::string candidate = path_join(modules, target);
    if (auto file = resolve_as_file(candidate)) return wrap(*std::move(file));
    // A broken package.json on the way up is passed over like a miss.
    auto entry = resolve_as_directory(candidate, true);
    if (entry && *entry) return wrap(*std::move(*entry));
  }
  return kuv_common::fail("Impossible to get the node_modules path");
}

kuv_common::Result<FileName> NodeModulesResolver::replace_for_browser(const std::string& base_dir,
                                                                      FileName found) const {
  auto start = to_absolute_path(base_dir);
  if (!start) return found;
  std::optional<std::string> package;
  // The nearest directory with a package.json is the package, and the walk stops there even if
  // nothing is cached for it; packages further out are not consulted.
  for (std::optional<std::string> dir = *std::move(start); dir && !package;
       dir = kuv_common::path_parent(*dir)) {
    if (fs_->is_file(path_join(*dir, "package.json"))) package = *dir;
  }
  if (!package) return found;
  const std::optional<std::shared_ptr<const BrowserCache>> cache = browser_cache_->get(*package);
  if (!cache) return found;
  // Ignored files are checked before rewrites, so a file in both sets is ignored. The custom name
  // keeps the path as its text but is no longer a real file.
  if ((*cache)->ignores.contains(found.text())) return FileName::custom(found.text());
  const auto rewrite = (*cache)->rewrites.find(found.text());
  // The stored target is only normalised, so wrap gives it the final form here. It is not looked
  // up again: with a to b and b to c, a request for a ends at b.
  if (rewrite != (*cache)->rewrites.end()) return wrap(rewrite->second);
  return found;
}

kuv_common::Result<std::string> NodeModulesResolver::resolve_as_file(std::string_view path) const {
  std::vector<std::string> candidates;
  const std::optional<std::string_view> extension = kuv_common::path_extension(path);
  // A path ending in ".." names no file that a completion could extend.
  const bool named = kuv_common::path_file_name(path).has_value();
  // Without an extension the "js" form goes before the path itself: "a" tries a.js, a, a.kuv,
  // a.vue, a.json. With one, the path as written goes first: "a.js" tries a.js, a.js.kuv,
  // a.js.vue, a.js.json, a.ts, a.tsx.
  if (extension || !named) {
    candidates.emplace_back(path);
  } else {
    candidates.push_back(kuv_common::path_with_extension(path, "js"));
    candidates.emplace_back(path);
  }
  if (named) {
    const std::string_view whole = kuv_common::path_trimmed(path);
    for (const std::string_view completion : {".kuv", ".vue", ".json"})
      candidates.push_back(std::string(whole) + std::string(completion));
    // A script extension may stand for its typed source, but these come last, so an existing a.js
    // is preferred to a.ts.
    std::vector<std::string_view> replacements;
    if (extension == "js" || extension == "jsx") replacements = {"ts", "tsx"};
    if (extension == "mjs") replacements = {"mts"};
    if (extension == "cjs") replacements = {"cts"};
    for (const std::string_view replacement : replacements)
      candidates.push_back(kuv_common::path_with_extension(path, replacement));
  }
  for (std::string& candidate : candidates) {
    if (fs_->is_file(candidate)) return std::move(candidate);
  }
  return kuv_common::fail("file not found: " + std::string(path));
}

// Used for targets named inside a package.json. Leaving out the package.json of a directory
// reached this way keeps one manifest from leading into another, so the look-up cannot loop.
std::optional<std::string> NodeModulesResolver::resolve_file_or_index(std::string_view path) const {
  if (auto file = resolve_as_file(path)) return *std::move(file);
  // Without its package.json a directory cannot fail.
  return resolve_as_directory(path, false).value_or(std::nullopt);
}

kuv_common::Result<std::optional<std::string>> NodeModulesResolver::resolve_as_directory(
    std::string_view dir, bool use_package_json) const {
  const std::string manifest = path_join(dir, "package.json");
  if (use_package_json && fs_->is_file(manifest)) {
    auto text = fs_->read(manifest);
    if (!text) return std::unexpected(std::move(text.error()));
    auto package = read_package_json(*text);
    if (!package)
      return kuv_common::fail(
          kuv_common::Error::with_cause("failed to deserialize " + manifest, package.error()));

    std::optional<std::string> entry;
    if (!library_mode_ && package->browser) {
      // The string form names the entry and takes the place of module and main. The object form
      // only records replacements, so the entry still comes from module or main.
      if (const auto* file = std::get_if<std::string>(&package->browser->value)) {
        entry = *file;
      } else {
        store_browser_cache(dir, std::get<1>(package->browser->value));
      }
    }
    // Only the first field present is followed: when its target is missing,
    // the index file is next, not the other fields.
    if (!entry) entry = package->module ? package->module : package->main;
    if (entry) {
      // A main of "lib" may be met by lib.js, by lib itself as a file, or by lib/index.kuv.
      if (auto found = resolve_file_or_index(path_join(dir, *entry))) return found;
    }
  }
  for (const std::string_view index : {"index.kuv", "index.vue", "index.json"}) {
    std::string candidate = path_join(dir, index);
    if (fs_->is_file(candidate)) return std::optional<std::string>(std::move(candidate));
  }
  // Finding nothing is a success holding no value, which lets callers tell a missing index from a
  // package.json that could not be read or parsed.
  return std::optional<std::string>();
}

void NodeModulesResolver::store_browser_cache(
    std::string_view dir, const std::vector<std::pair<std::string, StringOrBool>>& members) const {
  auto cache = std::make_shared<BrowserCache>();
  for (const auto& [key, value] : members) {
    // Only keys that start with "." name a file of the package; the key
    // takes the form that answers take, so that an answer finds it.
    std::optional<std::string> key_path;
    if (key == "." || key.starts_with("./")) {
      // The key is completed as an import would be, so "./a" stands for a.js when that file
      // exists. A key that matches no file leaves key_path empty, and the member has no effect.
      if (auto file = resolve_file_or_index(path_join(dir, key))) {
        if (auto finished = finish(*file)) key_path = *std::move(finished);
      }
    }
    if (const auto* replacement = std::get_if<std::string>(&value.value)) {
      // A replacement is joined to the package directory whether or not it starts with ".". In
      // package /p, the member "./a": "./b" with files a.js and b.js, neither reached through a
      // link, stores /p/a.js to /p/b.js. A replacement whose file is missing stores nothing.
      std::optional<std::string> target = resolve_file_or_index(path_join(dir, *replacement));
      if (target && key_path)
        cache->rewrites.insert_or_assign(*key_path, kuv_common::normalize_path(*target));
    } else if (!std::get<bool>(value.value) && key_path) {
      cache->ignores.insert(*key_path);
    }
  }
  // The map is filled completely before it is published, since other threads may read it from then
  // on. Its key has the absolute normalised form of the directories that replace_for_browser walks
  // through.
  browser_cache_->insert(package_key(*this, dir), std::move(cache));
}

kuv_common::Result<std::string> NodeModulesResolver::finish(std::string_view path) const {
  // Normalising works on the text alone, whereas the canonical form asks the file system and fails
  // if the path no longer names anything.
  if (preserve_symlinks_) return kuv_common::normalize_path(path);
  return fs_->canonicalize(path);
}

kuv_common::Result<FileName> NodeModulesResolver::wrap(std::optional<std::string> found) const {
  if (!found) return kuv_common::fail("index not found");
  auto path = finish(*found);
  if (!path) return std::unexpected(std::move(path.error()));
  return FileName::real(*std::move(path));
}

kuv_common::Result<std::string> NodeModulesResolver::to_absolute_path(std::string_view path) const {
  // The working directory is asked for only when the path is relative, so an absolute path cannot
  // fail here.
  if (kuv_common::is_absolute_path(path)) return kuv_common::normalize_path(path);
  auto cwd = fs_->current_dir();
  if (!cwd) return std::unexpected(std::move(cwd.error()));
  return kuv_common::normalize_path(path_join(*cwd, path));
}

}  // namespace kuv_loader
