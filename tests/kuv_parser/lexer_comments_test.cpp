// Comments: which token owns each one (leading or trailing), their texts,
// delivery at the end of the input, and that copies never deliver twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace {

using kuv_common::CommentStore;

// Files start at a position other than 0 so that positions are checked as
// absolute ones.
constexpr uint32_t kBase = 100;

// Every comment in the store, as "L@pos:text" or "T@pos:text", by position.
std::string all_comments(const CommentStore& store, size_t len) {
  std::string out;
  for (uint32_t p = kBase; p <= kBase + len; ++p) {
    for (const auto& c : store.get_leading(BytePosition(p))) {
      out += "L@" + std::to_string(p - kBase) + ":" + c.text.str() + ";";
    }
    for (const auto& c : store.get_trailing(BytePosition(p))) {
      out += "T@" + std::to_string(p - kBase) + ":" + c.text.str() + ";";
    }
  }
  return out;
}

void lex_to_end(Lexer& lx) {
  for (int i = 0; i < 10000 && lx.next(); ++i) {
  }
}

struct CommentCase {
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const CommentCase& c, std::ostream* os) { *os << c.name; }

class CommentOwner : public ::testing::TestWithParam<CommentCase> {};

TEST_P(CommentOwner, DeliveredToTheRightToken) {
  const CommentCase& c = GetParam();
  CommentStore store;
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput(c.input, BytePosition(kBase)), &store);
  lex_to_end(lx);
  EXPECT_EQ(all_comments(store, c.input.size()), c.expected) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Comments, CommentOwner,
    ::testing::Values(
        CommentCase{"empty", "", ""},
        CommentCase{"comments_only", "// a\n/* b */", "L@0: a;L@0: b ;"},
        CommentCase{"line_at_end_trails", "a // c", "T@1: c;"},
        CommentCase{"block_same_line_trails", "a /* c */ b", "T@1: c ;"},
        CommentCase{"keyword_then_semi_trails", "return /* c */;", "T@6: c ;"},
        CommentCase{"keyword_then_expr_leads", "return /* c */ x", "L@15: c ;"},
        CommentCase{"after_line_break_leads", "a\n/* c */ b", "L@10: c ;"},
        CommentCase{"after_binary_operator_leads", "x = 1 + // c\n2", "L@13: c;"},
        CommentCase{"keyword_lookahead_once_leading", "f(this /* c */)", "L@14: c ;"},
        CommentCase{"keyword_lookahead_once_trailing", "f(default /* c */ = 1)", "T@9: c ;"},
        CommentCase{"empty_block_and_doc_block", "a /**/ b /** x */ c", "T@1:;T@8:* x ;"},
        CommentCase{"after_open_brace_trails", "{ /* c */ a }", "T@1: c ;"},
        CommentCase{"after_string_trails", "'s' /* c */ + 1", "T@3: c ;"},
        CommentCase{"after_paren_leads", "f() /* c */ + 1", "L@12: c ;"},
        CommentCase{"after_literal_word_leads", "null /* c */ + 1", "L@13: c ;"},
        CommentCase{"after_this_leads", "this /* c */ + 1", "L@13: c ;"},
        CommentCase{"after_number_trails", "1 /* c */ + 1", "T@1: c ;"},
        CommentCase{"after_close_brace_trails", "{} /* c */ + 1", "T@2: c ;"},
        CommentCase{"after_escaped_name_trails", "\\u0061 /* c */ + 1", "T@6: c ;"},
        CommentCase{"several_in_order", "a /* 1 */ /* 2 */\n// 3\nb", "T@1: 1 ;T@1: 2 ;L@23: 3;"},
        CommentCase{"merge_marker_text", "a\n<<<<<<< HEAD\nb", "L@15: HEAD;"},
        CommentCase{"html_comment_text_trails", "a <!-- x\nb", "T@1: x;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommentDelivery, OnlyAtTheEndOfTheInput) {
  CommentStore store;
  std::string src = "/* a */ x /* b */ y";
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput(src, BytePosition(kBase)), &store);
  ASSERT_TRUE(lx.next());
  ASSERT_TRUE(lx.next());
  EXPECT_EQ(all_comments(store, src.size()), "");
  EXPECT_FALSE(lx.next());
  EXPECT_EQ(all_comments(store, src.size()), "L@8: a ;T@9: b ;");
  // Further calls at the end deliver nothing more.
  EXPECT_FALSE(lx.next());
  EXPECT_EQ(all_comments(store, src.size()), "L@8: a ;T@9: b ;");
}

TEST(CommentDelivery, WithoutAStoreCommentsAreSkipped) {
  std::string src = "a /* b */ c // d";
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput(src, BytePosition(kBase)), nullptr);
  std::vector<std::string> words;
  while (auto t = lx.next()) words.push_back(t->token.debug_text());
  EXPECT_EQ(words, (std::vector<std::string>{"a", "c"}));
}

