// The run scanners test sixteen bytes a step away from the end of the input
// and one at a time near it: a stop byte must be found at every offset, in
// either part, and a run must never reach past the text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kuv_parser/lexer/byte_scan.hpp"
#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace {

const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(ByteScan, StopsAtTheFirstStopByteAtEveryOffset) {
  struct Case {
    const char* what;
    char fill;
    std::vector<unsigned char> stops;
    size_t (*scan)(const unsigned char*, size_t);
  };
  const std::vector<Case> cases = {
      {"double-quoted string",
       'a',
       {'"', '\\', '\n', '\r'},
       [](const unsigned char* p, size_t n) { return lexer::plain_string_run(p, n, '"'); }},
      {"single-quoted string",
       '"',
       {'\'', '\\', '\n', '\r'},
       [](const unsigned char* p, size_t n) { return lexer::plain_string_run(p, n, '\''); }},
      {"line comment", '*', {'\n', '\r', 0x80, 0xE2, 0xFF}, lexer::ascii_line_run},
      {"block comment", 'a', {'*', '/', '\n', '\r', 0x80, 0xE2, 0xFF}, lexer::block_comment_run},
      {"word", 'z', {' ', '.', '\\', 0xC3, '-'}, lexer::ascii_word_run},
      {"blank",
       ' ',
       {'a', '/', 0x08, 0x0E, 0x1F, '!', 0x80, 0xA0, 0x00},
       [](const unsigned char* p, size_t n) { return lexer::ascii_blank_run(p, n).size; }},
      {"blank after tab",
       '\t',
       {'a', 0x08, 0x0E, 0xC2},
       [](const unsigned char* p, size_t n) { return lexer::ascii_blank_run(p, n).size; }},
      {"template", 'a', {'`', '$', '\\', '\n', '\r', 0x80, 0xE2, 0xFF}, lexer::template_run},
  };
  for (const Case& c : cases) {
    for (size_t size = 0; size <= 40; ++size) {
      const std::string plain(size, c.fill);
      EXPECT_EQ(c.scan(bytes(plain), size), size) << c.what << ", no stop in " << size;
      for (unsigned char stop : c.stops) {
        for (size_t at = 0; at < size; ++at) {
          std::string text = plain;
          text[at] = static_cast<char>(stop);
          // A second stop later on must not hide the first.
          if (at + 5 < size) text[at + 5] = static_cast<char>(stop);
          EXPECT_EQ(c.scan(bytes(text), size), at)
              << c.what << ", stop " << int{stop} << " at " << at << " of " << size;
        }
      }
    }
  }
}

TEST(ByteScan, EveryByteValueInAWordAndABlankRun) {
  // Each of the 256 byte values in a run of word bytes and in a run of
  // blanks, at offsets tested sixteen bytes a step and byte by byte: the
  // run stops there exactly when the byte does not belong to it.
  const auto word_byte = [](int b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' ||
           b == '$';
  };
  const auto blank_byte = [](int b) { return b == ' ' || (b >= 9 && b <= 13); };
  const size_t size = 40;
  for (int b = 0; b < 256; ++b) {
    for (size_t at : {0u, 1u, 7u, 15u, 16u, 30u, 39u}) {
      std::string word(size, 'q');
      word[at] = static_cast<char>(b);
      EXPECT_EQ(lexer::ascii_word_run(bytes(word), size), word_byte(b) ? size : at)
          << "byte " << b << " at " << at;
      std::string blanks(size, ' ');
      blanks[at] = static_cast<char>(b);
      const lexer::BlankRun run = lexer::ascii_blank_run(bytes(blanks), size);
      EXPECT_EQ(run.size, blank_byte(b) ? size : at) << "byte " << b << " at " << at;
      EXPECT_EQ(run.line_break, b == '\n' || b == '\r') << "byte " << b << " at " << at;
    }
  }
}

TEST(ByteScan, ScanStaysInsideTheGivenLength) {
  // The byte after the given length would stop nothing; the scan must end at
  // the length even though the buffer goes on.
  const std::string text(64, 'a');
  for (size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 33u}) {
    EXPECT_EQ(lexer::plain_string_run(bytes(text), size, '"'), size);
    EXPECT_EQ(lexer::ascii_line_run(bytes(text), size), size);
    EXPECT_EQ(lexer::ascii_word_run(bytes(text), size), size);
    EXPECT_EQ(lexer::block_comment_run(bytes(text), size), size);
    EXPECT_EQ(lexer::template_run(bytes(text), size), size);
    const std::string blanks(64, ' ');
    EXPECT_EQ(lexer::ascii_blank_run(bytes(blanks), size).size, size);
  }
  // A `*/` that starts on the last byte given, or after it, is not there.
  for (size_t size : {1u, 15u, 16u, 17u, 31u, 33u}) {
    std::string closed = text;
    closed.replace(size - 1, 2, "*/");
    EXPECT_EQ(lexer::find_block_comment_end(bytes(closed), size), size) << size;
    closed = text;
    closed.replace(size, 2, "*/");
    EXPECT_EQ(lexer::find_block_comment_end(bytes(closed), size), size) << size;
  }
}

