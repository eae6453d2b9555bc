// The per-thread tables the lexer reads words, plain string literals and
// short numbers through: words keyed by their length and first eight bytes,
// literals by their source text, numbers by their digits. A table hit must give exactly what
// reading the text afresh gives, whatever file the entry came from.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_common/interned_str.hpp"
#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace {

std::vector<TokenAndSpan> lex_all(std::string_view src, std::vector<Error>* errors = nullptr) {
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(0)),
           nullptr);
  std::vector<TokenAndSpan> out;
  while (auto t = lx.next()) out.push_back(std::move(*t));
  if (errors) *errors = lx.take_errors();
  return out;
}

// "kw:<text>" for a keyword, "id:<text>" for an identifier, "lit:<text>" for
// null, true and false.
std::string word_line(const Token& token) {
  const Word* w = token.word();
  if (w == nullptr) return "not a word: " + token.debug_text();
  if (w->is_keyword()) return "kw:" + std::string(w->text());
  if (w->is_ident()) return "id:" + std::string(w->text());
  return "lit:" + std::string(w->text());
}

std::vector<std::string> words_of(std::string_view src) {
  std::vector<std::string> out;
  for (const TokenAndSpan& t : lex_all(src)) out.push_back(word_line(t.token));
  return out;
}

TEST(WordTable, WordsAlikeInTheirFirstEightBytesStayApart) {
  // Twice, so that the second pass reads every word from the table.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(
        words_of("abcdefgh1 abcdefgh2 abcdefgh abcdefg instanceof instanceofx "
                 "instanceo typeof typeofx nul null nulll"),
        (std::vector<std::string>{"id:abcdefgh1", "id:abcdefgh2", "id:abcdefgh", "id:abcdefg",
                                  "kw:instanceof", "id:instanceofx", "id:instanceo", "kw:typeof",
                                  "id:typeofx", "id:nul", "lit:null", "id:nulll"}))
        << "pass " << pass;
  }
}

TEST(WordTable, WordsNearTheEndOfTheInput) {
  // Fewer than eight bytes from the word to the end of the input, with and
  // without a byte after the word.
  EXPECT_EQ(words_of("return"), (std::vector<std::string>{"kw:return"}));
  EXPECT_EQ(words_of("x\nreturn"), (std::vector<std::string>{"id:x", "kw:return"}));
  EXPECT_EQ(words_of("ab cd"), (std::vector<std::string>{"id:ab", "id:cd"}));
  EXPECT_EQ(words_of("a;"), (std::vector<std::string>{"id:a", "not a word: ;"}));
  EXPECT_EQ(words_of("abcdefghij"), (std::vector<std::string>{"id:abcdefghij"}));
}

TEST(WordTable, StartsAfreshWhenFullAndStillClassifies) {
  // More distinct words than the table keeps, then words seen before the
  // table started afresh.
  const size_t count = WordTable::kMaxWords + 1000;
  std::string src;
  for (size_t i = 0; i < count; ++i) src += "w" + std::to_string(i) + " ";
  src += "w0 instanceof w" + std::to_string(count - 1) + " const";
  const std::vector<TokenAndSpan> tokens = lex_all(src);
  ASSERT_EQ(tokens.size(), count + 4);
  EXPECT_EQ(word_line(tokens[0].token), "id:w0");
  EXPECT_EQ(word_line(tokens[count].token), "id:w0");
  EXPECT_EQ(tokens[count].token.word()->cow(), tokens[0].token.word()->cow());
  EXPECT_EQ(word_line(tokens[count + 1].token), "kw:instanceof");
  EXPECT_EQ(word_line(tokens[count + 2].token), "id:w" + std::to_string(count - 1));
  EXPECT_EQ(word_line(tokens[count + 3].token), "kw:const");
}

