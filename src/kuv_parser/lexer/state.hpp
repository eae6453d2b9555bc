// The lexer's state between tokens: where the previous token ended, whether a
// line break came before the current one, what kind of token came last, the
// brackets open at the cursor, and, for JSX only, whether an expression may
// begin at the next token and the stack of token contexts that follows the
// nesting of braces, parentheses, templates, function and class expressions
// and JSX tags.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kuv_common/span.hpp"
#include "kuv_parser/syntax.hpp"
#include "kuv_parser/token.hpp"

namespace kuv_parser {

struct TokenContext {
  enum Kind : uint8_t {
    BraceStmt,
    BraceExpr,
    TplQuasi,
    ParenStmt,
    ParenExpr,
    Tpl,
    FnExpr,
    ClassExpr,
    JSXOpeningTag,
    JSXClosingTag,
    JSXExpr,
  };
  Kind kind = BraceStmt;
  // ParenStmt: the parenthesis of a `for` head.
  bool is_for_loop = false;
  // Tpl: the position of the opening backquote.
  BytePosition tpl_start;

  static TokenContext paren_stmt(bool for_loop) { return {ParenStmt, for_loop, {}}; }
  static TokenContext tpl(BytePosition start) { return {Tpl, false, start}; }
  // White space belongs to the token in these contexts.
  bool preserve_space() const { return kind == Tpl || kind == JSXExpr; }
  bool operator==(const TokenContext&) const = default;
};

// The class of the previous token, as far as the state needs it.
struct TokenClass {
  enum Kind : uint8_t {
    Template,
    Dot,
    Colon,
    LBrace,
    RParen,
    Semi,
    BinOp,
    Keyword,
    JSXName,
    JSXText,
    JSXTagStart,
    JSXTagEnd,
    Arrow,
    Other,
  };
  Kind kind = Other;
  BinOpToken op = BinOpToken::EqEq;              // BinOp
  kuv_parser::Keyword keyword = Keyword::Await;  // Keyword
  bool before_expr = false;                      // Other
  bool can_have_trailing_comment = false;        // Other

  static TokenClass of(const Token& token);
  // Whether an expression may follow a token of this class.
  bool precedes_expr() const;
  bool is_keyword(kuv_parser::Keyword kw) const { return kind == Keyword && keyword == kw; }
  bool is_bin_op(BinOpToken o) const { return kind == BinOp && op == o; }
};

class TokenContexts {
 public:
  TokenContexts() = default;
  explicit TokenContexts(std::vector<TokenContext> entries) : stack_(std::move(entries)) {}
  TokenContexts(const TokenContexts& other) { *this = other; }
  TokenContexts(TokenContexts&&) noexcept = default;
  // Without the jsx option both stacks are empty, and copying the lexer's
  // state for a speculative attempt costs a test.
  TokenContexts& operator=(const TokenContexts& other) {
    if (!other.stack_.empty() || !stack_.empty()) stack_ = other.stack_;
    return *this;
  }
  TokenContexts& operator=(TokenContexts&&) noexcept = default;

  const TokenContext* current() const { return stack_.empty() ? nullptr : &stack_.back(); }
  bool current_is(TokenContext::Kind k) const { return !stack_.empty() && stack_.back().kind == k; }
  void push(TokenContext c) { stack_.push_back(c); }
  std::optional<TokenContext> pop() {
    if (stack_.empty()) return std::nullopt;
    TokenContext c = stack_.back();
    stack_.pop_back();
    return c;
  }
  // Drops the top entry, which the caller knows is there.
  TokenContext::Kind pop_kind() {
    const TokenContext::Kind k = stack_.back().kind;
    stack_.pop_back();
    return k;
  }
  size_t len() const { return stack_.size(); }
  const std::vector<TokenContext>& entries() const { return stack_; }

  // Whether a `{` read now opens a block.
  bool is_brace_block(const std::optional<TokenClass>& prev, bool had_line_break,
                      bool expr_allowed) const;

  bool operator==(const TokenContexts&) const = default;

 private:
  std::vector<TokenContext> stack_;
};

// The brackets open before the cursor, innermost last, as far as they steer
// reading outside JSX: whether the next token continues a template's text,
// and whether the innermost bracket is a parenthesis around an expression
// (where a keyword followed by `=` is read as a name). The readers of the
// brackets keep it, so tokens of other kinds cost nothing; the first levels
// are held inline, so that copying the lexer for a speculative parse
// allocates nothing.
//
// A floor hides the brackets below it: a type read inside an expression reads
// on as though none were open, and `restore` puts them back unchanged, at
// the cost of three words rather than a copy of the stack.
class OpenBrackets {
 public:
  enum Kind : uint8_t {
    Brace,         // `{`
    Paren,         // `(` around an expression, arguments or parameters
    HeadParen,     // `(` after `if`, `for`, `while` or `with`
    Substitution,  // `${` in a template
    Template,      // a template's text, from its opening backquote
  };

