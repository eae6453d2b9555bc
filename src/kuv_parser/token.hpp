// The token vocabulary shared by the lexer and the parser: the 36 token kinds
// with their payloads, the word and keyword enumerations, the token record
// handed from lexer to parser, and the texts by which tokens appear in syntax
// error messages.
//
// `Token` is a tagged union whose alternatives stand in the fixed kind order,
// so `kind()` is the variant index. Payload-free kinds are empty tag structs in
// namespace `tok`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kuv_ast/operators.hpp"
#include "kuv_common/big_int.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/shared_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_parser/error.hpp"

namespace kuv_parser {

using kuv_common::BigIntValue;
using kuv_common::BytePosition;
using kuv_common::InternedStr;
using kuv_common::SharedStr;
using kuv_common::SourceSpan;

// The 35 reserved keywords. Contextual words ("as", "type", "async", "of",
// ...) are not keywords: they are identifier words recognised by text.
class Keyword {
 public:
  enum Value : uint8_t {
    Await,
    Break,
    Case,
    Catch,
    Continue,
    Debugger,
    Default,
    Do,
    Else,
    Finally,
    For,
    Function,
    If,
    Return,
    Switch,
    Throw,
    Try,
    Var,
    Let,
    Const,
    While,
    With,
    New,
    This,
    Super,
    Class,
    Extends,
    Export,
    Import,
    Yield,
    In,
    InstanceOf,
    TypeOf,
    Void,
    Delete,
  };
  static constexpr int kCount = 35;

  constexpr Keyword(Value v) : value_(v) {}
  constexpr operator Value() const { return value_; }
  constexpr Value value() const { return value_; }

  // The keyword's text as a static interned word.
  static InternedStr into_js_word(Keyword keyword);
  InternedStr into_js_word() const { return into_js_word(*this); }
  std::string_view text() const;
  // The keyword spelled exactly as `text`, if any.
  static std::optional<Keyword> from_text(std::string_view text);

 private:
  Value value_;
};

// A word token: a keyword, `null`, `true`, `false` or an identifier. The text
// is kept for every kind, so `cow` is a field read.
class Word {
 public:
  enum class Kind : uint8_t { Keyword, Null, True, False, Ident };

  static Word keyword(Keyword kw) { return Word(Kind::Keyword, kw, Keyword::into_js_word(kw)); }
  static Word null();
  static Word true_();
  static Word false_();
  static Word ident(InternedStr sym) { return Word(Kind::Ident, Keyword::Await, std::move(sym)); }
  // An identifier written with at least one `\u` escape. It is never a
  // keyword, and the grammars do not take it for a contextual word either.
  static Word escaped_ident(InternedStr sym) {
    Word word = ident(std::move(sym));
    word.escaped_ = true;
    return word;
  }

  Kind kind() const { return kind_; }
  bool is_keyword() const { return kind_ == Kind::Keyword; }
  bool is_keyword(Keyword kw) const { return kind_ == Kind::Keyword && keyword_ == kw; }
  bool is_ident() const { return kind_ == Kind::Ident; }
  bool is_ident(std::string_view text) const { return kind_ == Kind::Ident && sym_ == text; }
  // Meaningful only for keyword words.
  Keyword as_keyword() const { return keyword_; }
  // Whether the identifier was written with an escape (see `escaped_ident`).
  bool escaped() const { return escaped_; }

  // The word's text: the keyword's, "null", "true", "false" or the identifier's.
  static const InternedStr& cow(const Word& word) { return word.sym_; }
  const InternedStr& cow() const { return sym_; }
  std::string_view text() const { return sym_.view(); }

  bool operator==(const Word& other) const {
    return kind_ == other.kind_ && (kind_ != Kind::Keyword || keyword_ == other.keyword_) &&
           sym_ == other.sym_;
  }

