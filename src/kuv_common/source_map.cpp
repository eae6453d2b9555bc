#include "kuv_common/source_map.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <unordered_map>

namespace kuv_common {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The most digits one value takes: the sign bit and 64 value bits, five a digit.
constexpr size_t kVlqMax = 13;

// Writes the base64 VLQ digits of `value` at `out`; returns the end.
inline char* write_vlq(char* out, int64_t value) {
  // The sign goes into the lowest bit.
  uint64_t v = value < 0 ? ((static_cast<uint64_t>(-(value + 1)) + 1) << 1) | 1
                         : static_cast<uint64_t>(value) << 1;
  while (v > 0x1F) {
    *out++ = kBase64[(v & 0x1F) | 0x20];  // more digits follow
    v >>= 5;
  }
  *out++ = kBase64[v];
  return out;
}

}  // namespace

void append_vlq(std::string& out, int64_t value) {
  char digits[kVlqMax];
  out.append(digits, static_cast<size_t>(write_vlq(digits, value) - digits));
}

namespace {

struct Mapping {
  uint32_t gen_line, gen_column;
  uint32_t source, src_line, src_column;
  std::optional<uint32_t> name;
};

// Keeps the first index of each distinct text.
class IndexedTexts {
 public:
  uint32_t index_of(std::string text, bool* added = nullptr) {
    auto [it, inserted] = index_.try_emplace(text, static_cast<uint32_t>(texts_.size()));
    if (inserted) texts_.push_back(std::move(text));
    if (added) *added = inserted;
    return it->second;
  }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::unordered_map<std::string, uint32_t> index_;
  std::vector<std::string> texts_;
};

// Numbers the names of mappings in the order they are first met. A name
// is keyed by its text and that text's hash: an interned name brings both
// (its text stays alive as long as the config that gave it), so it is
// neither copied nor hashed again; a name given as text is kept here and
// hashed once.
class IndexedNames {
 public:
  uint32_t index_of(InternedStr name) {
    // A file names the same few identifiers again and again: the name last
    // met in the slot of its hash is known by its text's address, without
    // a look in the table.
    const std::string_view text = name.view();
    Recent& slot = recent_[name.hash() & (kRecent - 1)];
    if (slot.data == text.data() && slot.size == text.size()) return slot.index;
    const uint32_t index = index_of(text, name.hash());
    slot = Recent{text.data(), text.size(), index};
    return index;
  }
  uint32_t index_of(std::string text) {
    const size_t hash = std::hash<std::string_view>{}(text);
    if (auto it = index_.find(Key{text, hash}); it != index_.end()) return it->second;
    return index_of(owned_.emplace_back(std::move(text)), hash);
  }
  const std::vector<std::string_view>& texts() const { return texts_; }

 private:
  struct Key {
    std::string_view text;
    size_t hash;
    bool operator==(const Key& other) const {
      // Interned names of one text share it.
      return text.data() == other.text.data() ? text.size() == other.text.size()
                                              : text == other.text;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const { return key.hash; }
  };

  uint32_t index_of(std::string_view text, size_t hash) {
    auto [it, inserted] = index_.try_emplace(Key{text, hash}, static_cast<uint32_t>(texts_.size()));
    if (inserted) texts_.push_back(text);
    return it->second;
  }

  // An empty slot holds an address no name's text has (an empty text may
  // have none at all).
  static constexpr char kNoText = 0;
  struct Recent {
    const char* data = &kNoText;
    size_t size = 0;
    uint32_t index = 0;
  };
  static constexpr size_t kRecent = 256;

  std::unordered_map<Key, uint32_t, KeyHash> index_;
  std::vector<std::string_view> texts_;
  std::array<Recent, kRecent> recent_{};
  std::deque<std::string> owned_;  // the names given as text; a deque keeps them in place
};

// Turns recorded positions into mappings, numbering sources and names in
// the order they are first met.
class Resolver {
 public:
  Resolver(const SourceRegistry& registry, const SourceMapConfig& config)
      : registry_(registry), config_(config), interned_names_(config.interns_names()) {}

