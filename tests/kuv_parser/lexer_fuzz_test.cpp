// Robustness: random and truncated inputs, under every lexer mode, never
// crash, hang or read outside the text, and every token stays within it.
// (Run also in the sanitizer build, where an out-of-bounds read fails.)
// Also: a token reads the same as the first of the input as after another.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace lexer_fuzz {
namespace {

constexpr uint32_t kBase = 1000;

// A text full of the constructs the lexer treats specially.
const std::string kSample =
    "#!/bin/x\n"
    "let a = `x${b}y${`n${c}`}z` + 'q\\'\\u{1F600}\\uD83D\\uDE00\\x41\\0\\12' // c\n"
    "/* block */ if (x) { return /re[/]\\/g/gi } else f(default = 1, this == 2)\n"
    "<<<<<<< HEAD\n=======\n>>>>>>> x\n||||||| y\n--> z\n<!-- w\n"
    "x >>>= 0x1F_ff + 1_000.5e-3 + 10n + .5 + 0b12 + 0o7 + 08 + 017 ?? y?.z ... a **= b\n"
    "\u00e9t\u00e9 \\u0061b \u2028 \u00a0 \ufeff \u20ac \xff\xc3 \"unterminated\n"
    "class C<T> { #p = 1; @dec m(): Array<Array<T>> {} } `tail \\1 \\u{110000}";

void check_lexes_cleanly(std::string_view src, const Context& ctx, Syntax syntax,
                         std::mt19937& rng) {
  // A private copy, so that the sanitizer sees any read past its end.
  std::unique_ptr<char[]> owned(new char[src.size() ? src.size() : 1]);
  std::copy(src.begin(), src.end(), owned.get());
  std::string_view text(owned.get(), src.size());

  kuv_common::CommentStore store;
  std::optional<Lexer> lx;
  lx.emplace(syntax, kuv_ast::EsVersion::latest(), SourceInput(text, BytePosition(kBase)), &store);
  lx->set_ctx(ctx);
  const BytePosition end(kBase + static_cast<uint32_t>(text.size()));
  BytePosition last_end(kBase);
  size_t tokens = 0;
  for (;;) {
    auto t = lx->next();
    if (!t) break;
    ASSERT_LE(++tokens, text.size() + 2) << "lexer does not advance";
    ASSERT_LE(t->span.lo, t->span.hi);
    ASSERT_GE(t->span.lo, last_end);
    ASSERT_LE(t->span.hi, end);
    last_end = t->span.hi;
    // Act as the parser would now and then: re-read a slash as a regular
    // expression, or continue on a copy of the lexer.
    if ((t->token.is_bin_op(BinOpToken::Div) ||
         t->token.is_assign_op(kuv_ast::AssignOp::DivAssign)) &&
        rng() % 2) {
      lx->set_regex_request(t->span.lo);
      auto r = lx->next();
      lx->set_regex_request(std::nullopt);
      if (!r) break;
      ASSERT_LE(r->span.hi, end);
      last_end = r->span.hi;
    }
    if (rng() % 16 == 0) {
      Lexer copy = *lx;
      copy.set_comment_delivery(false);
      for (int i = 0; i < 3 && copy.next(); ++i) {
      }
      lx.emplace(std::move(copy));
      lx->set_comment_delivery(true);
    }
  }
  EXPECT_FALSE(lx->next());
  for (uint32_t p = kBase; p <= end.value; ++p) {
    for (const auto& c : store.get_leading(BytePosition(p))) EXPECT_LE(c.span.hi, end);
    for (const auto& c : store.get_trailing(BytePosition(p))) EXPECT_LE(c.span.hi, end);
  }
}

struct Mode {
  Context ctx;
  Syntax syntax;
};

std::vector<Mode> modes() {
  std::vector<Mode> out;
  Context plain;
  Context strict;
  strict.strict = strict.module = true;
  Context in_type;
  in_type.in_type = true;
  Context ignoring;
  ignoring.ignore_errors = true;
  for (const Context& c : {plain, strict, in_type, ignoring}) {
    out.push_back({c, Syntax::type_script()});
  }
  out.push_back({plain, Syntax::type_script({.jsx = true})});
  out.push_back({plain, Syntax::ecma_script({.jsx = true, .function_bind = true})});
  return out;
}

// The tokens and errors of `text` placed at `kBase`, after `before` (whose
// own first token is dropped), as dump lines with absolute spans.
std::vector<std::string> lex_at_base(std::string_view before, std::string_view text,
                                     const Mode& m) {
  const std::string all = std::string(before) + std::string(text);
  Lexer lx(m.syntax, kuv_ast::EsVersion::latest(),
           SourceInput(all, BytePosition(kBase - static_cast<uint32_t>(before.size()))), nullptr);
  lx.set_ctx(m.ctx);
  std::vector<std::string> out;
  bool skip = !before.empty();
  for (size_t budget = all.size() + 2; budget > 0; --budget) {
    auto t = lx.next();
    if (!t) break;
    if (skip) {
      skip = false;
      continue;
    }
    out.push_back(token_line(*t));
  }
  for (const auto& e : lx.recorded_errors().module_errors())
    out.push_back("!module " + e.kind().debug() + " " + span_text(e.span()));
  for (const auto& e : lx.take_errors())
    out.push_back("! " + e.kind().debug() + " " + span_text(e.span()));
  return out;
}

// The first token of an input is read by the general path and a token after
// another mostly by the common one: both agree on operators, string literals
// and numbers, whatever follows them, up to the end of the input. (The first
// token counts as following a line break, hence the one before the other.)
TEST(LexerFuzz, TokensReadFirstAndAfterAnotherAgree) {
  const std::vector<std::string> heads = {"+",
                                          "-",
                                          "*",
                                          "/",
                                          "%",
                                          "^",
                                          "&",
                                          "|",
                                          "<",
                                          ">",
                                          "!",
                                          "=",
                                          "?",
                                          "==",
                                          "===",
                                          "!=",
                                          "!==",
                                          "++",
                                          "--",
                                          "+=",
                                          "-=",
                                          "*=",
                                          "/=",
                                          "%=",
                                          "^=",
                                          "&=",
                                          "|=",
                                          "**",
                                          "**=",
                                          "&&",
                                          "||",
                                          "&&=",
                                          "||=",
                                          "??",
                                          "?\?=",
                                          "<=",
                                          ">=",
                                          "<<",
                                          ">>",
                                          ">>>",
                                          "=>",
                                          "-->",
                                          "<!--",
                                          "=======",
                                          "|||||||",
                                          "<<<<<<< ",
                                          ">>>>>>> ",
                                          "\"\"",
                                          "''",
                                          "\"ab\"",
                                          "'a\"b'",
                                          "\"a'b\"",
                                          "\"a\\nb\"",
                                          "'\\x41'",
                                          "\"\\u{1F600}\"",
                                          "'a\\\nb'",
                                          "\"a\\\r\nb\"",
                                          "\"\\01\"",
                                          "\"abc",
                                          "'abc",
                                          "\"",
                                          "'",
                                          "\"a\nb\"",
                                          "'a\rb'",
                                          "\"a\u2028b\"",
                                          "\"\xc3\xa9\"",
                                          "\"\\\"",
                                          "'0123456789abcdef0123456789'",
                                          "\"0123456789abcdef\"\"x\"",
                                          "0",
                                          "7",
                                          "42",
                                          "123",
                                          "1234",
                                          "12345",
                                          "123456",
                                          "1234567",
                                          "12345678",
                                          "123456789",
                                          "1234567890123456789012",
                                          "00",
                                          "01",
                                          "08",
                                          "0.5",
                                          "1.",
                                          "1..x",
                                          "1.5e3",
                                          "1e3",
                                          "1E-3",
                                          "1n",
                                          "0n",
                                          "1_000",
                                          "1__0",
                                          "1_",
                                          "0x1F",
                                          "0b101n",
                                          "0o17",
                                          "1a",
                                          "1$",
                                          "1\\u0061",
                                          "1\xc3\xa9",
                                          "1\xe2\x80\xa8"};
  const std::vector<std::string> tails = {"",  " b", "\nb", "=", "==", ">", "<",     "-",
                                          "|", "/",  "*",   "'", "\"", ".", "\n===="};
  for (const Mode& m : modes()) {
    // Under the jsx option every token is read by the general path.
    if (m.syntax.jsx()) continue;
    for (const std::string& head : heads) {
      for (const std::string& tail : tails) {
        const std::string text = head + tail;
        // An error in a comment starts where the space before it did.
        if (text.starts_with("//") || text.starts_with("/*")) continue;
        const auto alone = lex_at_base("", text, m);
        EXPECT_EQ(lex_at_base("x\n", text, m), alone) << "text: " << text;
      }
    }
  }
}

TEST(LexerFuzz, EveryPrefixOfARichSample) {
  std::mt19937 rng(1);
  for (const Mode& m : modes()) {
    for (size_t n = 0; n <= kSample.size(); ++n) {
      check_lexes_cleanly(std::string_view(kSample).substr(0, n), m.ctx, m.syntax, rng);
      if (::testing::Test::HasFatalFailure()) FAIL() << "prefix of length " << n;
    }
  }
}

TEST(LexerFuzz, RandomBytes) {
  std::mt19937 rng(7);
  // Mostly characters that mean something to the lexer, some arbitrary bytes.
  const std::string alphabet = "`'\"\\/*${}()[]<>=!|&?.:;,#@+-%^~_0123456789abenuxoBEX \n\r\t";
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    size_t len = rng() % 64;
    for (size_t i = 0; i < len; ++i) {
      if (rng() % 8 == 0) {
        s.push_back(static_cast<char>(rng() % 256));
      } else {
        s.push_back(alphabet[rng() % alphabet.size()]);
      }
    }
    const auto ms = modes();
    const Mode& m = ms[round % ms.size()];
    check_lexes_cleanly(s, m.ctx, m.syntax, rng);
    if (::testing::Test::HasFatalFailure()) FAIL() << "input: " << s;
  }
}

TEST(LexerFuzz, DeepRunsOfMarkerLinesDoNotRecurse) {
  // Each line is skipped and the next one read; the stack stays flat.
  std::string s;
  for (int i = 0; i < 200000; ++i) s += "\n<!-- x";
  s += "\nend";
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(), SourceInput(s, BytePosition(0)),
           nullptr);
  auto t = lx.next();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->token.debug_text(), "end");
  EXPECT_FALSE(lx.next());
}

}  // namespace
}  // namespace lexer_fuzz
}  // namespace kuv_parser::test