 private:
  Word(Kind kind, Keyword kw, InternedStr sym) : kind_(kind), keyword_(kw), sym_(std::move(sym)) {}
  Kind kind_;
  Keyword keyword_;
  bool escaped_ = false;
  InternedStr sym_;
};

// The operator of a binary-operator token. The first 19 share their index
// with `kuv_ast::BinaryOp`; the last four map through `to_binary_op`.
enum class BinOpToken : uint8_t {
  EqEq,
  NotEq,
  EqEqEq,
  NotEqEq,
  Lt,
  LtEq,
  Gt,
  GtEq,
  LShift,
  RShift,
  ZeroFillRShift,
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  BitOr,
  BitXor,
  BitAnd,
  Exp,
  LogicalOr,
  LogicalAnd,
  NullishCoalescing,
};
kuv_ast::BinaryOp to_binary_op(BinOpToken op);
// Whether an expression may follow the keyword.
bool keyword_before_expr(Keyword kw);
std::string_view bin_op_text(BinOpToken op);
std::string_view assign_op_text(kuv_ast::AssignOp op);

enum class TokenKind : uint8_t {
  Word,
  Arrow,
  Hash,
  At,
  Dot,
  DotDotDot,
  Bang,
  LParen,
  RParen,
  LBracket,
  RBracket,
  LBrace,
  RBrace,
  Semi,
  Comma,
  BackQuote,
  Template,
  Colon,
  ColonColon,
  BinOp,
  AssignOp,
  DollarLBrace,
  QuestionMark,
  PlusPlus,
  MinusMinus,
  Tilde,
  Str,
  Regex,
  Num,
  BigInt,
  JSXName,
  JSXText,
  JSXTagStart,
  JSXTagEnd,
  Shebang,
  Error,
};

// How messages show a token of a kind without payload ("=>", "(", "#!");
// empty for the kinds whose text depends on the token's value.
std::string_view fixed_token_text(TokenKind kind);

namespace tok {
#define KUV_EMPTY_TOKEN(Name)                     \
  struct Name {                                   \
    bool operator==(const Name&) const = default; \
  };
KUV_EMPTY_TOKEN(Arrow)
KUV_EMPTY_TOKEN(Hash)
KUV_EMPTY_TOKEN(At)
KUV_EMPTY_TOKEN(Dot)
KUV_EMPTY_TOKEN(DotDotDot)
KUV_EMPTY_TOKEN(Bang)
KUV_EMPTY_TOKEN(LParen)
KUV_EMPTY_TOKEN(RParen)
KUV_EMPTY_TOKEN(LBracket)
KUV_EMPTY_TOKEN(RBracket)
KUV_EMPTY_TOKEN(LBrace)
KUV_EMPTY_TOKEN(RBrace)
KUV_EMPTY_TOKEN(Semi)
KUV_EMPTY_TOKEN(Comma)
KUV_EMPTY_TOKEN(BackQuote)
KUV_EMPTY_TOKEN(Colon)
KUV_EMPTY_TOKEN(ColonColon)
KUV_EMPTY_TOKEN(DollarLBrace)
KUV_EMPTY_TOKEN(QuestionMark)
KUV_EMPTY_TOKEN(PlusPlus)
KUV_EMPTY_TOKEN(MinusMinus)
KUV_EMPTY_TOKEN(Tilde)
KUV_EMPTY_TOKEN(JSXTagStart)
KUV_EMPTY_TOKEN(JSXTagEnd)
#undef KUV_EMPTY_TOKEN

// A template chunk: the raw text (line terminators normalized) and the cooked
// text, or the escape error that cooking met.
struct Template {
  SharedStr raw;
  std::variant<SharedStr, Error> cooked;
  bool operator==(const Template&) const = default;
};
struct BinOp {
  BinOpToken op;
  bool operator==(const BinOp&) const = default;
};
struct AssignOp {
  kuv_ast::AssignOp op;
  bool operator==(const AssignOp&) const = default;
};
struct Str {
  InternedStr value;
  SharedStr raw;
  bool operator==(const Str&) const = default;
};
struct Regex {
  SharedStr exp;
  SharedStr flags;
  bool operator==(const Regex&) const = default;
};
struct Num {
  double value;
  SharedStr raw;
  bool operator==(const Num&) const = default;
};
struct BigInt {
  BigIntValue value;
  SharedStr raw;
  bool operator==(const BigInt&) const = default;
};
struct JSXName {
  InternedStr name;
  bool operator==(const JSXName&) const = default;
};
struct JSXText {
  SharedStr raw;
  bool operator==(const JSXText&) const = default;
};
struct Shebang {
  SharedStr text;
  bool operator==(const Shebang&) const = default;
};
struct LexError {
  Error error;
  bool operator==(const LexError&) const = default;
};
}  // namespace tok

class Token {
 public:
  using Data =
      std::variant<Word, tok::Arrow, tok::Hash, tok::At, tok::Dot, tok::DotDotDot, tok::Bang,
                   tok::LParen, tok::RParen, tok::LBracket, tok::RBracket, tok::LBrace, tok::RBrace,
                   tok::Semi, tok::Comma, tok::BackQuote, tok::Template, tok::Colon,
                   tok::ColonColon, tok::BinOp, tok::AssignOp, tok::DollarLBrace, tok::QuestionMark,
                   tok::PlusPlus, tok::MinusMinus, tok::Tilde, tok::Str, tok::Regex, tok::Num,
                   tok::BigInt, tok::JSXName, tok::JSXText, tok::JSXTagStart, tok::JSXTagEnd,
                   tok::Shebang, tok::LexError>;

