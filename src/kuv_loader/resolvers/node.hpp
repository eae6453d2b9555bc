// Resolution of import specifiers in the node-modules manner: relative and
// absolute specifiers next to the importing file, bare ones in the
// node_modules directories above it; a path without a matching file is
// completed with the dialect's extensions, and a directory is entered through
// its package.json or its index file.
//
// One file is one module wherever the host runs: a file found in a
// node_modules directory is answered by its absolute normalised path, so that
// two working directories never make two modules of it. A relative or
// absolute specifier answers in the form of the importing file's path.
//
// The resolver asks the file system only through kuv_loader::FileSystem.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_common/json_record.hpp"
#include "kuv_common/path.hpp"
#include "kuv_common/sharded_map.hpp"
#include "kuv_loader/file_system.hpp"
#include "kuv_loader/resolve.hpp"

namespace kuv_loader {

// A member value of an object-form `browser` field: a replacement path, or
// `false` (the module is ignored; `true` means nothing).
struct StringOrBool {
  std::variant<std::string, bool> value;
  static constexpr std::string_view kUntaggedName = "untagged enum StringOrBool";
};

// The `browser` field: a replacement entry file, or replacements of single
// files, member by member in the order written.
struct Browser {
  std::variant<std::string, std::vector<std::pair<std::string, StringOrBool>>> value;
  static constexpr std::string_view kUntaggedName = "untagged enum Browser";
};

// The part of a package.json that resolution reads; other keys are ignored,
// and a key that is null counts as absent.
struct PackageJson {
  std::optional<std::string> main;
  std::optional<Browser> browser;
  std::optional<std::string> module;

  static constexpr std::string_view kName = "struct PackageJson";
  static constexpr auto fields() {
    return std::tuple{kuv_common::RecordField<&PackageJson::main>{"main"},
                      kuv_common::RecordField<&PackageJson::browser>{"browser"},
                      kuv_common::RecordField<&PackageJson::module>{"module"}};
  }
};

// Reads a package.json text; a failure's message is the reader's, with its
// line and column.
kuv_common::Result<PackageJson> read_package_json(std::string_view text);

// The file replacements of one package, from an object-form `browser` field.
// Paths compare component by component.
struct BrowserCache {
  std::unordered_map<std::string, std::string, kuv_common::PathHash, kuv_common::PathEqual>
      rewrites;
  std::unordered_set<std::string, kuv_common::PathHash, kuv_common::PathEqual> ignores;
};

using BrowserCacheMap = kuv_common::ShardedMap<std::string, std::shared_ptr<const BrowserCache>,
                                               kuv_common::PathHash, kuv_common::PathEqual>;


class NodeModulesResolver final : public Resolve {
 public:
  // Specifiers that equal a key exactly are replaced by its value first.
  using Alias = std::map<std::string, std::string, std::less<>>;

  // `library_mode`: a bare name (see `is_bare_name`) names the library
  // "lib:" + specifier, and packages are entered through `module`, then `main`; when
  // clear, `browser` fields are honoured too. `preserve_symlinks`: found
  // paths are normalised by path rules only; when clear, they are replaced
  // by their canonical paths.
  NodeModulesResolver(bool library_mode, Alias alias, bool preserve_symlinks,
                      std::shared_ptr<const FileSystem> fs = disk_file_system());

  kuv_common::Result<kuv_common::FileName> resolve(const kuv_common::FileName& base,
                                                   std::string_view specifier) const override;

  // The file that `path` names once completed with an extension, or
  // "file not found: " + path.
  kuv_common::Result<std::string> resolve_as_file(std::string_view path) const;

  // The entry file of a directory: through its package.json when
  // `use_package_json` and there is one, else its index file; none when
  // neither gives a file. Fails only on a package.json that cannot be read.
  kuv_common::Result<std::optional<std::string>> resolve_as_directory(std::string_view dir,
                                                                      bool use_package_json) const;

  // A found path as the answer: "index not found" for none, else the path
  // normalised (or made canonical) as a real file name.
  kuv_common::Result<kuv_common::FileName> wrap(std::optional<std::string> found) const;

  // An absolute path as it is, a relative one from the working directory;
  // normalised either way.
  kuv_common::Result<std::string> to_absolute_path(std::string_view path) const;

  const FileSystem& file_system() const { return *fs_; }
  // What this resolver has learnt of the browser fields of the packages it
  // entered (below).
  const BrowserCacheMap& browser_cache() const { return *browser_cache_; }

 private:
  // The directory that specifiers of `base` are taken from.
  std::string base_dir(const std::string& base) const;
  // A found path in the form answers take: normalised, or canonical.
  kuv_common::Result<std::string> finish(std::string_view path) const;
  // A path resolved as a file, else as a directory without its package.json.
  std::optional<std::string> resolve_file_or_index(std::string_view path) const;
  // The target taken as a path (absolute, or from `base_dir` when it starts
  // with "." or ".."), else looked up in node_modules.
  kuv_common::Result<kuv_common::FileName> resolve_target(const std::string& base_dir,
                                                          std::string_view target) const;
  kuv_common::Result<kuv_common::FileName> resolve_path(std::string path) const;
  kuv_common::Result<kuv_common::FileName> resolve_in_node_modules(const std::string& base_dir,
                                                                   std::string_view target) const;
  // The replacement that the package around `base_dir` gives `found`.
  kuv_common::Result<kuv_common::FileName> replace_for_browser(const std::string& base_dir,
                                                               kuv_common::FileName found) const;
  void store_browser_cache(std::string_view dir,
                           const std::vector<std::pair<std::string, StringOrBool>>& members) const;

  bool library_mode_;
  Alias alias_;
  bool preserve_symlinks_;
  std::shared_ptr<const FileSystem> fs_;
  // The browser replacements of every package this resolver (and its
  // copies) entered, by the package directory's absolute normalised path; a
  // new cache for a directory replaces the old one. A resolver serves one
  // request, so what a request learnt of its packages goes with it, and no
  // request's answers depend on which requests ran before it.
  std::shared_ptr<BrowserCacheMap> browser_cache_ = std::make_shared<BrowserCacheMap>();
};

}  // namespace kuv_loader