TEST(WordTable, ManyWordsAlikeButForTheirTailsThroughGrowth) {
  // Thousands of words that share their length and first eight bytes and
  // differ only after them (in the middle with the last eight bytes alike, in
  // the last byte, or in a last load that overlaps the one before), with
  // keywords among them: enough new
  // words for the table to grow while they come, then all of them again from
  // the table. Each must keep its own text and class.
  std::vector<std::string> words;
  const std::vector<std::string> keywords = {"instanceof", "typeof", "const", "null", "true"};
  for (int i = 0; i < 6000; ++i) {
    const std::string n = std::to_string(i);
    words.push_back("abcdefgh" + n);
    words.push_back("abcdefghijklmnop_" + n + "_q");
    const std::string padded = std::string(5 - n.size(), '_') + n;
    words.push_back(std::string(31, 'x') + padded);
    words.push_back("abcdefgh" + padded + "_the_same_tail");
    words.push_back("abcdefgh" + std::string(i % 23 + 1, 'z') + n);
  }
  std::string src;
  std::vector<std::string> expected;
  for (size_t i = 0; i < words.size(); ++i) {
    src += words[i] + " ";
    expected.push_back("id:" + words[i]);
    if (i % 997 == 0) {
      const std::string& kw = keywords[(i / 997) % keywords.size()];
      src += kw + "\n";
      expected.push_back((kw == "null" || kw == "true" ? "lit:" : "kw:") + kw);
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<std::string> got = words_of(src);
    ASSERT_EQ(got.size(), expected.size()) << "pass " << pass;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], expected[i]) << "pass " << pass << " token " << i;
  }
}

// Words of every length from 1 to 40 made to be confused: runs of one
// letter (whose first eight and last eight bytes agree between lengths),
// runs with one byte changed at each position, runs around the longest
// length a key tells apart (255), and keywords with a byte more or less.
std::vector<std::string> lookalike_words() {
  std::vector<std::string> words;
  for (size_t len = 1; len <= 40; ++len) {
    words.push_back(std::string(len, 'a'));
    words.push_back(std::string(len, 'b'));
    for (size_t at = 0; at < len; ++at) {
      std::string w(len, 'a');
      w[at] = at == 0 ? '_' : '9';
      words.push_back(w);
    }
  }
  for (size_t len : {254, 255, 256, 300, 301}) {
    words.push_back(std::string(len, 'a'));
    words.push_back(std::string(len - 1, 'a') + "9");
  }
  for (std::string kw : {"instanceof", "typeof", "const", "null", "true", "await", "function"}) {
    words.push_back(kw);
    words.push_back(kw + "s");
    words.push_back(kw.substr(0, kw.size() - 1));
  }
  return words;
}

TEST(WordTable, EveryLookupGivesTheWordItsTextClassifiesAs) {
  // Each word looked up many times, in orders that keep replacing what the
  // recent-word entries hold (forward, backward, in strides), and in runs
  // that meet it again at once: every answer is the classification of its
  // own text, with the one interned name for that text.
  const std::vector<std::string> words = lookalike_words();
  WordTable& table = WordTable::of_this_thread();
  const size_t n = words.size();
  for (size_t round = 0; round < 4; ++round) {
    for (size_t k = 0; k < n; ++k) {
      const size_t i = round == 0 ? k : round == 1 ? n - 1 - k : (k * (round * 31 + 7)) % n;
      for (int again = 0; again < 2; ++again) {
        const Word got = table.lookup(words[i]);
        ASSERT_EQ(got, Word::classify(words[i])) << words[i] << " round " << round;
        ASSERT_EQ(got.text(), words[i]) << " round " << round;
      }
    }
  }
}

TEST(WordTable, TextsWithAZeroByteAreNotTakenForShorterWords) {
  // Words of up to eight bytes are keyed by their zero-extended head alone,
  // so a text that ends in zero bytes (read from escapes, never a word) must
  // not meet the shorter word in the table, in either order.
  WordTable& table = WordTable::of_this_thread();
  for (std::string_view word : {"ab", "abcdefg", "if"}) {
    const std::string zeroed = std::string(word) + '\0';
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(table.lookup(word).text(), word);
      EXPECT_EQ(table.lookup(zeroed).text(), zeroed);
      EXPECT_EQ(table.lookup(zeroed), Word::classify(zeroed));
    }
  }
  EXPECT_TRUE(table.lookup("if").is_keyword());
}

