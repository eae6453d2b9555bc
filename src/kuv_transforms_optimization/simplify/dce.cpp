// The tree shaker: one run re-analyzes the module and removes what that
// analysis shows nobody uses; the driver repeats runs up to a bound counted
// once from the module.
#include "kuv_transforms_optimization/simplify/dce.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_transforms_optimization/catalogue.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/node_access.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_transforms_optimization::simplify::dce {

using namespace kuv_ast;
using kuv_common::SourceSpan;
using kuv_utils::as;
using kuv_utils::as_mut;
using kuv_utils::ExprExt;

namespace {

// A list whose first statement is the literal "use asm" is left alone whole.
template <class T>
bool starts_with_use_asm(const std::vector<T>& list) {
  if (list.empty()) return false;
  const Stmt* first = kuv_utils::StmtLike<T>::as_stmt(list.front());
  if (first == nullptr) return false;
  const auto* stmt = as<ExprStmt>(*first);
  if (stmt == nullptr) return false;
  const auto* lit = as<Lit>(*stmt->expr);
  const auto* str = lit != nullptr ? as<Str>(*lit) : nullptr;
  return str != nullptr && str->value.view() == "use asm";
}

// The object literal an argument-less call of a function expression only
// builds from names and literals: `(function () { return { a, b: c, d: 3 };
// })()`, a module's namespace object (constant propagation may have put a
// constant's value where its name stood).
ObjectLit* object_factory(Expr& e) {
  auto* call = as_mut<CallExpr>(e);
  if (call == nullptr || !call->args.empty()) return nullptr;
  auto* callee = as_mut<Expr>(call->callee);
  if (callee == nullptr) return nullptr;
  auto* fn = as_mut<FnExpr>(Expr::unwrap_parens(*callee));
  if (fn == nullptr || fn->ident) return nullptr;
  Function& f = *fn->function;
  if (f.is_async || f.is_generator || !f.params.empty() || !f.body || f.body->stmts.size() != 1) {
    return nullptr;
  }
  auto* ret = as_mut<ReturnStmt>(f.body->stmts.front());
  if (ret == nullptr || !ret->arg) return nullptr;
  auto* object = as_mut<ObjectLit>(**ret->arg);
  if (object == nullptr) return nullptr;
  for (const PropOrSpread& item : object->props) {
    const auto* prop = as<Prop>(item);
    if (prop == nullptr) return nullptr;
    if (as<Ident>(*prop) != nullptr) continue;
    const auto* kv = as<KeyValueProp>(*prop);
    if (kv == nullptr || (as<Ident>(*kv->value) == nullptr && as<Lit>(*kv->value) == nullptr)) {
      return nullptr;
    }
  }
  return object;
}

bool is_invalid_target(const AssignExpr& a) {
  const auto* pat = as<Pat>(a.left);
  return pat != nullptr && as<Invalid>(*pat) != nullptr;
}

class SiteCounter : public kuv_visit::VisitSkipAllTypes<SiteCounter> {
 public:
  size_t count = 0;

  void visit_fn_decl(const FnDecl& d) {
    ++count;
    kuv_visit::visit_fn_decl(*this, d);
  }
  void visit_class_decl(const ClassDecl& d) {
    ++count;
    kuv_visit::visit_class_decl(*this, d);
  }
  void visit_var_declarator(const VarDeclarator& d) {
    ++count;
    kuv_visit::visit_var_declarator(*this, d);
  }
  void visit_assign_expr(const AssignExpr& a) {
    if (a.left.as_ident() != nullptr) ++count;
    kuv_visit::visit_assign_expr(*this, a);
  }
  void visit_call_expr(const CallExpr& c) {
    if (c.args.empty()) {
      const auto* callee = as<Expr>(c.callee);
      if (callee != nullptr && as<FnExpr>(Expr::unwrap_parens(*callee)) != nullptr) ++count;
    }
    kuv_visit::visit_call_expr(*this, c);
  }
};

bool has_assignment_site(const Data& data) {
  return std::ranges::any_of(
      data.sites(), [](const Data::Site& site) { return site.kind == Data::Site::Assignment; });
}

// What a run sees before it has analyzed anything; shared, never written.
const std::shared_ptr<const Data>& no_usage() {
  static const std::shared_ptr<const Data> empty = std::make_shared<const Data>();
  return empty;
}

}  // namespace

TreeShaker::TreeShaker(Config c, kuv_common::HygieneMark unresolved_mark)
    : config(std::move(c)),
      usage(no_usage()),
      declared_bindings(std::make_shared<const KeySet>()),
      unresolved_context(kuv_common::HygieneContext::empty().apply_mark(unresolved_mark)) {}

TreeShaker dce(Config config, kuv_common::HygieneMark unresolved_mark) {
  return TreeShaker(std::move(config), unresolved_mark);
}

