#include "kuv_loader/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

namespace kuv_loader {
namespace {

// The system reads a path only up to its first NUL, so such a path would
// name another file than the one given: every question refuses it.
std::optional<struct stat> stat_of(std::string_view path) {
  struct stat st;
  if (kuv::holds_nul(path) || ::stat(std::string(path).c_str(), &st) != 0) return std::nullopt;
  return st;
}

class DiskFileSystem final : public FileSystem {
 protected:
  bool probe_file(std::string_view path) const override {
    const auto st = stat_of(path);
    return st && S_ISREG(st->st_mode);
  }

  bool probe_dir(std::string_view path) const override {
    const auto st = stat_of(path);
    return st && S_ISDIR(st->st_mode);
  }

  kuv::Result<std::string> read_bytes(std::string_view path) const override {
    if (kuv::holds_nul(path)) return kuv::fail(kuv::os_error_text(EINVAL));
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kuv::fail(kuv::os_error_text(errno));
    std::string text;
    char buffer[1 << 14];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        return kuv::fail(kuv::os_error_text(err));
      }
      text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
  }

  kuv::Result<std::string> working_dir() const override {
    std::string dir(PATH_MAX, '\0');
    while (::getcwd(dir.data(), dir.size()) == nullptr) {
      if (errno != ERANGE) return kuv::fail(kuv::os_error_text(errno));
      dir.resize(dir.size() * 2);
    }
    dir.resize(std::char_traits<char>::length(dir.c_str()));
    return dir;
  }

  kuv::Result<std::string> canonical(std::string_view path) const override {
    if (kuv::holds_nul(path)) return kuv::fail(kuv::os_error_text(EINVAL));
    // A buffer of our own: realpath would otherwise allocate with the C
    // allocator, which our code never pairs with.
    char resolved[PATH_MAX];
    if (::realpath(std::string(path).c_str(), resolved) == nullptr)
      return kuv::fail(kuv::os_error_text(errno));
    return std::string(resolved);
  }
};

}  // namespace

std::shared_ptr<const FileSystem> disk_file_system() { return std::make_shared<DiskFileSystem>(); }

}  // namespace kuv_loader