TEST(WordTable, LongRunsOfOneLetterStayApart) {
  // Past 255 bytes the key no longer holds the length, and each run is the
  // start of every longer one: from the longest down, so that the probe for
  // each new run passes longer ones already in the table, then again.
  WordTable& table = WordTable::of_this_thread();
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t len = 1300; len >= 250; --len) {
      const std::string w(len, 'r');
      ASSERT_EQ(table.lookup(w).text().size(), len) << "pass " << pass;
    }
  }
}

TEST(WordTable, WordsThatShareARecentEntryTakeItInTurn) {
  // Sets of words whose recent-word entry is the same, short and long,
  // alike but for their tails, read alternately through the lexer, so that
  // each read finds the entry holding another word of the set.
  std::map<size_t, std::vector<std::string>> by_entry;
  for (int i = 0; i < 4000; ++i) {
    const std::string n = std::to_string(i);
    for (std::string w : {"v" + n, "abcdefgh" + n, "abcdefghijklm" + n, std::string(20, 'q') + n}) {
      by_entry[WordTable::recent_index(w)].push_back(w);
    }
  }
  std::string src;
  std::vector<std::string> expected;
  size_t sets = 0;
  for (const auto& [entry, group] : by_entry) {
    if (group.size() < 3) continue;
    ++sets;
    for (int turn = 0; turn < 3; ++turn) {
      for (const std::string& w : group) {
        src += w + " ";
        expected.push_back("id:" + w);
      }
    }
  }
  ASSERT_GT(sets, 100u);
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<std::string> got = words_of(src);
    ASSERT_EQ(got.size(), expected.size()) << "pass " << pass;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], expected[i]) << "pass " << pass << " token " << i;
  }
}

TEST(WordTable, LookalikeWordsThroughTheLexer) {
  // The same words read from source text, where the word reader computes
  // the key from the input (also with fewer than eight bytes left after a
  // word): twice, the second time from the table and the recent words.
  const std::vector<std::string> words = lookalike_words();
  std::string src;
  std::vector<std::string> expected;
  for (const std::string& w : words) {
    src += w + (w.size() % 3 == 0 ? "\n" : " ");
    const Word word = Word::classify(w);
    expected.push_back((word.is_keyword() ? "kw:" : word.is_ident() ? "id:" : "lit:") + w);
  }
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(words_of(src), expected) << "pass " << pass;
    for (size_t i = 0; i < words.size(); i += 37)
      EXPECT_EQ(words_of(words[i]), std::vector<std::string>{expected[i]}) << words[i];
  }
}

struct LitCase {
  std::string value;
  std::string raw;
};

std::vector<LitCase> literals_of(std::string_view src, std::vector<Error>* errors = nullptr) {
  std::vector<LitCase> out;
  for (const TokenAndSpan& t : lex_all(src, errors)) {
    const auto* s = t.token.get_if<tok::Str>();
    if (s == nullptr) continue;
    out.push_back({s->value.str(), std::string(s->raw)});
  }
  return out;
}

TEST(StrLitTable, PlainLiteralsGiveValueAndRawAsWritten) {
  // Twice, in two lexers: the second reads the plain literals from the table.
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<LitCase> lits = literals_of(R"('a' "a" "it's" '' "" 'a\x62' 'ab' '\'')");
    ASSERT_EQ(lits.size(), 8u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "'a'"}, {"a", "\"a\""},       {"it's", "\"it's\""}, {"", "''"},
        {"", "\"\""}, {"ab", R"('a\x62')"}, {"ab", "'ab'"},       {"'", R"('\'')"}};
    for (size_t i = 0; i < lits.size(); ++i) {
      EXPECT_EQ(lits[i].value, expected[i].first) << "pass " << pass << " literal " << i;
      EXPECT_EQ(lits[i].raw, expected[i].second) << "pass " << pass << " literal " << i;
    }
  }
}

