/*
 * Checks the JSON source map built from a registry of source files, a list of positions and a
 * config. Each position pairs a byte position in the registry with an output line and column; the
 * config supplies source names, identifier names and the choice of embedded texts. The first tests
 * cover the number and string encoders, and the later ones compare whole maps or decode their
 * mappings. Fields in the mappings are differences from earlier segments, so one wrong value also
 * shifts those after it.
 */
#include "kuv_common/source_map.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using kuv_common::BytePosition;
using kuv_common::FileName;
using kuv_common::SourceFile;
using kuv_common::SourceMapConfig;
using kuv_common::SourceMapPosition;
using kuv_common::SourceRegistry;

// The value is doubled and its sign put in the low bit, then cut into groups of five bits, lowest
// first, with 32 added to each digit that has a successor. For 16 that is 32: the low group 0
// becomes digit 32, "g", and the remaining 1 is "B".
TEST(SourceMap, VlqDigits) {
  struct Case {
    int64_t value;
    const char* text;
  };
  const Case cases[] = {{0, "A"},  {1, "C"},   {-1, "D"},   {4, "I"},      {-4, "J"},
                        {15, "e"}, {16, "gB"}, {-16, "hB"}, {1000, "w+B"}, {-1000, "x+B"}};
  for (const auto& c : cases) {
    std::string out;
    kuv_common::append_vlq(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

// The surrounding quotes are part of what is appended. Control characters without a short escape
// take the four-digit form in lower-case hex.
TEST(SourceMap, JsonStrings) {
  struct Case {
    std::string_view text;
    const char* json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"l1\nl2\r\t", "\"l1\\nl2\\r\\t\""},
      {std::string_view("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},  // kept as UTF-8
  };
  for (const auto& c : cases) {
    std::string out;
    kuv_common::append_json_string(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

// A config whose answers the test sets through its two public fields before building a map.
class TestConfig : public SourceMapConfig {
 public:
  std::string file_name_to_source(const FileName& name) const override {
    return std::string("src/").append(name.text());
  }
  // Only an exact match has a name; a position one byte further into the same identifier has none.
  std::optional<std::string> name_for_bytepos(BytePosition pos) const override {
    auto it = names.find(pos.value);
    if (it == names.end()) return std::nullopt;
    return it->second;
  }
  // While inline_name is empty it matches none of the file names used here, so no text is
  // embedded.
  bool inline_sources_content(const FileName& name) const override {
    return name.text() == inline_name;
  }
  // Keyed by the position value within the whole registry, not by the offset in one file, so keys
  // must come from pos_at.
  std::map<uint32_t, std::string> names;
  std::string inline_name;
};

TEST(SourceMap, MappingsSourcesNamesAndContent) {
  SourceRegistry registry;
  SourceFile a = *registry.add_file(FileName::real("a.kuv"), "let x = 1;\nfoo(x);");
  SourceFile b = *registry.add_file(FileName::real("b.kuv"), "\xC3\xA9\xF0\x9F\x98\x80z");
  TestConfig config;
  config.names.emplace(a->pos_at(4).value, "x");
  // Only a.kuv is embedded. The entry for b.kuv is then null, which keeps the contents lined up
  // with the sources by index.
  config.inline_name = "a.kuv";

  std::vector<SourceMapPosition> positions = {
      {a->pos_at(0), 0, 0},    {a->pos_at(4), 0, 4},
      {BytePosition(0), 0, 7},  // the dummy position maps nothing
      {a->pos_at(11), 1, 2},    // "foo": source line 1, column 0
      {b->pos_at(6), 2, 0},     // "z": after é and 😀, UTF-16 column 3
  };
  auto map = kuv_common::build_source_map(registry, positions, config);
  ASSERT_TRUE(map.has_value()) << map.error().render();
  // Traced: "IAAIA" is output column +4, same source, same line, source column +4, name 0. After
  // ";" the output column restarts, so "EACJ" is column 2, source line +1, source column -4.
  // "ACDG" moves to the next source, one line back, column +3.
  EXPECT_EQ(*map,
            "{\"version\":3,\"sources\":[\"src/a.kuv\",\"src/b.kuv\"],"
            "\"sourcesContent\":[\"let x = 1;\\nfoo(x);\",null],"
            "\"names\":[\"x\"],"
            "\"mappings\":\"AAAA,IAAIA;EACJ;ACDG\"}");

  // Without embedded texts the key is absent; without positions nothing maps.
  config.inline_name.clear();
  // The config still names offset 4, but no position given here reaches it, so the names stay
  // empty; b.kuv is likewise not listed.
  auto plain = kuv_common::build_source_map(registry, {{a->pos_at(0), 0, 0}}, config);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain,
            "{\"version\":3,\"sources\":[\"src/a.kuv\"],\"names\":[],\"mappings\":\"AAAA\"}");
  auto empty = kuv_common::build_source_map(registry, {}, SourceMapConfig());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "{\"version\":3,\"sources\":[],\"names\":[],\"mappings\":\"\"}");
}

// The names of TestConfig, given as interned strings instead of text.
class InternedNamesConfig : public TestConfig {
 public:
  // The text lookup is inherited and reads the same table, so both lookups agree on every
  // position.
  bool interns_names() const override { return true; }
  std::optional<kuv_common::InternedStr> interned_name_for_bytepos(BytePosition pos) const override {
    auto it = names.find(pos.value);
    if (it == names.end()) return std::nullopt;
    return kuv_common::InternedStr(it->second);
  }
};

// Names are numbered by first appearance and written as differences: for a, b, a the last fields
// are "A" (0), "C" (+1) and "D" (-1). A position without a name has four fields and leaves the
// last name number as it was, so an "a" after it is again "A".
TEST(SourceMap, InternedNamesAreNumberedAsNamesGivenAsText) {
  // The names at offsets 0, 2, 4, ... of one line, in mapping order; "" for
  // a position without a name.
  struct Case {
    std::vector<std::string> names;
    const char* names_json;
    const char* mappings;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, "[\"a\",\"b\",\"c\"]", "AAAAA,EAAEC,EAAEC"},
      {{"a", "b", "a", "b", "a"}, "[\"a\",\"b\"]", "AAAAA,EAAEC,EAAED,EAAEC,EAAED"},
      {{"", "a", "", "a", "c"}, "[\"a\",\"c\"]", "AAAA,EAAEA,EAAE,EAAEA,EAAEC"},
      {{"\xC3\xA9t\xC3\xA9", "q\"uote", "\xC3\xA9t\xC3\xA9"},
       "[\"\xC3\xA9t\xC3\xA9\",\"q\\\"uote\"]",
       "AAAAA,EAAEC,EAAED"},
  };
  for (const Case& c : cases) {
    SourceRegistry registry;
    SourceFile file = *registry.add_file(FileName::real("n.kuv"), std::string(20, 'x'));
    TestConfig as_text;
    InternedNamesConfig interned;
    std::vector<SourceMapPosition> positions;
    for (uint32_t i = 0; i < c.names.size(); ++i) {
      // Source offset and output column both advance by 2, which is the "E" in the first and
      // fourth fields. The highest offset is 8, well inside the 20 bytes of the file.
      const BytePosition pos = file->pos_at(2 * i);
      positions.push_back({pos, 0, 2 * i});
      // No entry is stored, so the lookups return nullopt. An entry holding "" would be a real
      // name, numbered like the others.
      if (c.names[i].empty()) continue;
      as_text.names.emplace(pos.value, c.names[i]);
      interned.names.emplace(pos.value, c.names[i]);
    }
    const std::string expected = std::string("{\"version\":3,\"sources\":[\"src/n.kuv\"],\"names\":") +
                                 c.names_json + ",\"mappings\":\"" + c.mappings + "\"}";
    auto from_text = kuv_common::build_source_map(registry, positions, as_text);
    auto from_interned = kuv_common::build_source_map(registry, positions, interned);
    ASSERT_TRUE(from_text.has_value() && from_interned.has_value());
    // Each map is held against the written-out text, not just against the other, so an error
    // common to both would show.
    EXPECT_EQ(*from_text, expected);
    EXPECT_EQ(*from_interned, expected);
  }
}

TEST(SourceMap, OutputOrderAndBlankOutputLines) {
  SourceRegistry registry;
  SourceFile a = *registry.add_file(FileName::real("a.kuv"), "abcdef");
  // Recorded out of output order; line 1 of the output has no mapping.
  std::vector<SourceMapPosition> positions = {
      {a->pos_at(3), 2, 5},
      {a->pos_at(1), 0, 1},
  };
  // The positions must come out sorted by output place. "CAAC" is column 1 from source column 1;
  // two ";" pass over the blank line; "KAAE" is column 5 with source column +2.
  auto map = kuv_common::build_source_map(registry, positions, SourceMapConfig());
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(*map,
            "{\"version\":3,\"sources\":[\"a.kuv\"],\"names\":[],\"mappings\":\"CAAC;;KAAE\"}");
}

// A mapping's source column counts UTF-16 units from the start of its own
// line, in files of ASCII and in files with wider characters.
TEST(SourceMap, SourceColumnsAreUtf16UnitsFromTheLineStart) {
  const std::string e = "\xC3\xA9";             // one unit
  const std::string face = "\xF0\x9F\x98\x80";  // a pair of units
  const struct {
    std::string text;
    // Counted in bytes, while the expected column counts UTF-16 units: in the third case byte 7
    // follows 1 + 1 + 2 units, so the column is 4, "I".
    uint32_t offset;
    const char* segment;  // output place 0:0, source 0: line and column
  } cases[] = {
      {"ab\ncd", 4, "AACC"},                  // ASCII, second line
      {e + "\nxy", 4, "AACC"},                // a wide character on the line before
      {"a" + e + face + "b", 7, "AAAI"},      // two wide characters before
      {e + "\n" + face + "b\nc", 7, "AACE"},  // the line's own wide character only
      {e + "\n" + face + "b\nc", 9, "AAEA"},
  };
  for (const auto& c : cases) {
    // A new registry and a single mapping per case make the differences start from zero, so the
    // segment shows the line and column themselves.
    SourceRegistry registry;
    SourceFile file = *registry.add_file(FileName::real("a.kuv"), c.text);
    auto map =
        kuv_common::build_source_map(registry, {{file->pos_at(c.offset), 0, 0}}, SourceMapConfig());
    ASSERT_TRUE(map.has_value()) << c.text;
    EXPECT_EQ(*map,
              std::string("{\"version\":3,\"sources\":[\"a.kuv\"],\"names\":[],\"mappings\":\"") +
                  c.segment + "\"}")
        << c.text << " at " << c.offset;
  }
}

TEST(SourceMap, ManyInternedNamesMetAgainOutOfOrder) {
  // More distinct names than a map keeps at hand, the empty name among
  // them, each met several times in a scrambled order: numbered as the
  // same names given as text are.
  std::vector<std::string> distinct = {""};
  for (int i = 0; i < 1500; ++i) distinct.push_back("name" + std::to_string(i));
  SourceRegistry registry;
  SourceFile file = *registry.add_file(FileName::real("n.kuv"), std::string(20000, 'x'));
  TestConfig as_text;
  InternedNamesConfig interned;
  std::vector<SourceMapPosition> positions;
  for (uint32_t i = 0; i < 6000; ++i) {
    const BytePosition pos = file->pos_at(3 * i);
    positions.push_back({pos, i / 50, i % 50});
    // 7919 and the 1501 names have no common factor, so each run of 1501 steps meets every name
    // once, and 6000 steps meet each at least three times. Step 0 picks the empty name, which
    // therefore gets number 0.
    const std::string& name = distinct[(i * 7919u) % distinct.size()];
    as_text.names.emplace(pos.value, name);
    interned.names.emplace(pos.value, name);
  }
  auto from_text = kuv_common::build_source_map(registry, positions, as_text);
  auto from_interned = kuv_common::build_source_map(registry, positions, interned);
  ASSERT_TRUE(from_text.has_value() && from_interned.has_value());
  EXPECT_NE(from_text->find("\"names\":[\"\","), std::string::npos) << "the empty name comes first";
  EXPECT_EQ(*from_interned, *from_text);
}

// The segments of a map's "mappings", decoded: output line, output column,
// source line and source column of each, all absolute.
std::vector<std::array<int64_t, 4>> decode_mappings(std::string_view map) {
  // The map must contain this key. The digits and separators include no quote, so the next quote
  // ends the mappings.
  const std::string_view key = "\"mappings\":\"";
  std::string_view text = map.substr(map.find(key) + key.size());
  text = text.substr(0, text.find('"'));
  const std::string_view digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::array<int64_t, 4>> out;
  // Running totals of output column, source, source line, source column and name. They carry over
  // from segment to segment, since the text holds only differences.
  int64_t line = 0, fields[5] = {0, 0, 0, 0, 0};
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ';') {
      ++line;
      // Only the output column restarts on a new output line; the other totals go on.
      fields[0] = 0;
      ++i;
      continue;
    }
    if (text[i] == ',') ++i;
    for (int field = 0; i < text.size() && text[i] != ',' && text[i] != ';'; ++field) {
      uint64_t value = 0;
      for (int shift = 0;; shift += 5) {
        const auto digit = static_cast<uint64_t>(digits.find(text[i++]));
        // Each digit adds five bits, lowest first, and bit 0x20 says that another follows. "gB"
        // gives 0, then 1 << 5, so 32.
        value |= (digit & 0x1F) << shift;
        if ((digit & 0x20) == 0) break;
      }
      // The low bit is the sign and the rest the amount: 32 becomes 16, and 3 becomes -1.
      fields[field] += (value & 1) ? -static_cast<int64_t>(value >> 1) : static_cast<int64_t>(value >> 1);
    }
    out.push_back({line, fields[0], fields[2], fields[3]});
  }
  return out;
}

TEST(SourceMap, MappingsLongerThanTheRoomFirstMadeForThem) {
  // The mappings text is given room for short segments at first: segments
  // of large values and runs of blank output lines outgrow it, and every
  // segment must come through whole.
  std::string source;
  for (int i = 0; i < 2000; ++i) source += "line " + std::to_string(i) + "\n";
  SourceRegistry registry;
  SourceFile file = *registry.add_file(FileName::real("a.kuv"), source);
  const std::vector<uint32_t>& starts = file->line_starts();
  struct Case {
    const char* what;
    uint32_t count, line_step, column_step, source_step;
  };
  // The largest column is 499 * 4000000 = 1996000000, which still fits in 32 bits; keep that in
  // mind when raising a count or step. A column step of 4000000 takes five digits.
  const Case cases[] = {
      {"one place after many blank lines", 1, 100000, 0, 1},
      {"wide output columns on one line", 500, 0, 4000000, 3},
      {"every mapping on a line far below the last", 200, 5000, 7, 1},
      {"many short segments", 3000, 0, 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<SourceMapPosition> positions;
    std::vector<std::array<int64_t, 4>> expected;
    for (uint32_t k = 0; k < c.count; ++k) {
      const uint32_t line = (k + 1) * c.line_step, column = k * c.column_step;
      // The last line start is left out, because one after the final newline would have no text at
      // +2. When k runs past the lines, the source line returns to 0, which gives a large negative
      // difference.
      const uint32_t source_line = (k * c.source_step) % (starts.size() - 1);
      positions.push_back({file->pos_at(starts[source_line] + 2), line, column});
      expected.push_back({line, column, source_line, 2});
    }
    auto map = kuv_common::build_source_map(registry, positions, SourceMapConfig());
    ASSERT_TRUE(map.has_value()) << c.what;
    // The decoder ignores what follows the mappings, so the closing quote and brace are checked
    // separately.
    EXPECT_TRUE(map->ends_with("\"}")) << c.what;
    EXPECT_EQ(decode_mappings(*map), expected) << c.what;
  }
}

// The byte 0xFF cannot occur in UTF-8. The registry takes the text, and the error comes from
// building the map with that text embedded, with one cause attached.
TEST(SourceMap, EmbeddedTextThatIsNotUtf8FailsTheMap) {
  SourceRegistry registry;
  SourceFile bad = *registry.add_file(FileName::real("bad.kuv"), "x = '\xFF'");
  TestConfig config;
  config.inline_name = "bad.kuv";
  auto map = kuv_common::build_source_map(registry, {{bad->pos_at(0), 0, 0}}, config);
  ASSERT_FALSE(map.has_value());
  EXPECT_EQ(map.error().message(), "source map is not utf-8");
  EXPECT_EQ(map.error().causes().size(), 1u);
}

}  // namespace
