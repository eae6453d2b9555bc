#include "kuv_loader/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "kuv_common/sharded_map.hpp"

namespace kuv_loader {
namespace {

// The system reads a path only up to its first NUL, so such a path would
// name another file than the one given: every question refuses it.
std::optional<struct stat> stat_of(std::string_view path) {
  struct stat st;
  if (kuv_common::holds_nul(path) || ::stat(std::string(path).c_str(), &st) != 0)
    return std::nullopt;
  return st;
}

class DiskFileSystem : public FileSystem {
 protected:
  bool probe_file(std::string_view path) const override {
    const auto st = stat_of(path);
    return st && S_ISREG(st->st_mode);
  }

  bool probe_dir(std::string_view path) const override {
    const auto st = stat_of(path);
    return st && S_ISDIR(st->st_mode);
  }

  kuv_common::Result<std::string> read_bytes(std::string_view path) const override {
    if (kuv_common::holds_nul(path)) return kuv_common::fail(kuv_common::os_error_text(EINVAL));
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kuv_common::fail(kuv_common::os_error_text(errno));
    std::string text;
    char buffer[1 << 14];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        return kuv_common::fail(kuv_common::os_error_text(err));
      }
      text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
  }

  kuv_common::Result<std::string> working_dir() const override {
    std::string dir(PATH_MAX, '\0');
    while (::getcwd(dir.data(), dir.size()) == nullptr) {
      if (errno != ERANGE) return kuv_common::fail(kuv_common::os_error_text(errno));
      dir.resize(dir.size() * 2);
    }
    dir.resize(std::char_traits<char>::length(dir.c_str()));
    return dir;
  }

  kuv_common::Result<std::string> canonical(std::string_view path) const override {
    if (kuv_common::holds_nul(path)) return kuv_common::fail(kuv_common::os_error_text(EINVAL));
    // A buffer of our own: realpath would otherwise allocate with the C
    // allocator, which our code never pairs with.
    char resolved[PATH_MAX];
    if (::realpath(std::string(path).c_str(), resolved) == nullptr)
      return kuv_common::fail(kuv_common::os_error_text(errno));
    return std::string(resolved);
  }
};

// What a probe asks of a path.
enum class Kind { File, Dir };

bool is_ascii(std::string_view text) {
  for (const char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower;
}

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// One directory as it was listed.
struct Listing {
  // Whether the listing answers for its entries; when not (the directory can
  // be listed but not searched, where a direct question fails), every path
  // in it is asked about directly.
  bool usable = true;
  // The directory does not exist (or a component of its path is no
  // directory): no path in it names anything.
  bool missing = false;
  // A name missing from the entries may still be found by a file system
  // that folds names: some entry's name goes beyond ASCII.
  bool beyond_ascii = false;
  // Entry name to its type as the listing gives it (DT_*).
  std::unordered_map<std::string, unsigned char, NameHash, std::equal_to<>> entries;
  // The lower case of the entries' names that hold an upper-case letter
  // (the others are their own lower case, found among the entries): most
  // folders' names are all lower case, and a second copy of a large
  // folder's names held for the whole request.
  std::unordered_set<std::string, NameHash, std::equal_to<>> folded;

  // The answer for `name`, or none when only a direct question can give it.
  std::optional<bool> answer(std::string_view name, Kind kind) const {
    if (!usable) return std::nullopt;
    if (missing) return false;
    if (const auto found = entries.find(name); found != entries.end()) {
      switch (found->second) {
        case DT_REG:
          return kind == Kind::File;
        case DT_DIR:
          return kind == Kind::Dir;
        case DT_LNK:
        case DT_UNKNOWN:
          return std::nullopt;
        default:
          return false;  // a device, pipe or socket is neither
      }
    }
    if (beyond_ascii || !is_ascii(name)) return std::nullopt;
    const std::string lower = ascii_lower(name);
    if (entries.contains(lower) || folded.contains(lower)) return std::nullopt;
    return false;
  }
};

// Reads the listing of `dir`; none when it cannot be read for a reason that
// may pass (too many open files) or that a direct question would not share.
std::optional<Listing> read_listing(const std::string& dir) {
  Listing listing;
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) {
      listing.missing = true;
      return listing;
    }
    return std::nullopt;
  }
  // A listing can be read without leave to search the directory, which a
  // direct question about a path in it needs.
  if (::faccessat(AT_FDCWD, dir.c_str(), X_OK, AT_EACCESS) != 0) {
    ::closedir(handle);
    listing.usable = false;
    return listing;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    listing.entries.emplace(std::string(name), entry->d_type);
    if (is_ascii(name)) {
      std::string lower = ascii_lower(name);
      if (lower != name) listing.folded.insert(std::move(lower));
    } else {
      listing.beyond_ascii = true;
    }
  }
  const bool failed = errno != 0;
  ::closedir(handle);
  if (failed) return std::nullopt;
  return listing;
}

