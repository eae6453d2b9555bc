// The parameter list of a function type, constructor type or signature: the
// formal-parameter grammar with all its rules (a value parameter needs its
// annotation), keeping only the forms a signature can hold.
#include <utility>
#include <vector>

#include "kuv_parser/parser/typescript_util.hpp"

namespace kuv_parser {

PResult<std::vector<kuv_ast::TsFnParam>> Parser::parse_ts_binding_list_for_signature() {
  KUV_TRY(std::vector<kuv_ast::Param> params, parse_formal_params());
  std::vector<kuv_ast::TsFnParam> out;
  out.reserve(params.size());
  for (kuv_ast::Param& param : params) {
    kuv_ast::Pat& pat = param.pat;
    switch (pat.kind()) {
      case kuv_ast::Pat::Kind::Ident:
        out.emplace_back(std::move(std::get<kuv_ast::BindingIdent>(pat)));
        break;
      case kuv_ast::Pat::Kind::Array:
        out.emplace_back(std::move(std::get<kuv_ast::ArrayPat>(pat)));
        break;
      case kuv_ast::Pat::Kind::Rest:
        out.emplace_back(std::move(std::get<kuv_ast::RestPat>(pat)));
        break;
      case kuv_ast::Pat::Kind::Object:
        out.emplace_back(std::move(std::get<kuv_ast::ObjectPat>(pat)));
        break;
      default:
        return std::unexpected(
            unexpected("an identifier, [ for an array pattern, { for an object patter or ... for a "
                       "rest pattern"));
    }
  }
  KUV_TRY_VOID(expect(TokenKind::RParen));
  return out;
}

}  // namespace kuv_parser
