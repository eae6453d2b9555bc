// Grammar operations that the expression grammar calls but whose grammar files
// are not written yet (JSX), defined here so that the parser links. None
// pretends to parse what it cannot: each refuses with a fatal `Unexpected` at
// the current token naming what is missing.
//
// Whoever lands the real operation deletes its definition from this file.
#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;

namespace {

template <class T>
PResult<T> not_yet(Parser& p, std::string_view what) {
  return std::unexpected(p.unexpected(what));
}

}  // namespace

}  // namespace kuv_parser
