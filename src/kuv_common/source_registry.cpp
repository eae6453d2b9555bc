#include "kuv_common/source_registry.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kuv_common/source_input.hpp"

namespace kuv_common {

bool is_reserved_file_name(std::string_view name) { return !name.empty() && name.back() == '>'; }

// ---------------------------------------------------------------------------
// SourceFileEntry

SourceFileEntry::SourceFileEntry(FileName name, SharedStr text, BytePosition start)
    : name_(std::move(name)), text_(std::move(text)), start_(start) {}

const SourceFileEntry::Lines& SourceFileEntry::LazyLines::publish(std::string_view s) const {
  auto* table = new Lines;
  std::vector<uint32_t>& starts = table->starts;
  starts.push_back(0);
  for (size_t i = 0; i < s.size();) {
#if defined(__SSE2__)
    // Sixteen bytes a step. Most of a text is ASCII with LF line ends: a
    // block that holds nothing else has its line starts taken from its LF
    // bits; the first byte of a block that needs more (CR, a byte above
    // 0x7F) is left to the byte-wise step below.
    const __m128i lf_byte = _mm_set1_epi8('\n'), cr_byte = _mm_set1_epi8('\r');
    while (i + 16 <= s.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf_byte)));
      const unsigned other = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr_byte), v)));
      if (other != 0) {
        // The LFs before the first other byte are taken here too.
        const unsigned first = static_cast<unsigned>(__builtin_ctz(other));
        for (lf &= (1u << first) - 1; lf != 0; lf &= lf - 1) {
          starts.push_back(static_cast<uint32_t>(i + static_cast<size_t>(__builtin_ctz(lf)) + 1));
        }
        i += first;
        break;
      }
      for (; lf != 0; lf &= lf - 1) {
        starts.push_back(static_cast<uint32_t>(i + static_cast<size_t>(__builtin_ctz(lf)) + 1));
      }
      i += 16;
    }
#endif
    // Runs of ASCII without line ends go eight bytes a step: no byte of a
    // word is a line end or above 0x7F.
    for (uint64_t w; i + 8 <= s.size(); i += 8) {
      std::memcpy(&w, s.data() + i, 8);
      constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
      const uint64_t lf = w ^ (kOnes * '\n'), cr = w ^ (kOnes * '\r');
      if (((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr) | w) & kHighs) != 0) break;
    }
    if (i >= s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      starts.push_back(static_cast<uint32_t>(i + 1));
      ++i;
    } else if (c == '\r') {
      size_t next = (i + 1 < s.size() && s[i + 1] == '\n') ? i + 2 : i + 1;
      starts.push_back(static_cast<uint32_t>(next));
      i = next;
    } else if (c < 0x80) {
      ++i;
    } else {
      const Utf8Char d = decode_utf8(s, i);
      if (!d.ok) {
        // A stray byte counts as one character of one unit, as the
        // replacement character it stands for would.
        ++i;
        continue;
      }
      const size_t len = d.len;
      const uint32_t excess_before =
          table->wide.empty() ? 0
                              : table->wide.back().excess_before + table->wide.back().bytes -
                                    table->wide.back().units;
      table->wide.push_back(Wide{static_cast<uint32_t>(i), static_cast<uint8_t>(len),
                                 static_cast<uint8_t>(len == 4 ? 2 : 1), excess_before});
      if (d.c == 0x2028 || d.c == 0x2029) starts.push_back(static_cast<uint32_t>(i + 3));
      i += len;
    }
  }
  if (!table->wide.empty()) {
    // One pass over lines and wide characters together: each line's first
    // wide character is the first not before its start.
    std::vector<uint32_t>& from = table->wide_from;
    from.reserve(starts.size() + 1);
    uint32_t w = 0;
    const auto wide_count = static_cast<uint32_t>(table->wide.size());
    for (const uint32_t start : starts) {
      while (w < wide_count && table->wide[w].offset < start) ++w;
      from.push_back(w);
    }
    from.push_back(wide_count);
  }
  const Lines* expected = nullptr;
  if (table_.compare_exchange_strong(expected, table, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
    return *table;
  }
  delete table;  // another thread's table came first
  return *expected;
}

uint32_t SourceFileEntry::line_of_offset(uint32_t offset) const {
  // The last line start that is <= offset.
  const std::vector<uint32_t>& starts = lines().starts;
  auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  return static_cast<uint32_t>(it - starts.begin() - 1);
}