  OpenBrackets() = default;
  OpenBrackets(const OpenBrackets& other) { *this = other; }
  OpenBrackets(OpenBrackets&&) noexcept = default;
  // The levels beyond those held inline and the template starts are rare:
  // copying tests for them instead of copying empty lists.
  OpenBrackets& operator=(const OpenBrackets& other) {
    size_ = other.size_;
    floor_ = other.floor_;
    template_floor_ = other.template_floor_;
    top_ = other.top_;
    inline_ = other.inline_;
    if (!other.spill_.empty() || !spill_.empty()) spill_ = other.spill_;
    if (!other.template_starts_.empty() || !template_starts_.empty())
      template_starts_ = other.template_starts_;
    return *this;
  }
  OpenBrackets& operator=(OpenBrackets&&) noexcept = default;

  // The innermost bracket above the floor; `Brace` when none is open (the
  // top level reads like a block).
  Kind top() const { return top_; }
  // The levels above the floor.
  size_t size() const { return size_ - floor_; }
  // Whether a `push` now stays within the inline levels (allocates nothing).
  bool push_stays_inline() const { return size_ < kInline; }
  void push(Kind kind) {
    if (size_ < kInline) {
      inline_[size_] = kind;
    } else {
      spill_.push_back(kind);
    }
    ++size_;
    top_ = kind;
  }
  void push_template(BytePosition start) {
    template_starts_.push_back(start);
    push(Template);
  }
  // Closes the innermost bracket, whatever it is; with none open above the
  // floor nothing changes.
  [[gnu::always_inline]] void pop() {
    if (size_ == floor_) return;
    if (top_ == Template) template_starts_.pop_back();
    --size_;
    if (size_ >= kInline) spill_.pop_back();
    top_ = size_ == floor_ ? Brace : level(size_ - 1);
  }
  // The opening backquote of the innermost template; `top()` is `Template`.
  BytePosition template_start() const { return template_starts_.back(); }
  // Level `i` above the floor, the outermost first.
  Kind at(size_t i) const { return level(floor_ + i); }

  // What `raise_floor` hides, for `restore`.
  struct Floor {
    uint32_t floor;
    uint32_t template_floor;
    Kind top;
  };
  // Hides every open bracket until `restore(saved)`.
  Floor raise_floor() {
    const Floor saved{floor_, template_floor_, top_};
    floor_ = size_;
    template_floor_ = static_cast<uint32_t>(template_starts_.size());
    top_ = Brace;
    return saved;
  }
  // Drops what was opened since `raise_floor` and shows the brackets below
  // again.
  void restore(Floor saved) {
    if (size_ > kInline) spill_.resize(floor_ > kInline ? floor_ - kInline : 0);
    size_ = floor_;
    template_starts_.resize(template_floor_);
    floor_ = saved.floor;
    template_floor_ = saved.template_floor;
    top_ = saved.top;
  }

  // Equal when the brackets above the floors are.
  bool operator==(const OpenBrackets& other) const {
    const uint32_t n = size_ - floor_;
    if (n != other.size_ - other.floor_) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (at(i) != other.at(i)) return false;
    return std::equal(template_starts_.begin() + template_floor_, template_starts_.end(),
                      other.template_starts_.begin() + other.template_floor_,
                      other.template_starts_.end());
  }

 private:
  static constexpr size_t kInline = 24;
  Kind level(size_t i) const { return i < kInline ? inline_[i] : spill_[i - kInline]; }

