// The registry of loaded source files. Every file added to a registry gets
// its own range of one 32-bit position space, so a BytePosition alone names
// a file and an offset in it; tokens, nodes, diagnostics and source maps all
// carry such positions. The registry is shared by all requests of a compiler
// instance and is internally synchronized: files may be added, looked up and
// released from many threads at once.
//
// A file is registered for as long as the request that added it needs its
// positions. Releasing it gives its range back, and a later file may get
// the same positions: so a host that lives for a whole build or editor
// session keeps a bounded registry and bounded positions, however many
// requests it serves. Ranges are given first-fit from the lowest position.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_common/error.hpp"
#include "kuv_common/shared_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_common/utf8.hpp"  // is_valid_utf8, which file checks use

namespace kuv_common {

// The name under which a file is registered. Real files are named by their
// path exactly as given. Synthetic sources (the anonymous text of a parse
// request, helper texts) have names that end with ">" or a custom name;
// a real path ending with ">" is refused so that the two never look alike.
class FileName {
 public:
  enum class Kind : uint8_t { Real, Anon, Custom };

  static FileName real(std::string path) { return FileName(Kind::Real, std::move(path)); }
  static FileName anon() { return FileName(Kind::Anon, "<anon>"); }
  static FileName custom(std::string name) { return FileName(Kind::Custom, std::move(name)); }

  Kind kind() const { return kind_; }
  bool is_real() const { return kind_ == Kind::Real; }
  // The display form: the path of a real file, "<anon>", or the custom name.
  const std::string& text() const { return text_; }

  bool operator==(const FileName&) const = default;

