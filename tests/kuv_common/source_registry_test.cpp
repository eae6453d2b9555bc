#include "kuv_common/source_registry.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using kuv_common::BytePosition;
using kuv_common::FileLoader;
using kuv_common::FileName;
using kuv_common::SourceFile;
using kuv_common::SourceRegistry;
using kuv_common::SourceSpan;

SourceFile add(SourceRegistry& registry, std::string name, std::string_view text) {
  auto file = registry.add_file(FileName::real(std::move(name)), text);
  EXPECT_TRUE(file.has_value()) << (file ? "" : file.error().render());
  return file ? *file : nullptr;
}

TEST(SourceRegistry, FilesGetDisjointRangesStartingAtOne) {
  SourceRegistry registry;
  SourceFile a = add(registry, "a.kuv", "abc");
  SourceFile empty = add(registry, "empty.kuv", "");
  SourceFile c = add(registry, "c.kuv", "xy");
  EXPECT_EQ(a->start_pos(), BytePosition(1));
  EXPECT_EQ(a->end_pos(), BytePosition(4));
  // One position of gap: a file's end-of-input position is its alone.
  EXPECT_EQ(empty->start_pos(), BytePosition(5));
  EXPECT_EQ(empty->end_pos(), BytePosition(5));
  EXPECT_EQ(c->start_pos(), BytePosition(6));
  EXPECT_EQ(registry.next_start(), BytePosition(9));

  struct Case {
    uint32_t pos;
    const SourceFile* owner;  // null: no file
  };
  const Case cases[] = {{0, nullptr}, {1, &a}, {3, &a},      {4, &a},        {5, &empty},
                        {6, &c},      {8, &c}, {9, nullptr}, {1000, nullptr}};
  for (const auto& k : cases) {
    SourceFile found = registry.lookup_file(BytePosition(k.pos));
    if (k.owner) {
      EXPECT_EQ(found, *k.owner) << k.pos;
    } else {
      EXPECT_EQ(found, nullptr) << k.pos;
    }
  }
  EXPECT_EQ(registry.file_count(), 3u);
  EXPECT_EQ(registry.files(), (std::vector<SourceFile>{a, empty, c}));
}

// "ab\n" "c\r\n" "d\r" "e<LS>" "f<PS>" then é (2 bytes), 中 (3 bytes),
// 😀 (4 bytes, two UTF-16 units) and x.
constexpr std::string_view kMixed =
    "ab\n"
    "c\r\n"
    "d\r"
    "e\xE2\x80\xA8"
    "f\xE2\x80\xA9"
    "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80x";

TEST(SourceRegistry, LineAndColumnLookups) {
  SourceRegistry registry;
  add(registry, "pad.kuv", "0123456789");  // so the file does not start at 1
  SourceFile file = add(registry, "mixed.kuv", kMixed);
  ASSERT_EQ(file->text().size(), 26u);
  EXPECT_EQ(file->line_starts(), (std::vector<uint32_t>{0, 3, 6, 8, 12, 16}));

  struct Case {
    uint32_t offset;
    uint32_t line, column, column_utf16;
  };
  const Case cases[] = {
      {0, 0, 0, 0},  {2, 0, 2, 2},                   // LF ends line 0
      {3, 1, 0, 0},  {4, 1, 1, 1},   {5, 1, 2, 2},   // CRLF is one break
      {6, 2, 0, 0},  {7, 2, 1, 1},                   // lone CR
      {8, 3, 0, 0},  {9, 3, 1, 1},                   // U+2028
      {12, 4, 0, 0}, {13, 4, 1, 1},                  // U+2029
      {16, 5, 0, 0}, {18, 5, 2, 1},  {21, 5, 5, 2},  // é and 中 are one unit each
      {25, 5, 9, 4}, {26, 5, 10, 5},                 // 😀 is two units; end of input
  };
  for (const auto& c : cases) {
    auto loc = registry.lookup(file->pos_at(c.offset));
    ASSERT_TRUE(loc.has_value()) << c.offset;
    EXPECT_EQ(loc->file, file) << c.offset;
    EXPECT_EQ(loc->line, c.line) << c.offset;
    EXPECT_EQ(loc->line_number(), c.line + 1) << c.offset;
    EXPECT_EQ(loc->column, c.column) << c.offset;
    EXPECT_EQ(loc->column_utf16, c.column_utf16) << c.offset;
  }
}

