#include "kuv_kotlin_transforms/passes.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_kotlin_transforms {

namespace {

kuv_ast::TsType callback_type() {
  return kuv_ast::TsTypeRef{.type_name =
                                kuv_ast::Ident{.sym = kuv_common::InternedStr("KUVCallback")}};
}

bool is_fn_type(const kuv_ast::TsType& type) {
  const auto* fn = std::get_if<kuv_ast::TsFnOrConstructorType>(&type);
  return fn != nullptr && std::holds_alternative<kuv_ast::TsFnType>(*fn);
}

bool is_null_keyword(const kuv_ast::TsType& type) {
  const auto* kw = std::get_if<kuv_ast::TsKeywordType>(&type);
  return kw != nullptr && kw->kind == kuv_ast::TsKeywordTypeKind::TsNullKeyword;
}

void callback_methods(kuv_ast::Class& c) {
  for (kuv_ast::ClassMember& member : c.body) {
    if (auto* method = std::get_if<kuv_ast::ClassMethod>(&member)) {
      KUVCallback::parse_fn_param_callback(*method->function);
    }
  }
}

// The namespace an item declares, exported or not; null for any other item.
kuv_ast::TsModuleDecl* namespace_of(kuv_ast::ModuleItem& item) {
  kuv_ast::Decl* decl = kuv_utils::top_level_decl(item);
  if (decl == nullptr) return nullptr;
  auto* boxed = std::get_if<kuv_ast::Box<kuv_ast::TsModuleDecl>>(decl);
  return boxed != nullptr ? &**boxed : nullptr;
}

}  // namespace

void KUVCallback::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// Items of exported namespace bodies come through here too, by the walk
// into the namespaces. Items only stand in a module's and a namespace's
// body, so nothing else of the item is walked: a long expression costs
// nothing here.
void KUVCallback::visit_mut_module_item(kuv_ast::ModuleItem& item) {
  if (auto* namespace_decl = namespace_of(item)) {
    kuv_visit::visit_mut_ts_module_decl(*this, *namespace_decl);
  }
  auto* module_decl = std::get_if<kuv_ast::ModuleDecl>(&item);
  if (module_decl == nullptr) return;
  if (auto* exported = std::get_if<kuv_ast::ExportDecl>(module_decl)) {
    if (auto* fn = std::get_if<kuv_ast::FnDecl>(&exported->decl)) {
      parse_fn_param_callback(*fn->function);
    } else if (auto* cls = std::get_if<kuv_ast::ClassDecl>(&exported->decl)) {
      callback_methods(*cls->class_);
    }
  } else if (auto* def = std::get_if<kuv_ast::ExportDefaultDecl>(module_decl)) {
    if (auto* fn = std::get_if<kuv_ast::FnExpr>(&def->decl)) {
      parse_fn_param_callback(*fn->function);
    } else if (auto* cls = std::get_if<kuv_ast::ClassExpr>(&def->decl)) {
      callback_methods(*cls->class_);
    }
  }
}

// Over the parameters in order:
//   - `p: (..) => R` becomes `p: KUVCallback`;
//   - `p: ((..) => R) | null = null` (either member order) keeps its union
//     and parentheses and gets `KUVCallback` inside them; another annotated
//     union of two, or an unannotated or non-union parameter defaulting to
//     null, is left alone;
//   - a default other than `null`, a destructured parameter with a default,
//     or a union of more or fewer than two members stops the rewrite for this
//     and every later parameter;
//   - rest and destructuring parameters without a default are skipped.
void KUVCallback::parse_fn_param_callback(kuv_ast::Function& fn) {
  for (kuv_ast::Param& param : fn.params) {
    if (auto* ident = std::get_if<kuv_ast::BindingIdent>(&param.pat)) {
      if (ident->type_ann && is_fn_type(*(*ident->type_ann)->type_ann)) {
        *(*ident->type_ann)->type_ann = callback_type();
      }
      continue;
    }
    auto* assign = std::get_if<kuv_ast::AssignPat>(&param.pat);
    if (assign == nullptr) continue;
    auto* left = std::get_if<kuv_ast::BindingIdent>(&*assign->left);
    const auto* right = std::get_if<kuv_ast::Lit>(&*assign->right);
    if (left == nullptr || right == nullptr || !std::holds_alternative<kuv_ast::Null>(*right)) {
      return;
    }
    if (!left->type_ann) continue;
    auto* either = std::get_if<kuv_ast::TsUnionOrIntersectionType>(&*(*left->type_ann)->type_ann);
    auto* members = either != nullptr ? std::get_if<kuv_ast::TsUnionType>(either) : nullptr;
    if (members == nullptr) continue;
    if (members->types.size() != 2) return;
    for (size_t i = 0; i < 2; ++i) {
      auto* parens = std::get_if<kuv_ast::TsParenthesizedType>(&*members->types[i]);
      if (parens != nullptr && is_fn_type(*parens->type_ann) &&
          is_null_keyword(*members->types[1 - i])) {
        *parens->type_ann = callback_type();
      }
    }
  }
}

}  // namespace kuv_kotlin_transforms
