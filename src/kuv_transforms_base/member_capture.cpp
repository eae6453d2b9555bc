#include "kuv_transforms_base/member_capture.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "kuv_common/hygiene.hpp"
#include "kuv_transforms_base/hygiene.hpp"
#include "kuv_transforms_base/rename/analyzer/analyzer.hpp"
#include "kuv_transforms_base/rename/analyzer/heritage.hpp"
#include "kuv_transforms_base/rename/ops.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_visit/skip.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms_base::member_capture {

using namespace kuv_ast;
using kuv_common::InternedStr;

namespace {

// The names read in a class body that a member of that class or of one
// around it holds too, found by text without resolving anything: a
// superset of the captured names. A name is left out only where a function
// between the read and the class declares it as a parameter or at its
// body's own level (a constructor's parameter named as the property it
// sets is the common case); declarations in nested blocks are not looked at.
class Candidates : public kuv_visit::VisitSkipAllTypes<Candidates> {
 public:
  // Over the module as parsed, where every context is empty: the classes
  // a class extends are found by text.
  explicit Candidates(rename::analyzer::Heritage& heritage) : heritage_(heritage) {}

  std::unordered_set<InternedStr> found;

  void visit_class(const Class& c) {
    visit_decorators(c.decorators);
    frames_.push_back(Frame{&c, rename::analyzer::class_member_names(c)});
    ++classes_;
    visit_class_members(c.body);
    visit_class_members(c.companion);
    --classes_;
    frames_.pop_back();
    if (c.super_class) visit_expr(**c.super_class);
  }
  void visit_function(const Function& f) {
    if (classes_ == 0) return kuv_visit::visit_function(*this, f);
    Frame frame{nullptr, {}};
    for (const Param& p : f.params) declare(frame, p.pat);
    if (f.body) declare_stmts(frame, f.body->stmts);
    within(std::move(frame), [&] { kuv_visit::visit_function(*this, f); });
  }
  void visit_constructor(const Constructor& c) {
    if (classes_ == 0) return kuv_visit::visit_constructor(*this, c);
    Frame frame{nullptr, {}};
    for (const ParamOrTsParamProp& p : c.params) {
      if (const auto* plain = std::get_if<Param>(&p.base())) {
        declare(frame, plain->pat);
      } else {
        const auto& prop = std::get<TsParamProp>(p.base());
        if (const auto* b = std::get_if<BindingIdent>(&prop.param.base())) frame.names.push_back(b->id.sym);
      }
    }
    if (c.body) declare_stmts(frame, c.body->stmts);
    within(std::move(frame), [&] { kuv_visit::visit_constructor(*this, c); });
  }
  void visit_arrow_expr(const ArrowExpr& a) {
    if (classes_ == 0) return kuv_visit::visit_arrow_expr(*this, a);
    Frame frame{nullptr, {}};
    for (const Pat& p : a.params) declare(frame, p);
    if (const auto* b = std::get_if<BlockStmt>(&a.body.base())) declare_stmts(frame, b->stmts);
    within(std::move(frame), [&] { kuv_visit::visit_arrow_expr(*this, a); });
  }
  void visit_ident(const Ident& id) {
    if (classes_ == 0) return;
    for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
      const bool held = std::ranges::find(frame->names, id.sym) != frame->names.end() ||
                        (frame->cls != nullptr && heritage_.inherited(*frame->cls, id.sym));
      if (!held) continue;
      if (frame->cls != nullptr) found.insert(id.sym);
      return;
    }
  }
  // Member names, keys and `this.x` are not reads of a binding.
  void visit_member_expr(const MemberExpr& m) {
    visit_expr(*m.obj);
    if (const auto* c = std::get_if<ComputedPropName>(&m.prop.base())) visit_expr(*c->expr);
  }
  void visit_super_prop_expr(const SuperPropExpr& s) {
    if (const auto* c = std::get_if<ComputedPropName>(&s.prop.base())) visit_expr(*c->expr);
  }
  void visit_prop_name(const PropName& p) {
    if (const auto* c = std::get_if<ComputedPropName>(&p.base())) visit_expr(*c->expr);
  }

 private:
  // A class (its own member texts; those it inherits are asked of the
  // heritage), or the names a function declares for its whole body.
  struct Frame {
    const Class* cls = nullptr;
    std::vector<InternedStr> names;
  };
  template <class Walk>
  void within(Frame frame, Walk&& walk) {
    frames_.push_back(std::move(frame));
    walk();
    frames_.pop_back();
  }
  static void declare(Frame& frame, const Pat& p) {
    for (const IdentKey& id : kuv_utils::find_pat_ids(p)) frame.names.push_back(id.sym);
  }
  static void declare_stmts(Frame& frame, const std::vector<Stmt>& stmts) {
    for (const Stmt& s : stmts) {
      const auto* d = std::get_if<Decl>(&s.base());
      if (d == nullptr) continue;
      if (const auto* f = std::get_if<FnDecl>(&d->base())) {
        frame.names.push_back(f->ident.sym);
      } else if (const auto* c = std::get_if<ClassDecl>(&d->base())) {
        frame.names.push_back(c->ident.sym);
      } else if (const auto* v = std::get_if<Box<VarDecl>>(&d->base())) {
        for (const VarDeclarator& decl : (*v)->decls) declare(frame, decl.name);
      }
    }
  }