TEST(SourceFileEntry, LineTextsExcludeTheirTerminators) {
  SourceRegistry registry;
  SourceFile file = add(registry, "mixed.kuv", kMixed);
  const std::string_view lines[] = {"ab", "c", "d",
                                    "e",  "f", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80x"};
  ASSERT_EQ(file->line_count(), std::size(lines));
  for (uint32_t i = 0; i < std::size(lines); ++i) EXPECT_EQ(file->line_text(i), lines[i]) << i;
  EXPECT_EQ(file->line_text(99), "");

  // A trailing break opens one more, empty line; CR LF CR is two breaks.
  SourceFile tail = add(registry, "tail.kuv", "x\r\n\r");
  EXPECT_EQ(tail->line_starts(), (std::vector<uint32_t>{0, 3, 4}));
  EXPECT_EQ(registry.lookup(tail->end_pos())->line, 2u);
}

TEST(SourceFileEntry, BreaksAndWideCharactersAtEveryAlignment) {
  // Lines of every length up to twenty bytes, ending in each kind of break,
  // some with a wide character in them: breaks and wide characters fall at
  // every offset within and across eight-byte words. Line starts and UTF-16
  // columns are checked against a plain scan.
  const std::string breaks[] = {"\n", "\r\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9"};
  const std::string wides[] = {"", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
  std::string text;
  std::vector<uint32_t> starts = {0};
  std::vector<uint32_t> columns;  // UTF-16 column of every byte offset
  uint32_t column = 0;
  int k = 0;
  for (size_t len = 0; len <= 20; ++len) {
    for (const std::string& wide : wides) {
      for (size_t i = 0; i < len; ++i) {
        if (i == len / 2 && !wide.empty()) {
          for (size_t b = 0; b < wide.size(); ++b) columns.push_back(column);
          column += wide.size() == 4 ? 2 : 1;
          text += wide;
        }
        columns.push_back(column++);
        text += static_cast<char>('a' + i % 26);
      }
      const std::string& brk = breaks[k++ % std::size(breaks)];
      for (size_t b = 0; b < brk.size(); ++b) columns.push_back(column);
      text += brk;
      column = 0;
      starts.push_back(static_cast<uint32_t>(text.size()));
    }
  }
  SourceRegistry registry;
  SourceFile file = add(registry, "aligned.kuv", text);
  EXPECT_EQ(file->line_starts(), starts);
  for (uint32_t offset = 0; offset < text.size(); ++offset) {
    // Inside a break or a wide character only the start of it is asked.
    const auto c = static_cast<unsigned char>(text[offset]);
    if ((c & 0xC0) == 0x80 || (offset > 0 && text[offset - 1] == '\r' && c == '\n')) continue;
    ASSERT_EQ(file->utf16_column(offset), columns[offset]) << offset;
  }
}

// Line starts by the plainest scan there is: one byte at a time.
std::vector<uint32_t> plain_line_starts(std::string_view text) {
  std::vector<uint32_t> starts = {0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') {
      starts.push_back(static_cast<uint32_t>(i + 1));
    } else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {
      i += 2;
      starts.push_back(static_cast<uint32_t>(i + 1));
    }
  }
  return starts;
}

TEST(SourceFileEntry, LineStartsOfTextsDenseWithLineFeeds) {
  // Code is mostly short ASCII lines ending in LF: many line starts fall in
  // one sixteen-byte block, and a CR or a wide character may follow them in
  // the same block. Each text is also tried shifted by every amount up to a
  // block, so that every break falls at every place in a block.
  std::string blank_lines(40, '\n');
  std::string short_lines;
  for (int i = 0; i < 30; ++i) short_lines += std::string(static_cast<size_t>(i % 5), 'x') + "\n";
  const std::string cases[] = {
      blank_lines,
      short_lines,
      short_lines + "a\r\nb\rc\n" + short_lines,
      "ab\ncd\nef\xC3\xA9\ngh\n\n" + short_lines + "\xE2\x80\xA8z\n",
      "a\nb\n\r\n\r\r\n\n\xE2\x80\xA9\n" + blank_lines,
      short_lines + "no break at the end",
      short_lines + "ends in CR\r",
  };
  for (const std::string& text : cases) {
    for (size_t shift = 0; shift <= 16; ++shift) {
      const std::string shifted = std::string(shift, ' ') + text;
      SourceRegistry registry;
      SourceFile file = add(registry, "dense.kuv", shifted);
      ASSERT_EQ(file->line_starts(), plain_line_starts(shifted)) << "shift " << shift;
    }
  }
}

TEST(SourceFileEntry, ColumnsOnOneLongLineOfManyWideCharacters) {
  // A minified file is one line; every column of it, also inside a
  // character (which counts whole once it has started), against a plain
  // count, on lines before and after it too.
  const std::string wides[] = {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "x"};
  std::string text = "\xC3\xA9 first\n";
  const uint32_t line_start = static_cast<uint32_t>(text.size());
  std::vector<uint32_t> columns;  // of every byte offset of the long line
  uint32_t column = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string& w = wides[(i * 7 + i / 5) % std::size(wides)];
    const uint32_t units = w.size() == 4 ? 2 : 1;
    for (size_t b = 0; b < w.size(); ++b) columns.push_back(column + (b == 0 ? 0 : units));
    column += units;
    text += w;
  }
  columns.push_back(column);
  text += "\n\xE4\xB8\xAD last";
  SourceRegistry registry;
  SourceFile file = add(registry, "minified.kuv", text);
  ASSERT_EQ(file->line_count(), 3u);
  for (uint32_t k = 0; k < columns.size(); ++k) {
    ASSERT_EQ(file->utf16_column(line_start + k), columns[k]) << k;
  }
  EXPECT_EQ(file->utf16_column(2), 1u);  // after the first line's "\xC3\xA9"
  EXPECT_EQ(file->utf16_column(static_cast<uint32_t>(text.size())), 6u);
}

