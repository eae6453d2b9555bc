// The lexer's state between tokens: where the previous token ended, whether a
// line break came before the current one, what kind of token came last,
// whether an expression may begin at the next token, and the stack of token
// contexts that follows the nesting of braces, parentheses, templates,
// function and class expressions and JSX tags.
#pragma once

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

  const TokenContext* current() const { return stack_.empty() ? nullptr : &stack_.back(); }
  bool current_is(TokenContext::Kind k) const { return !stack_.empty() && stack_.back().kind == k; }
  void push(TokenContext c) { stack_.push_back(c); }
  std::optional<TokenContext> pop() {
    if (stack_.empty()) return std::nullopt;
    TokenContext c = stack_.back();
    stack_.pop_back();
    return c;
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

namespace lexer::state {

struct State {
  size_t cur_line = 1;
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

  State() = default;
  State(BytePosition start_pos, Syntax syn);

  // Runs after every token (lexing-error tokens included): records its class,
  // recomputes `expr_allowed` and moves the token-context stack.
  void update(BytePosition start, const Token& token);

 private:
  // `update`'s rule for an identifier word.
  void update_after_ident(const Word& word, const std::optional<TokenClass>& prev, bool plb);
};

}  // namespace lexer::state

}  // namespace kuv_parser
