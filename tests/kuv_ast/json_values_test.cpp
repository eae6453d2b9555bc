// The value forms of the tree's JSON: numbers in the shortest round-trip text
// and its plain or exponent layout, big integers as sign and 32-bit digits.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kuv_ast/json_writer.hpp"
#include "tree_test_util.hpp"

namespace kuv_ast {
namespace {

using namespace kuv_ast::test;

struct NumberCase {
  double value;
  const char* text;
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, LaysOutShortestDigits) {
  std::string out;
  detail::JsonWriter::format_number(GetParam().value, out);
  EXPECT_EQ(out, GetParam().text);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Json, NumberText,
    ::testing::Values(
        // zero and signs
        NumberCase{0.0, "0.0"}, NumberCase{-0.0, "-0.0"}, NumberCase{1, "1.0"},
        NumberCase{-1, "-1.0"},
        // integral values up to sixteen digits before the point
        NumberCase{100, "100.0"}, NumberCase{1e15, "1000000000000000.0"},
        NumberCase{9007199254740992.0, "9007199254740992.0"},
        // beyond: exponent form, no "+", no trailing zeros
        NumberCase{1e16, "1e16"}, NumberCase{12345678901234567.0, "1.2345678901234568e16"},
        NumberCase{1.2345678901234568e20, "1.2345678901234568e20"},
        NumberCase{1.234e33, "1.234e33"},
        NumberCase{1.7976931348623157e308, "1.7976931348623157e308"},
        // fractions with the point inside the digits
        NumberCase{12.34, "12.34"}, NumberCase{0.5, "0.5"}, NumberCase{0.1, "0.1"},
        NumberCase{123456.789, "123456.789"}, NumberCase{1234567890123456.8, "1234567890123456.8"},
        // small values: up to four zeros after the point, then exponent form
        NumberCase{0.001234, "0.001234"}, NumberCase{0.00001, "0.00001"},
        NumberCase{-0.000025, "-0.000025"}, NumberCase{1e-6, "1e-6"}, NumberCase{1.5e-7, "1.5e-7"},
        NumberCase{5e-324, "5e-324"},
        // not finite
        NumberCase{std::nan(""), "null"}, NumberCase{kInf, "null"}, NumberCase{-kInf, "null"}));

TEST(NumberText, ReadsBackToTheSameValue) {
  // Shortest digits must still be exact: check round trips over awkward values.
  for (double v :
       {0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0 * 1e-300, 4.35, 1e23, 9.999999999999999e22, 123e-20}) {
    std::string out;
    detail::JsonWriter::format_number(v, out);
    EXPECT_EQ(std::strtod(out.c_str(), nullptr), v) << out;
  }
}

TEST(NumberText, NumericLiteralWritesItsValueAndRaw) {
  EXPECT_EQ(json(num(1e21, 0, 4, "1e21")),
            "{\"type\":\"NumericLiteral\",\"span\":{\"start\":0,\"end\":4,\"ctxt\":0},\"value\":"
            "1e21,\"raw\":\"1e21\"}");
  EXPECT_EQ(json(num(std::nan(""), 0, 3)),
            "{\"type\":\"NumericLiteral\",\"span\":{\"start\":0,\"end\":3,\"ctxt\":0},\"value\":"
            "null,\"raw\":null}");
}

struct BigIntCase {
  const char* decimal;
  const char* json;
};

class BigIntJson : public ::testing::TestWithParam<BigIntCase> {};

TEST_P(BigIntJson, WritesSignAndLittleEndianDigits) {
  std::string digits = GetParam().decimal;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  auto value = kuv_common::BigIntValue::parse(digits, 10);
  ASSERT_TRUE(value.has_value());
  BigInt lit{.span = sp(0, 2), .value = negative ? value->negated() : *value, .raw = std::nullopt};
  const std::string text = json(lit);
  const std::string expected = std::string("\"value\":") + GetParam().json + ",\"raw\":null}";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Json, BigIntJson,
                         ::testing::Values(BigIntCase{"0", "[0,[]]"}, BigIntCase{"1", "[1,[1]]"},
                                           BigIntCase{"-1", "[-1,[1]]"},
                                           BigIntCase{"4294967295", "[1,[4294967295]]"},
                                           BigIntCase{"4294967296", "[1,[0,1]]"},
                                           BigIntCase{"-18446744073709551621", "[-1,[5,0,1]]"}));

TEST(JsonWriter, AppendsToExistingText) {
  std::string out = "prefix:";
  serialize(Expr(ThisExpr{.span = sp(4, 8)}), out);
  EXPECT_EQ(out,
            "prefix:{\"type\":\"ThisExpression\",\"span\":{\"start\":4,\"end\":8,\"ctxt\":0}}");
}

TEST(JsonWriter, UnionsWriteTheVariantTheyHoldOrNull) {
  // A union's writer picks its variant's by index: the first, a middle and
  // the last variant, and a union left holding none (a variant whose
  // construction threw), alone and as a node's child.
  EXPECT_EQ(json(Expr(ThisExpr{.span = sp(1, 5)})),
            "{\"type\":\"ThisExpression\",\"span\":{\"start\":1,\"end\":5,\"ctxt\":0}}");
  EXPECT_EQ(json(Expr(Ident{.span = sp(1, 2), .sym = InternedStr("a"), .optional = false})),
            "{\"type\":\"Identifier\",\"span\":{\"start\":1,\"end\":2,\"ctxt\":0},"
            "\"value\":\"a\",\"optional\":false}");
  EXPECT_EQ(json(Stmt(DebuggerStmt{.span = sp(3, 12)})),
            "{\"type\":\"DebuggerStatement\",\"span\":{\"start\":3,\"end\":12,\"ctxt\":0}}");
  struct Throws {
    operator ArrayLit() const { throw std::runtime_error("no array"); }
  };
  Expr none(ThisExpr{.span = sp(1, 5)});
  Expr::Base& base = none;
  EXPECT_THROW(base.emplace<ArrayLit>(Throws{}), std::runtime_error);
  ASSERT_TRUE(base.valueless_by_exception());
  EXPECT_EQ(json(none), "null");
  EXPECT_EQ(json(Stmt(ExprStmt{.span = sp(1, 5), .expr = bx(std::move(none))})),
            "{\"type\":\"ExpressionStatement\",\"span\":{\"start\":1,\"end\":5,\"ctxt\":0},"
            "\"expression\":null}");
}

TEST(JsonWriter, WritesHygieneContextAndLargePositions) {
  EXPECT_EQ(json(Expr(ThisExpr{.span = sp(4000000000u, 4294967295u, 7)})),
            "{\"type\":\"ThisExpression\",\"span\":{\"start\":4000000000,\"end\":4294967295,"
            "\"ctxt\":7}}");
}

TEST(JsonWriter, SpanPositionsAtEveryDigitCount) {
  // Positions are written by digit count: each side of every boundary from
  // one digit to ten, in each of the span's three numbers.
  std::vector<uint32_t> values = {0, 4294967295u};
  for (uint64_t p = 10; p <= 1000000000u; p *= 10) {
    values.push_back(static_cast<uint32_t>(p - 1));
    values.push_back(static_cast<uint32_t>(p));
  }
  for (uint32_t v : values) {
    for (int at = 0; at < 3; ++at) {
      // A span's start is never past its end.
      const uint32_t lo = at == 0 ? v : 0, hi = at == 1 ? v : 4294967295u, ctxt = at == 2 ? v : 0;
      const std::string expected =
          "{\"type\":\"ThisExpression\",\"span\":{\"start\":" + std::to_string(lo) +
          ",\"end\":" + std::to_string(hi) + ",\"ctxt\":" + std::to_string(ctxt) + "}}";
      EXPECT_EQ(json(Expr(ThisExpr{.span = sp(lo, hi, ctxt)})), expected);
    }
  }
}

// A span's text after `{"start":`, spelled out with the standard library.
std::string span_tail(uint32_t lo, uint32_t hi, uint32_t ctxt) {
  return std::to_string(lo) + ",\"end\":" + std::to_string(hi) +
         ",\"ctxt\":" + std::to_string(ctxt) + "}";
}

std::string written_span_tail(uint32_t lo, uint32_t hi, uint32_t ctxt) {
  char buf[detail::JsonWriter::kSpanRoom + detail::JsonWriter::kRunSlack];
  // Set field by field: the constructor would order the ends.
  SourceSpan span;
  span.lo = BytePosition(lo);
  span.hi = BytePosition(hi);
  span.ctxt = HygieneContext(ctxt);
  char* end = detail::JsonWriter::put_span_tail(buf, span);
  return std::string(buf, static_cast<size_t>(end - buf));
}

TEST(JsonWriter, SpanPositionsOfEveryValueInTheUsualRanges) {
  // Positions are written digit by digit from multiplications rather than
  // divisions, with shorter paths when both ends have the same length: every
  // value up to seven digits as either end, paired with ends of the same, a
  // shorter and a longer length, and spans whose start is past their end.
  // (Compared without building strings, to keep the sweep quick.)
  for (uint32_t v = 0; v < 1100000; ++v) {
    const uint32_t other = v % 3 == 0 ? v + v % 1000 : v % 3 == 1 ? v / 10 : v * 10 + 7;
    for (const auto& [lo, hi] : {std::pair{v, other}, std::pair{other, v}}) {
      char expected[64];
      char* e = std::to_chars(expected, expected + 64, lo).ptr;
      e = std::copy_n(",\"end\":", 7, e);
      e = std::to_chars(e, expected + 64, hi).ptr;
      e = std::copy_n(",\"ctxt\":0}", 10, e);
      char buf[detail::JsonWriter::kSpanRoom + detail::JsonWriter::kRunSlack];
      SourceSpan span;
      span.lo = BytePosition(lo);
      span.hi = BytePosition(hi);
      const char* end = detail::JsonWriter::put_span_tail(buf, span);
      const std::string_view got(buf, static_cast<size_t>(end - buf));
      ASSERT_EQ(got, std::string_view(expected, static_cast<size_t>(e - expected)))
          << lo << " " << hi;
    }
  }
}

TEST(JsonWriter, SpanPositionsAcrossTheWholeRange) {
  // Past the usual ranges: a stride through every 32-bit value that lands
  // on varied low digits, and the values on each side of each power of ten
  // paired with each other.
  for (uint64_t v = 0; v <= 4294967295u; v += 16381) {
    const auto x = static_cast<uint32_t>(v);
    ASSERT_EQ(written_span_tail(x, x, x), span_tail(x, x, x)) << x;
  }
  std::vector<uint32_t> edges = {0, 1, 4294967294u, 4294967295u};
  for (uint64_t p = 10; p <= 1000000000u; p *= 10)
    for (uint64_t d : {p - 2, p - 1, p, p + 1}) edges.push_back(static_cast<uint32_t>(d));
  for (uint32_t lo : edges)
    for (uint32_t hi : edges) EXPECT_EQ(written_span_tail(lo, hi, hi), span_tail(lo, hi, hi));
}

// The escapes spelled out byte by byte, to check the writer's word-at-a-time
// forms against.
std::string escaped(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

TEST(JsonWriter, StringsOfEveryLengthEscapeEveryByteWherever) {
  // Lengths across the short forms (up to two words) and the long one (a few
  // sixteen-byte blocks and a tail), with one special byte at each position;
  // the ASCII flag follows the bytes.
  const std::string specials[] = {"\"",       "\\",   "\n", std::string(1, '\0'), "\x1f", "\x7f",
                                  "\xc3\xa9", "\xff", " "};
  for (size_t n = 0; n <= 72; ++n) {
    for (const std::string& special : specials) {
      for (size_t at = 0; at <= n; ++at) {
        std::string text(n, 'x');
        for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
        text.insert(at, special);
        std::string out = "[";
        detail::JsonWriter w(out);
        w.string(text);
        w.finish();
        ASSERT_EQ(out, "[" + escaped(text)) << testing::PrintToString(text);
        const bool ascii = std::ranges::all_of(text, [](char c) { return (c & 0x80) == 0; });
        ASSERT_EQ(w.ascii(), ascii) << testing::PrintToString(text);
      }
    }
  }
}

TEST(JsonWriter, ShortStringsEndingAtAPageBoundary) {
  // Short strings are read as a block of sixteen bytes that may run past
  // their end, but never into the next page: texts placed so that they end
  // right before an unreadable page, and texts followed by bytes that would
  // need escaping or are not ASCII, which must not be taken for theirs.
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(page, 0);
  void* map = mmap(nullptr, 2 * static_cast<size_t>(page), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto* base = static_cast<char*>(map);
  ASSERT_EQ(mprotect(base + page, static_cast<size_t>(page), PROT_NONE), 0);
  const std::string texts[] = {"a", "ab", "name", "abcdefghijklmno", "abcdefghijklmnop",
                               // non-ASCII: two and four bytes, and a lone surrogate's three
                               "caf\xc3\xa9", "\xf0\x9f\x98\x80", "\xed\xa0\x80x",
                               // escapes first, inside, last, alone
                               "\"quoted\"", "a\"b", "tab\there", "abcdefghijklmno\\", "\x01"};
  for (const std::string& text : texts) {
    // At the page's end, then with each kind of byte after it.
    for (const char after : {'\0', '"', '\\', '\x1f', '\x80', '\xff'}) {
      for (size_t gap : {0, 1, 7, 15, 16}) {
        char* at = base + page - text.size() - gap;
        std::memset(base + page - 32, after, 32);
        std::memcpy(at, text.data(), text.size());
        std::string out;
        detail::JsonWriter w(out);
        w.string(std::string_view(at, text.size()));
        w.finish();
        ASSERT_EQ(out, escaped(text)) << testing::PrintToString(text) << " gap " << gap;
        const bool ascii = std::ranges::all_of(text, [](char c) { return (c & 0x80) == 0; });
        ASSERT_EQ(w.ascii(), ascii) << testing::PrintToString(text) << " gap " << gap;
      }
    }
  }
  munmap(map, 2 * static_cast<size_t>(page));
}

TEST(JsonWriter, TwoEscapesAnywhereInLongerStrings) {
  // Long strings go sixteen bytes a step and resume right after an escape;
  // the last bytes are checked as a block overlapping what was done. Two
  // special bytes at every pair of places, in lengths around one and two
  // blocks, cover an escape after another in the same block, in the next
  // one and in the overlapping tail.
  const std::string specials[] = {"\"", "\x01", "\xe2\x80\xa8"};
  for (size_t n : {15u, 16u, 17u, 31u, 32u, 33u}) {
    for (const std::string& first : specials) {
      for (const std::string& second : specials) {
        for (size_t a = 0; a <= n; ++a) {
          for (size_t b = a; b <= n; ++b) {
            std::string text(n, 'x');
            for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
            text.insert(b, second);
            text.insert(a, first);
            std::string out;
            detail::JsonWriter w(out);
            w.string(text);
            w.finish();
            ASSERT_EQ(out, escaped(text)) << testing::PrintToString(text);
            const bool ascii = std::ranges::all_of(text, [](char c) { return (c & 0x80) == 0; });
            ASSERT_EQ(w.ascii(), ascii) << testing::PrintToString(text);
          }
        }
      }
    }
  }
}

TEST(JsonWriter, StringsOfOnlyEscapes) {
  // Every byte escaped, in every short length and a little past: the text
  // between escapes is empty each time and the output several times the
  // input. Mixed two-byte and six-byte escapes change the stride.
  const std::string fills[] = {"\"", "\\", "\x01", "\"\n\x1f\\"};
  for (size_t n = 1; n <= 40; ++n) {
    for (const std::string& fill : fills) {
      std::string text;
      while (text.size() < n) text += fill;
      text.resize(n);
      std::string out;
      detail::JsonWriter w(out);
      w.string(text);
      w.finish();
      ASSERT_EQ(out, escaped(text)) << testing::PrintToString(text);
      EXPECT_TRUE(w.ascii());
    }
  }
}

TEST(JsonWriter, DoubleQuotedTextsOfEveryShortLength) {
  // A double-quoted literal's raw text has its quotes as its only bytes to
  // escape and is written whole with a backslash before each. Around it:
  // other bytes at its ends (a backslash, a single quote, a control byte),
  // a third byte to escape inside, non-ASCII inside, a lone quote, and
  // lengths on both sides of one and two blocks of sixteen.
  struct Ends {
    const char* first;
    const char* last;
  };
  const Ends ends[] = {{"\"", "\""}, {"\"", "\\"}, {"\\", "\""},  {"'", "\""},
                       {"\"", "'"},  {"\n", "\""}, {"\"", "\x01"}};
  const std::string insides[] = {"", "\"", "\\", "\t", "\xc3\xa9"};
  for (size_t n = 0; n <= 34; ++n) {
    for (const Ends& e : ends) {
      for (const std::string& inside : insides) {
        for (size_t at : {size_t{0}, n / 2, n}) {
          std::string body(n, 'x');
          for (size_t i = 0; i < n; ++i) body[i] = static_cast<char>('a' + i % 26);
          body.insert(at, inside);
          const std::string text = e.first + body + e.last;
          std::string out = "[";
          detail::JsonWriter w(out);
          w.string(text);
          w.finish();
          ASSERT_EQ(out, "[" + escaped(text)) << testing::PrintToString(text);
          ASSERT_EQ(w.ascii(), inside != "\xc3\xa9") << testing::PrintToString(text);
        }
      }
    }
  }
  for (const char* text : {"\"", "\"\""}) {
    std::string out;
    detail::JsonWriter w(out);
    w.string(text);
    w.finish();
    EXPECT_EQ(out, escaped(text)) << testing::PrintToString(text);
  }
}

TEST(JsonWriter, DoubleQuotedRawBetweenOtherText) {
  // Within a node's run: the literal's raw text, of each short length, with
  // the text after it.
  for (size_t n = 0; n <= 34; ++n) {
    const std::string raw = "\"" + std::string(n, 'q') + "\"";
    const std::string got = json(Expr(Lit(
        Str{.span = sp(1, 9), .value = InternedStr(std::string(n, 'q')), .raw = NodeText(raw)})));
    EXPECT_NE(got.find(",\"raw\":" + escaped(raw) + "}"), std::string::npos) << got;
  }
}

// A statement whose values take the most text their kinds can: ten-digit
// positions and contexts, 32-byte names and literals (the longest written
// without escapes), the longest operator, a set optional span, a number of
// the longest form. Each node writes the text between its children under
// one room check, so a room too small shows where the buffer ends right
// after such a run.
Module widest_module() {
  constexpr uint32_t kMax = 4294967295u;
  const SourceSpan wide = sp(4000000000u, kMax, kMax);
  auto name = [&](const char* text) {
    return Ident{.span = wide, .sym = InternedStr(text), .optional = true};
  };
  const char* kName = "abcdefghijklmnopqrstuvwxyz012345";
  Box<Expr> left = bx(Expr(UnaryExpr{
      .span = wide,
      .op = UnaryOp::Delete,
      .arg = bx(Expr(MemberExpr{
          .span = wide, .obj = bx(Expr(name(kName))), .prop = MemberProp(name(kName))}))}));
  Box<Expr> right = bx(Expr(Lit(Str{.span = wide,
                                    .value = InternedStr(kName),
                                    .raw = NodeText("'abcdefghijklmnopqrstuvwxyz0123'")})));
  CallExpr call{.span = wide,
                .callee = Callee(bx(Expr(BinExpr{.span = wide,
                                                 .op = BinaryOp::InstanceOf,
                                                 .left = std::move(left),
                                                 .right = std::move(right)}))),
                .args = {},
                .type_args = std::nullopt};
  call.args.push_back(ExprOrSpread{
      .spread = wide,
      .expr = bx(Expr(
          Lit(Number{.span = wide, .value = -1.2345678901234567e-300, .raw = NodeText(kName)})))});
  call.args.push_back(ExprOrSpread{.spread = std::nullopt, .expr = bx(Expr(name("")))});
  // A double-quoted raw text, escaped to the longest written without room of its own.
  call.args.push_back(ExprOrSpread{
      .spread = std::nullopt,
      .expr = bx(Expr(Lit(Str{.span = wide,
                              .value = InternedStr(kName),
                              .raw = NodeText("\"abcdefghijklmnopqrstuvwxyz01\"")})))});
  Module m{.span = wide, .body = {}, .package = NodeText(kName)};
  m.body.push_back(ModuleItem(Stmt(ExprStmt{.span = wide, .expr = bx(Expr(std::move(call)))})));
  return m;
}

TEST(JsonWriter, EveryRunFitsWhereverTheBufferEnds) {
  // The same tree after text of every length up to a few of the writer's
  // first pieces of room, so that each run starts right at the end of the
  // room at some length. Writing past the room is caught by the sanitizer
  // build; here the text must also come out the same at every place.
  const Module m = widest_module();
  const std::string expected = json(m);
  EXPECT_NE(expected.find("\"start\":4000000000,\"end\":4294967295,\"ctxt\":4294967295"),
            std::string::npos);
  for (size_t k = 0; k <= 1200; ++k) {
    std::string out(k, '.');
    serialize(m, out);
    ASSERT_EQ(out.size(), k + expected.size()) << k;
    ASSERT_EQ(out.compare(k, std::string::npos, expected), 0) << k;
  }
}

TEST(JsonWriter, LongStringsAndLargeDocumentsGrowTheBuffer) {
  // A string longer than the writer's piece, escapes across piece
  // boundaries, and enough of them to move the buffer several times.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += i % 7 ? "ab" : "\"\n";
  std::string out;
  detail::JsonWriter w(out);
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    w.string(text);
    expected += escaped(text);
  }
  w.finish();
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(w.ascii());
}

}  // namespace
}  // namespace kuv_ast
