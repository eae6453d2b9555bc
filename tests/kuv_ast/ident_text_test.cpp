/*
 * Checks the rules for identifier text with tables of inputs and expected results, from single
 * bytes up to whole names. UTF-8 decoding turns malformed bytes into a replacement character, the
 * character classes refuse that character, and verify_symbol drops whatever they refuse and then
 * steers clear of reserved words. A change in one layer can therefore fail the tests of the layers
 * above it. The last test covers the key that pairs a name with its hygiene context. The tests
 * share only a constant word list and can run in any order.
 */
#include "kuv_ast/ident_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "kuv_ast/ident_chars.hpp"
#include "kuv_ast/ident_key.hpp"

namespace kuv_ast {
namespace {

using kuv_common::HygieneContext;
using kuv_common::InternedStr;

const std::vector<std::string_view> kAllReserved = {
    "break",      "case",    "catch",     "class",     "const",     "continue",  "debugger",
    "default",    "delete",  "do",        "else",      "enum",      "export",    "extends",
    "false",      "finally", "for",       "function",  "if",        "import",    "in",
    "instanceof", "new",     "null",      "package",   "return",    "super",     "switch",
    "this",       "throw",   "true",      "try",       "typeof",    "var",       "void",
    "while",      "with",    "let",       "eval",      "await",     "yield",     "public",
    "static",     "private", "interface", "protected", "arguments", "implements"};

TEST(ReservedSymbolTest, EveryReservedWord) {
  // Catches a word lost from the list, which the loop alone would not notice because it checks
  // only what is there.
  ASSERT_EQ(kAllReserved.size(), 48u);
  for (auto w : kAllReserved) EXPECT_TRUE(is_reserved_symbol(w)) << w;
}

// The match is on the whole word and its exact case: "le" and "lets" surround "let", "Class"
// differs by case, and "static " by one trailing blank.
TEST(ReservedSymbolTest, NearMissesAreNotReserved) {
  // Contextual words, other cases, prefixes and extensions of reserved words.
  const std::vector<std::string_view> free = {
      "",           "undefined", "NaN",  "Infinity",    "of",     "as",
      "async",      "get",       "set",  "type",        "from",   "Class",
      "classes",    "le",        "lets", "argument",    "evals",  "implement",
      "interfaces", "yield_",    "_let", "constructor", "target", "static "};
  for (auto w : free) EXPECT_FALSE(is_reserved_symbol(w)) << "'" << w << "'";
}

// A rejected name comes back as an error holding its replacement. Characters that cannot be in a
// name are dropped first; if nothing is left, or the rest is reserved, an underscore goes in
// front. So "c-lass" becomes "class" and then "_class", while "%" becomes "_".
TEST(VerifySymbolTest, Table) {
  struct Case {
    std::string_view input;
    bool ok;
    std::string replacement;  // when !ok
  };
  // Some literals are split before a "b" because a hex escape takes in every hex digit that
  // follows it: "\xFFb" would be read as one escape. The rows with a leading digit or joiner show
  // that a replacement can equal the rejected input.
  const std::vector<Case> cases = {
      // Usable names.
      {"undefined", true, ""},
      {"x", true, ""},
      {"$", true, ""},
      {"_", true, ""},
      {"_a$1", true, ""},
      {"caf\xC3\xA9", true, ""},               // café
      {"\xE6\x97\xA5\xE6\x9C\xAC", true, ""},  // 日本
      {"a\xE2\x80\x8C"
       "b",
       true, ""},                   // a ZWNJ b
      {"a\xE2\x80\x8D", true, ""},  // a ZWJ
      {"x\xCC\x80", true, ""},      // x + combining grave accent
      // Reserved words get an underscore in front.
      {"arguments", false, "_arguments"},
      {"static", false, "_static"},
      {"class", false, "_class"},
      {"let", false, "_let"},
      {"package", false, "_package"},
      // Characters that cannot be part of a name are dropped.
      {"a-b", false, "ab"},
      {"a.b.c", false, "abc"},
      {"x y", false, "xy"},
      {"a\xF0\x9F\x98\x80"
       "b",
       false, "ab"},  // emoji dropped
      {"a\xFF"
       "b",
       false, "ab"},            // invalid byte dropped
      {"ab\xE6", false, "ab"},  // truncated sequence dropped
      // Leading parts that are not starts are kept in place.
      {"1a", false, "1a"},
      {"1", false, "1"},
      {"9-lives", false, "9lives"},
      {"\xE2\x80\x8C"
       "a",
       false,
       "\xE2\x80\x8C"
       "a"},  // joiner cannot start, but is kept
      // Nothing usable left.
      {"", false, "_"},
      {"%", false, "_"},
      {"-- -", false, "_"},
      {"\xE6\x97", false, "_"},
      // The cleaned result may itself be reserved.
      {"c-lass", false, "_class"},
      {"-let", false, "_let"},
      {"t.h.i.s", false, "_this"},
  };
  for (const auto& c : cases) {
    auto r = verify_symbol(c.input);
    EXPECT_EQ(r.has_value(), c.ok) << "'" << c.input << "'";
    // The outcome itself was checked above; this guard keeps error() from being read on a result
    // that holds a value.
    if (!c.ok && !r.has_value()) {
      EXPECT_EQ(r.error(), c.replacement) << "'" << c.input << "'";
    }
  }
}

// Tests properties of the replacement and not its exact text. Callers cannot take it as a valid
// name unchecked: "1a" is rejected and comes back as "1a", so each character is tested as a part
// and not as a start.
TEST(VerifySymbolTest, ReplacementIsAlwaysUsableOrLeadsWithADigitOrJoiner) {
  // A replacement never contains a character that cannot be in a name, and is
  // never a reserved word.
  const std::vector<std::string_view> inputs = {"a-b",  "%",    "c-lass",  "x\xFF\xFEy",
                                                "(){}", "let-", "\xC0\x80"};
  for (auto in : inputs) {
    auto r = verify_symbol(in);
    ASSERT_FALSE(r.has_value()) << in;
    const std::string& rep = r.error();
    EXPECT_FALSE(rep.empty());
    EXPECT_FALSE(is_reserved_symbol(rep)) << rep;
    // decode_utf8 moves pos itself, so the loop has no step of its own. It ends because even a
    // malformed byte moves pos forward by one.
    for (size_t pos = 0; pos < rep.size();)
      EXPECT_TRUE(is_ident_part(decode_utf8(rep, pos))) << rep;
  }
}

// Narrower than the reserved words: "let", "yield" and "static" are reserved yet not matched here.
// Case counts, so "Eval" is free.
TEST(StrictBindTest, OnlyEvalAndArguments) {
  EXPECT_TRUE(IdentExt::is_reserved_in_strict_bind("eval"));
  EXPECT_TRUE(IdentExt::is_reserved_in_strict_bind("arguments"));
  for (std::string_view s : {"Eval", "evaluate", "argument", "let", "yield", "", "static"}) {
    EXPECT_FALSE(IdentExt::is_reserved_in_strict_bind(s)) << s;
  }
}

// Every row that may start a name may also continue one, but not the reverse: digits, combining
// marks and joiners are parts only. The replacement character is neither, which is how malformed
// UTF-8 drops out of names. 0x110000 lies just past the last code point and must simply give
// false.
TEST(IdentCharsTest, Classes) {
  struct Case {
    char32_t c;
    bool start, part;
  };
  const std::vector<Case> cases = {
      {'a', true, true},        {'Z', true, true},        {'$', true, true},
      {'_', true, true},        {'0', false, true},       {'9', false, true},
      {'-', false, false},      {' ', false, false},      {0x7F, false, false},
      {0xE9, true, true},                                // é
      {0x3042, true, true},                              // hiragana a
      {0x2118, true, true},                              // script capital P: start by exception
      {0x0300, false, true},                             // combining grave accent
      {0x0660, false, true},                             // Arabic-Indic digit zero
      {0x00B7, false, true},                             // middle dot
      {0x200C, false, true},    {0x200D, false, true},   // joiners
      {0x2028, false, false},   {0x00A0, false, false},  // line separator, no-break space
      {0x1F600, false, false},                           // emoji
      {0x20000, true, true},                             // CJK extension B
      {0x10FFFF, false, false}, {0x110000, false, false}, {kReplacementChar, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_ident_start(c.c), c.start) << std::hex << uint32_t(c.c);
    EXPECT_EQ(is_ident_part(c.c), c.part) << std::hex << uint32_t(c.c);
  }
  // So is_ident_start has to admit $ on top of the Unicode property.
  EXPECT_FALSE(has_id_start_property('$')) << "the property alone does not include $";
  EXPECT_TRUE(has_id_continue_property('_'));
}

// A malformed sequence uses up one byte, however long its lead byte claims it to be. After
// "\xE2\x41\x41" pos is 1, so both letters A are still there to be decoded; skipping three bytes
// would swallow them.
TEST(DecodeUtf8Test, WellFormedAndMalformed) {
  struct Case {
    std::string bytes;
    char32_t cp;
    size_t advance;
  };
  const std::vector<Case> cases = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC0\x80", kReplacementChar, 1},          // overlong NUL
      {"\xE0\x80\x80", kReplacementChar, 1},      // overlong
      {"\xED\xA0\x80", kReplacementChar, 1},      // surrogate
      {"\xF4\x90\x80\x80", kReplacementChar, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", kReplacementChar, 1},  // invalid lead
      {"\xE2\x82", kReplacementChar, 1},          // truncated
      {"\xE2\x41\x41", kReplacementChar, 1},      // bad continuation
      {"\x80", kReplacementChar, 1},              // lone continuation
  };
  for (const auto& c : cases) {
    size_t pos = 0;
    // Printed through PrintToString because several rows are not valid UTF-8.
    EXPECT_EQ(decode_utf8(c.bytes, pos), c.cp) << testing::PrintToString(c.bytes);
    EXPECT_EQ(pos, c.advance) << testing::PrintToString(c.bytes);
  }
}

// Two keys are equal when both name and context agree, whether the name was interned from a
// literal or from a std::string. Equal keys must also hash alike, or the set below would keep
// a1_again as a fourth element.
TEST(IdentKeyTest, EqualityAndHashingUseNameAndContext) {
  IdentKey a1(InternedStr("a"), HygieneContext(1));
  IdentKey a1_again(InternedStr(std::string("a")), HygieneContext(1));
  IdentKey a2(InternedStr("a"), HygieneContext(2));
  IdentKey b1(InternedStr("b"), HygieneContext(1));
  EXPECT_EQ(a1, a1_again);
  EXPECT_EQ(std::hash<IdentKey>{}(a1), std::hash<IdentKey>{}(a1_again));
  EXPECT_NE(a1, a2);
  EXPECT_NE(a1, b1);
  EXPECT_LT(a1, a2);
  // a2 has the larger context but the smaller text, so this would fail if contexts were compared
  // first.
  EXPECT_LT(a2, b1) << "orders by text first";

  std::unordered_set<IdentKey> set = {a1, a2, b1, a1_again};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(set.contains(IdentKey(InternedStr("a"), HygieneContext(2))));
  EXPECT_FALSE(set.contains(IdentKey(InternedStr("a"), HygieneContext(3))));
}

}  // namespace
}  // namespace kuv_ast
