// Operations that the statement dispatch hands statements to but whose
// grammar files are not written yet (imports and exports, enum and interface
// declarations, the TypeScript contextual declarations), defined here so that
// the parser links. None pretends to parse what it cannot: each refuses with
// a fatal `Unexpected` at the current token naming what is missing.
// `parse_ts_expr_stmt` answers "no declaration" only where no contextual
// declaration word is followed, on the same line, by another token, which is
// exactly where the real operation answers the same.
//
// Whoever lands the real operation deletes its definition from this file.
#include <array>
#include <string_view>

#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

namespace {

template <class T>
PResult<T> not_yet(Parser& p, std::string_view what) {
  return std::unexpected(p.unexpected(what));
}

}  // namespace

PResult<kuv_ast::ModuleDecl> Parser::parse_import() {
  return not_yet<kuv_ast::ModuleDecl>(*this, "a statement (imports are not parsed yet)");
}

PResult<kuv_ast::ModuleDecl> Parser::parse_export(std::vector<kuv_ast::Decorator>) {
  return not_yet<kuv_ast::ModuleDecl>(*this, "a statement (exports are not parsed yet)");
}

PResult<kuv_ast::Box<kuv_ast::TsEnumDecl>> Parser::parse_ts_enum_decl(BytePosition, bool) {
  return not_yet<kuv_ast::Box<kuv_ast::TsEnumDecl>>(*this, "an enum name (enums are not parsed yet)");
}

PResult<kuv_ast::Box<kuv_ast::TsInterfaceDecl>> Parser::parse_ts_interface_decl(BytePosition) {
  return not_yet<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(*this,
                                                         "an interface name (interfaces are not parsed yet)");
}

PResult<std::optional<kuv_ast::Decl>> Parser::parse_ts_expr_stmt(std::vector<kuv_ast::Decorator>,
                                                                  kuv_ast::Ident expr) {
  static constexpr std::array<std::string_view, 8> kWords = {"abstract", "declare", "global", "type",
                                                             "namespace", "module", "interface", "enum"};
  bool contextual = false;
  for (std::string_view word : kWords) contextual = contextual || expr.sym == word;
  if (!contextual || input().cur_token() == nullptr || input().had_line_break_before_cur()) {
    return std::optional<kuv_ast::Decl>();
  }
  return not_yet<std::optional<kuv_ast::Decl>>(*this, "a statement (type declarations are not parsed yet)");
}

}  // namespace kuv_parser
