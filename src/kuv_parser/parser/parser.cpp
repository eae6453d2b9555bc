// Construction, context guards, the nesting limit, token tests and error
// recording: what every grammar operation builds on.
#include "kuv_parser/parser/parser.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace kuv_parser {

Parser::Parser(Lexer lexer) : input_(std::move(lexer)) {}

Parser Parser::new_from(Lexer lexer) {
  Parser parser(std::move(lexer));
  if (parser.syntax().declaration_file()) {
    Context ctx = parser.ctx();
    ctx.in_declare = true;
    parser.set_ctx(ctx);
  }
  return parser;
}

// ---- Nesting limit ------------------------------------------------------------

Error Parser::nesting_too_deep() {
  Error error(input_.cur_span(), SyntaxError::NestingTooDeep);
  // The first one met stands: what the attempts around it read after it is
  // no reading the parse can keep.
  if (speculative_ && !too_deep_in_attempt_) too_deep_in_attempt_ = std::make_unique<Error>(error);
  return error;
}

std::optional<Error> Parser::hand_over_too_deep() {
  if (speculative_) return *too_deep_in_attempt_;
  std::optional<Error> error(std::move(*too_deep_in_attempt_));
  too_deep_in_attempt_.reset();
  return error;
}

// ---- Token tests --------------------------------------------------------------

PResult<const Token*> Parser::cur_required_slow() {
  const Token* token = input_.cur_token();
  if (!token) return fail(SourceSpan(last_pos(), last_pos()), SyntaxError::Eof);
  if (token->is(TokenKind::Error)) {
    TokenAndSpan bad = input_.bump();
    return std::unexpected(std::move(bad.token.get_if<tok::LexError>()->error));
  }
  return token;
}

bool Parser::is_word() {
  const Token* token = input_.cur_token();
  return token && token->is_word();
}

bool Parser::eat_ident_text(KnownWord text) {
  if (!is_ident_text(text)) return false;
  refuse_escaped_word();
  input_.advance();
  return true;
}

void Parser::refuse_escaped_word_at(SourceSpan span, std::string_view text) {
  // An escape takes at least six bytes of source and stands for one
  // character of at most four, so a word written with one is longer in the
  // source than its text.
  if (span.hi.value - span.lo.value > text.size()) {
    emit_err(span, SyntaxError::escape_in_reserved_word(InternedStr(text)));
  }
}

void Parser::refuse_escaped_word() {
  const Token* token = input_.cur_token();
  const Word* word = token ? token->word() : nullptr;
  if (word && word->escaped()) {
    emit_err(input_.cur_span(), SyntaxError::escape_in_reserved_word(word->cow()));
  }
}

std::string_view Parser::token_kind_text(TokenKind kind) {
  // Kinds with a payload have no fixed text; grammars never expect them by
  // kind alone.
  const std::string_view text = fixed_token_text(kind);
  return text.empty() ? "<token>" : text;
}

std::unexpected<Error> Parser::expected_failure(std::string_view expected) {
  return fail(input_.cur_span(), SyntaxError::expected(expected, input_.dump_cur()));
}

Error Parser::unexpected(std::string_view expected) {
  std::string got = input_.dump_cur();
  return Error(input_.cur_span(), SyntaxError::unexpected(std::move(got), expected));
}

// ---- Recording errors -----------------------------------------------------------

void Parser::record(Error error) {
  Context ctx = this->ctx();
  if (ctx.ignore_errors || syntax().skip_recoverable_errors()) return;
  input_.iter().add_error(std::move(error));
}

void Parser::emit_err(SourceSpan span, SyntaxError kind) { record(Error(span, std::move(kind))); }

void Parser::emit_error(Error error) { record(std::move(error)); }

void Parser::note_cover_init(SourceSpan span) { state_.cover_inits.push_back(span); }

void Parser::settle_cover_init(SourceSpan span) {
  std::vector<SourceSpan>& pending = state_.cover_inits;
  // The entry taken is nearly always among the last ones noted.
  for (size_t i = pending.size(); i > 0; --i) {
    if (pending[i - 1] == span) {
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i - 1));
      return;
    }
  }
}

void Parser::report_cover_inits(size_t mark) {
  std::vector<SourceSpan>& pending = state_.cover_inits;
  if (pending.size() <= mark) return;
  for (size_t i = mark; i < pending.size(); ++i) emit_err(pending[i], SyntaxError::AssignProperty);
  pending.resize(mark);
}

void Parser::emit_strict_mode_err(SourceSpan span, SyntaxError kind) {
  if (ctx().ignore_errors) return;
  input_.iter().add_module_mode_error(Error(span, std::move(kind)));
}

}  // namespace kuv_parser