void TreeShaker::reset() {
  pass = static_cast<uint16_t>(pass + 1);
  changed_ = false;
  usage = no_usage();
}

std::string_view TreeShaker::name() const { return kuv_visit::PassInfo<TreeShaker>::kName; }

kuv_utils::ExprCtx TreeShaker::expr_ctx() const {
  return kuv_utils::ExprCtx{.unresolved_context = unresolved_context,
                            .unresolved_refs_pure = false};
}

bool TreeShaker::retained(kuv_common::InternedStr sym) const {
  return std::find(config.names_to_retain.begin(), config.names_to_retain.end(), sym) !=
         config.names_to_retain.end();
}

bool TreeShaker::nothing_to_remove() const {
  for (const Data::Site& site : usage->sites()) {
    if (retained(site.key.sym)) continue;
    const VarInfo* counts = usage->find_counts(site.key);
    const bool unused =
        counts == nullptr || (counts->usage_count == 0 && counts->assign_count == 0);
    auto pure = [&] {
      return site.value == nullptr || !ExprExt(*site.value).may_have_side_effects(expr_ctx());
    };
    switch (site.kind) {
      case Data::Site::Function:
        if (unused) return false;
        break;
      case Data::Site::Class:
        if (unused && !class_has_effects(*site.class_)) return false;
        break;
      case Data::Site::Variable:
        // Collapsing keeps the initializer's effects, so it goes whatever
        // they are.
        if (unused && (config.collapse_unused_var_decls || pure())) return false;
        break;
      case Data::Site::Assignment:
        if (counts != nullptr && counts->usage_count == 0 &&
            declared_bindings->contains(site.key) && pure()) {
          return false;
        }
        break;
    }
  }
  return true;
}

bool TreeShaker::can_drop_binding(const IdentKey& key, bool is_var) const {
  if (!config.remove_top_level) {
    if (is_var ? !in_function : !in_block) return false;
    if (usage->is_root(key)) return false;
  }
  if (retained(key.sym)) return false;
  const VarInfo* counts = usage->find_counts(key);
  return counts == nullptr || (counts->usage_count == 0 && counts->assign_count == 0);
}

void TreeShaker::visit_mut_module(Module& m) {
  // The last run's tables are reused unless a copy of this shaker or a
  // reader of its `usage` still holds them.
  usage = nullptr;
  if (!tables_ || tables_.use_count() != 1) tables_ = std::make_shared<Data>();
  analyze_into(m, *tables_);
  // Without leave to remove top-level bindings, whether a declaration goes
  // depends on where it stands; the run is left to find out.
  if (config.remove_top_level) {
    tables_->subtract_removed([this](const IdentKey& key) { return !retained(key.sym); });
  }
  usage = tables_;
  // The walk rewrites at the sites the analysis lets go, and besides tidies
  // what such a rewrite leaves in its place (emptied declarations and the
  // husks of removed statements, invalid assignment targets, object
  // factories whose function the removals bared). A walk leaves nothing of
  // that kind behind: each is tidied where it appears, before the walk
  // leaves the node above it. So over the module the last walk left, a walk
  // whose analysis shows no site to remove would change nothing, and is not
  // made.
  if (reruns_on_own_output && walks_ != 0 && nothing_to_remove()) return;
  ++walks_;
  // The set is read at assignments to a plain name alone, each of which the
  // analysis lists as a site: a module without any is spared the walk.
  if (declared_bindings->empty() && has_assignment_site(*tables_)) {
    // Both walks only read the module; the analysis goes first so that the
    // number of bindings it met sizes the set before it fills.
    kuv_utils::BindingCollector<IdentKey, KeySet> collector;
    collector.found.reserve(tables_->binding_count());
    kuv_visit::visit_with(m, collector);
    declared_bindings = std::make_shared<const KeySet>(std::move(collector.found));
  }
  // Helpers asked for during a run land in a record of their own, never in
  // the module's.
  kuv_transforms_base::helpers::Helpers record(true);
  kuv_transforms_base::helpers::HelpersScope installed(record);
  visit_mut_stmt_likes(m.body);
}

template <class T>
void TreeShaker::visit_mut_stmt_likes(std::vector<T>& list) {
  if (starts_with_use_asm(list)) return;
  for (T& item : list) kuv_visit::visit_mut_with(item, *this);
  // Removed statements are gone now; dropping their husks is no change.
  std::erase_if(list, [](const T& item) {
    const Stmt* s = kuv_utils::StmtLike<T>::as_stmt(item);
    return s != nullptr && kuv_utils::is_empty(*s);
  });
}

template void TreeShaker::visit_mut_stmt_likes(std::vector<Stmt>&);
template void TreeShaker::visit_mut_stmt_likes(std::vector<ModuleItem>&);

