// Reading a source file from disk. Every reader of sources opens them here,
// so that all refuse alike what cannot be a source: a path holding NUL, a
// file that is not a regular file (a FIFO would block the reading thread
// for good, a device such as /dev/zero would never end), and a file longer
// than the source registry can give positions to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"

namespace kuv_common {

// The longest source the registry can place: its positions below
// kReservedStart, less the dummy position 0 and the end-of-input position
// each file owns.
inline constexpr uint64_t kMaxSourceBytes = SourceRegistry::kReservedStart - 2;

// Why a source could not be read: the system's error number, which each
// reader describes in its own words, or else (`err` 0) a refusal of the
// file: "not a regular file: <path>" or
// "file too large: <path> (a source has at most <max> bytes)".
struct InputFailure {
  int err = 0;
  std::string refusal;

  // The refusal, or `describe(err)`.
  template <class Describe>
  std::string text(Describe describe) const {
    return err ? describe(err) : refusal;
  }
};

template <class T>
using InputResult = std::expected<T, InputFailure>;

// A source file open for reading.
class SourceInput {
 public:
  // Opens `path` without waiting (opening a FIFO with no writer would wait
  // for one) and looks at what the descriptor names: a path holding NUL
  // fails as EINVAL.
  static InputResult<SourceInput> open(std::string_view path);

  SourceInput(SourceInput&& other) noexcept;
  SourceInput& operator=(SourceInput&&) = delete;
  ~SourceInput();

  // The file's size when it was opened.
  uint64_t size() const { return size_; }

  // Reads up to `n` bytes into `buffer`; 0 at the end of the file. Fails
  // with the system's error, or as `open` when the file has grown past
  // kMaxSourceBytes since.
  InputResult<size_t> read(char* buffer, size_t n);

 private:
  SourceInput(int fd, std::string path, uint64_t size)
      : fd_(fd), path_(std::move(path)), size_(size) {}

  int fd_ = -1;
  std::string path_;
  uint64_t size_ = 0;
  uint64_t read_ = 0;
};

}  // namespace kuv_common