std::string_view SourceFileEntry::line_text(uint32_t line) const {
  const std::vector<uint32_t>& starts = lines().starts;
  if (line >= starts.size()) return {};
  std::string_view s = text_.view();
  size_t begin = starts[line];
  size_t end = line + 1 < starts.size() ? starts[line + 1] : s.size();
  std::string_view text = s.substr(begin, end - begin);
  // Strip the terminator that ended this line.
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with('\n') || text.ends_with('\r')) {
    text.remove_suffix(1);
  } else if (text.ends_with("\xE2\x80\xA8") || text.ends_with("\xE2\x80\xA9")) {
    text.remove_suffix(3);
  }
  return text;
}

uint32_t SourceFileEntry::byte_column(uint32_t offset) const {
  offset = std::min<uint32_t>(offset, static_cast<uint32_t>(text_.size()));
  return offset - lines().starts[line_of_offset(offset)];
}

uint32_t SourceFileEntry::utf16_units_on_line(const Lines& table, uint32_t line, uint32_t from,
                                              uint32_t to) {
  const auto line_begin = table.wide.begin() + table.wide_from[line];
  const auto line_end = table.wide.begin() + table.wide_from[line + 1];
  const auto by_offset = [](const Wide& w, uint32_t off) { return w.offset < off; };
  const auto end = std::lower_bound(line_begin, line_end, to, by_offset);
  if (line_begin == end) return to - from;
  // Every wide character in the range but the last lies whole before `to`;
  // the last counts whole once it starts before `to`, with the bytes it has
  // there.
  const Wide& last = *(end - 1);
  const int64_t excess = int64_t{last.excess_before} - line_begin->excess_before +
                         std::min<uint32_t>(last.bytes, to - last.offset) - last.units;
  return static_cast<uint32_t>(int64_t{to - from} - excess);
}

uint32_t SourceFileEntry::utf16_column(uint32_t offset) const {
  offset = std::min<uint32_t>(offset, static_cast<uint32_t>(text_.size()));
  return utf16_column_on_line(line_of_offset(offset), offset);
}

std::optional<std::string_view> SourceFileEntry::slice(SourceSpan span) const {
  if (!contains(span.lo) || !contains(span.hi)) return std::nullopt;
  uint32_t lo = offset_of(span.lo), hi = offset_of(span.hi);
  return text().substr(lo, hi - lo);
}

// ---------------------------------------------------------------------------
// FileLoader

bool FileLoader::file_exists(std::string_view path) const {
  struct stat st;
  return ::stat(std::string(path).c_str(), &st) == 0;
}

std::optional<std::string> FileLoader::abs_path(std::string_view path) const {
  if (path.starts_with('/')) return std::string(path);
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  if (!buffer.ends_with('/')) buffer += '/';
  buffer.append(path);
  return buffer;
}

kuv_common::Result<std::string> FileLoader::read_file(std::string_view path) const {
  auto input = SourceInput::open(path);
  if (!input) return kuv_common::fail(input.error().text(kuv_common::os_error_text));
  std::string text;
  text.reserve(static_cast<size_t>(input->size()));
  char buf[65536];
  while (true) {
    auto n = input->read(buf, sizeof buf);
    if (!n) return kuv_common::fail(n.error().text(kuv_common::os_error_text));
    if (*n == 0) break;
    text.append(buf, *n);
  }
  if (!is_valid_utf8(text)) return kuv_common::fail("stream did not contain valid UTF-8");
  return text;
}

// ---------------------------------------------------------------------------
// SourceRegistry

SourceRegistry::SourceRegistry(std::shared_ptr<const FileLoader> loader, uint32_t space_end)
    : loader_(loader ? std::move(loader) : std::make_shared<const FileLoader>()),
      space_end_(std::min(space_end, kReservedStart)) {
  // Position 0 is the dummy position.
  if (space_end_ > 1) free_.emplace(1, space_end_);
}

std::shared_ptr<SourceRegistry> SourceRegistry::create(std::shared_ptr<const FileLoader> loader,
                                                       uint32_t space_end) {
  return std::make_shared<SourceRegistry>(std::move(loader), space_end);
}

SourceRegistry::~SourceRegistry() = default;

