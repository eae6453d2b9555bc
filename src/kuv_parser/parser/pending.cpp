// Statement-list operations whose grammar file is not written yet, defined
// here so that the module and script entry points link. Neither pretends to
// parse what it cannot:
//
//  - `parse_block_body` runs the item loop (end token, end of input, lexing
//    errors; no directive prologue); every item goes to `parse_stmt_like`;
//  - `parse_stmt_like` refuses every statement with a fatal
//    `UnsupportedSyntax` at the current token.
//
// The statement grammar replaces this file.
#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser {

namespace {

// The fixed text of a token that closes a list, for `Expected`.
std::string_view closing_token_text(const Token& token) {
  if (const Word* word = token.word()) {
    if (word->is_keyword()) return word->as_keyword().text();
  }
  return Parser::token_kind_text(token.kind());
}

}  // namespace

template <class Item>
PResult<std::vector<Item>> Parser::parse_block_body(bool allow_directives, bool top_level,
                                                    std::optional<Token> end) {
  (void)allow_directives;  // the directive prologue belongs to the statement grammar
  std::vector<Item> items;
  for (;;) {
    const Token* token = input_.cur_token();
    if (!token) {
      if (end) emit_err(input_.cur_span(), SyntaxError::expected(closing_token_text(*end), "<eof>"));
      return items;
    }
    if (end && *token == *end) return items;
    if (auto required = cur_required(); !required) return std::unexpected(std::move(required.error()));
    auto item = parse_stmt_like<Item>(true, top_level);
    if (!item) return std::unexpected(std::move(item.error()));
    items.push_back(std::move(*item));
  }
}

template <class Item>
PResult<Item> Parser::parse_stmt_like(bool, bool) {
  return fail(input_.cur_span(), SyntaxError::UnsupportedSyntax);
}

template PResult<std::vector<kuv_ast::ModuleItem>> Parser::parse_block_body<kuv_ast::ModuleItem>(
    bool, bool, std::optional<Token>);
template PResult<std::vector<kuv_ast::Stmt>> Parser::parse_block_body<kuv_ast::Stmt>(bool, bool,
                                                                                   std::optional<Token>);
template PResult<kuv_ast::ModuleItem> Parser::parse_stmt_like<kuv_ast::ModuleItem>(bool, bool);
template PResult<kuv_ast::Stmt> Parser::parse_stmt_like<kuv_ast::Stmt>(bool, bool);

}  // namespace kuv_parser