TEST(CommentDelivery, AbandonedCopyNeverDelivers) {
  CommentStore store;
  std::string src = "a /* 1 */ b /* 2 */ c";
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput(src, BytePosition(kBase)), &store);
  ASSERT_TRUE(lx.next());  // a
  {
    Lexer copy = lx;
    copy.set_comment_delivery(false);
    lex_to_end(copy);
  }
  EXPECT_EQ(all_comments(store, src.size()), "");
  lex_to_end(lx);
  // Each comment once, though the copy met both.
  EXPECT_EQ(all_comments(store, src.size()), "T@1: 1 ;T@11: 2 ;");
}

TEST(CommentDelivery, KeptCopyDeliversOnceDeliveryIsBack) {
  CommentStore store;
  std::string src = "a /* 1 */ b";
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput(src, BytePosition(kBase)), &store);
  ASSERT_TRUE(lx.next());
  Lexer copy = lx;
  copy.set_comment_delivery(false);
  lex_to_end(copy);
  EXPECT_EQ(all_comments(store, src.size()), "");
  lx = std::move(copy);  // the attempt is kept
  lx.set_comment_delivery(true);
  EXPECT_FALSE(lx.next());
  EXPECT_EQ(all_comments(store, src.size()), "T@1: 1 ;");
}

TEST(CommentDelivery, CopyReadingOnLeavesTheOriginalUnchanged) {
  CommentStore store;
  std::string src = "a /* 1 */ b /* 2 */ c";
  Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
           SourceInput(src, BytePosition(kBase)), &store);
  ASSERT_TRUE(lx.next());
  Lexer copy = lx;
  ASSERT_TRUE(copy.next());  // b: the copy has met comment 1
  ASSERT_TRUE(copy.next());  // c: and comment 2
  // The original reads the same text again and meets each comment itself.
  auto b = lx.next();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->token.debug_text(), "b");
  lex_to_end(lx);
  EXPECT_EQ(all_comments(store, src.size()), "T@1: 1 ;T@11: 2 ;");
}

// Where a block comment ends and whether a line break inside it counts for
// the next token, around the bytes the scan stops at: stars and slashes, CR
// and LF, non-ASCII characters (U+2028 breaks a line, others do not), and
// an end of input inside the comment. `expected` is the token dump.
class BlockCommentScan : public ::testing::TestWithParam<CommentCase> {};

TEST_P(BlockCommentScan, EndsAtTheRightByteAndSeesLineBreaks) {
  const CommentCase& c = GetParam();
  EXPECT_EQ(dump(c.input), c.expected) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Comments, BlockCommentScan,
    ::testing::Values(
        CommentCase{"stars_only", "a /***/ b", "a @0..1 lb\nb @8..9\n"},
        CommentCase{"star_slash_apart", "a /* * / */ b", "a @0..1 lb\nb @12..13\n"},
        CommentCase{"slash_star_slash", "a /*/ b */ c", "a @0..1 lb\nc @11..12\n"},
        CommentCase{"non_ascii", "a /* \u00e9 */ b", "a @0..1 lb\nb @11..12\n"},
        CommentCase{"star_after_non_ascii", "a /* \u00e9**/ b", "a @0..1 lb\nb @11..12\n"},
        CommentCase{"line_separator", "a /* \u2028 */ b", "a @0..1 lb\nb @12..13 lb\n"},
        CommentCase{"carriage_return", "a /* x\r */ b", "a @0..1 lb\nb @11..12 lb\n"},
        CommentCase{"line_feed_then_plain", "a /* \nx */ b /* y */ c",
                    "a @0..1 lb\nb @11..12 lb\nc @21..22\n"},
        CommentCase{"unterminated", "a /* x *",
                    "a @0..1 lb\n<error UnterminatedBlockComment> @1..8\n"},
        CommentCase{"unterminated_after_non_ascii", "a /* \u00e9",
                    "a @0..1 lb\n<error UnterminatedBlockComment> @1..7\n"},
        // After a line break, where only the end is looked for.
        CommentCase{"empty_after_line_break", "a\n/**/ b", "a @0..1 lb\nb @7..8 lb\n"},
        CommentCase{"stars_only_after_line_break", "a\n/***/ b", "a @0..1 lb\nb @8..9 lb\n"},
        CommentCase{"star_slash_apart_after_line_break", "a\n/* * / */ b",
                    "a @0..1 lb\nb @12..13 lb\n"},
        CommentCase{"stars_after_non_ascii_after_line_break", "a\n/* \u00e9**/ b",
                    "a @0..1 lb\nb @11..12 lb\n"},
        CommentCase{"line_break_inside_then_end", "a /* \n * x\n **/ b",
                    "a @0..1 lb\nb @16..17 lb\n"},
        CommentCase{"unterminated_after_line_break", "a\n/* x *",
                    "a @0..1 lb\n<error UnterminatedBlockComment> @1..8 lb\n"}));

}  // namespace
}  // namespace kuv_parser::test
