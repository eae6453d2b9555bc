// The token vocabulary shared by the lexer and the parser: the 36 token kinds
// with their payloads, the word and keyword enumerations, the token record
// handed from lexer to parser, and the texts by which tokens appear in syntax
// error messages.
//
// `Token` is a tagged union whose payload types stand in the fixed kind order,
// so `kind()` is the payload type's index. Payload-free kinds are empty tag structs in
// namespace `tok`.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "kuv_ast/node_text.hpp"
#include "kuv_ast/operators.hpp"
#include "kuv_common/big_int.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/shared_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_parser/error.hpp"

namespace kuv_parser {

using kuv_ast::NodeText;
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
  // The word spelled `text`, classified once: the lexer keeps one per
  // distinct text and copies it for every occurrence.
  static Word classify(std::string_view text);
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

  // The word as one number, for tables that keep many words: its kind in
  // the low byte, its keyword in the next and above them the address of its
  // name's interned entry (user-space addresses have 48 bits), so that
  // unpacking is two byte moves and a shift. Never zero. Only for words
  // written without an escape, which is all that such tables hold.
  uint64_t packed() const {
    const auto address = reinterpret_cast<uintptr_t>(sym_.entry());
    assert(uint64_t{address} >> 48 == 0 && !escaped_);
    return uint64_t{address} << 16 | uint64_t{keyword_.value()} << 8 |
           uint64_t{static_cast<uint8_t>(kind_)};
  }
  static Word unpack(uint64_t bits) {
    return Word(static_cast<Kind>(bits & 0xff), static_cast<Keyword::Value>((bits >> 8) & 0xff),
                InternedStr::of_entry(reinterpret_cast<const InternedStr::Entry*>(
                    static_cast<uintptr_t>(bits >> 16))));
  }
  // The kind of a packed word (`packed`), without unpacking it.
  static Kind kind_of_packed(uint64_t bits) { return static_cast<Kind>(bits & 0xff); }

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
constexpr bool keyword_before_expr(Keyword kw) {
  switch (kw) {
    case Keyword::Await:
    case Keyword::Case:
    case Keyword::Default:
    case Keyword::Do:
    case Keyword::Else:
    case Keyword::Return:
    case Keyword::Throw:
    case Keyword::New:
    case Keyword::Extends:
    case Keyword::Yield:
    case Keyword::In:
    case Keyword::InstanceOf:
    case Keyword::TypeOf:
    case Keyword::Void:
    case Keyword::Delete:
      return true;
    default:
      return false;
  }
}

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
// text, or the escape error that cooking met. Built as the tree's texts, so
// that the chunk's node takes them over.
struct Template {
  NodeText raw;
  std::variant<NodeText, Error> cooked;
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
// The raw texts of strings and numbers are views of the source (or of a
// text the lexer keeps while it lives): the node built from the token copies
// them, so these tokens own nothing but a big integer's value.
struct Str {
  InternedStr value;
  std::string_view raw;
  bool operator==(const Str&) const = default;
};
struct Regex {
  NodeText exp;
  NodeText flags;
  bool operator==(const Regex&) const = default;
};
struct Num {
  double value;
  std::string_view raw;
  bool operator==(const Num&) const = default;
};
struct BigInt {
  BigIntValue value;
  std::string_view raw;
  bool operator==(const BigInt&) const = default;
};
struct JSXName {
  InternedStr name;
  bool operator==(const JSXName&) const = default;
};
struct JSXText {
  NodeText raw;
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

namespace detail {
// The token payload types in `TokenKind` order.
template <typename... Ts>
struct TokenTypes {
  static constexpr size_t kCount = sizeof...(Ts);
  // The index of `T` among the types, kCount when absent.
  template <typename T>
  static constexpr size_t index_of() {
    size_t i = 0, found = kCount;
    ((std::is_same_v<T, Ts> ? (found = i, ++i) : ++i), ...);
    return found;
  }
  template <size_t I>
  using at = std::tuple_element_t<I, std::tuple<Ts...>>;
};
using TokenPayloads =
    TokenTypes<Word, tok::Arrow, tok::Hash, tok::At, tok::Dot, tok::DotDotDot, tok::Bang,
               tok::LParen, tok::RParen, tok::LBracket, tok::RBracket, tok::LBrace, tok::RBrace,
               tok::Semi, tok::Comma, tok::BackQuote, tok::Template, tok::Colon, tok::ColonColon,
               tok::BinOp, tok::AssignOp, tok::DollarLBrace, tok::QuestionMark, tok::PlusPlus,
               tok::MinusMinus, tok::Tilde, tok::Str, tok::Regex, tok::Num, tok::BigInt,
               tok::JSXName, tok::JSXText, tok::JSXTagStart, tok::JSXTagEnd, tok::Shebang,
               tok::LexError>;
}  // namespace detail

// A token: its kind and its payload, stored in place. Most tokens (words,
// punctuators, operators) have a payload that is copied as plain bytes and
// needs no destruction, so handing a token on costs a fixed 32-byte copy and
// no dispatch on the kind; only big integers, templates, regular
// expressions, JSX texts, shebangs and error tokens own something, and all
// of what they own (the tree's texts, shared text, boxed errors and big
// integers) may be moved by copying its bytes.
class Token {
  using Payloads = detail::TokenPayloads;