void TreeShaker::visit_mut_module_decl(ModuleDecl& m) {
  // Imports and exports are never removed: only what they evaluate is
  // visited.
  if (auto* import = as_mut<ImportDecl>(m)) {
    if (import->asserts) this->visit_mut_object_lit(**import->asserts);
  } else if (auto* named = as_mut<NamedExport>(m)) {
    if (named->asserts) this->visit_mut_object_lit(**named->asserts);
  } else if (auto* all = as_mut<ExportAll>(m)) {
    if (all->asserts) this->visit_mut_object_lit(**all->asserts);
  } else if (auto* expr = as_mut<ExportDefaultExpr>(m)) {
    this->visit_mut_expr(*expr->expr);
  } else if (auto* assignment = as_mut<TsExportAssignment>(m)) {
    this->visit_mut_expr(*assignment->expr);
  } else if (auto* exported = as_mut<ExportDecl>(m)) {
    Decl& d = exported->decl;
    if (auto* fn = as_mut<FnDecl>(d)) {
      this->visit_mut_function(*fn->function);
    } else if (auto* cls = as_mut<ClassDecl>(d)) {
      this->visit_mut_class(*cls->class_);
    } else if (auto* var = as_mut<VarDecl>(d)) {
      for (VarDeclarator& declarator : var->decls) this->visit_mut_opt_expr(declarator.init);
    } else {
      kuv_visit::visit_mut_decl(*this, d);
    }
  }
}

void TreeShaker::visit_mut_stmt(Stmt& s) {
  kuv_visit::visit_mut_stmt(*this, s);
  auto* decl = as_mut<Decl>(s);
  auto* var = decl != nullptr ? as_mut<VarDecl>(*decl) : nullptr;
  if (var == nullptr) return;
  if (var->decls.empty()) {
    s = Stmt(EmptyStmt{.span = var->span});
    return;
  }
  if (config.collapse_unused_var_decls) {
    if (std::optional<Stmt> collapsed = collapse(s)) s = std::move(*collapsed);
  }
}

std::optional<Stmt> TreeShaker::collapse(Stmt& s) {
  VarDecl& var = *as_mut<VarDecl>(*as_mut<Decl>(s));
  const bool is_var = var.kind == VarDeclKind::Var;
  for (const VarDeclarator& d : var.decls) {
    const auto* id = as<BindingIdent>(d.name);
    if (id == nullptr || !can_drop_binding(id->to_id(), is_var)) return std::nullopt;
  }
  changed_ = true;
  std::vector<Box<Expr>> inits;
  for (VarDeclarator& d : var.decls) {
    if (d.init) inits.push_back(std::move(*d.init));
  }
  if (inits.empty()) return Stmt(EmptyStmt{.span = var.span});
  return Stmt(ExprStmt{.span = var.span, .expr = Expr::from_exprs(std::move(inits))});
}

void TreeShaker::visit_mut_block_stmt(BlockStmt& b) {
  const bool saved = std::exchange(in_block, true);
  visit_mut_stmt_likes(b.stmts);
  in_block = saved;
}

void TreeShaker::visit_mut_with_stmt(WithStmt& s) {
  // What the body's names mean depends on the object: it is not touched.
  this->visit_mut_expr(*s.obj);
}

void TreeShaker::visit_mut_for_stmt(ForStmt& s) {
  // A declaration in the head is neither visited nor removed.
  if (s.init) {
    if (auto* e = as_mut<Expr>(*s.init)) this->visit_mut_expr(*e);
  }
  this->visit_mut_opt_expr(s.test);
  this->visit_mut_opt_expr(s.update);
  this->visit_mut_stmt(*s.body);
}

void TreeShaker::visit_mut_for_in_stmt(ForInStmt& s) {
  if (auto* p = as_mut<Pat>(s.left)) this->visit_mut_pat(*p);
  this->visit_mut_expr(*s.right);
  this->visit_mut_stmt(*s.body);
}

void TreeShaker::visit_mut_for_of_stmt(ForOfStmt& s) {
  if (auto* p = as_mut<Pat>(s.left)) this->visit_mut_pat(*p);
  this->visit_mut_expr(*s.right);
  this->visit_mut_stmt(*s.body);
}

void TreeShaker::visit_mut_switch_stmt(SwitchStmt& s) {
  for (SwitchCase& c : s.cases) {
    this->visit_mut_opt_expr(c.test);
    this->visit_mut_stmts(c.cons);
  }
}