// UTF-16 units of the characters that start in `text`, counted one lead
// byte at a time.
uint32_t plain_utf16_units(std::string_view text) {
  uint32_t units = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

TEST(SourceFileEntry, ColumnsOfLinesWithAndWithoutWideCharacters) {
  // Lines of ASCII between lines with wide characters: a column on an ASCII
  // line is its byte count, on any other line it still counts units, with
  // the wide characters at the start, in the middle, at the end, as
  // surrogate pairs, as the line's terminator, and on lines far longer than
  // any block a scan takes at once. Every character start of every line is
  // asked, by line and by offset alone, against a plain count.
  const std::string long_ascii(5000, 'a');
  const std::string pair = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Case {
    std::string_view what;
    std::vector<std::string> lines;  // each with its terminator
  };
  const Case cases[] = {
      {"ascii only", {"abc\n", "de\n", "f"}},
      {"wide at the start", {"x = 1\n", "\xC3\xA9" "abc\n", "y = 2\n"}},
      {"wide in the middle", {"ab\xE4\xB8\xAD" "cd\n", "plain\n", "ef\xC3\xA9gh"}},
      {"wide at the end", {"plain\n", "abc\xE4\xB8\xAD\n", "last"}},
      {"surrogate pairs", {"a" + pair + "b" + pair + "\n", "plain\n", pair}},
      {"wide terminator", {"ab\xE2\x80\xA8", "cd\r\n", "e\xE2\x80\xA9", "f"}},
      {"long lines",
       {long_ascii + "\n", long_ascii + pair + long_ascii + "\xC3\xA9\n", long_ascii + "\n",
        "\xE4\xB8\xAD" + long_ascii}},
      {"wide only in the last line", {"a\n", "b\n", "c" + pair}},
      {"empty lines around wide ones", {"\n", "\xC3\xA9\n", "\n", "\n", pair + "\n", ""}},
  };
  for (const Case& c : cases) {
    std::string text;
    for (const std::string& line : c.lines) text += line;
    SourceRegistry registry;
    SourceFile file = add(registry, "lines.kuv", text);
    const std::vector<uint32_t> starts = plain_line_starts(text);
    ASSERT_EQ(file->line_starts(), starts) << c.what;
    for (uint32_t line = 0; line < starts.size(); ++line) {
      const uint32_t begin = starts[line];
      const uint32_t end =
          line + 1 < starts.size() ? starts[line + 1] : static_cast<uint32_t>(text.size());
      const std::string_view line_bytes = std::string_view(text).substr(begin, end - begin);
      const bool ascii = std::all_of(line_bytes.begin(), line_bytes.end(),
                                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
      EXPECT_EQ(file->is_ascii_line(line), ascii) << c.what << ", line " << line;
      // The last line also holds the end of the text.
      const bool last = line + 1 == starts.size();
      for (uint32_t offset = begin; offset < end || (last && offset == end); ++offset) {
        if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
          continue;
        }
        const uint32_t expected = plain_utf16_units(line_bytes.substr(0, offset - begin));
        ASSERT_EQ(file->utf16_column_on_line(line, offset), expected)
            << c.what << ", line " << line << ", offset " << offset;
        ASSERT_EQ(file->utf16_column(offset), expected) << c.what << ", offset " << offset;
      }
    }
    EXPECT_EQ(file->is_ascii(), std::all_of(text.begin(), text.end(), [](char ch) {
                return static_cast<unsigned char>(ch) < 0x80;
              })) << c.what;
  }
}

TEST(SourceFileEntry, MalformedUtf8CountsOneUnitPerStrayByte) {
  SourceRegistry registry;
  // A lone continuation byte, a truncated 3-byte lead, then an encoded
  // surrogate (never valid): each stray byte is one column.
  SourceFile file = add(registry, "bad.kuv",
                        "\x80"
                        "a\xE4\xB8"
                        "b\xED\xA0\x80"
                        "c");
  EXPECT_EQ(file->line_count(), 1u);
  EXPECT_EQ(file->utf16_column(1), 1u);
  EXPECT_EQ(file->utf16_column(5), 5u);
  EXPECT_EQ(file->utf16_column(9), 9u);
  EXPECT_FALSE(kuv_common::is_valid_utf8(file->text()));
}

TEST(SourceFileEntry, FirstLineQuestionsFromManyThreadsAgree) {
  // Lines are found on first use; threads that ask a fresh file together
  // must all see one complete table. Each round makes a fresh file and
  // lets eight threads ask it at once, each a different question first.
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += i % 7 ? "let x = 1;\n" : "\xE4\xB8\xAD = '\xF0\x9F\x98\x80';\r\n";
  const kuv_common::SourceFileEntry reference(FileName::anon(), kuv_common::SharedStr(text),
                                              BytePosition(1));
  const std::vector<uint32_t> starts = reference.line_starts();
  const uint32_t probe = static_cast<uint32_t>(text.size() - 5);
  const uint32_t line = reference.line_of_offset(probe), column = reference.utf16_column(probe);
  ASSERT_EQ(starts.size(), 2001u);
  for (int round = 0; round < 20; ++round) {
    const kuv_common::SourceFileEntry file(FileName::anon(), kuv_common::SharedStr(text),
                                           BytePosition(1));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        bool ok = true;
        switch (t % 4) {
          case 0:
            ok = file.line_starts() == starts;
            break;
          case 1:
            ok = file.line_of_offset(probe) == line;
            break;
          case 2:
            ok = file.utf16_column(probe) == column;
            break;
          default:
            ok = !file.is_ascii() && file.line_count() == starts.size();
            break;
        }
        if (!ok) wrong.fetch_add(1);
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(wrong.load(), 0) << "round " << round;
  }
  // A copy and a moved-to entry answer alike, asked or not before.
  kuv_common::SourceFileEntry asked(FileName::anon(), kuv_common::SharedStr(text), BytePosition(1));
  EXPECT_EQ(asked.line_count(), starts.size());
  const kuv_common::SourceFileEntry copy = asked;
  const kuv_common::SourceFileEntry moved = std::move(asked);
  EXPECT_EQ(copy.line_starts(), starts);
  EXPECT_EQ(moved.line_starts(), starts);
  EXPECT_EQ(moved.utf16_column(probe), column);
}

TEST(SourceRegistry, SnippetsStayInsideOneFile) {
  SourceRegistry registry;
  SourceFile a = add(registry, "a.kuv", "let x = 1;");
  SourceFile b = add(registry, "b.kuv", "foo");
  EXPECT_EQ(registry.span_to_snippet(SourceSpan(a->pos_at(4), a->pos_at(5))), "x");
  EXPECT_EQ(registry.span_to_snippet(SourceSpan(a->start_pos(), a->end_pos())), "let x = 1;");
  EXPECT_EQ(registry.span_to_snippet(SourceSpan(b->pos_at(3), b->pos_at(3))), "");
  EXPECT_EQ(registry.span_to_snippet(SourceSpan(a->pos_at(4), b->pos_at(1))), std::nullopt);
  EXPECT_EQ(registry.span_to_snippet(SourceSpan()), std::nullopt);
  EXPECT_EQ(registry.span_to_snippet(SourceSpan(BytePosition(500), BytePosition(501))),
            std::nullopt);
}

TEST(SourceRegistry, FullPositionSpaceFailsInsteadOfWrapping) {
  // Every position must stay below 20.
  SourceRegistry registry(nullptr, 20);
  SourceFile a = add(registry, "a.kuv", std::string(10, 'a'));  // owns 1 ..= 11
  ASSERT_NE(a, nullptr);
  auto too_big =
      registry.add_file(FileName::real("b.kuv"), std::string(8, 'b'));  // would end at 20
  ASSERT_FALSE(too_big.has_value());
  EXPECT_NE(too_big.error().message().find("b.kuv"), std::string::npos)
      << too_big.error().message();
  EXPECT_NE(too_big.error().message().find("position space"), std::string::npos)
      << too_big.error().message();
  // The failure assigned nothing: a file that fits still gets the next range.
  EXPECT_EQ(registry.file_count(), 1u);
  SourceFile c = add(registry, "c.kuv", std::string(7, 'c'));  // 12 ..= 19
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->start_pos(), BytePosition(12));
  EXPECT_EQ(c->end_pos(), BytePosition(19));
  EXPECT_FALSE(registry.add_file(FileName::anon(), "").has_value());

  // A bound above the reserved positions is lowered to them.
  SourceRegistry wide(nullptr, UINT32_MAX);
  SourceFile w = add(wide, "w.kuv", "w");
  EXPECT_LT(w->end_pos().value, SourceRegistry::kReservedStart);
}

