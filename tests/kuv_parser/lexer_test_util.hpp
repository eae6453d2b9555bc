// Helpers shared by the lexer tests: lexing a text to the end and writing
// the tokens in the dump format, one line per token:
//   <debug text> @<lo>..<hi>[ lb]
// (`lb`: a line break came before the token; lexing-error tokens show the
// error's kind), followed by one line per recorded error:
//   ! <kind> @<lo>..<hi>
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kuv_ast/es_version.hpp"
#include "kuv_parser/context.hpp"
#include "kuv_parser/lexer/lexer.hpp"
#include "kuv_parser/syntax.hpp"

namespace kuv_parser::test {

struct LexOptions {
  Syntax syntax = Syntax::type_script();
  Context ctx{};
  // Read a regular expression where a `/` or `/=` token follows a token
  // after which an expression may begin (the parser's decision, simulated).
  bool regex_after_expr_start = false;
};

inline std::string span_text(SourceSpan s) {
  return "@" + std::to_string(s.lo.value) + ".." + std::to_string(s.hi.value);
}

inline std::string token_line(const TokenAndSpan& t) {
  std::string out;
  if (const auto* e = t.token.get_if<tok::LexError>()) {
    out = "<error " + e->error.kind().debug() + ">";
  } else if (const auto* tpl = t.token.get_if<tok::Template>()) {
    out = t.token.debug_text();
    if (const auto* err = std::get_if<Error>(&tpl->cooked)) {
      out += " cooked=<error " + err->kind().debug() + ">";
    } else {
      out += " cooked=(" + std::get<NodeText>(tpl->cooked).str() + ")";
    }
  } else {
    out = t.token.debug_text();
    // An identifier spelled like a keyword or literal word is marked, so
    // that the two stay apart in the dump.
    const Word* w = t.token.word();
    if (w && w->is_ident() &&
        (Keyword::from_text(w->text()) || w->text() == "null" || w->text() == "true" ||
         w->text() == "false")) {
      out += " (ident)";
    }
  }
  out += " " + span_text(t.span);
  if (t.had_line_break) out += " lb";
  return out;
}

// Whether an operand may begin after `prev` (none at the start of the
// input), as the parser finds where a `/` starts a regular expression: after
// an operator, an opening bracket or a keyword other than `this` and `super`,
// not after a name, a literal, a closing bracket or a template's closing
// backquote.
inline bool operand_may_follow(const std::optional<TokenKind>& prev_kind, const Word* prev_word) {
  if (!prev_kind) return true;
  if (prev_word)
    return prev_word->is_keyword() && !prev_word->is_keyword(Keyword::This) &&
           !prev_word->is_keyword(Keyword::Super);
  switch (*prev_kind) {
    case TokenKind::RParen:
    case TokenKind::RBracket:
    case TokenKind::RBrace:
    case TokenKind::Str:
    case TokenKind::Num:
    case TokenKind::BigInt:
    case TokenKind::Regex:
    case TokenKind::BackQuote:
    case TokenKind::PlusPlus:
    case TokenKind::MinusMinus:
      return false;
    default:
      return true;
  }
}

// Lexes `src` (positions start at 0) to the end and dumps tokens and errors.
// The number of tokens is bounded by the input's length, so a lexer that
// stops advancing fails the dump instead of hanging it.
inline std::string dump(std::string_view src, const LexOptions& opt = {}) {
  Lexer lx(opt.syntax, kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(0)), nullptr);
  lx.set_ctx(opt.ctx);
  std::string out;
  size_t budget = src.size() + 2;
  std::optional<TokenKind> prev_kind;
  std::optional<Word> prev_word;
  for (;;) {
    auto t = lx.next();
    if (!t) break;
    if (budget-- == 0) return out + "!! lexer does not advance\n";
    if (opt.regex_after_expr_start &&
        operand_may_follow(prev_kind, prev_word ? &*prev_word : nullptr) &&
        (t->token.is_bin_op(BinOpToken::Div) ||
         t->token.is_assign_op(kuv_ast::AssignOp::DivAssign))) {
      lx.set_regex_request(t->span.lo);
      t = lx.next();
      lx.set_regex_request(std::nullopt);
      if (!t) break;
    }
    prev_kind = t->token.kind();
    prev_word.reset();
    if (const Word* w = t->token.word()) prev_word = *w;
    out += token_line(*t) + "\n";
  }
  for (const auto& e : lx.recorded_errors().module_errors()) {
    out += "!module " + e.kind().debug() + " " + span_text(e.span()) + "\n";
  }
  for (const auto& e : lx.take_errors())
    out += "! " + e.kind().debug() + " " + span_text(e.span()) + "\n";
  return out;
}

}  // namespace kuv_parser::test