TEST(ByteScan, ABlankRunTellsWhetherALineBreakIsInIt) {
  // A run of every blank byte, with a line break at each offset inside it,
  // on the stop byte or past it (where it does not count), in the part
  // tested a step at a time and in the part tested byte by byte.
  const std::string kinds = " \t\v\f";
  for (size_t run = 1; run <= 40; ++run) {
    std::string plain;
    for (size_t i = 0; i < run; ++i) plain += kinds[i % kinds.size()];
    plain += "x  ";
    const lexer::BlankRun none = lexer::ascii_blank_run(bytes(plain), plain.size());
    EXPECT_EQ(none.size, run);
    EXPECT_FALSE(none.line_break) << run;
    for (char lb : {'\n', '\r'}) {
      for (size_t at = 0; at < plain.size(); ++at) {
        std::string text = plain;
        text[at] = lb;
        const lexer::BlankRun r = lexer::ascii_blank_run(bytes(text), text.size());
        // A break in place of the stop byte joins the run to the blanks
        // after it.
        const size_t expected_size = at == run ? text.size() : run;
        EXPECT_EQ(r.size, expected_size) << run << " " << at;
        EXPECT_EQ(r.line_break, at <= run) << run << " " << at;
      }
    }
  }
}

TEST(ByteScan, FindsTheFirstCommentEndAtEveryOffset) {
  // Over fills that hold a `*` or a `/` alone (neither ends the comment, nor
  // does `/*`), and with a second end later that must not hide the first.
  for (const std::string fill : {"a", "*a", "/a", "a/", "/*", "**", "//"}) {
    for (size_t size = 0; size <= 40; ++size) {
      std::string plain;
      while (plain.size() < size) plain += fill;
      plain.resize(size);
      // The fill may close by itself only where it writes `*/`.
      const size_t own_end = plain.find("*/");
      EXPECT_EQ(lexer::find_block_comment_end(bytes(plain), size),
                own_end == std::string::npos ? size : own_end)
          << fill << " " << size;
      for (size_t at = 0; at + 2 <= size; ++at) {
        std::string text = plain;
        text.replace(at, 2, "*/");
        if (at + 7 <= size) text.replace(at + 5, 2, "*/");
        const size_t expected = text.find("*/");
        EXPECT_EQ(lexer::find_block_comment_end(bytes(text), size), expected)
            << fill << ", end at " << at << " of " << size;
      }
    }
  }
}

// A source text and its dump lines (see `token_line`), errors last.
struct LexCase {
  std::string src;
  std::vector<std::string> lines;
};

std::vector<std::string> lines_of(std::string_view src) {
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(0)),
           nullptr);
  std::vector<std::string> out;
  while (auto t = lx.next()) out.push_back(token_line(*t));
  for (const Error& e : lx.take_errors()) out.push_back("! " + e.kind().debug());
  return out;
}

