#include "kuv_common/source_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kuv_common {
namespace {

std::unexpected<InputFailure> os_failure(int err) { return std::unexpected(InputFailure{err, {}}); }

std::unexpected<InputFailure> refused(std::string message) {
  return std::unexpected(InputFailure{0, std::move(message)});
}

std::unexpected<InputFailure> too_large(std::string_view path) {
  return refused("file too large: " + std::string(path) + " (a source has at most " +
                 std::to_string(kMaxSourceBytes) + " bytes)");
}

}  // namespace

InputResult<SourceInput> SourceInput::open(std::string_view path) {
  if (kuv_common::holds_nul(path)) return os_failure(EINVAL);
  std::string p(path);
  int fd;
  do {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come. On a regular file, the only kind read past the checks below,
    // the flag changes nothing.
    fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_failure(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return os_failure(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return refused("not a regular file: " + p);
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > kMaxSourceBytes) {
    ::close(fd);
    return too_large(p);
  }
  return SourceInput(fd, std::move(p), size);
}

SourceInput::SourceInput(SourceInput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      size_(other.size_),
      read_(other.read_) {}

SourceInput::~SourceInput() {
  if (fd_ >= 0) ::close(fd_);
}

InputResult<size_t> SourceInput::read(char* buffer, size_t n) {
  ssize_t got;
  do {
    got = ::read(fd_, buffer, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return os_failure(errno);
  read_ += static_cast<uint64_t>(got);
  // A file that grows while it is read is bounded too.
  if (read_ > kMaxSourceBytes) return too_large(path_);
  return static_cast<size_t>(got);
}

}  // namespace kuv_common
