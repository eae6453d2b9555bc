// Expression tests shared by the grammars.
#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser {

namespace {

template <kuv_ast::Expr::Kind K>
const auto* as(const kuv_ast::Expr& expr) {
  return std::get_if<static_cast<size_t>(K)>(&expr.base());
}

}  // namespace

bool ExprExt::is_valid_simple_assignment_target(const kuv_ast::Expr& expr, bool strict) {
  using Kind = kuv_ast::Expr::Kind;
  // Iterative: wrappers and member chains can be as deep as the input nests.
  const kuv_ast::Expr* cur = &expr;
  for (;;) {
    switch (cur->kind()) {
      case Kind::Ident: {
        const kuv_ast::Ident& id = *as<Kind::Ident>(*cur);
        // "eval" and "arguments", by handle: the name's text is not read.
        return !(strict && (KnownWord("eval").is(id.sym) || KnownWord("arguments").is(id.sym)));
      }
      case Kind::Member: {
        // Valid unless an optional chain sits anywhere down the object chain
        // of member expressions.
        const kuv_ast::MemberExpr* member = as<Kind::Member>(*cur);
        for (;;) {
          const kuv_ast::Expr& obj = *member->obj;
          if (obj.kind() == Kind::OptChain) return false;
          if (obj.kind() != Kind::Member) return true;
          member = as<Kind::Member>(obj);
        }
      }
      case Kind::SuperProp:
        return true;
      case Kind::Paren:
        cur = &*as<Kind::Paren>(*cur)->expr;
        break;
      case Kind::TsTypeAssertion:
        cur = &*as<Kind::TsTypeAssertion>(*cur)->expr;
        break;
      case Kind::TsNonNull:
        cur = &*as<Kind::TsNonNull>(*cur)->expr;
        break;
      case Kind::TsAs:
        cur = &*as<Kind::TsAs>(*cur)->expr;
        break;
      case Kind::TsInstantiation:
        cur = &*as<Kind::TsInstantiation>(*cur)->expr;
        break;
      case Kind::TsSatisfies:
        cur = &*as<Kind::TsSatisfies>(*cur)->expr;
        break;
      default:
        return false;
    }
  }
}

}  // namespace kuv_parser