  // None for a position outside every file (the dummy position, reserved
  // positions).
  std::optional<Mapping> resolve(const SourceMapPosition& p) {
    if (p.pos.value == 0 || p.pos.value >= SourceRegistry::kReservedStart) return std::nullopt;
    // Consecutive positions are mostly in one file: its lookup and its
    // source's name are reused until a position leaves it.
    if (!last_ || !last_->contains(p.pos)) {
      SourceFile file = registry_.lookup_file(p.pos);
      if (!file) return std::nullopt;
      last_ = std::move(file);
      bool added = false;
      source_ = sources_.index_of(config_.file_name_to_source(last_->name()), &added);
      if (added) {
        contents_.emplace_back();
        if (config_.inline_sources_content(last_->name())) {
          contents_.back() = last_;
          any_content_ = true;
        }
      }
    }
    const SourceFileEntry& file = *last_;
    const uint32_t offset = file.offset_of(p.pos);
    // Positions come mostly in source order too: the line of the previous
    // one and the line after it are tried before a search.
    const std::vector<uint32_t>& starts = file.line_starts();
    const auto holds = [&](uint32_t line) {
      return line < starts.size() && starts[line] <= offset &&
             (line + 1 == starts.size() || offset < starts[line + 1]);
    };
    const uint32_t line = holds(line_)       ? line_
                          : holds(line_ + 1) ? line_ + 1
                                             : file.line_of_offset(offset);
    line_ = line;
    // On a line of ASCII a byte is a unit: the column needs no search.
    const uint32_t column = file.utf16_column_on_line(line, offset);
    Mapping m{p.line, p.column, source_, line, column, std::nullopt};
    if (interned_names_) {
      if (auto name = config_.interned_name_for_bytepos(p.pos)) m.name = names_.index_of(*name);
    } else if (auto name = config_.name_for_bytepos(p.pos)) {
      m.name = names_.index_of(std::move(*name));
    }
    return m;
  }

  // The map's text up to its mappings: version, sources, their contents
  // when some are embedded, and names.
  std::string head() const {
    std::string out = "{\"version\":3,\"sources\":[";
    for (size_t i = 0; i < sources_.texts().size(); ++i) {
      if (i) out += ',';
      append_json_string(out, sources_.texts()[i]);
    }
    out += ']';
    if (any_content_) {
      out += ",\"sourcesContent\":[";
      for (size_t i = 0; i < contents_.size(); ++i) {
        if (i) out += ',';
        if (contents_[i])
          append_json_string(out, (*contents_[i])->text());
        else
          out += "null";
      }
      out += ']';
    }
    out += ",\"names\":[";
    for (size_t i = 0; i < names_.texts().size(); ++i) {
      if (i) out += ',';
      append_json_string(out, names_.texts()[i]);
    }
    out += "],\"mappings\":\"";
    return out;
  }

 private:
  const SourceRegistry& registry_;
  const SourceMapConfig& config_;
  const bool interned_names_;
  IndexedTexts sources_;
  IndexedNames names_;
  std::vector<std::optional<SourceFile>> contents_;  // per source: the file whose text is embedded
  bool any_content_ = false;
  SourceFile last_;
  uint32_t source_ = 0;
  uint32_t line_ = 0;  // the line of the previous position, in `last_`
};

// The "mappings" text, segment by segment in output order. Every field but
// the output column is relative to the previous segment of the whole map;
// the output column restarts on each output line.
//
// Segments are written straight into the text's buffer, which is kept
// longer than what is written and cut to it by `finish`: appending each
// one cost a length check and a copy of a few bytes per mapping, a tenth
// of the map's instructions.
class MappingsWriter {
 public:
  // `expected` is how many mappings are likely: room for them is made at once.
  MappingsWriter(std::string& out, size_t expected) : out_(out) { grow(expected * 8 + 16); }

