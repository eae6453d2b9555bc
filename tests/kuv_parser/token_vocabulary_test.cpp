// The token vocabulary shared by the lexer and the parser: the debug text of
// every token kind (the form in which syntax-error messages show a token),
// the keyword table, the operator texts, and the three classification tests
// that drive the expression-allowed flag, the expression-start test and the
// `let` declaration test.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kuv_parser/token.hpp"

namespace kuv_parser {
namespace {

using kuv_common::BytePosition;

Token word_kw(Keyword kw) { return Token(Word::keyword(kw)); }
// Makes an identifier token without consulting the keyword table, so ident("in") is a name and not
// the keyword `in`.
Token ident(const char* text) { return Token(Word::ident(InternedStr(text))); }

// The digits are decimal even when the token's raw text is not: `0x1Fn` is built from "31". If
// they do not parse, the failure is recorded and a default value returned, so the table that asked
// for it can still be built.
BigIntValue big(std::string_view digits) {
  auto v = BigIntValue::parse(digits, 10);
  EXPECT_TRUE(v.has_value()) << digits;
  return v ? std::move(*v) : BigIntValue();
}

// Compares each token's text with a literal, then checks through a set of kinds that the table
// left none out.
TEST(TokenDebugText, EveryKindShowsItsFixedTextOrFramedPayload) {
  // Kept in a variable because the error row needs both the token and the text of the very same
  // error.
  const Error lex_error(SourceSpan(BytePosition(3), BytePosition(4)),
                        SyntaxError::unexpected_char(U'\u20AC'));
  struct Case {
    Token token;
    std::string text;
  };
  // Literals show their value first and their raw source second, so `1_5e-1` appears beside 1.5.
  // Empty regexp flags still leave the comma, and a shebang shows only `#!` without its path. In
  // "?\?=" the backslash stops the compiler from reading a trigraph.
  const Case cases[] = {
      {word_kw(Keyword::InstanceOf), "instanceof"},
      {Token(Word::null()), "null"},
      {Token(Word::true_()), "true"},
      {Token(Word::false_()), "false"},
      {ident("of"), "of"},
      {Token(tok::Arrow{}), "=>"},
      {Token(tok::Hash{}), "#"},
      {Token(tok::At{}), "@"},
      {Token(tok::Dot{}), "."},
      {Token(tok::DotDotDot{}), "..."},
      {Token(tok::Bang{}), "!"},
      {Token(tok::LParen{}), "("},
      {Token(tok::RParen{}), ")"},
      {Token(tok::LBracket{}), "["},
      {Token(tok::RBracket{}), "]"},
      {Token(tok::LBrace{}), "{"},
      {Token(tok::RBrace{}), "}"},
      {Token(tok::Semi{}), ";"},
      {Token(tok::Comma{}), ","},
      {Token(tok::BackQuote{}), "`"},
      // The raw text, not the cooked one, and the same when cooking failed.
      {Token(tok::Template{NodeText("a\\n"), NodeText("a\n")}), "template token (a\\n)"},
      {Token(tok::Template{NodeText("\\1"), Error(SourceSpan(), SyntaxError::LegacyOctal)}),
       "template token (\\1)"},
      {Token(tok::Colon{}), ":"},
      {Token(tok::ColonColon{}), "::"},
      {Token::bin(BinOpToken::Exp), "**"},
      {Token::assign(kuv_ast::AssignOp::NullishAssign), "?\?="},
      {Token(tok::DollarLBrace{}), "${"},
      {Token(tok::QuestionMark{}), "?"},
      {Token(tok::PlusPlus{}), "++"},
      {Token(tok::MinusMinus{}), "--"},
      {Token(tok::Tilde{}), "~"},
      {Token(tok::Str{InternedStr("it's"), "'it\\'s'"}), "string literal (it's, 'it\\'s')"},
      {Token(tok::Regex{NodeText("[/]a"), NodeText("gi")}), "regexp literal ([/]a, gi)"},
      {Token(tok::Regex{NodeText("a"), NodeText("")}), "regexp literal (a, )"},
      {Token(tok::Num{1.5, "1_5e-1"}), "numeric literal (1.5, 1_5e-1)"},
      {Token(tok::Num{255, "0xFF"}), "numeric literal (255, 0xFF)"},
      {Token(tok::BigInt{big("31"), "0x1Fn"}), "bigint literal (31, 0x1Fn)"},
      {Token(tok::BigInt{big("123456789012345678901234567890"), "123456789012345678901234567890n"}),
       "bigint literal (123456789012345678901234567890, 123456789012345678901234567890n)"},
      {Token(tok::JSXName{InternedStr("data-id")}), "jsx name (data-id)"},
      {Token(tok::JSXText{NodeText("a & b")}), "jsx text (a & b)"},
      {Token(tok::JSXTagStart{}), "< (jsx tag start)"},
      {Token(tok::JSXTagEnd{}), "> (jsx tag end)"},
      {Token(tok::Shebang{SharedStr("/usr/bin/env node")}), "#!"},
      {Token::error(lex_error), "<lexing error: " + lex_error.debug() + ">"},
  };
  // A set, because several rows can share a kind: the five word tokens at the top count once, as
  // do the two templates.
  std::set<TokenKind> kinds;
  for (const Case& c : cases) {
    // Prints the kind as a number, since the text is the very thing that may be wrong.
    EXPECT_EQ(c.token.debug_text(), c.text) << "kind " << static_cast<int>(c.token.kind());
    kinds.insert(c.token.kind());
  }
  // Every one of the 36 kinds is shown above.
  EXPECT_EQ(kinds.size(), 36u);
  // The framed error names the error's kind inside the frame.
  EXPECT_NE(Token::error(lex_error).debug_text().find("UnexpectedChar"), std::string::npos);
}

// Tokens are handed on by copying their bytes; the kinds that own text, a
// boxed error or a big integer must still copy deeply, move without a double
// release and release what an assignment overwrites (the sanitizer build
// reports any slip).
TEST(TokenValue, OwningPayloadsSurviveCopiesMovesAndAssignments) {
  // Building the vector already copies every token, because the elements of an initializer list
  // are const and cannot be moved out. Each row owns something different, so each owning payload
  // type goes through the same steps.
  const std::vector<Token> owning = {
      Token(tok::Str{InternedStr("s"), "'s'"}),
      Token(tok::Num{2, "0b10"}),
      Token(tok::BigInt{big("12345678901234567890"), "12345678901234567890n"}),
      Token(tok::Regex{NodeText("a+"), NodeText("g")}),
      Token(tok::Template{NodeText("\\1"), Error(SourceSpan(), SyntaxError::LegacyOctal)}),
      Token(tok::JSXText{NodeText("text")}),
      Token(tok::Shebang{SharedStr("/usr/bin/env node")}),
      Token::error(Error(SourceSpan(), SyntaxError::UnterminatedBlockComment)),
  };
  for (const Token& original : owning) {
    // Adds the token's text to every failure inside this pass, which otherwise would not say which
    // row it came from.
    SCOPED_TRACE(original.debug_text());
    Token copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.kind(), original.kind());

    // After this line `copy` is only destroyed, never read. Its destructor must not release the
    // payload that `moved` now holds.
    Token moved = std::move(copy);
    EXPECT_EQ(moved, original);

    // Overwriting an owning token releases its payload; overwriting with a
    // word leaves nothing owned behind.
    Token target(tok::Str{InternedStr("old"), "'old'"});
    // Copy assignment over a token that already owns a string: the old payload has to go, and
    // `moved` must stay intact because it is used again below.
    target = moved;
    EXPECT_EQ(target, original);
    target = ident("x");
    EXPECT_TRUE(target.is_ident());
    // Move assignment onto a word token, the opposite case: there is nothing to release, and the
    // target must take up an owned payload again.
    target = std::move(moved);
    EXPECT_EQ(target, original);
    // Reads the payload once more through its text, after it has been copied, moved and assigned.
    EXPECT_EQ(target.debug_text(), original.debug_text());
  }
  // Plain tokens compare by kind and payload.
  EXPECT_EQ(Token::bin(BinOpToken::Add), Token::bin(BinOpToken::Add));
  // Same kind but a different operator, so the payload has to take part in the comparison.
  EXPECT_NE(Token::bin(BinOpToken::Add), Token::bin(BinOpToken::Sub));
  // Neither of these carries a payload; only the kind sets them apart.
  EXPECT_NE(Token(tok::LParen{}), Token(tok::RParen{}));
  EXPECT_NE(ident("a"), ident("b"));
  // The same spelling, but a name and a keyword must not be equal.
  EXPECT_NE(ident("in"), word_kw(Keyword::In));
}

// The loop counter is cast straight to the enum, so each array must list its texts in exactly the
// enum's order; an entry out of place shows up as a mismatch at its index.
TEST(TokenDebugText, OperatorTokensShowTheTextOfTheMappedTreeOperator) {
  // The 23 binary-operator tokens in their order; the last four map to tree
  // operators at other indices (`**` to 23, `||` to 19, `&&` to 20, `??` to 24).
  const char* const bin_texts[] = {
      "==", "!=", "===", "!==", "<", "<=", ">", ">=", "<<", ">>", ">>>", "+",
      "-",  "*",  "/",   "%",   "|", "^",  "&", "**", "||", "&&", "?\?"};
  for (uint8_t i = 0; i < std::size(bin_texts); ++i) {
    const auto op = static_cast<BinOpToken>(i);
    // The counter is a uint8_t, which a stream would print as a character, so it is turned into an
    // int for the message.
    EXPECT_EQ(Token::bin(op).debug_text(), bin_texts[i]) << int(i);
    // The token and the tree operator it maps to must show the same text even where their numbers
    // differ.
    EXPECT_EQ(to_binary_op(op).as_str(), bin_texts[i]) << int(i);
  }
  // `**` is token 19 but tree operator 23. Tokens 20, 21 and 22 go to 19, 20 and 24, so a plain
  // cast from token to tree operator would give the wrong one for all four.
  EXPECT_EQ(to_binary_op(BinOpToken::Exp).index(), 23);
  EXPECT_EQ(to_binary_op(BinOpToken::LogicalOr).index(), 19);
  EXPECT_EQ(to_binary_op(BinOpToken::LogicalAnd).index(), 20);
  EXPECT_EQ(to_binary_op(BinOpToken::NullishCoalescing).index(), 24);
  // `&` is the last token before the numbers part: it is 18 on both sides.
  EXPECT_EQ(to_binary_op(BinOpToken::BitAnd).index(), 18);

  // Sixteen texts in the order of AssignOp::Value. Unlike the binary operators, these are the
  // tree's own operators, so there is no mapping to check.
  const char* const assign_texts[] = {"=",    "+=", "-=", "*=", "/=",  "%=",  "<<=", ">>=",
                                      ">>>=", "|=", "^=", "&=", "**=", "&&=", "||=", "?\?="};
  for (uint8_t i = 0; i < std::size(assign_texts); ++i) {
    EXPECT_EQ(
        Token::assign(kuv_ast::AssignOp(static_cast<kuv_ast::AssignOp::Value>(i))).debug_text(),
        assign_texts[i])
        << int(i);
  }
}

TEST(Keywords, TableOrderTextsAndLookup) {
  // The position of a text is the numeric value of its keyword: `await` is 0, `break` is 1.
  // Inserting a keyword in the enum means inserting its text at the same place here.
  const char* const texts[] = {
      "await",  "break", "case",    "catch",      "continue", "debugger", "default",
      "do",     "else",  "finally", "for",        "function", "if",       "return",
      "switch", "throw", "try",     "var",        "let",      "const",    "while",
      "with",   "new",   "this",    "super",      "class",    "extends",  "export",
      "import", "yield", "in",      "instanceof", "typeof",   "void",     "delete"};
  // Stops the build when a keyword is added without a text, and keeps the loop below inside the
  // array.
  static_assert(std::size(texts) == Keyword::kCount);
  for (int i = 0; i < Keyword::kCount; ++i) {
    const Keyword kw(static_cast<Keyword::Value>(i));
    EXPECT_EQ(Keyword::into_js_word(kw), std::string_view(texts[i]));
    // Compared once as plain characters and once as an interned string, since the result has to
    // equal both forms.
    EXPECT_EQ(Keyword::into_js_word(kw), InternedStr(texts[i]));
    EXPECT_EQ(Word::cow(Word::keyword(kw)), std::string_view(texts[i]));
    EXPECT_EQ(word_kw(kw).debug_text(), texts[i]);
    // Must hold before the next line reads the result.
    ASSERT_TRUE(Keyword::from_text(texts[i]).has_value()) << texts[i];
    // Closes the circle: value to text and back has to give the same value.
    EXPECT_EQ(Keyword::from_text(texts[i])->value(), kw.value()) << texts[i];
  }
  // Contextual words, the literal words and near misses are not keywords.
  for (const char* text :
       {"as", "satisfies", "type", "declare", "async", "get", "set", "of", "static", "let_", "null",
        "true", "false", "If", "IN", "", "instanceOf", "deletes", "e"}) {
    // The lookup is exact. Case counts (`If`, `instanceOf`), and so does the full length:
    // `deletes` and `let_` are refused although they begin with a keyword.
    EXPECT_FALSE(Keyword::from_text(text).has_value()) << text;
  }
  // An identifier's text is its own interned string, shared.
  const InternedStr name("widget");
  EXPECT_EQ(Word::cow(Word::ident(name)), name);
}

// The three classification tests, over a token of every kind and over every
// keyword.
TEST(TokenClassification, StartsExprBeforeExprAndFollowsLet) {
  struct Case {
    const char* label;
    Token token;
    // True if an expression can begin with this token. `+` and `-` qualify through their unary
    // forms, while `*` and `<` do not.
    bool starts_expr;
    // True if an expression may come next, as after `=>`, `,` or an operator, and false after a
    // token that completes one, such as `)` or a number. `!` and `(` answer yes to both questions,
    // `.` to neither.
    bool before_expr;
    // True if the token can follow `let` in a declaration: a name, or `[` and `{`, which open a
    // destructuring pattern.
    bool follows_let;
  };
  const Case cases[] = {
      {"ident", ident("x"), true, false, true},
      {"of", ident("of"), true, false, true},
      {"null", Token(Word::null()), true, false, false},
      {"true", Token(Word::true_()), true, false, false},
      {"false", Token(Word::false_()), true, false, false},
      {"=>", Token(tok::Arrow{}), false, true, false},
      {"#", Token(tok::Hash{}), false, false, false},
      {"@", Token(tok::At{}), false, false, false},
      {".", Token(tok::Dot{}), false, false, false},
      {"...", Token(tok::DotDotDot{}), false, true, false},
      {"!", Token(tok::Bang{}), true, true, false},
      {"(", Token(tok::LParen{}), true, true, false},
      {")", Token(tok::RParen{}), false, false, false},
      {"[", Token(tok::LBracket{}), true, true, true},
      {"]", Token(tok::RBracket{}), false, false, false},
      {"{", Token(tok::LBrace{}), true, true, true},
      {"}", Token(tok::RBrace{}), false, false, false},
      {";", Token(tok::Semi{}), false, true, false},
      {",", Token(tok::Comma{}), false, true, false},
      {"`", Token(tok::BackQuote{}), true, false, false},
      {"template", Token(tok::Template{NodeText("a"), NodeText("a")}), false, false, false},
      {":", Token(tok::Colon{}), false, true, false},
      {"::", Token(tok::ColonColon{}), false, true, false},
      {"+", Token::bin(BinOpToken::Add), true, true, false},
      {"-", Token::bin(BinOpToken::Sub), true, true, false},
      {"*", Token::bin(BinOpToken::Mul), false, true, false},
      {"/", Token::bin(BinOpToken::Div), false, true, false},
      {"<", Token::bin(BinOpToken::Lt), false, true, false},
      {"??", Token::bin(BinOpToken::NullishCoalescing), false, true, false},
      {"=", Token::assign(kuv_ast::AssignOp::Assign), false, true, false},
      {"${", Token(tok::DollarLBrace{}), true, true, false},
      {"?", Token(tok::QuestionMark{}), false, true, false},
      {"++", Token(tok::PlusPlus{}), true, true, false},
      {"--", Token(tok::MinusMinus{}), true, true, false},
      {"~", Token(tok::Tilde{}), true, true, false},
      {"string", Token(tok::Str{InternedStr("s"), "'s'"}), true, false, false},
      {"regex", Token(tok::Regex{NodeText("a"), NodeText("")}), true, false, false},
      {"number", Token(tok::Num{1, "1"}), true, false, false},
      {"bigint", Token(tok::BigInt{big("1"), "1n"}), true, false, false},
      {"jsx name", Token(tok::JSXName{InternedStr("a")}), false, false, false},
      {"jsx text", Token(tok::JSXText{NodeText("t")}), false, true, false},
      {"jsx tag start", Token(tok::JSXTagStart{}), true, false, false},
      {"jsx tag end", Token(tok::JSXTagEnd{}), false, false, false},
      {"shebang", Token(tok::Shebang{SharedStr("x")}), false, false, false},
      {"error", Token::error(Error(SourceSpan(), SyntaxError::Eof)), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.token.starts_expr(), c.starts_expr) << c.label;
    EXPECT_EQ(c.token.before_expr(), c.before_expr) << c.label;
    EXPECT_EQ(c.token.follows_keyword_let(), c.follows_let) << c.label;
  }

  // The sets list only the keywords that answer yes; one that is missing is expected to answer no.
  // `this` and `super` start an expression but are not followed by one, while `in` and
  // `instanceof` need an operand on each side and so appear only in the second set.
  const std::set<std::string_view> starts = {"await", "function", "throw", "new",
                                             "this",  "super",    "class", "import",
                                             "yield", "typeof",   "void",  "delete"};
  const std::set<std::string_view> before = {
      "await",   "case",  "default", "do",         "else",   "return", "throw", "new",
      "extends", "yield", "in",      "instanceof", "typeof", "void",   "delete"};
  // These three can also serve as names in some contexts, which is why they may follow `let`.
  const std::set<std::string_view> after_let = {"await", "let", "yield"};
  for (int i = 0; i < Keyword::kCount; ++i) {
    const Keyword kw(static_cast<Keyword::Value>(i));
    const Token t = word_kw(kw);
    EXPECT_EQ(t.starts_expr(), starts.contains(kw.text())) << kw.text();
    EXPECT_EQ(t.before_expr(), before.contains(kw.text())) << kw.text();
    // The free function answers the same question from the keyword alone and must agree with the
    // token's method, so it is held to the same set.
    EXPECT_EQ(keyword_before_expr(kw), before.contains(kw.text())) << kw.text();
    EXPECT_EQ(t.follows_keyword_let(), after_let.contains(kw.text())) << kw.text();
  }
}

}  // namespace
}  // namespace kuv_parser