  rename::analyzer::Heritage& heritage_;
  std::vector<Frame> frames_;
  size_t classes_ = 0;
};

// Every text an identifier of the module holds, types and keys included.
class Texts : public kuv_visit::Visit<Texts> {
 public:
  std::unordered_set<InternedStr> found;
  void visit_ident(const Ident& id) { found.insert(id.sym); }
};

// Empties every identifier's context, in type syntax as well: the module
// goes on as it was parsed, compared by text.
class ClearContexts : public kuv_visit::VisitMut<ClearContexts> {
 public:
  void visit_mut_ident(Ident& id) { id.span = id.span.with_ctxt(kuv_common::HygieneContext::empty()); }
};

std::unordered_set<IdentKey> imported_bindings(const Module& m) {
  std::unordered_set<IdentKey> found;
  for (const ModuleItem& item : m.body) {
    const auto* md = std::get_if<ModuleDecl>(&item.base());
    const auto* import = md ? std::get_if<ImportDecl>(&md->base()) : nullptr;
    if (import == nullptr) continue;
    for (const ImportSpecifier& specifier : import->specifiers) {
      std::visit([&](const auto& s) { found.insert(s.local.to_id()); }, specifier.base());
    }
  }
  return found;
}

// The exported bindings, the default export's name among them: the host
// and other files call them by their text.
std::unordered_set<IdentKey> exported_bindings(const Module& m) {
  std::unordered_set<IdentKey> found = hygiene::exported_bindings(m);
  for (const ModuleItem& item : m.body) {
    const auto* md = std::get_if<ModuleDecl>(&item.base());
    const auto* def = md ? std::get_if<ExportDefaultDecl>(&md->base()) : nullptr;
    if (def == nullptr) continue;
    if (const auto* c = std::get_if<ClassExpr>(&def->decl.base()); c && c->ident) {
      found.insert(c->ident->to_id());
    } else if (const auto* f = std::get_if<FnExpr>(&def->decl.base()); f && f->ident) {
      found.insert(f->ident->to_id());
    }
  }
  return found;
}

}  // namespace

std::optional<Refusal> rename_captured(Module& module) {
  rename::analyzer::Heritage by_text(module);
  Candidates candidates(by_text);
  candidates.visit_module(module);
  if (candidates.found.empty()) return std::nullopt;

  // Which binding each read names takes the resolver; the captures then
  // come from the same analysis the hygiene pass runs, over those names.
  const kuv_common::HygieneMark unresolved = kuv_common::HygieneMark::fresh();
  const kuv_common::HygieneMark top_level = kuv_common::HygieneMark::fresh();
  resolver::resolver(unresolved, top_level, /*handle_types=*/true).visit_mut_module(module);
  // The reads ask the heritage for inherited members: it lives as long.
  rename::analyzer::Heritage heritage(module);
  rename::analyzer::scope::MemberReads reads;
  {
    rename::analyzer::Analyzer a(false, top_level, false);
    a.types = true;
    a.names = &candidates.found;
    a.member_reads = &reads;
    a.heritage = &heritage;
    a.visit_module(module);
  }

  std::optional<Refusal> refusal;
  rename::RenameMap map;
  if (!reads.captures().empty()) {
    const std::unordered_set<IdentKey> exported = exported_bindings(module);
    const std::unordered_set<IdentKey> imported = imported_bindings(module);
    Texts texts;
    texts.visit_module(module);
    for (const rename::analyzer::scope::MemberReads::Capture& c : reads.captures()) {
      const char* fixed = nullptr;
      if (c.id.ctxt.outer() == unresolved) {
        fixed = "global name";
      } else if (exported.contains(c.id)) {
        fixed = "exported name";
      } else if (imported.contains(c.id)) {
        fixed = "imported name";
      }
      if (fixed != nullptr) {
        refusal = Refusal{hygiene::member_capture_text(c, fixed), c.at};
        break;
      }
      for (size_t n = 1;; ++n) {
        InternedStr candidate(c.id.sym.str() + std::to_string(n));
        if (texts.found.insert(candidate).second) {
          map.insert_or_assign(c.id, candidate);
          break;
        }
      }
    }
  }
  if (!refusal && !map.empty()) {
    rename::ops::Operator op = rename::rename_with_config(map, rename::RenameConfig{.types = true});
    op.visit_mut_module_items(module.body);
  }
  ClearContexts clear;
  clear.visit_mut_module(module);
  return refusal;
}

}  // namespace kuv_transforms_base::member_capture