TEST(SourceRegistry, ConcurrentAddsGetDisjointRanges) {
  auto registry = SourceRegistry::create();
  constexpr int kThreads = 8, kFiles = 300;
  std::vector<std::vector<SourceFile>> added(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kFiles; ++i) {
        std::string text((t * 7 + i) % 13, static_cast<char>('a' + t));
        auto file = registry->add_file(
            FileName::real(std::to_string(t).append("/").append(std::to_string(i))), text);
        ASSERT_TRUE(file.has_value());
        added[t].push_back(*file);
        // Lookups run while other threads keep adding.
        ASSERT_EQ(registry->lookup_file((*file)->end_pos()), *file);
      }
    });
  }
  for (auto& th : threads) th.join();

  std::vector<SourceFile> all = registry->files();
  ASSERT_EQ(all.size(), size_t{kThreads * kFiles});
  EXPECT_EQ(all.front()->start_pos(), BytePosition(1));
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->start_pos().value, all[i - 1]->end_pos().value + 1) << i;
  }
  for (int t = 0; t < kThreads; ++t) {
    for (const SourceFile& f : added[t]) {
      EXPECT_TRUE(std::find(all.begin(), all.end(), f) != all.end());
      EXPECT_EQ(registry->lookup_file(f->start_pos()), f);
      EXPECT_EQ(registry->lookup_file(f->end_pos()), f);
      EXPECT_EQ(f->text(), std::string(f->text().size(), static_cast<char>('a' + t)));
    }
  }
}