kuv_common::Result<SourceFile> SourceRegistry::add_file(FileName name, SharedStr text) {
  if (name.is_real() && is_reserved_file_name(name.text())) {
    return kuv_common::fail("cannot register \"" + name.text() +
                            "\": file names ending with \">\" are reserved for synthetic sources");
  }
  const uint64_t need = uint64_t{text.size()} + 1;
  std::unique_lock lock(mutex_);
  auto range = std::find_if(free_.begin(), free_.end(),
                            [&](const auto& r) { return r.second - r.first >= need; });
  if (range == free_.end()) {
    return kuv_common::fail("cannot register \"" + name.text() + "\" (" +
                            std::to_string(text.size()) +
                            " bytes): the source position space is exhausted");
  }
  const uint64_t start = range->first, end = range->second;
  free_.erase(range);
  if (start + need < end) free_.emplace(start + need, end);
  auto entry = std::make_shared<const SourceFileEntry>(std::move(name), std::move(text),
                                                       BytePosition(static_cast<uint32_t>(start)));
  // A file nearly always lands past every file held (the space is taken
  // from its lowest free range, and released ranges join up again): then it
  // goes in after the last one without a walk down the tree, whose nodes
  // other threads' files have just written; under the lock that walk held
  // up every thread registering a file.
  const auto at = static_cast<uint32_t>(start);
  if (files_.empty() || files_.rbegin()->first < at) {
    files_.emplace_hint(files_.end(), at, entry);
  } else {
    files_.emplace(at, entry);
  }
  return SourceFile(std::move(entry));
}

void SourceRegistry::release(const SourceFile& file) {
  if (!file) return;
  std::unique_lock lock(mutex_);
  auto it = files_.find(file->start_pos().value);
  if (it == files_.end() || it->second != file) return;
  files_.erase(it);
  uint64_t start = file->start_pos().value, end = uint64_t{file->end_pos().value} + 1;
  // Joined with the free ranges on either side.
  auto next = free_.lower_bound(start);
  if (next != free_.end() && next->first == end) {
    end = next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->second == start) {
      prev->second = end;
      return;
    }
  }
  free_.emplace(start, end);
}

kuv_common::Result<SourceFile> SourceRegistry::load_file(std::string_view path) {
  auto text = loader_->read_file(path);
  if (!text) return kuv_common::fail(std::move(text.error()));
  return add_file(FileName::real(std::string(path)), std::string_view(*text));
}

SourceFile SourceRegistry::lookup_file(BytePosition pos) const {
  if (pos.value == 0) return nullptr;
  std::shared_lock lock(mutex_);
  // The last file that starts at or before the position.
  auto it = files_.upper_bound(pos.value);
  if (it == files_.begin()) return nullptr;
  const SourceFile& file = std::prev(it)->second;
  return file->contains(pos) ? file : nullptr;
}

std::optional<SourceLocation> SourceRegistry::lookup(BytePosition pos) const {
  SourceFile file = lookup_file(pos);
  if (!file) return std::nullopt;
  uint32_t offset = file->offset_of(pos);
  uint32_t line = file->line_of_offset(offset);
  uint32_t line_start = file->line_starts()[line];
  SourceLocation loc;
  loc.line = line;
  loc.column = offset - line_start;
  loc.column_utf16 = file->utf16_column(offset);
  loc.file = std::move(file);
  return loc;
}

std::optional<std::string> SourceRegistry::position_text(BytePosition pos) const {
  const std::optional<SourceLocation> at = lookup(pos);
  if (!at) return std::nullopt;
  return at->file->name().text() + ":" + std::to_string(at->line_number()) + ":" +
         std::to_string(at->column + 1);
}

std::string said_at(const SourceRegistry& registry, std::string text, BytePosition at) {
  if (auto where = registry.position_text(at)) text += " (" + *where + ")";
  return text;
}

std::optional<std::string_view> SourceRegistry::span_to_snippet(SourceSpan span) const {
  SourceFile file = lookup_file(span.lo);
  if (!file) return std::nullopt;
  return file->slice(span);
}

size_t SourceRegistry::file_count() const {
  std::shared_lock lock(mutex_);
  return files_.size();
}

std::vector<SourceFile> SourceRegistry::files() const {
  std::shared_lock lock(mutex_);
  std::vector<SourceFile> out;
  out.reserve(files_.size());
  for (const auto& [start, file] : files_) out.push_back(file);
  return out;
}

BytePosition SourceRegistry::next_start() const {
  std::shared_lock lock(mutex_);
  uint64_t start = free_.empty() ? space_end_ : free_.begin()->first;
  return BytePosition(static_cast<uint32_t>(std::min<uint64_t>(start, UINT32_MAX)));
}

}  // namespace kuv_common