// Reads the literals of `src` twice, the second time from the table: each
// must give back its (value, raw text) pair in order.
void expect_read_twice(const std::string& src,
                       const std::vector<std::pair<std::string, std::string>>& expected) {
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<LitCase> lits = literals_of(src);
    ASSERT_EQ(lits.size(), expected.size()) << "pass " << pass;
    for (size_t i = 0; i < lits.size(); ++i) {
      ASSERT_EQ(lits[i].value, expected[i].first) << "pass " << pass << " literal " << i;
      ASSERT_EQ(lits[i].raw, expected[i].second) << "pass " << pass << " literal " << i;
    }
  }
}

TEST(StrLitTable, LookalikeLiteralsThroughGrowth) {
  // Literals made to be confused: values alike in all but one byte, at
  // every position, around the longest literal its key tells apart by its
  // bytes alone and past it; the same value in either quote; runs past 255
  // bytes; and enough distinct ones for the table to grow while they come.
  // Read twice, the second time from the table: each keeps its own value.
  std::vector<std::string> values;
  for (size_t len = 0; len <= 40; ++len) {
    values.push_back(std::string(len, 'a'));
    for (size_t at = 0; at < len; ++at) {
      std::string v(len, 'a');
      v[at] = '9';
      values.push_back(v);
    }
  }
  for (size_t len : {253, 254, 255, 300}) {
    values.push_back(std::string(len, 'a'));
    values.push_back(std::string(len - 1, 'a') + "9");
  }
  for (int i = 0; i < 3000; ++i) values.push_back("same first bytes " + std::to_string(i));
  std::string src;
  std::vector<std::pair<std::string, std::string>> expected;
  for (size_t i = 0; i < values.size(); ++i) {
    for (char quote : {'\'', '"'}) {
      const std::string raw = quote + values[i] + quote;
      src += raw + (i % 3 == 0 ? "\n" : " ");
      expected.emplace_back(values[i], raw);
    }
  }
  expect_read_twice(src, expected);
}

TEST(StrLitTable, ShortLiteralsWithZeroBytesThroughGrowth) {
  // Literals of up to eight bytes are keyed by their zero-extended first
  // eight bytes alone: values with zero bytes in them, at the end and alone,
  // beside the same values without them, and thousands of distinct short
  // ones so that their table grows while they come. Read twice, the second
  // time from the table: each keeps its own value.
  std::vector<std::string> values = {"",
                                     std::string(1, '\0'),
                                     std::string(2, '\0'),
                                     "a",
                                     std::string("a\0", 2),
                                     std::string("\0a", 2),
                                     std::string("ab\0\0", 4),
                                     "ab",
                                     std::string(6, '\0')};
  for (int i = 0; i < 4000; ++i) values.push_back(std::to_string(i * 7919 % 1000000));
  std::string src;
  std::vector<std::pair<std::string, std::string>> expected;
  for (size_t i = 0; i < values.size(); ++i) {
    const char quote = i % 2 ? '\'' : '"';
    const std::string raw = quote + values[i] + quote;
    src += raw + " ";
    expected.emplace_back(values[i], raw);
  }
  expect_read_twice(src, expected);
}

TEST(StrLitTable, EqualValuesAreOneInternedName) {
  // A literal from the table and the same value read through an escape, in
  // another lexer, are the same interned name.
  const std::vector<TokenAndSpan> first = lex_all("'shared value'");
  const std::vector<TokenAndSpan> second = lex_all(R"('shared\x20value' 'shared value')");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 2u);
  const InternedStr& a = first[0].token.get_if<tok::Str>()->value;
  EXPECT_EQ(second[0].token.get_if<tok::Str>()->value, a);
  EXPECT_EQ(second[1].token.get_if<tok::Str>()->value, a);
}