TEST(SourceRegistry, ReleasedRangesGoToLaterFilesLowestFirst) {
  SourceRegistry registry;
  SourceFile a = add(registry, "a.kuv", "abc");     // 1 ..= 4
  SourceFile b = add(registry, "b.kuv", "defgh");   // 5 ..= 10
  SourceFile c = add(registry, "c.kuv", "ij");      // 11 ..= 13
  SourceFile d = add(registry, "d.kuv", "klmnop");  // 14 ..= 20
  registry.release(b);
  // The entry outlives its registration; its positions find nothing now.
  EXPECT_EQ(b->text(), "defgh");
  EXPECT_EQ(registry.lookup_file(BytePosition(7)), nullptr);
  EXPECT_EQ(registry.span_to_snippet(SourceSpan(BytePosition(5), BytePosition(7))), std::nullopt);
  EXPECT_EQ(registry.next_start(), BytePosition(5));
  EXPECT_EQ(registry.files(), (std::vector<SourceFile>{a, c, d}));

  // A file that fits the hole takes its start; one that does not goes on.
  SourceFile small = add(registry, "small.kuv", "xy");  // 5 ..= 7
  SourceFile big = add(registry, "big.kuv", "0123456789");
  EXPECT_EQ(small->start_pos(), BytePosition(5));
  EXPECT_EQ(big->start_pos(), BytePosition(21));
  EXPECT_EQ(registry.lookup_file(BytePosition(7)), small);
  EXPECT_EQ(registry.lookup_file(BytePosition(8)), nullptr);

  // Neighbouring holes join: after c and d go, 8 ..= 20 is one range.
  registry.release(c);
  registry.release(d);
  SourceFile wide = add(registry, "wide.kuv", std::string(12, 'w'));  // 8 ..= 20
  EXPECT_EQ(wide->start_pos(), BytePosition(8));
  EXPECT_EQ(wide->end_pos(), BytePosition(20));

  // Releasing twice, or a file of another registry, changes nothing.
  registry.release(c);
  SourceRegistry other;
  registry.release(add(other, "a.kuv", "abc"));
  EXPECT_EQ(registry.lookup_file(BytePosition(1)), a);
  EXPECT_EQ(registry.file_count(), 4u);

  // With everything released, the space is whole again.
  for (const SourceFile& f : registry.files()) registry.release(f);
  EXPECT_EQ(registry.file_count(), 0u);
  EXPECT_EQ(registry.next_start(), BytePosition(1));
  EXPECT_EQ(add(registry, "again.kuv", "abc")->start_pos(), BytePosition(1));
}

