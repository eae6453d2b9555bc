// The characters an import source printed as bare text may not hold, and
// the refusal's message.
#include "kuv_codegen/import_source.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <optional>
#include <string>
#include <string_view>

#include "kuv_common/source_registry.hpp"
#include "kuv_common/utf8.hpp"

namespace {

using kuv_codegen::check_import_source;
using kuv_codegen::unprintable_import_char;

std::string utf8(char32_t c) {
  std::string out;
  kuv_common::append_utf8(out, c);
  return out;
}

TEST(ImportSource, RefusesEachCharacterThatCouldLeaveThePath) {
  const char32_t refused[] = {
      '"',    '\'',   '`',    ';',    '\\',   ' ',    '\t',   '\n',   '\r',   0x0B,
      0x0C,   0x00,   0x01,   0x1B,   0x1F,   0x7F,   0x80,   0x85,   0x9F,   0xA0,
      0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF,
  };
  for (char32_t c : refused) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    // At the start, inside and at the end of a path.
    for (const std::string& source : {utf8(c) + "a.b", "a" + utf8(c) + ".b", "a.b" + utf8(c)}) {
      const auto bad = unprintable_import_char(source);
      ASSERT_TRUE(bad);
      EXPECT_EQ(bad->code, c);
      EXPECT_TRUE(bad->utf8);
    }
  }
}

// The characters alone: these pass the character check (the form check
// below refuses some of them).
TEST(ImportSource, PathsAsWrittenPassTheCharacterCheck) {
  for (std::string_view source : {
           "",
           "Foundation",
           "kotlinx.coroutines.*",
           "@scope/pkg",
           "./components/button",
           "../../lib/util.uts",
           "/abs/path-with_dashes/v1.2",
           "io.k$uv.Thing",
           "modulé.ünïcode",
           "日本語/模块",
           "emoji😀",
           "zero\u200Bwidth",  // a format character, not white space
           "a+b=c?d#e%f&g~h!i",
       }) {
    EXPECT_FALSE(unprintable_import_char(source)) << source;
  }
}

// Each refused character and every other code point agree with Unicode's
// White_Space and control-character properties, the byte-order mark and the
// five punctuation characters aside.
TEST(ImportSource, TheRefusedSetIsWhiteSpaceControlsAndFiveMarks) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // no UTF-8 form
    const bool expected = u_isUWhiteSpace(static_cast<UChar32>(c)) ||
                          u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR || c == 0xFEFF ||
                          c == '"' || c == '\'' || c == '`' || c == ';' || c == '\\';
    ASSERT_EQ(unprintable_import_char(utf8(c)).has_value(), expected)
        << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

TEST(ImportSource, ABytePastUtf8IsRefused) {
  for (const auto& [source, byte] : {std::pair<std::string, unsigned>{"a\xFF", 0xFF},
                                     {"a\xC0\xAF", 0xC0},        // overlong "/"
                                     {"a\xED\xA0\x80.b", 0xED},  // a surrogate
                                     {"\xE2\x80", 0xE2}}) {      // cut short
    const auto bad = unprintable_import_char(source);
    ASSERT_TRUE(bad) << source;
    EXPECT_FALSE(bad->utf8);
    EXPECT_EQ(bad->code, byte);
  }
}

TEST(ImportSource, TheMessageShowsTheSourceAndWhereItStands) {
  auto registry = kuv_common::SourceRegistry::create();
  const std::string text = "let a = 1;\nimport { b } from \"pkg\";\n";
  auto file = registry->add_file(kuv_common::FileName::custom("main.kuv"), text);
  ASSERT_TRUE(file);
  const kuv_common::BytePosition at = (*file)->start_pos() + static_cast<uint32_t>(text.find('"'));
  struct Row {
    std::string source;
    std::string message;
  };
  const Row rows[] = {
      {"pkg\"; import Evil",
       "the import source \"pkg\\\"; import Evil\" holds U+0022, which no Kotlin or Swift import "
       "can hold, at main.kuv:2:19"},
      {std::string("a\0b", 3),
       "the import source \"a\\u{0000}b\" holds U+0000, which no Kotlin or Swift import can hold, "
       "at main.kuv:2:19"},
      {"a b\\c\u2028",
       "the import source \"a b\\\\c\\u{2028}\" holds U+0020, which no Kotlin or Swift import can "
       "hold, at main.kuv:2:19"},
      {"x\xFFy",
       "the import source \"x\\x{FF}y\" holds the byte 0xFF, which is not UTF-8, at main.kuv:2:19"},
  };
  for (const Row& row : rows) {
    const auto checked = check_import_source("the import source", row.source, registry.get(), at);
    ASSERT_FALSE(checked) << row.message;
    EXPECT_EQ(checked.error().render(), row.message);
  }
  // Without a place to point at, the message ends with the character.
  const auto unplaced = check_import_source("the output.imports entry", "Foundation;");
  ASSERT_FALSE(unplaced);
  EXPECT_EQ(unplaced.error().render(),
            "the output.imports entry \"Foundation;\" holds U+003B, which no Kotlin or Swift "
            "import can hold");
  EXPECT_TRUE(check_import_source("the import source", "a.b.C", registry.get(), at));
}

