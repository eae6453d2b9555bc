// Type operations that object literals, parameter lists and
// arrows call but whose grammar files are not written yet, defined here so
// that the parser links. None pretends to parse what it cannot:
//
//  - a type annotation is refused at the current token;
//  - a modifier word is answered only where the answer does not depend on
//    the type grammar's look-ahead: when the current token is not one of the
//    allowed words there is no modifier; otherwise the operation refuses.
//
// Whoever lands the real operation deletes its definition from this file.
#include <string_view>
#include <vector>

#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser {

namespace {

bool is_one_of(Parser& p, const std::vector<std::string_view>& words) {
  const Token* t = p.input().cur_token();
  const Word* word = t != nullptr ? t->word() : nullptr;
  if (word == nullptr) return false;
  for (std::string_view w : words) {
    if (word->text() == w) return true;
  }
  return false;
}

}  // namespace

// ---- Type grammar ---------------------------------------------------------------

PResult<kuv_ast::Box<kuv_ast::TsTypeAnn>> Parser::parse_ts_type_ann(bool, BytePosition) {
  return std::unexpected(unexpected("a type annotation (types are not parsed yet)"));
}

PResult<kuv_ast::Box<kuv_ast::TsTypeAnn>> Parser::parse_ts_type_or_type_predicate_ann(TokenKind) {
  return std::unexpected(unexpected("a return type (types are not parsed yet)"));
}

PResult<std::optional<std::string_view>> Parser::parse_ts_modifier(const std::vector<std::string_view>& allowed,
                                                                   bool) {
  if (!syntax().typescript() || !is_one_of(*this, allowed)) return std::optional<std::string_view>();
  return std::unexpected(unexpected("a modifier (modifiers are not parsed yet)"));
}

}  // namespace kuv_parser