TEST(SourceRegistry, ReleaseMakesRoomInAFullSpace) {
  SourceRegistry registry(nullptr, 20);
  SourceFile a = add(registry, "a.kuv", std::string(18, 'a'));  // 1 ..= 19
  EXPECT_FALSE(registry.add_file(FileName::real("b.kuv"), "b").has_value());
  registry.release(a);
  for (int i = 0; i < 100; ++i) {
    auto file = registry.add_file(FileName::real("c.kuv"), std::string(18, 'c'));
    ASSERT_TRUE(file.has_value()) << i;
    EXPECT_EQ((*file)->start_pos(), BytePosition(1));
    registry.release(*file);
  }
}

TEST(SourceRegistry, ConcurrentRequestsNeverShareLivePositions) {
  // Threads register, look up and release files at once, as requests do;
  // every live file keeps positions no other live file has, and the space
  // in use stays bounded by the live files.
  auto registry = SourceRegistry::create();
  constexpr int kThreads = 8, kRounds = 400;
  std::atomic<uint32_t> highest{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        std::string text(1 + (t * 31 + i) % 97, static_cast<char>('a' + t));
        auto file = registry->add_file(FileName::real(std::to_string(t)), text);
        ASSERT_TRUE(file.has_value());
        uint32_t end = (*file)->end_pos().value;
        for (uint32_t seen = highest.load();
             end > seen && !highest.compare_exchange_weak(seen, end);) {
        }
        for (uint32_t p = (*file)->start_pos().value; p <= end; p += 7) {
          ASSERT_EQ(registry->lookup_file(BytePosition(p)), *file);
        }
        ASSERT_EQ(registry->lookup_file(BytePosition(end)), *file);
        registry->release(*file);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(registry->file_count(), 0u);
  // At most one file of at most 98 positions per thread is live at a time.
  EXPECT_LE(highest.load(), uint32_t{kThreads * 98});
}

TEST(SourceRegistry, NamesEndingWithAngleBracketAreForSyntheticSources) {
  SourceRegistry registry;
  auto refused = registry.add_file(FileName::real("weird>"), "x");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message().find("weird>"), std::string::npos);

  auto anon = registry.add_file(FileName::anon(), "x");
  ASSERT_TRUE(anon.has_value());
  EXPECT_EQ((*anon)->name().text(), "<anon>");
  EXPECT_FALSE((*anon)->name().is_real());
  auto custom = registry.add_file(FileName::custom("$name"), "y");
  ASSERT_TRUE(custom.has_value());
  EXPECT_EQ((*custom)->name().kind(), FileName::Kind::Custom);
  EXPECT_NE((*anon)->name(), FileName::real("<anon-ish"));
}

