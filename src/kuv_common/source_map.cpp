#include "kuv_common/source_map.hpp"

#include <algorithm>
#include <unordered_map>

namespace kuv_common {

void append_vlq(std::string& out, int64_t value) {
  static constexpr char kBase64[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The sign goes into the lowest bit.
  uint64_t v = value < 0 ? ((static_cast<uint64_t>(-(value + 1)) + 1) << 1) | 1
                         : static_cast<uint64_t>(value) << 1;
  do {
    unsigned digit = v & 0x1F;
    v >>= 5;
    if (v) digit |= 0x20;  // more digits follow
    out += kBase64[digit];
  } while (v);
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

}  // namespace

kuv::Result<std::string> build_source_map(const SourceRegistry& registry,
                                          const std::vector<SourceMapPosition>& positions,
                                          const SourceMapConfig& config) {
  IndexedTexts sources, names;
  std::vector<std::optional<SourceFile>> contents;  // per source: the file whose text is embedded
  bool any_content = false;
  std::vector<Mapping> mappings;
  mappings.reserve(positions.size());

  // Consecutive positions are mostly in one file: its lookup and its
  // source's name are reused until a position leaves it.
  SourceFile last;
  uint32_t source = 0;
  for (const SourceMapPosition& p : positions) {
    if (p.pos.value == 0 || p.pos.value >= SourceRegistry::kReservedStart) continue;
    if (!last || !last->contains(p.pos)) {
      SourceFile file = registry.lookup_file(p.pos);
      if (!file) continue;
      last = std::move(file);
      bool added = false;
      source = sources.index_of(config.file_name_to_source(last->name()), &added);
      if (added) {
        contents.emplace_back();
        if (config.inline_sources_content(last->name())) {
          contents.back() = last;
          any_content = true;
        }
      }
    }
    const SourceFileEntry& file = *last;
    uint32_t offset = file.offset_of(p.pos);
    Mapping m{p.line,      p.column, source, file.line_of_offset(offset), file.utf16_column(offset),
              std::nullopt};
    if (auto name = config.name_for_bytepos(p.pos)) m.name = names.index_of(std::move(*name));
    mappings.push_back(m);
  }
  auto output_order = [](const Mapping& a, const Mapping& b) {
    return a.gen_line != b.gen_line ? a.gen_line < b.gen_line : a.gen_column < b.gen_column;
  };
  // A writer records positions as it goes, so they nearly always arrive in
  // output order already; sorting is then a check.
  if (!std::is_sorted(mappings.begin(), mappings.end(), output_order)) {
    std::stable_sort(mappings.begin(), mappings.end(), output_order);
  }

  std::string out = "{\"version\":3,\"sources\":[";
  for (size_t i = 0; i < sources.texts().size(); ++i) {
    if (i) out += ',';
    append_json_string(out, sources.texts()[i]);
  }
  out += ']';
  if (any_content) {
    out += ",\"sourcesContent\":[";
    for (size_t i = 0; i < contents.size(); ++i) {
      if (i) out += ',';
      if (contents[i])
        append_json_string(out, (*contents[i])->text());
      else
        out += "null";
    }
    out += ']';
  }
  out += ",\"names\":[";
  for (size_t i = 0; i < names.texts().size(); ++i) {
    if (i) out += ',';
    append_json_string(out, names.texts()[i]);
  }
  out += "],\"mappings\":\"";
  // Every field but the output column is relative to the previous segment
  // of the whole map; the output column restarts on each output line.
  uint32_t line = 0;
  int64_t prev_column = 0, prev_source = 0, prev_src_line = 0, prev_src_column = 0, prev_name = 0;
  bool first_in_line = true;
  for (const Mapping& m : mappings) {
    while (line < m.gen_line) {
      out += ';';
      ++line;
      prev_column = 0;
      first_in_line = true;
    }
    if (!first_in_line) out += ',';
    first_in_line = false;
    append_vlq(out, int64_t{m.gen_column} - prev_column);
    append_vlq(out, int64_t{m.source} - prev_source);
    append_vlq(out, int64_t{m.src_line} - prev_src_line);
    append_vlq(out, int64_t{m.src_column} - prev_src_column);
    prev_column = m.gen_column;
    prev_source = m.source;
    prev_src_line = m.src_line;
    prev_src_column = m.src_column;
    if (m.name) {
      append_vlq(out, int64_t{*m.name} - prev_name);
      prev_name = *m.name;
    }
  }
  out += "\"}";
  if (!is_valid_utf8(out)) {
    return kuv::fail(
        kuv::Error("source map is not utf-8", {"invalid utf-8 sequence in the serialized map"}));
  }
  return out;
}

}  // namespace kuv_common