 public:
  static constexpr size_t kPayloadSize = 24;

  template <typename T>
  static constexpr bool is_payload = Payloads::index_of<T>() < Payloads::kCount;
  template <typename T>
  static constexpr TokenKind kind_of = static_cast<TokenKind>(Payloads::index_of<T>());

  template <typename T>
  requires is_payload<std::remove_cvref_t<T>> Token(T&& value)
      : kind_(kind_of<std::remove_cvref_t<T>>) {
    using U = std::remove_cvref_t<T>;
    static_assert(sizeof(U) <= kPayloadSize && alignof(U) <= alignof(uint64_t));
    ::new (static_cast<void*>(storage_)) U(std::forward<T>(value));
  }

  Token(const Token& other) : kind_(other.kind_) {
    if (owns_payload(kind_)) {
      copy_payload_from(other);
    } else {
      std::memcpy(storage_, other.storage_, kPayloadSize);
    }
  }
  // Moving copies the bytes; a moved-from token that owned something is left
  // as a `;` so that it releases nothing.
  Token(Token&& other) noexcept : kind_(other.kind_) {
    std::memcpy(storage_, other.storage_, kPayloadSize);
    if (owns_payload(kind_)) other.kind_ = TokenKind::Semi;
  }
  Token& operator=(const Token& other) {
    if (this != &other) {
      Token copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Token& operator=(Token&& other) noexcept {
    if (this != &other) {
      if (owns_payload(kind_)) destroy_payload();
      kind_ = other.kind_;
      std::memcpy(storage_, other.storage_, kPayloadSize);
      if (owns_payload(kind_)) other.kind_ = TokenKind::Semi;
    }
    return *this;
  }
  ~Token() {
    if (owns_payload(kind_)) destroy_payload();
  }

  // Writing in place, for the lexer's readers, which fill the parser's token
  // slot directly. `clear` releases what the token owned and leaves a `;`;
  // `set_kind` and `put` then overwrite a token that owns nothing (a cleared
  // slot): `set_kind` with a payload-free kind, `put` with any payload.
  void clear() {
    if (owns_payload(kind_)) destroy_payload();
    kind_ = TokenKind::Semi;
  }
  void set_kind(TokenKind kind) { kind_ = kind; }
  // Whether the token owns what its payload holds (`clear` has work to do).
  bool owns_payload() const { return owns_payload(kind_); }
  template <typename T>
  requires is_payload<std::remove_cvref_t<T>>
  void put(T&& value) {
    using U = std::remove_cvref_t<T>;
    ::new (static_cast<void*>(storage_)) U(std::forward<T>(value));
    kind_ = kind_of<U>;
  }

  // A payload-free token of the given kind (Arrow, LParen, ...). Kinds with a
  // payload are not allowed here.
  static Token punct(TokenKind kind);
  static Token bin(BinOpToken op) { return Token(tok::BinOp{op}); }
  static Token assign(kuv_ast::AssignOp op) { return Token(tok::AssignOp{op}); }
  static Token error(Error e) { return Token(tok::LexError{std::move(e)}); }

  TokenKind kind() const { return kind_; }
  bool is(TokenKind k) const { return kind_ == k; }
  template <typename T>
  bool holds() const {
    return kind_ == kind_of<T>;
  }
  template <typename T>
  const T* get_if() const {
    return kind_ == kind_of<T> ? payload<T>() : nullptr;
  }
  template <typename T>
  T* get_if() {
    return kind_ == kind_of<T> ? const_cast<T*>(payload<T>()) : nullptr;
  }

  const Word* word() const { return get_if<Word>(); }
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

  bool operator==(const Token& other) const;

 private:
  // The kinds whose payload owns something and needs a copy or a destruction
  // by its type; every other payload is plain bytes.
  static constexpr uint64_t kOwningKinds = (uint64_t{1} << static_cast<int>(TokenKind::Template)) |
                                           (uint64_t{1} << static_cast<int>(TokenKind::Regex)) |
                                           (uint64_t{1} << static_cast<int>(TokenKind::BigInt)) |
                                           (uint64_t{1} << static_cast<int>(TokenKind::JSXText)) |
                                           (uint64_t{1} << static_cast<int>(TokenKind::Shebang)) |
                                           (uint64_t{1} << static_cast<int>(TokenKind::Error));
  static constexpr bool owns_payload(TokenKind kind) {
    return (kOwningKinds >> static_cast<int>(kind)) & 1;
  }
  template <typename T>
  const T* payload() const {
    return std::launder(reinterpret_cast<const T*>(storage_));
  }
  // Out of line: the by-type work for the owning kinds.
  void copy_payload_from(const Token& other);
  void destroy_payload();

  alignas(uint64_t) unsigned char storage_[kPayloadSize] = {};
  TokenKind kind_;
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
