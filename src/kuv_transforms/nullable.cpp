#include "kuv_transforms/nullable.hpp"

#include <utility>
#include <variant>

namespace kuv_transforms {
namespace nullable {
namespace {

bool is_null(const kuv_ast::TsType& type) {
  const auto* keyword = std::get_if<kuv_ast::TsKeywordType>(&type.base());
  return keyword != nullptr && keyword->kind == kuv_ast::TsKeywordTypeKind::TsNullKeyword;
}

// The union members of a type that is a union (not an intersection).
std::vector<kuv_ast::Box<kuv_ast::TsType>>* union_members(kuv_ast::TsType& type) {
  auto* either = std::get_if<kuv_ast::TsUnionOrIntersectionType>(&type.base());
  if (either == nullptr) return nullptr;
  auto* union_type = std::get_if<kuv_ast::TsUnionType>(&either->base());
  return union_type == nullptr ? nullptr : &union_type->types;
}

// Replaces `type` by `Nullable<T>` when it is `T | null`.
void convert_in_place(kuv_ast::Box<kuv_ast::TsType>& type) {
  auto* members = union_members(*type);
  if (members == nullptr) return;
  if (std::optional<kuv_ast::TsType> converted = convert_nullable(*members)) {
    type = std::move(*converted);
  }
}

}  // namespace

std::optional<kuv_ast::TsType> convert_nullable(
    std::vector<kuv_ast::Box<kuv_ast::TsType>>& members) {
  if (members.size() != 2) return std::nullopt;
  const bool first_null = is_null(*members[0]);
  const bool second_null = is_null(*members[1]);
  if (first_null == second_null) return std::nullopt;  // no `null`, or `null | null`
  kuv_ast::Box<kuv_ast::TsType>& base = first_null ? members[1] : members[0];
  std::vector<kuv_ast::Box<kuv_ast::TsType>> args;
  args.push_back(std::move(base));
  return kuv_ast::TsTypeRef{
      .type_name = kuv_ast::Ident::new_(kuv_common::InternedStr("Nullable"), {}),
      .type_params = kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>(
          kuv_ast::TsTypeParamInstantiation{.params = std::move(args)}),
  };
}

}  // namespace nullable

void Nullable::visit_mut_module(kuv_ast::Module& module) {
  kuv_visit::visit_mut_module(*this, module);
}

void Nullable::visit_mut_ts_type_ann(kuv_ast::TsTypeAnn& ann) {
  // The walk ends here: annotations inside this one's type stay as written.
  if (auto* fn_or_ctor = std::get_if<kuv_ast::TsFnOrConstructorType>(&ann.type_ann->base())) {
    if (auto* fn = std::get_if<kuv_ast::TsFnType>(&fn_or_ctor->base())) {
      nullable::convert_in_place(fn->type_ann->type_ann);
    }
    return;
  }
  nullable::convert_in_place(ann.type_ann);
}

}  // namespace kuv_transforms