TEST(StrLitTable, UnterminatedLiteralsStillReportTheirError) {
  // The text of a terminated literal seen before must not stand in for an
  // unterminated one.
  literals_of("'abc' \"abc\"");
  for (std::string_view src : {std::string_view("'abc"), std::string_view("\"abc\nx")}) {
    std::vector<Error> errors;
    const std::vector<LitCase> lits = literals_of(src, &errors);
    ASSERT_EQ(lits.size(), 1u) << src;
    EXPECT_EQ(lits[0].value, "abc") << src;
    ASSERT_EQ(errors.size(), 1u) << src;
    EXPECT_EQ(errors[0].kind().debug(), "UnterminatedStrLit") << src;
  }
}

TEST(StrLitTable, ASlotWhoseLiteralTextsWereCopiedReadsOn) {
  // The parser copies a literal's raw text out of the slot into its node
  // before the next token is read into it. The slot's texts are slices of
  // the input, table hits included, so the copies hold the literal as
  // written wherever the table's entry came from.
  literals_of("'a'");
  const std::string src = "'a' 12 \"b\" 7 x";
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(0)),
           nullptr);
  TokenAndSpan slot{Token(tok::Semi{}), false, SourceSpan()};
  std::vector<std::string> lines;
  std::vector<kuv_ast::NodeText> taken;
  std::vector<size_t> offsets;
  while (lx.next_into(slot)) {
    lines.push_back(token_line(slot));
    // The first string's and the second number's texts are taken.
    const bool take = lines.size() == 1 || lines.size() == 4;
    std::string_view raw;
    if (auto* s = slot.token.get_if<tok::Str>(); s && take) raw = s->raw;
    if (auto* n = slot.token.get_if<tok::Num>(); n && take) raw = n->raw;
    if (raw.data() == nullptr) continue;
    taken.emplace_back(raw);
    offsets.push_back(static_cast<size_t>(raw.data() - src.data()));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"string literal (a, 'a') @0..3 lb",
                                             "numeric literal (12, 12) @4..6",
                                             "string literal (b, \"b\") @7..10",
                                             "numeric literal (7, 7) @11..12", "x @13..14"}));
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].view(), "'a'");
  EXPECT_EQ(taken[1].view(), "7");
  EXPECT_EQ(offsets, (std::vector<size_t>{0, 11}));
}

// Numbers as "value raw" pairs.
std::vector<std::string> numbers_of(std::string_view src) {
  std::vector<std::string> out;
  for (const TokenAndSpan& t : lex_all(src)) {
    const auto* n = t.token.get_if<tok::Num>();
    out.push_back(n ? float_display(n->value) + " " + std::string(n->raw)
                    : "not a number: " + t.token.debug_text());
  }
  return out;
}

// Names made for a request are released once no running request holds
// them; the tables, which outlive requests, must then not hand out what they
// kept of them. A later request gets entries that are interned now (equal to
// what interning the text gives), with their text.
TEST(WordAndStrLitTables, ALaterRequestAfterARoundGetsLiveNames) {
  namespace interning = kuv_common::interning;
  const size_t threshold = interning::set_release_threshold(0);
  const std::string_view src = "wordOnlyThisTestUses 'literal only this test uses' shortWd";
  {
    kuv_common::InternScope request;
    ASSERT_EQ(lex_all(src).size(), 3u);
  }
  // Requests that end while none holds the names above: rounds release them.
  const size_t rounds = interning::stats().rounds + 2;
  for (int i = 0; i < 1000 && interning::stats().rounds < rounds; ++i) {
    kuv_common::InternScope other;
  }
  ASSERT_GE(interning::stats().rounds, rounds);
  {
    kuv_common::InternScope request;
    const std::vector<TokenAndSpan> again = lex_all(src);
    ASSERT_EQ(again.size(), 3u);
    const InternedStr word = again[0].token.word()->cow();
    const InternedStr literal = again[1].token.get_if<tok::Str>()->value;
    const InternedStr short_word = again[2].token.word()->cow();
    EXPECT_EQ(word.entry(), InternedStr("wordOnlyThisTestUses").entry());
    EXPECT_EQ(literal.entry(), InternedStr("literal only this test uses").entry());
    EXPECT_EQ(short_word.entry(), InternedStr("shortWd").entry());
    EXPECT_EQ(word.view(), "wordOnlyThisTestUses");
    EXPECT_EQ(literal.view(), "literal only this test uses");
  }
  interning::set_release_threshold(threshold);
}