class ListingFileSystem final : public DiskFileSystem {
 protected:
  bool probe_file(std::string_view path) const override {
    if (auto known = from_listing(path, Kind::File)) return *known;
    return DiskFileSystem::probe_file(path);
  }

  bool probe_dir(std::string_view path) const override {
    if (auto known = from_listing(path, Kind::Dir)) return *known;
    return DiskFileSystem::probe_dir(path);
  }

 private:
  std::optional<bool> from_listing(std::string_view path, Kind kind) const {
    // Relative paths follow the working directory, which may change between
    // questions; ".", ".." and a trailing separator are the system's to
    // interpret.
    if (!path.starts_with('/') || kuv_common::holds_nul(path)) return std::nullopt;
    const size_t slash = path.rfind('/');
    const std::string_view name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const std::string dir(slash == 0 ? std::string_view("/") : path.substr(0, slash));
    std::shared_ptr<const Listing> listing;
    if (auto held = listings_.get(dir)) {
      listing = *std::move(held);
    } else {
      listing = listing_of(dir);
      if (!listing) return std::nullopt;
      listings_.insert(dir, listing);
    }
    return listing->answer(name, kind);
  }

  // The listing of the directory `dir` names. Many texts name one directory
  // (`a/b/../c` and `a/d/../c`: modules in sibling folders reach each other
  // through their parent), so a directory that can be looked at is listed
  // once, under its identity, and every text naming it shares that listing.
  // Read outside any lock; two threads that miss on one directory both read
  // it, and their listings agree.
  std::shared_ptr<const Listing> listing_of(const std::string& dir) const {
    struct stat st;
    const bool identified = ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const DirId id{identified ? st.st_dev : 0, identified ? st.st_ino : 0};
    if (identified) {
      if (auto held = by_identity_.get(id)) return *std::move(held);
    }
    std::optional<Listing> read = read_listing(dir);
    if (!read) return nullptr;
    auto listing = std::make_shared<const Listing>(*std::move(read));
    if (identified) by_identity_.insert(id, listing);
    return listing;
  }

  struct DirId {
    dev_t device;
    ino_t inode;
    bool operator==(const DirId&) const = default;
  };
  struct DirIdHash {
    size_t operator()(const DirId& id) const noexcept {
      return std::hash<uint64_t>{}(static_cast<uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull ^
                                   static_cast<uint64_t>(id.device));
    }
  };

  mutable kuv_common::ShardedMap<std::string, std::shared_ptr<const Listing>> listings_{16};
  mutable kuv_common::ShardedMap<DirId, std::shared_ptr<const Listing>, DirIdHash> by_identity_{16};
};

}  // namespace

std::shared_ptr<const FileSystem> disk_file_system() { return std::make_shared<DiskFileSystem>(); }

std::shared_ptr<const FileSystem> listing_file_system() {
  return std::make_shared<ListingFileSystem>();
}

}  // namespace kuv_loader