  template <typename T>
  requires std::is_constructible_v<Data, T&&> &&
      (!std::is_same_v<std::remove_cvref_t<T>, Token>)Token(T&& value)
      : data(std::forward<T>(value)) {}

  // A payload-free token of the given kind (Arrow, LParen, ...). Kinds with a
  // payload are not allowed here.
  static Token punct(TokenKind kind);
  static Token bin(BinOpToken op) { return Token(tok::BinOp{op}); }
  static Token assign(kuv_ast::AssignOp op) { return Token(tok::AssignOp{op}); }
  static Token error(Error e) { return Token(tok::LexError{std::move(e)}); }

  TokenKind kind() const { return static_cast<TokenKind>(data.index()); }
  bool is(TokenKind k) const { return kind() == k; }
  template <typename T>
  bool holds() const {
    return std::holds_alternative<T>(data);
  }
  template <typename T>
  const T* get_if() const {
    return std::get_if<T>(&data);
  }
  template <typename T>
  T* get_if() {
    return std::get_if<T>(&data);
  }

  const Word* word() const { return std::get_if<Word>(&data); }
  bool is_word() const { return kind() == TokenKind::Word; }
  bool is_keyword(Keyword kw) const {
    const Word* w = word();
    return w && w->is_keyword(kw);
  }
  bool is_ident() const {
    const Word* w = word();
    return w && w->is_ident();
  }
  bool is_bin_op(BinOpToken op) const {
    const auto* b = get_if<tok::BinOp>();
    return b && b->op == op;
  }
  bool is_assign_op(kuv_ast::AssignOp op) const {
    const auto* a = get_if<tok::AssignOp>();
    return a && a->op == op;
  }

  // Whether the token can begin an expression.
  static bool starts_expr(const Token& token);
  bool starts_expr() const { return starts_expr(*this); }
  // Whether an expression may follow the token (feeds the lexer state).
  static bool before_expr(const Token& token);
  // The same for a token of a kind other than `Word` (which depends on the
  // word).
  static constexpr bool kind_before_expr(TokenKind kind) {
    switch (kind) {
      case TokenKind::Arrow:
      case TokenKind::DotDotDot:
      case TokenKind::Bang:
      case TokenKind::LParen:
      case TokenKind::LBracket:
      case TokenKind::LBrace:
      case TokenKind::Semi:
      case TokenKind::Comma:
      case TokenKind::Colon:
      case TokenKind::ColonColon:
      case TokenKind::BinOp:
      case TokenKind::AssignOp:
      case TokenKind::DollarLBrace:
      case TokenKind::QuestionMark:
      case TokenKind::PlusPlus:
      case TokenKind::MinusMinus:
      case TokenKind::Tilde:
      case TokenKind::JSXText:
        return true;
      default:
        return false;
    }
  }
  bool before_expr() const { return before_expr(*this); }
  // Whether the token after the word `let` makes a declaration.
  static bool follows_keyword_let(const Token& token);
  bool follows_keyword_let() const { return follows_keyword_let(*this); }

  // How messages show the token.
  std::string debug_text() const;

  bool operator==(const Token&) const = default;

  Data data;
};

// What the lexer hands to the parser.
struct TokenAndSpan {
  Token token;
  // A line break came before this token; set for the first token of a file.
  bool had_line_break = false;
  SourceSpan span;

  bool operator==(const TokenAndSpan&) const = default;
};

// The plain text of a float as shown in token debug texts: the shortest text
// that reads back to the same value, "inf", "-inf" or "NaN".
std::string float_display(double value);

}  // namespace kuv_parser