// The tables live as long as their thread; what one large file grew them to
// is given back when they start afresh (once the names they kept are
// released), instead of being held for the thread's life.
TEST(WordAndStrLitTables, ANewRequestGivesBackWhatTheTablesGrewTo) {
  std::string src;
  for (int i = 0; i < 20000; ++i) {
    src += "word_" + std::to_string(i) + " w" + std::to_string(i) + " 'lit " + std::to_string(i) + "' ";
  }
  size_t words_small = 0;
  size_t literals_small = 0;
  {
    kuv_common::InternScope request;
    ASSERT_EQ(lex_all("a 'b'").size(), 2u);
    words_small = WordTable::of_this_thread().slots_held();
    literals_small = StrLitTable::of_this_thread().slots_held();
  }
  {
    kuv_common::InternScope request;
    ASSERT_EQ(lex_all(src).size(), 60000u);
    EXPECT_GT(WordTable::of_this_thread().slots_held(), 8 * words_small);
    EXPECT_GT(StrLitTable::of_this_thread().slots_held(), 8 * literals_small);
  }
  // Requests that end while none holds the names above: a round releases
  // them, and the tables start afresh at their next use.
  namespace interning = kuv_common::interning;
  const size_t threshold = interning::set_release_threshold(0);
  const size_t rounds = interning::stats().rounds + 2;
  for (int i = 0; i < 1000 && interning::stats().rounds < rounds; ++i) {
    kuv_common::InternScope other;
  }
  interning::set_release_threshold(threshold);
  ASSERT_GE(interning::stats().rounds, rounds);
  {
    kuv_common::InternScope request;
    const std::vector<std::string> words = words_of("word_19999 const w7");
    EXPECT_EQ(words, (std::vector<std::string>{"id:word_19999", "kw:const", "id:w7"}));
    EXPECT_EQ(WordTable::of_this_thread().slots_held(), words_small);
    ASSERT_EQ(lex_all("'lit 5'").size(), 1u);
    EXPECT_EQ(StrLitTable::of_this_thread().slots_held(), literals_small);
  }
}

TEST(ShortNumberTexts, ManyDistinctNumbersKeepTheirTexts) {
  // Thousands of distinct short integers, lexed twice: texts met again read
  // alike, and tokens read earlier keep their own text.
  std::string src;
  std::vector<std::string> expected;
  uint64_t limit = 1;
  for (int i = 0; i < 5000; ++i) {
    // Lengths of one to eight digits in turn.
    limit = i % 8 == 0 ? 10 : limit * 10;
    const std::string text = std::to_string(uint64_t{7919} * static_cast<uint64_t>(i) % limit);
    src += text + " ";
    expected.push_back(text + " " + text);
  }
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<TokenAndSpan> tokens = lex_all(src);
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
      const auto* n = tokens[i].token.get_if<tok::Num>();
      ASSERT_NE(n, nullptr) << i;
      EXPECT_EQ(float_display(n->value) + " " + std::string(n->raw), expected[i])
          << "pass " << pass;
    }
  }
}

TEST(ShortNumberTexts, NumbersNearTheEndOfTheInputAndLongerForms) {
  // Fewer than eight bytes to the end of the input, eight digits exactly,
  // and forms off the short-integer path, each read after another token.
  EXPECT_EQ(numbers_of("1"), (std::vector<std::string>{"1 1"}));
  EXPECT_EQ(numbers_of("x 12"), (std::vector<std::string>{"not a number: x", "12 12"}));
  EXPECT_EQ(numbers_of("x 12345678 123456789 00012 0 0.5"),
            (std::vector<std::string>{"not a number: x", "12345678 12345678", "123456789 123456789",
                                      "10 00012", "0 0", "0.5 0.5"}));
}

}  // namespace
}  // namespace kuv_parser::test