 private:
  FileName(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// True when a real file may not carry this name (it ends with ">").
bool is_reserved_file_name(std::string_view name);

// One registered file: its name, its text (shared, never copied again), the
// range of positions it owns and the offsets at which its lines start.
//
// The lines (and where its wide characters lie) are found on the first
// question that needs them, not when the file is made: a parse that
// reports nothing never asks, and finding them is a pass over the text.
// Questions may come from several threads at once.
//
// The file owns the positions start_pos() ..= end_pos(); end_pos() is
// start_pos() plus the text's length, the position of the end of the input.
// Lines are counted from 0 (line()) and columns from 0; the one-based line
// number is line() + 1. A line ends at LF, CR, CRLF (one break), U+2028 or
// U+2029.
class SourceFileEntry {
 public:
  SourceFileEntry(FileName name, SharedStr text, BytePosition start);

  const FileName& name() const { return name_; }
  const SharedStr& src() const { return text_; }
  std::string_view text() const { return text_.view(); }
  BytePosition start_pos() const { return start_; }
  BytePosition end_pos() const {
    return BytePosition(start_.value + static_cast<uint32_t>(text_.size()));
  }
  bool contains(BytePosition pos) const { return start_ <= pos && pos <= end_pos(); }

  // Byte offset of a position of this file from the start of its text.
  // The position must belong to the file.
  uint32_t offset_of(BytePosition pos) const { return pos.value - start_.value; }
  BytePosition pos_at(uint32_t offset) const { return BytePosition(start_.value + offset); }

  // Offsets of line starts; the first is 0. Computed once, on first use.
  const std::vector<uint32_t>& line_starts() const { return lines().starts; }
  size_t line_count() const { return lines().starts.size(); }
  // Zero-based line of a byte offset (clamped to the text).
  uint32_t line_of_offset(uint32_t offset) const;
  // The text of a zero-based line without its terminator; empty when out of range.
  std::string_view line_text(uint32_t line) const;
  // Columns of a byte offset: bytes from the start of its line, and UTF-16
  // code units of the characters that start before it on that line.
  uint32_t byte_column(uint32_t offset) const;
  uint32_t utf16_column(uint32_t offset) const;
  // The UTF-16 column of an offset on a line the caller already knows
  // (the line line_of_offset gives for it): no search for the line.
  uint32_t utf16_column_on_line(uint32_t line, uint32_t offset) const {
    const Lines& table = lines();
    const uint32_t from = table.starts[line];
    // Most lines hold no wide character even in a file that has some: a
    // byte is a unit there, and neither search is needed.
    if (ascii_line(table, line)) return offset - from;
    return utf16_units_on_line(table, line, from, offset);
  }
  bool is_ascii() const { return lines().wide.empty(); }
  // Whether a zero-based line holds no character of two or more bytes (its
  // terminator counts: U+2028 and U+2029 are such characters).
  bool is_ascii_line(uint32_t line) const { return ascii_line(lines(), line); }

  // The text between two positions of this file; none when the span does
  // not lie within it.
  std::optional<std::string_view> slice(SourceSpan span) const;

 private:
  // A character of two or more bytes: where it starts, its length in bytes
  // and in UTF-16 units, and how many more bytes than units the wide
  // characters before it have in all. Kept so that a UTF-16 column is two
  // searches and a subtraction, however many wide characters its line has
  // (a minified file is one long line).
  struct Wide {
    uint32_t offset;
    uint8_t bytes;
    uint8_t units;
    uint32_t excess_before;
  };
  struct Lines {
    std::vector<uint32_t> starts;
    std::vector<Wide> wide;
    // For each line, and once more for the end of the text, the index in
    // `wide` of the first wide character at or after the line's start: a
    // line's wide characters are those between its entry and the next.
    // Empty when `wide` is.
    std::vector<uint32_t> wide_from;
  };
  // The file's lines, found on the first call. Threads that ask together
  // may each find them; one table is kept and the others dropped.
  class LazyLines {
   public:
    LazyLines() = default;
    // A copy finds its own (the text is the same, shared).
    LazyLines(const LazyLines&) {}
    LazyLines(LazyLines&& other) noexcept
        : table_(other.table_.exchange(nullptr, std::memory_order_relaxed)) {}
    LazyLines& operator=(LazyLines other) noexcept {
      delete table_.exchange(other.table_.exchange(nullptr, std::memory_order_relaxed),
                             std::memory_order_relaxed);
      return *this;
    }
    ~LazyLines() { delete table_.load(std::memory_order_relaxed); }

    const Lines& get(std::string_view text) const {
      if (const Lines* table = table_.load(std::memory_order_acquire)) return *table;
      return publish(text);
    }

   private:
    const Lines& publish(std::string_view text) const;
    mutable std::atomic<const Lines*> table_{nullptr};
  };

  const Lines& lines() const { return lines_.get(text_.view()); }
  static bool ascii_line(const Lines& table, uint32_t line) {
    return table.wide.empty() || table.wide_from[line] == table.wide_from[line + 1];
  }
  // UTF-16 units from a line's start `from` to `to` on that line, for a
  // line that holds wide characters.
  static uint32_t utf16_units_on_line(const Lines& table, uint32_t line, uint32_t from,
                                      uint32_t to);

  FileName name_;
  SharedStr text_;
  BytePosition start_;
  LazyLines lines_;
};

using SourceFile = std::shared_ptr<const SourceFileEntry>;

// A position resolved to its file.
struct SourceLocation {
  SourceFile file;
  uint32_t line = 0;          // zero-based
  uint32_t column = 0;        // zero-based, in bytes
  uint32_t column_utf16 = 0;  // zero-based, in UTF-16 code units
  uint32_t line_number() const { return line + 1; }
};

// How a registry reads files from disk. The default reads the bytes as they
// are and requires UTF-8; the driver installs one that preprocesses.
class FileLoader {
 public:
  virtual ~FileLoader() = default;
  // True when the file system reports the path (a directory counts).
  virtual bool file_exists(std::string_view path) const;
  // An absolute path is returned as it is; a relative one is joined to the
  // current directory (none when that is unknown). Not normalized.
  virtual std::optional<std::string> abs_path(std::string_view path) const;
  // The file's text. A failure's message is the system's description.
  virtual kuv_common::Result<std::string> read_file(std::string_view path) const;
};

class SourceRegistry {
 public:
  // Positions from here up are reserved and never denote source text.
  static constexpr uint32_t kReservedStart = BytePosition::kReservedStart;

  // `space_end` bounds the position space: every position of every file is
  // below it. Smaller bounds exist for testing the exhaustion path.
  explicit SourceRegistry(std::shared_ptr<const FileLoader> loader = nullptr,
                          uint32_t space_end = kReservedStart);
  static std::shared_ptr<SourceRegistry> create(std::shared_ptr<const FileLoader> loader = nullptr,
                                                uint32_t space_end = kReservedStart);

  SourceRegistry(const SourceRegistry&) = delete;
  SourceRegistry& operator=(const SourceRegistry&) = delete;
  ~SourceRegistry();

  // Registers a text under a name and gives it the lowest free range that
  // holds it. Fails when the text no longer fits in the position space, or
  // when a real file name is reserved.
  kuv_common::Result<SourceFile> add_file(FileName name, SharedStr text);
  kuv_common::Result<SourceFile> add_file(FileName name, std::string_view text) {
    return add_file(std::move(name), SharedStr(text));
  }
  // Reads a file through the loader and registers it under its path as given.
  kuv_common::Result<SourceFile> load_file(std::string_view path);
  // Takes a file out of the registry and frees its range for later files.
  // Its positions then no longer find it (they may find a later file), so
  // only the owner of the file releases it, once nothing looks up its
  // positions any more; holders of the entry keep its text and lines.
  // Releasing a file that is not registered does nothing.
  void release(const SourceFile& file);

  const FileLoader& loader() const { return *loader_; }

  // The file that owns a position; none for the dummy position, for gaps
  // between files and for positions past the last file.
  SourceFile lookup_file(BytePosition pos) const;
  std::optional<SourceLocation> lookup(BytePosition pos) const;
  // "<file>:<line>:<column>" (both from 1, the column in bytes), the way
  // failures that are no syntax error say where in the source they arose;
  // none where lookup finds nothing.
  std::optional<std::string> position_text(BytePosition pos) const;
  // The source text of a span that lies within one file. The view stays
  // valid while the file stays registered.
  std::optional<std::string_view> span_to_snippet(SourceSpan span) const;

  // The files registered now.
  size_t file_count() const;
  // A snapshot of the files registered now, in position order.
  std::vector<SourceFile> files() const;
  // The first free position: where the next file goes when it fits there.
  BytePosition next_start() const;

 private:
  std::shared_ptr<const FileLoader> loader_;
  uint32_t space_end_;
  mutable std::shared_mutex mutex_;
  std::map<uint32_t, SourceFile> files_;  // by start position; guarded by mutex_
  // Free ranges of positions, [start, end) by start, never adjacent to each
  // other; guarded by mutex_. A file of n bytes takes n + 1 positions: its
  // end-of-input position is its alone.
  std::map<uint64_t, uint64_t> free_;
};

// "<text> (<file>:<line>:<column>)": how a request refuses a program at a
// place of its source; the text alone where the registry knows no place.
std::string said_at(const SourceRegistry& registry, std::string text, BytePosition at);

}  // namespace kuv_common
