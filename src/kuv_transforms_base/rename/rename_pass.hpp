// The rename pass: renames bindings of equal text apart, generic over the
// renamer that offers candidate names.
//
// Applied to a module it analyzes the whole module once, chooses one map and
// writes it with the rename application. Only the names of families in which
// some name can clash are analyzed, and only identifiers whose text changes
// are written: one that keeps its text keeps its context too (the hygiene
// pass empties every context right after). Where the module holds a direct
// `eval` call or a `with` statement, code may name bindings by their text at
// run time, so the module level renames nothing; the pass then walks the
// module and renames each function-like unit without eval of its own as a
// whole of its own: function and class declarations, function and arrow
// expressions, class methods (also a class property's getter and setter),
// private methods, constructors, and object-literal methods, getters and
// setters. Everything nested in a unit is covered by the unit's map; a unit
// that holds eval is walked through so that the units inside it are reached.
#pragma once

#include <unordered_set>
#include <utility>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_transforms_base/rename/analyzer/analyzer.hpp"
#include "kuv_transforms_base/rename/collector.hpp"
#include "kuv_transforms_base/rename/eval.hpp"
#include "kuv_transforms_base/rename/ops.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/stmt_utils.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms_base::rename {

using analyzer::scope::Renamer;

// The module's own interfaces, type aliases and enums, into `declared`:
// where types take part, a heritage clause or an enum's member read names
// one of them, and a name declared nowhere would be one to avoid.
inline void declare_top_level_types(const kuv_ast::Module& m, kuv_utils::KeySet& declared) {
  for (const kuv_ast::ModuleItem& item : m.body) {
    const kuv_ast::Decl* decl = kuv_utils::top_level_decl(item);
    if (decl == nullptr) continue;
    if (const kuv_ast::Ident* name = kuv_utils::type_only_decl_name(*decl)) {
      declared.insert(name->to_id());
    } else if (const auto* e = kuv_ast::get_node_if<kuv_ast::Box<kuv_ast::TsEnumDecl>>(&decl->base())) {
      declared.insert((*e)->id.to_id());
    }
  }
}

template <Renamer R>
class RenamePass : public kuv_visit::VisitMut<RenamePass<R>> {
 public:
  explicit RenamePass(R renamer, RenameConfig config = {})
      : renamer(std::move(renamer)), config(config) {}

  R renamer;
  // Identifiers that keep their names: set by the caller before the run.
  // No other identifier whose scope reaches one of them receives its name.
  std::unordered_set<kuv_ast::IdentKey> preserved_ids;
  // Names no identifier may be renamed to: those the module uses without
  // declaring them.
  std::unordered_set<kuv_common::InternedStr> unresolved_names;
  RenameConfig config;
  // After a module-level run: the bindings read in class bodies whose own
  // text a member of such a class holds, where the renaming could not give
  // them another (they are preserved, or declared nowhere).
  std::vector<analyzer::scope::MemberReads::Capture> kept_captures;

  // The module-level run; see the file comment.
  void visit_mut_module(kuv_ast::Module& m) {
    kept_captures.clear();
    // The declarations go first, so that the walk for the identifiers used
    // (which shares the eval check) keeps only those declared nowhere.
    kuv_utils::DeclaredIdCollector<kuv_ast::IdentKey, kuv_utils::KeySet> declared;
    for (const kuv_ast::ModuleItem& item : m.body) kuv_visit::visit_with(item, declared);
    if (config.types) declare_top_level_types(m, declared.found);
    collector::IdCollector used;
    used.declared = &declared.found;
    for (const kuv_ast::ModuleItem& item : m.body) kuv_visit::visit_with(item, used);
    unresolved_names.clear();
    for (const kuv_ast::IdentKey& id : used.ids) unresolved_names.insert(id.sym);
    bool contains_eval = used.found_eval;

    RenameMap map;
    {
      // A preserved identifier is not avoided everywhere: it is given its
      // own text before any other name is chosen, so only the bindings whose
      // scopes reach it stay off that text (a local elsewhere that merely
      // shares it keeps it).
      const std::unordered_set<kuv_common::InternedStr>& avoid = unresolved_names;
      // Only names whose family holds a clash can change; when none does,
      // there is no scope tree to build.
      analyzer::NameCensus census;
      // A class's inherited members count as its own: Kotlin and Swift
      // look a bare name up among them too.
      analyzer::Heritage heritage(m);
      {
        analyzer::Analyzer counter(contains_eval, config.top_level_mark,
                                   config.catch_param_in_outer_scope);
        counter.types = config.types;
        counter.census = &census;
        counter.heritage = &heritage;
        counter.visit_module(m);
      }
      const std::unordered_set<kuv_common::InternedStr> live =
          analyzer::names_that_may_change(census, avoid);
      if (!live.empty()) {
        analyzer::Analyzer a(contains_eval, config.top_level_mark,
                             config.catch_param_in_outer_scope);
        a.types = config.types;
        a.names = &live;
        analyzer::scope::MemberReads member_reads;
        a.member_reads = &member_reads;
        a.heritage = &heritage;
        a.visit_module(m);
        analyzer::Scope root = std::move(a.scope);
        root.prepare_renaming();
        for (const kuv_ast::IdentKey& id : preserved_ids) {
          if (!live.contains(id.sym)) continue;
          root.tree_reach().give(id.sym, id);
          map.insert_or_assign(id, id.sym);
        }
        root.rename_in_normal_mode(renamer, map, avoid, &member_reads);
        for (const analyzer::scope::MemberReads::Capture& c : member_reads.captures()) {
          // Under eval the module level renames nothing; a capture there
          // is left as it was.
          if (contains_eval) break;
          auto given = map.find(c.id);
          if (given == map.end() || given->second == c.id.sym) kept_captures.push_back(c);
        }
        // The scope tree goes here; the map's keys stay valid without the tree.
      }
    }
    // An identifier that keeps its text needs no writing.
    std::erase_if(map, [](const auto& entry) { return entry.first.sym == entry.second; });
    if (!map.empty()) {
      auto op = rename_with_config(map, config);
      op.visit_mut_module_items(m.body);
    }

    if (contains_eval) {
      for (kuv_ast::ModuleItem& item : m.body) kuv_visit::visit_mut_with(item, *this);
    }
  }