class PrefixLoader : public FileLoader {
 public:
  kuv_common::Result<std::string> read_file(std::string_view path) const override {
    if (path == "missing.kuv") return kuv_common::fail("no such file here");
    return std::string("// loaded ").append(path);
  }
};

TEST(SourceRegistry, LoadsThroughTheInstalledLoader) {
  SourceRegistry registry(std::make_shared<PrefixLoader>());
  auto file = registry.load_file("dir/x.kuv");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ((*file)->name(), FileName::real("dir/x.kuv"));
  EXPECT_EQ((*file)->text(), "// loaded dir/x.kuv");

  auto missing = registry.load_file("missing.kuv");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().render(), "no such file here");
  EXPECT_EQ(registry.file_count(), 1u);
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kuv_registry_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string write(const std::string& name, std::string_view bytes) const {
    std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(FileLoader, DefaultLoaderReadsUtf8FilesAndReportsFailures) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string good = dir.write("good.kuv", "const \xC3\xA9 = 1;\n");
  std::string bad = dir.write("bad.kuv", "const x = '\xFF';\n");

  SourceRegistry registry;
  auto file = registry.load_file(good);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ((*file)->text(), "const \xC3\xA9 = 1;\n");
  EXPECT_EQ((*file)->name().text(), good);

  auto not_utf8 = registry.load_file(bad);
  ASSERT_FALSE(not_utf8.has_value());
  EXPECT_EQ(not_utf8.error().message(), "stream did not contain valid UTF-8");

  auto missing = registry.load_file(dir.path() + "/nope.kuv");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().message().find("No such file or directory"), std::string::npos)
      << missing.error().message();

  // What is not a regular file is no source (a FIFO or a device could
  // block or never end; the reading itself is tested beside its helper).
  auto folder = registry.load_file(dir.path());
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().render(), "not a regular file: " + dir.path());

  const FileLoader& loader = registry.loader();
  EXPECT_TRUE(loader.file_exists(good));
  EXPECT_TRUE(loader.file_exists(dir.path()));
  EXPECT_FALSE(loader.file_exists(dir.path() + "/nope.kuv"));
  EXPECT_EQ(loader.abs_path("/abs/x.kuv"), "/abs/x.kuv");
  auto rel = loader.abs_path("rel/x.kuv");
  ASSERT_TRUE(rel.has_value());
  EXPECT_EQ(*rel, (std::filesystem::current_path() / "rel/x.kuv").string());
}

TEST(Utf8, Validation) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE4\xB8", false},          // truncated
      {"\x80", false},              // lone continuation
      {"a\xFF", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kuv_common::is_valid_utf8(c.bytes), c.valid)
        << testing::PrintToString(std::string(c.bytes));
}

}  // namespace