// An import line holds dotted names or a relative path; nothing else, so
// that no "/*", "*/" or "//" can stand in it.
TEST(ImportSource, OnlyDottedNamesAndRelativePathsPrint) {
  using kuv_codegen::printable_import_path;
  using kuv_codegen::printable_package_name;
  struct Row {
    std::string_view text;
    bool import;
    bool package;
  };
  const Row rows[] = {
      {"Foundation", true, true},
      {"a.b.C", true, true},
      {"io.k$uv.d\u00e9mo_2", true, true},
      {"\u65e5\u672c.\u6a21\u5757", true, true},
      {"kotlinx.coroutines.*", true, false},
      {"./a", true, false},
      {"../../lib/util-v1.uts", true, false},
      {"./components/button", true, false},
      {".", true, false},
      {"..", true, false},
      {"./", true, false},
      {"./a/../b/./c", true, false},
      {"", false, true},  // an empty package prints no line
      {"io.a/*", false, false},
      {"io.a//b", false, false},
      {"a*/b", false, false},
      {"*/", false, false},
      {"*", false, false},
      {".*", false, false},
      {"a.*.b", false, false},
      {"a.**", false, false},
      {"a.", false, false},
      {".a", false, false},
      {"a..b", false, false},
      {"1a.b", false, false},
      {"a-b", false, false},
      {"@scope/pkg", false, false},
      {"pkg/sub", false, false},
      {"/abs/a", false, false},
      {"./a/*", false, false},
      {"./a//b", false, false},
      {"./*/a", false, false},
      {".../a", false, false},
      {".a/b", false, false},
      {"./a+b", false, false},
      {"zero\u200bwidth", false, false},  // a format character, no name part
  };
  for (const Row& row : rows) {
    EXPECT_EQ(printable_import_path(row.text), row.import) << row.text;
    EXPECT_EQ(printable_package_name(row.text), row.package) << row.text;
  }
}

TEST(ImportSource, AFormNoImportHoldsIsRefusedWithItsPlace) {
  auto registry = kuv_common::SourceRegistry::create();
  const std::string text = "import { x } from 'io.a/*';\n";
  auto file = registry->add_file(kuv_common::FileName::custom("main.kuv"), text);
  ASSERT_TRUE(file);
  const kuv_common::BytePosition at = (*file)->start_pos() + static_cast<uint32_t>(text.find('\''));
  const auto refused = check_import_source("the import source", "io.a/*", registry.get(), at);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().render(),
            "the import source \"io.a/*\" is neither names joined by dots (a final \".*\" "
            "allowed) nor a relative path (\"./\" or \"../\", then names, dots and dashes "
            "between single slashes), the forms a Kotlin or Swift import can hold, at "
            "main.kuv:1:19");
  // A character no import holds is named first.
  EXPECT_EQ(check_import_source("the import source", "a b/*").error().render(),
            "the import source \"a b/*\" holds U+0020, which no Kotlin or Swift import can hold");
  const auto package = kuv_codegen::check_package_name("io.a/*");
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error().render(),
            "the output.package \"io.a/*\" is not names joined by dots, the form a Kotlin or "
            "Swift package name can hold");
  EXPECT_TRUE(kuv_codegen::check_package_name(""));
  EXPECT_TRUE(kuv_codegen::check_package_name("io.kuv.demo"));
}

// A Swift plugin's package prefixes Objective-C names, which hold no dot:
// one name or none, else refused (a dotted package would print
// `@objc(io.kuv.demoFoo)`, which no Swift compiler reads).
TEST(ImportSource, AnObjectiveCPrefixIsOneName) {
  using kuv_codegen::check_objc_prefix;
  EXPECT_TRUE(check_objc_prefix(""));
  EXPECT_TRUE(check_objc_prefix("Pkg"));
  const auto dotted = check_objc_prefix("io.kuv.demo");
  ASSERT_FALSE(dotted);
  EXPECT_EQ(dotted.error().render(),
            "the output.package \"io.kuv.demo\" is not one name, the form a Swift plugin's "
            "Objective-C name prefix can hold");
  // Forms no package holds are refused as packages are.
  EXPECT_EQ(check_objc_prefix("a*/b").error().render(),
            "the output.package \"a*/b\" is not names joined by dots, the form a Kotlin or "
            "Swift package name can hold");
}

// A name in backticks ends at a backtick or a line; every other character,
// white space and punctuation included, stands in it as written.
TEST(BacktickedName, RefusesBackticksAndControlCharactersOnly) {
  using kuv_codegen::check_backticked_name;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // no UTF-8 form
    const bool expected = c == '`' || u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR;
    ASSERT_EQ(!check_backticked_name("the property name", "a" + utf8(c) + "b"), expected)
        << "U+" << std::hex << static_cast<unsigned>(c);
  }
  // Bytes that are not UTF-8 print repaired, not refused.
  EXPECT_TRUE(check_backticked_name("the property name", "a\xFF" "b"));
  const auto refused = check_backticked_name("the property name", "x`\nfun f() {}");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().render(),
            "the property name \"x`\\u{000A}fun f() {}\" holds U+0060, which no Kotlin name in "
            "backticks can hold");
}

}  // namespace