  uint32_t size_ = 0;
  uint32_t floor_ = 0;
  uint32_t template_floor_ = 0;
  Kind top_ = Brace;
  std::array<Kind, kInline> inline_{};
  std::vector<Kind> spill_;
  std::vector<BytePosition> template_starts_;
};

namespace lexer::state {

namespace detail {
// The kinds that end a value or a block, after which a block comment on the
// same line may trail the token (for words, only names).
constexpr bool ends_with_value(TokenKind kind) {
  switch (kind) {
    case TokenKind::RBrace:
    case TokenKind::DollarLBrace:
    case TokenKind::Str:
    case TokenKind::Regex:
    case TokenKind::Num:
    case TokenKind::BigInt:
      return true;
    default:
      return false;
  }
}

constexpr int kTokenKindCount = static_cast<int>(TokenKind::Error) + 1;

// The class of a token of each kind, before what words and binary operators
// add from the token itself: a table, because it is looked up for every token.
constexpr TokenClass class_of_kind(TokenKind kind) {
  TokenClass c;
  switch (kind) {
    case TokenKind::Template:
      c.kind = TokenClass::Template;
      return c;
    case TokenKind::Dot:
      c.kind = TokenClass::Dot;
      return c;
    case TokenKind::Colon:
      c.kind = TokenClass::Colon;
      return c;
    case TokenKind::LBrace:
      c.kind = TokenClass::LBrace;
      return c;
    case TokenKind::RParen:
      c.kind = TokenClass::RParen;
      return c;
    case TokenKind::Semi:
      c.kind = TokenClass::Semi;
      return c;
    case TokenKind::BinOp:
      c.kind = TokenClass::BinOp;
      return c;
    case TokenKind::JSXName:
      c.kind = TokenClass::JSXName;
      return c;
    case TokenKind::JSXText:
      c.kind = TokenClass::JSXText;
      return c;
    case TokenKind::JSXTagStart:
      c.kind = TokenClass::JSXTagStart;
      return c;
    case TokenKind::JSXTagEnd:
      c.kind = TokenClass::JSXTagEnd;
      return c;
    case TokenKind::Arrow:
      c.kind = TokenClass::Arrow;
      return c;
    default:
      break;
  }
  c.kind = TokenClass::Other;
  c.before_expr = Token::kind_before_expr(kind);
  c.can_have_trailing_comment = ends_with_value(kind);
  return c;
}

inline constexpr std::array<TokenClass, kTokenKindCount> kClassOfKind = [] {
  std::array<TokenClass, kTokenKindCount> table{};
  for (int k = 0; k < kTokenKindCount; ++k) table[k] = class_of_kind(static_cast<TokenKind>(k));
  return table;
}();

// The kinds after which `update` has nothing to do but record the class and
// whether an expression may follow: they neither open nor close a context,
// and the rules for words, `:` and operators do not concern them.
inline constexpr std::array<bool, kTokenKindCount> kPlainKind = [] {
  std::array<bool, kTokenKindCount> plain{};
  for (int k = 0; k < kTokenKindCount; ++k) {
    switch (static_cast<TokenKind>(k)) {
      case TokenKind::Word:
      case TokenKind::RParen:
      case TokenKind::RBrace:
      case TokenKind::LBrace:
      case TokenKind::LParen:
      case TokenKind::Colon:
      case TokenKind::BinOp:
      case TokenKind::DollarLBrace:
      case TokenKind::PlusPlus:
      case TokenKind::MinusMinus:
      case TokenKind::BackQuote:
      case TokenKind::JSXTagStart:
      case TokenKind::JSXTagEnd:
        plain[k] = false;
        break;
      default:
        plain[k] = true;
    }
  }
  return plain;
}();
}  // namespace detail

struct State {
  size_t cur_line = 1;
  OpenBrackets brackets;
  // The token-context stack and `expr_allowed` below, kept by `update`, steer
  // the reading of JSX only: `update` runs for every token under the jsx
  // option and never without it.
  TokenContexts context;
  std::optional<BytePosition> regex_request;
  BytePosition start;
  BytePosition line_start;
  BytePosition prev_end;
  bool expr_allowed = true;
  bool had_line_break = false;
  bool prev_had_line_break = false;
  bool at_first_token = true;
  Syntax syntax;
  std::optional<TokenClass> prev_token_class;
  // The kind of the previous token (`Error` before the first), and when it
  // was a word, the word's kind and keyword: what comments and `(` ask of it.
  TokenKind prev_kind = TokenKind::Error;
  Word::Kind prev_word_kind = Word::Kind::Ident;
  Keyword prev_word_keyword = Keyword::Await;

  // Whether a block comment after the previous token may trail it.
  bool prev_can_have_trailing_comment() const {
    switch (prev_kind) {
      case TokenKind::LBrace:
      case TokenKind::Semi:
        return true;
      case TokenKind::Word:
        return prev_word_kind == Word::Kind::Ident;
      default:
        return detail::ends_with_value(prev_kind);
    }
  }
  // Whether the previous token is a keyword that opens a statement's head
  // (a `(` after it is the head's).
  bool prev_is_head_keyword() const {
    return prev_kind == TokenKind::Word && prev_word_kind == Word::Kind::Keyword &&
           (prev_word_keyword == Keyword::If || prev_word_keyword == Keyword::For ||
            prev_word_keyword == Keyword::While || prev_word_keyword == Keyword::With);
  }

  State() = default;
  State(BytePosition start_pos, Syntax syn);