  void add(const Mapping& m) {
    if (line_ < m.gen_line) {
      const size_t breaks = m.gen_line - line_;
      std::memset(room(breaks), ';', breaks);
      used_ += breaks;
      line_ = m.gen_line;
      prev_column_ = 0;
      first_in_line_ = true;
    }
    char* const segment = room(kSegmentMax);
    char* end = segment;
    if (!first_in_line_) *end++ = ',';
    first_in_line_ = false;
    end = write_vlq(end, int64_t{m.gen_column} - prev_column_);
    end = write_vlq(end, int64_t{m.source} - prev_source_);
    end = write_vlq(end, int64_t{m.src_line} - prev_src_line_);
    end = write_vlq(end, int64_t{m.src_column} - prev_src_column_);
    prev_column_ = m.gen_column;
    prev_source_ = m.source;
    prev_src_line_ = m.src_line;
    prev_src_column_ = m.src_column;
    if (m.name) {
      end = write_vlq(end, int64_t{*m.name} - prev_name_);
      prev_name_ = *m.name;
    }
    used_ += static_cast<size_t>(end - segment);
  }

  // Cuts the text to what was written.
  void finish() { out_.resize(used_); }

 private:
  // A separator and five fields.
  static constexpr size_t kSegmentMax = 1 + 5 * kVlqMax;

  // Where the next `n` bytes go, with room for them.
  char* room(size_t n) {
    if (out_.size() - used_ < n) grow(std::max(out_.size() * 2, used_ + n));
    return out_.data() + used_;
  }
  // Lengthens the buffer without filling it, keeping what is written: every
  // byte up to `used_` is written before it is read, and those past it are
  // cut by `finish`.
  void grow(size_t size) {
    out_.resize(used_);
    out_.resize_and_overwrite(size, [](char*, size_t n) { return n; });
  }

  std::string& out_;
  size_t used_ = 0;
  uint32_t line_ = 0;
  int64_t prev_column_ = 0, prev_source_ = 0, prev_src_line_ = 0, prev_src_column_ = 0,
          prev_name_ = 0;
  bool first_in_line_ = true;
};

}  // namespace

kuv_common::Result<std::string> build_source_map(const SourceRegistry& registry,
                                                 const std::vector<SourceMapPosition>& positions,
                                                 const SourceMapConfig& config) {
  Resolver resolver(registry, config);
  std::string mappings;
  MappingsWriter writer(mappings, positions.size());
  // A writer records positions as it goes, so they nearly always arrive in
  // output order already: each is then written as it is resolved, without
  // a table of them all. Otherwise the resolved mappings are put in output
  // order first, those of one output place in their recording order.
  const auto in_output_order = [](const SourceMapPosition& a, const SourceMapPosition& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  };
  if (std::is_sorted(positions.begin(), positions.end(), in_output_order)) {
    for (const SourceMapPosition& p : positions) {
      if (auto m = resolver.resolve(p)) writer.add(*m);
    }
  } else {
    std::vector<Mapping> all;
    all.reserve(positions.size());
    for (const SourceMapPosition& p : positions) {
      if (auto m = resolver.resolve(p)) all.push_back(*m);
    }
    std::stable_sort(all.begin(), all.end(), [](const Mapping& a, const Mapping& b) {
      return a.gen_line != b.gen_line ? a.gen_line < b.gen_line : a.gen_column < b.gen_column;
    });
    for (const Mapping& m : all) writer.add(m);
  }
  writer.finish();
  std::string out = resolver.head();
  // The mappings are base64 digits and separators: only the head can hold
  // text that is not UTF-8.
  if (!is_valid_utf8(out)) {
    return kuv_common::fail(kuv_common::Error("source map is not utf-8",
                                              {"invalid utf-8 sequence in the serialized map"}));
  }
  out.reserve(out.size() + mappings.size() + 2);
  out += mappings;
  out += "\"}";
  return out;
}

}  // namespace kuv_common