TEST(ByteScan, LongLiteralsAndCommentsLexAsBefore) {
  const std::string long_text(20, 'x');
  const std::vector<LexCase> cases = {
      // An escape past the first sixteen bytes.
      {"'" + long_text + "\\n" + long_text + "'",
       {"string literal (" + long_text + "\n" + long_text + ", '" + long_text + "\\n" + long_text +
        "') @0..44 lb"}},
      // A line break past the first sixteen bytes ends the literal.
      {"\"" + long_text + "\nb",
       {"string literal (" + long_text + ", \"" + long_text + "\n) @0..21 lb", "b @22..23 lb",
        "! UnterminatedStrLit"}},
      // A line separator inside a long comment ends it; a non-ASCII
      // character that is none does not.
      {"a //" + long_text + "\xC3\xA9" + long_text + "\xE2\x80\xA8" + "b",
       {"a @0..1 lb", "b @49..50 lb"}},
      {"a //" + long_text + "\xE2\x80\xA6" + long_text + "\nb", {"a @0..1 lb", "b @48..49 lb"}},
      // Block comments on one line, longer than one step: a `*` or `/` by
      // itself goes on, a line break or a line separator past the first
      // sixteen bytes counts for the token after it, another non-ASCII
      // character does not.
      {"a /*" + long_text + "*" + long_text + "/" + long_text + "*/ b",
       {"a @0..1 lb", "b @69..70"}},
      {"a /*" + long_text + "\n" + long_text + "*/ b", {"a @0..1 lb", "b @48..49 lb"}},
      {"a /*" + long_text + "\xE2\x80\xA8" + long_text + "*/ b", {"a @0..1 lb", "b @50..51 lb"}},
      {"a /*" + long_text + "\xC3\xA9" + long_text + "*/ b", {"a @0..1 lb", "b @49..50"}},
      // After a line break only the end is looked for: `**/`, a `*` and a
      // `/` apart, and an end right after the line break or far past it.
      {"a /**\n * " + long_text + " **/ b", {"a @0..1 lb", "b @34..35 lb"}},
      {"a /*\n" + long_text + "* /" + long_text + "*/b", {"a @0..1 lb", "b @50..51 lb"}},
      {"a /*\n*/b", {"a @0..1 lb", "b @7..8 lb"}},
      {"a /*\n" + long_text + long_text + long_text + "\n*/b", {"a @0..1 lb", "b @68..69 lb"}},
      {"a /*\n" + long_text + "*", {"a @0..1 lb", "<error UnterminatedBlockComment> @1..26 lb"}},
      {"a /*" + long_text + "*", {"a @0..1 lb", "<error UnterminatedBlockComment> @1..25"}},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lines_of(c.src), c.lines) << c.src;
}

// The dump line of a template's text.
std::string tpl_line(const std::string& raw, const std::string& cooked, const std::string& rest) {
  return "template token (" + raw + ") cooked=(" + cooked + ") " + rest;
}

TEST(ByteScan, LongTemplateTextsLexAsBefore) {
  // Texts longer than one step with what needs a look past the first
  // sixteen bytes: a `$` without `{`, line breaks of each kind (which mark
  // the text), other non-ASCII characters, escapes and CRs (whose cooked
  // text differs), and a template that does not end.
  const std::string x(20, 'x');
  const std::string dollar = x + "$" + x;
  const std::string lf = x + "\n" + x;
  const std::string ps = x + "\xE2\x80\xA9" + x;
  const std::string other = x + "\xE2\x80\xA6\xC3\xA9" + x;
  const std::vector<LexCase> cases = {
      {"`" + dollar + "`", {"` @0..1 lb", tpl_line(dollar, dollar, "@1..42"), "` @42..43"}},
      {"`" + lf + "${a}" + x + "`",
       {"` @0..1 lb", tpl_line(lf, lf, "@1..42 lb"), "${ @42..44", "a @44..45", "} @45..46",
        tpl_line(x, x, "@46..66"), "` @66..67"}},
      {"`" + ps + "`", {"` @0..1 lb", tpl_line(ps, ps, "@1..44 lb"), "` @44..45"}},
      {"`" + other + "`", {"` @0..1 lb", tpl_line(other, other, "@1..46"), "` @46..47"}},
      {"`" + x + "\\x41" + x + "`",
       {"` @0..1 lb", tpl_line(x + "\\x41" + x, x + "A" + x, "@1..45"), "` @45..46"}},
      {"`" + x + "\r\n" + x + "\r" + x + "`",
       {"` @0..1 lb", tpl_line(x + "\r\n" + x + "\n" + x, x + "\n" + x + "\n" + x, "@1..64 lb"),
        "` @64..65"}},
      {"`" + x + "$", {"` @0..1 lb", "<error UnterminatedTpl> @1..22"}},
      {"``", {"` @0..1 lb", tpl_line("", "", "@1..1"), "` @1..2"}},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lines_of(c.src), c.lines) << c.src;
}

TEST(ByteScan, SpaceBeforeATokenIsSkippedUpToTheToken) {
  // The ASCII run is passed over where the token starts; a comment or a
  // non-ASCII character after it is left to the full skipper, and a `/`
  // that opens neither stays a token.
  const std::vector<LexCase> cases = {
      {"a  / b", {"a @0..1 lb", "/ @3..4", "b @5..6"}},
      {"a  \t\xE2\x80\xA8  b", {"a @0..1 lb", "b @9..10 lb"}},
      {"a \xC2\xA0 b", {"a @0..1 lb", "b @5..6"}},
      {"a \n  // c\n  /* d */ b", {"a @0..1 lb", "b @20..21 lb"}},
      {"a   ", {"a @0..1 lb"}},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lines_of(c.src), c.lines) << c.src;
}

}  // namespace
}  // namespace kuv_parser::test