bool TreeShaker::class_has_effects(const Class& c) const {
  const kuv_utils::ExprCtx ctx = expr_ctx();
  auto effects = [&](const std::optional<Box<Expr>>& e) {
    return e && ExprExt(**e).may_have_side_effects(ctx);
  };
  // Defining the class evaluates its heritage and its decorators.
  if (effects(c.super_class)) return true;
  for (const ClassMember& member : c.body) {
    if (const auto* method = as<ClassMethod>(member)) {
      if (as<ComputedPropName>(method->key) != nullptr) return true;
      if (!method->function->decorators.empty()) return true;
    } else if (const auto* prop = as<ClassProp>(member)) {
      if (as<ComputedPropName>(prop->key) != nullptr || effects(prop->value)) return true;
      if (!prop->decorators.empty()) return true;
    } else if (const auto* priv = as<PrivateProp>(member)) {
      if (effects(priv->value) || !priv->decorators.empty()) return true;
    } else if (as<StaticBlock>(member) != nullptr) {
      return true;
    }
  }
  return false;
}

void TreeShaker::visit_mut_decl(Decl& d) {
  kuv_visit::visit_mut_decl(*this, d);
  bool remove = false;
  if (const auto* fn = as<FnDecl>(d)) {
    remove = can_drop_binding(fn->ident.to_id(), true);
  } else if (const auto* cls = as<ClassDecl>(d)) {
    remove = can_drop_binding(cls->ident.to_id(), false) && !class_has_effects(*cls->class_);
  }
  if (!remove) return;
  changed_ = true;
  // The statement walk turns the empty declaration into an empty statement.
  d = Decl(VarDecl{.span = d.span(), .kind = VarDeclKind::Var, .declare = false, .decls = {}});
}

void TreeShaker::visit_mut_var_decl(VarDecl& d) {
  const std::optional<VarDeclKind> saved = std::exchange(current_var_kind, d.kind);
  this->visit_mut_var_declarators(d.decls);
  current_var_kind = saved;
}

void TreeShaker::visit_mut_var_declarator(VarDeclarator& d) {
  this->visit_mut_pat(d.name);
  this->visit_mut_opt_expr(d.init);
  const auto* id = as<BindingIdent>(d.name);
  if (id == nullptr) return;
  if (d.init && ExprExt(**d.init).may_have_side_effects(expr_ctx())) return;
  if (!can_drop_binding(id->to_id(), current_var_kind == VarDeclKind::Var)) return;
  changed_ = true;
  d.name = Pat(Invalid{.span = d.name.span()});
}

void TreeShaker::visit_mut_var_declarators(std::vector<VarDeclarator>& decls) {
  for (VarDeclarator& d : decls) this->visit_mut_var_declarator(d);
  std::erase_if(decls, [](const VarDeclarator& d) { return as<Invalid>(d.name) != nullptr; });
}

void TreeShaker::visit_mut_function(Function& f) {
  const bool saved = std::exchange(in_function, true);
  kuv_visit::visit_mut_function(*this, f);
  in_function = saved;
}

void TreeShaker::visit_mut_expr(Expr& e) {
  const auto* unary = as<UnaryExpr>(e);
  // The operand of `delete` names what is deleted: it stays as written.
  if (unary == nullptr || unary->op != UnaryOp::Delete) kuv_visit::visit_mut_expr(*this, e);
  rewrite_expr(e);
}

// Apart from the walk, so that its temporaries take no room in the frames a
// long chain stacks up.
[[gnu::noinline]] void TreeShaker::rewrite_expr(Expr& e) {
  if (ObjectLit* object = object_factory(e)) {
    changed_ = true;
    ObjectLit built = std::move(*object);
    e = Expr(std::move(built));
    return;
  }
  if (auto* assign = as_mut<AssignExpr>(e); assign != nullptr && is_invalid_target(*assign)) {
    Expr value = std::move(*assign->right);
    e = std::move(value);
  }
}

void TreeShaker::visit_mut_assign_expr(AssignExpr& a) {
  this->visit_mut_pat_or_expr(a.left);
  this->visit_mut_expr(*a.right);
  const Ident* target = a.left.as_ident();
  if (target == nullptr) return;
  if (!config.remove_top_level && !in_block) return;
  if (retained(target->sym)) return;
  const IdentKey key = target->to_id();
  // A name the module does not declare is a global: writing it is an effect.
  if (!declared_bindings->contains(key)) return;
  const VarInfo* counts = usage->find_counts(key);
  if (counts == nullptr || counts->usage_count != 0) return;
  if (ExprExt(*a.right).may_have_side_effects(expr_ctx())) return;
  changed_ = true;
  a.left = PatOrExpr(Box<Pat>(Pat(Invalid{.span = target->span})));
}

size_t count_sites(const Module& module) {
  SiteCounter counter;
  kuv_visit::visit_with(module, counter);
  return counter.count;
}

}  // namespace kuv_transforms_optimization::simplify::dce