  void visit_mut_fn_decl(kuv_ast::FnDecl& d) {
    rename_unit(d, &d.ident, [&](ops::Operator& op) {
      op.visit_mut_ident(d.ident);
      kuv_visit::visit_mut_with(*d.function, op);
    });
  }
  void visit_mut_class_decl(kuv_ast::ClassDecl& d) {
    rename_unit(d, &d.ident, [&](ops::Operator& op) {
      op.visit_mut_ident(d.ident);
      kuv_visit::visit_mut_with(*d.class_, op);
    });
  }
  void visit_mut_fn_expr(kuv_ast::FnExpr& e) {
    const kuv_ast::Ident* name = e.ident ? &*e.ident : nullptr;
    rename_unit(e, name, [&](ops::Operator& op) {
      if (e.ident) op.visit_mut_ident(*e.ident);
      kuv_visit::visit_mut_with(*e.function, op);
    });
  }
  void visit_mut_arrow_expr(kuv_ast::ArrowExpr& a) {
    rename_unit(a, nullptr, [&](ops::Operator& op) {
      for (kuv_ast::Pat& p : a.params) kuv_visit::visit_mut_with(p, op);
      kuv_visit::visit_mut_with(a.body, op);
    });
  }
  void visit_mut_class_method(kuv_ast::ClassMethod& m) {
    rename_unit(m, nullptr, [&](ops::Operator& op) {
      op.visit_mut_prop_name(m.key);
      kuv_visit::visit_mut_with(*m.function, op);
    });
  }
  void visit_mut_private_method(kuv_ast::PrivateMethod& m) {
    rename_unit(m, nullptr, [&](ops::Operator& op) {
      op.visit_mut_ident(m.key.id);
      kuv_visit::visit_mut_with(*m.function, op);
    });
  }
  void visit_mut_constructor(kuv_ast::Constructor& c) {
    rename_unit(c, nullptr, [&](ops::Operator& op) { op.visit_mut_constructor(c); });
  }
  void visit_mut_prop(kuv_ast::Prop& p) {
    switch (p.kind()) {
      case kuv_ast::Prop::Kind::Method:
      case kuv_ast::Prop::Kind::Getter:
      case kuv_ast::Prop::Kind::Setter:
        rename_unit(p, nullptr, [&](ops::Operator& op) { op.visit_mut_prop(p); });
        return;
      default:
        kuv_visit::visit_mut_prop(*this, p);
    }
  }

  // Class members go one by one; index signatures and empty members hold
  // nothing to rename.
  void visit_mut_class_member(kuv_ast::ClassMember& m) {
    if (m.kind() == kuv_ast::ClassMember::Kind::TsIndexSignature ||
        m.kind() == kuv_ast::ClassMember::Kind::Empty)
      return;
    kuv_visit::visit_mut_class_member(*this, m);
  }
  // Type syntax holds no unit.
  void visit_mut_ts_type(kuv_ast::TsType&) {}
  void visit_mut_ts_type_ann(kuv_ast::TsTypeAnn&) {}

 private:
  // Renames one unit with a map of its own, or walks through it when it
  // holds eval. `apply` writes the map into the unit's parts.
  template <class Node, class Apply>
  void rename_unit(Node& node, const kuv_ast::Ident* name, Apply&& apply) {
    eval::EvalFinder finder;
    finder.with_counts = true;
    kuv_visit::visit_with(static_cast<const Node&>(node), finder);
    if (finder.found) {
      kuv_visit::visit_mut_children_with(node, *this);
      return;
    }

    analyzer::Analyzer a(false, config.top_level_mark, config.catch_param_in_outer_scope);
    a.types = config.types;
    kuv_visit::visit_with(static_cast<const Node&>(node), a);
    analyzer::Scope root = std::move(a.scope);
    root.prepare_renaming();

    std::unordered_set<kuv_common::InternedStr> avoid = unresolved_names;
    kuv_utils::BindingCollector<kuv_ast::IdentKey, kuv_utils::KeySet> declared;
    kuv_visit::visit_with(static_cast<const Node&>(node), declared);
    if (name != nullptr) declared.found.insert(name->to_id());
    collector::IdCollector used;
    used.declared = &declared.found;
    kuv_visit::visit_with(static_cast<const Node&>(node), used);
    for (const kuv_ast::IdentKey& id : used.ids) avoid.insert(id.sym);
    for (const kuv_ast::IdentKey& id : preserved_ids) avoid.insert(id.sym);

    RenameMap map;
    {
      root.rename_in_normal_mode(renamer, map, avoid);
    }
    auto op = rename_with_config(map, config);
    apply(op);
  }
};

}  // namespace kuv_transforms_base::rename