  // Runs after every token (lexing-error tokens included): records its class,
  // recomputes `expr_allowed` and moves the token-context stack. Words, the
  // kinds that touch no context and the common brackets, most tokens, are
  // handled inline.
  [[gnu::always_inline]] void update(BytePosition start, const Token& token) {
    const TokenKind kind = token.kind();
    if (kind == TokenKind::Word) {
      const Word& word = *token.word();
      if (word.is_ident()) return update_after_ident(word);
      // A keyword other than `function` and `class` (which may open a
      // context) may be followed by an expression unless it is a property
      // name after `.`.
      if (word.is_keyword() && !word.is_keyword(Keyword::Function) &&
          !word.is_keyword(Keyword::Class)) {
        const bool after_dot = prev_token_class && prev_token_class->kind == TokenClass::Dot;
        TokenClass c;
        c.kind = TokenClass::Keyword;
        c.keyword = word.as_keyword();
        prev_token_class = c;
        expr_allowed = !after_dot && keyword_before_expr(word.as_keyword());
        return;
      }
      // `null`, `true` and `false`: never followed by an expression.
      if (!word.is_keyword()) {
        TokenClass c;
        c.kind = TokenClass::Other;
        prev_token_class = c;
        expr_allowed = false;
        return;
      }
    } else if (kind == TokenKind::Colon) {
      // `function` or `class` as a property name (`{ function: 1 }`)
      // opened an expression context the colon shows was none.
      if (context.current_is(TokenContext::FnExpr) || context.current_is(TokenContext::ClassExpr))
        context.pop_kind();
      prev_token_class = detail::kClassOfKind[static_cast<int>(kind)];
      expr_allowed = true;
      return;
    } else if (detail::kPlainKind[static_cast<int>(kind)]) {
      prev_token_class = detail::kClassOfKind[static_cast<int>(kind)];
      expr_allowed = Token::kind_before_expr(kind);
      return;
    } else if (kind == TokenKind::LParen) {
      // A parenthesis after anything but a keyword groups an expression or
      // holds arguments; after `for`, `if`, `while` and `with` it is a
      // statement's head.
      if (!prev_token_class || prev_token_class->kind != TokenClass::Keyword) {
        prev_token_class = detail::kClassOfKind[static_cast<int>(kind)];
        context.push(TokenContext{TokenContext::ParenExpr, false, {}});
        expr_allowed = true;
        return;
      }
    } else if (kind == TokenKind::RParen || kind == TokenKind::RBrace) {
      // Closing a parenthesis or a brace: what follows may be an expression
      // only after a statement's head or block.
      if (context.len() > 1) {
        const TokenContext::Kind top = context.current()->kind;
        if (top == TokenContext::ParenExpr || top == TokenContext::ParenStmt ||
            top == TokenContext::BraceExpr) {
          prev_token_class = detail::kClassOfKind[static_cast<int>(kind)];
          context.pop_kind();
          expr_allowed = top == TokenContext::ParenStmt;
          return;
        }
        if (top == TokenContext::BraceStmt) {
          // A statement block ends; a function or class expression whose
          // body it was ends with it.
          prev_token_class = detail::kClassOfKind[static_cast<int>(kind)];
          context.pop_kind();
          expr_allowed = !context.current_is(TokenContext::FnExpr) &&
                         !context.current_is(TokenContext::ClassExpr);
          if (!expr_allowed) context.pop_kind();
          return;
        }
      }
    } else if (kind == TokenKind::BinOp) {
      // All but a `/` in JSX, which may close a tag.
      const BinOpToken op = token.get_if<tok::BinOp>()->op;
      if (op != BinOpToken::Div || !syntax.jsx()) {
        TokenClass c;
        c.kind = TokenClass::BinOp;
        c.op = op;
        prev_token_class = c;
        expr_allowed = true;
        return;
      }
    }
    update_other(start, token);
  }

 private:
  // `update`'s rule for an identifier word.
  void update_after_ident(const Word& word) {
    const std::optional<TokenClass> prev = prev_token_class;
    TokenClass c;
    c.kind = TokenClass::Other;
    c.before_expr = false;
    c.can_have_trailing_comment = true;
    prev_token_class = c;
    if (word.text() == "of" && context.current_is(TokenContext::ParenStmt) &&
        context.current()->is_for_loop) {
      // The `(` of the loop head always came before.
      expr_allowed = prev ? !prev->precedes_expr() : false;
      return;
    }
    expr_allowed = prev && prev->kind == TokenClass::Keyword &&
                   (prev->keyword == Keyword::Let || prev->keyword == Keyword::Const ||
                    prev->keyword == Keyword::Var) &&
                   prev_had_line_break;
  }
  // `update` for `function`, `class` and the kinds that may open or close a
  // context, where the inline part does not settle them.
  void update_other(BytePosition start, const Token& token);
};

}  // namespace lexer::state

}  // namespace kuv_parser
