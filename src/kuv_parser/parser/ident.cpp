// Identifiers, identifier names, private names and module export names, and
// the reserved-word tests behind them.
#include <array>
#include <string_view>

#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser {

namespace {

kuv_ast::Ident make_ident(InternedStr sym, SourceSpan span) {
  kuv_ast::Ident ident;
  ident.span = span;
  ident.sym = std::move(sym);
  ident.optional = false;
  return ident;
}

}  // namespace

// ---- Identifiers ------------------------------------------------------------------

PResult<kuv_ast::Ident> Parser::parse_ident_name() {
  // The token is taken without holding its result: a result alive to the
  // end would be checked for an error to drop on every return.
  const Token* token = input_.cur_token();
  if (token == nullptr || token->is(TokenKind::Error)) [[unlikely]] {
    auto required = cur_required_slow();
    if (!required) return std::unexpected(std::move(required.error()));
    token = *required;
  }
  const BytePosition start = cur_pos();
  if (const Word* word = token->word()) [[likely]] {
    const InternedStr sym = word->cow();
    input_.advance();
    return make_ident(sym, span(start));
  }
  if (const auto* name = token->get_if<tok::JSXName>(); name && ctx().in_type) {
    const InternedStr sym = name->name;
    input_.advance();
    return make_ident(sym, span(start));
  }
  return fail(input_.cur_span(), SyntaxError::ExpectedIdent);
}

PResult<kuv_ast::Ident> Parser::parse_ident(bool incl_yield, bool incl_await) {
  // As in `parse_ident_name`, no result is held for the token.
  const Token* token = input_.cur_token();
  if (token == nullptr || token->is(TokenKind::Error)) [[unlikely]] {
    auto required = cur_required_slow();
    if (!required) return std::unexpected(std::move(required.error()));
    token = *required;
  }
  BytePosition start = cur_pos();
  if (!token->is_word()) return fail(input_.cur_span(), SyntaxError::ExpectedIdent);

  // The word is read in place and the token dropped, not moved out.
  const TokenAndSpan& cur = *input_.cur();
  const Word& cur_word = *cur.token.word();
  const Word::Kind kind = cur_word.kind();
  const InternedStr sym = cur_word.cow();
  const Keyword keyword = cur_word.as_keyword();
  const SourceSpan word_span = cur.span;
  input_.advance();
  const Context ctx = this->ctx();

  const bool is_keyword = kind == Word::Kind::Keyword;
  if (is_keyword && (keyword == Keyword::Let || keyword == Keyword::Yield)) {
    emit_strict_mode_err(word_span, SyntaxError::invalid_ident_in_strict(sym));
  }

  switch (kind) {
    case Word::Kind::Ident: {
      if (Context::is_strict_mode_reserved(sym) || KnownWord("static").is(sym)) {
        emit_strict_mode_err(word_span, SyntaxError::invalid_ident_in_strict(sym));
      } else if (KnownWord("enum").is(sym)) {
        // `enum` is reserved in every mode.
        emit_err(word_span, SyntaxError::invalid_ident_in_strict(sym));
      }
      if (ctx.in_class_field && KnownWord("arguments").is(sym)) {
        emit_err(word_span, SyntaxError::ArgumentsInClassField);
      }
      return make_ident(sym, span(start));
    }
    case Word::Kind::Keyword:
      switch (keyword) {
        case Keyword::Await:
          if (ctx.in_declare) break;
          if (ctx.in_async || ctx.module) return fail(word_span, SyntaxError::InvalidIdentInAsync);
          if (incl_await) break;
          return fail(word_span, SyntaxError::ExpectedIdent);
        case Keyword::Let:
          break;
        case Keyword::This:
          // A `this` parameter.
          if (syntax().typescript()) break;
          return fail(word_span, SyntaxError::ExpectedIdent);
        case Keyword::Yield:
          if (incl_yield) break;
          return fail(word_span, SyntaxError::ExpectedIdent);
        default:
          return fail(word_span, SyntaxError::ExpectedIdent);
      }
      return make_ident(sym, span(start));
    case Word::Kind::Null:
    case Word::Kind::True:
    case Word::Kind::False:
      break;
  }
  return fail(word_span, SyntaxError::ExpectedIdent);
}

PResult<kuv_ast::PrivateName> Parser::parse_private_name() {
  if (auto token = cur_required(); !token) return std::unexpected(std::move(token.error()));
  BytePosition start = cur_pos();
  TokenAndSpan hash = input_.bump();
  // Nothing, not even a comment, may stand between `#` and the name.
  if (input_.cur_pos() != last_pos()) return fail(hash.span, SyntaxError::SpaceBetweenHashAndIdent);
  auto id = parse_ident_name();
  if (!id) return std::unexpected(std::move(id.error()));
  kuv_ast::PrivateName name;
  name.span = span(start);
  name.id = std::move(*id);
  return name;
}

PResult<kuv_ast::ModuleExportName> Parser::parse_module_export_name() {
  if (!input_.cur_token()) return std::unexpected(unexpected("identifier or string"));
  auto token = cur_required();
  if (!token) return std::unexpected(std::move(token.error()));
  if ((*token)->is_word()) {
    auto id = parse_ident_name();
    if (!id) return std::unexpected(std::move(id.error()));
    // Built in place: moving a finished name into the result makes GCC warn
    // (falsely) about the other alternative.
    return PResult<kuv_ast::ModuleExportName>(std::in_place, std::move(*id));
  }
  if ((*token)->is(TokenKind::Str)) {
    auto lit = parse_lit();
    if (!lit) return std::unexpected(std::move(lit.error()));
    return PResult<kuv_ast::ModuleExportName>(std::in_place,
                                              std::move(std::get<kuv_ast::Str>(*lit)));
  }
  return std::unexpected(unexpected("identifier or string"));
}

}  // namespace kuv_parser
