#include "kuv_transforms_base/rename/analyzer/heritage.hpp"

#include <deque>
#include <unordered_set>

#include "kuv_transforms_base/rename/analyzer/analyzer.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_base::rename::analyzer {

using namespace kuv_ast;

namespace {

const Expr& without_parens(const Expr& e) {
  const Expr* at = &e;
  while (const auto* p = std::get_if<ParenExpr>(&at->base())) at = p->expr.get();
  return *at;
}

// Every binding of the module that names a class or copies another name,
// in nested scopes too: a class declared in a function may extend one
// declared beside it.
class Index : public kuv_visit::VisitSkipAllTypes<Index> {
 public:
  using Named = std::pair<IdentKey, const Class*>;
  std::vector<Named> classes;
  std::vector<std::pair<IdentKey, IdentKey>> aliases;

  void visit_class_decl(const ClassDecl& d) {
    classes.emplace_back(d.ident.to_id(), d.class_.get());
    kuv_visit::visit_class_decl(*this, d);
  }
  void visit_class_expr(const ClassExpr& e) {
    if (e.ident) classes.emplace_back(e.ident->to_id(), e.class_.get());
    kuv_visit::visit_class_expr(*this, e);
  }
  void visit_var_declarator(const VarDeclarator& d) {
    const auto* name = std::get_if<BindingIdent>(&d.name.base());
    if (name != nullptr && d.init) {
      const Expr& init = without_parens(**d.init);
      if (const auto* c = std::get_if<ClassExpr>(&init.base())) {
        classes.emplace_back(name->id.to_id(), c->class_.get());
      } else if (const auto* id = std::get_if<Ident>(&init.base())) {
        aliases.emplace_back(name->id.to_id(), id->to_id());
      }
    }
    kuv_visit::visit_var_declarator(*this, d);
  }
};

}  // namespace

void Heritage::add_inherited(const Class& c, std::vector<scope::MemberText>& out) {
  if (!c.super_class) return;
  if (!indexed_) {
    indexed_ = true;
    Index index;
    index.visit_module(module_);
    for (const auto& [key, cls] : index.classes) named_[key].push_back(Named{cls, key.sym, {}});
    for (const auto& [key, target] : index.aliases) {
      named_[key].push_back(Named{nullptr, {}, target});
    }
  }
  // Breadth first, so that nearer superclasses come first; a class or an
  // alias met again (a cycle, or two ways to one class) is passed over, and
  // so is the class itself.
  std::unordered_set<const Class*> seen_classes{&c};
  std::unordered_set<IdentKey> seen_names;
  std::deque<IdentKey> pending;
  auto extend = [&](const Class& cls) {
    if (!cls.super_class) return;
    if (const auto* id = std::get_if<Ident>(&without_parens(**cls.super_class).base())) {
      pending.push_back(id->to_id());
    }
  };
  extend(c);
  while (!pending.empty()) {
    const IdentKey key = pending.front();
    pending.pop_front();
    if (!seen_names.insert(key).second) continue;
    auto found = named_.find(key);
    if (found == named_.end()) continue;
    for (const Named& named : found->second) {
      if (named.cls == nullptr) {
        pending.push_back(named.alias);
        continue;
      }
      if (!seen_classes.insert(named.cls).second) continue;
      for (kuv_common::InternedStr text : class_member_names(*named.cls)) {
        out.push_back(scope::MemberText{text, true, named.name});
      }
      extend(*named.cls);
    }
  }
}

}  // namespace kuv_transforms_base::rename::analyzer
