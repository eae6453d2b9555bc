// The usage analysis of the tree shaker: who reads and writes each binding,
// and the discount of groups of bindings that only use each other.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "kuv_transforms_optimization/simplify/dce.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/node_access.hpp"

namespace kuv_transforms_optimization::simplify::dce {

using namespace kuv_ast;
using kuv_utils::as;

// ---- Data

uint32_t Data::node(const IdentKey& key) {
  return static_cast<uint32_t>(node_ids.insert(key).first);
}

std::optional<uint32_t> Data::find_node(const IdentKey& key) const {
  std::optional<size_t> pos = node_ids.index_of(key);
  if (!pos) return std::nullopt;
  return static_cast<uint32_t>(*pos);
}

VarInfo Data::info(const IdentKey& key) const {
  auto it = counts.find(key);
  return it == counts.end() ? VarInfo{} : it->second;
}

bool Data::is_root(const IdentKey& key) const {
  std::optional<uint32_t> id = find_node(key);
  return id && roots.contains(*id);
}

void Data::clear() {
  counts.clear();
  node_ids.clear();
  usage_graph = kuv_common::Digraph<uint32_t, VarInfo>();
  roots.clear();
}

void Data::subtract_cycles() {
  const std::vector<std::vector<uint32_t>> components = usage_graph.strongly_connected_components();
  std::vector<uint32_t> members;
  for (const std::vector<uint32_t>& component : components) {
    // A binding that only refers to itself keeps those references.
    if (component.size() < 2) continue;
    members.assign(component.begin(), component.end());
    std::sort(members.begin(), members.end());
    auto inside = [&](uint32_t id) {
      return std::binary_search(members.begin(), members.end(), id);
    };
    auto position = [&](uint32_t id) { return *usage_graph.index_of(id); };
    const std::span<const uint32_t> graph_nodes = usage_graph.nodes();

    bool reached_from_outside = false;
    for (uint32_t m : component) {
      if (roots.contains(m)) {
        reached_from_outside = true;
        break;
      }
      for (uint32_t from :
           usage_graph.neighbor_indexes(position(m), kuv_common::Direction::Incoming)) {
        if (!inside(graph_nodes[from])) {
          reached_from_outside = true;
          break;
        }
      }
      if (reached_from_outside) break;
    }
    if (reached_from_outside) continue;

    for (uint32_t i : component) {
      for (uint32_t to :
           usage_graph.neighbor_indexes(position(i), kuv_common::Direction::Outgoing)) {
        const uint32_t j = graph_nodes[to];
        if (j == i || !inside(j)) continue;
        const VarInfo& weight = *usage_graph.edge_weight(i, j);
        // Wraps when the member was counted fewer times than the group
        // referred to it; a wrapped counter keeps the binding.
        VarInfo& counter = counts[node_ids[j]];
        counter.usage_count -= weight.usage_count;
        counter.assign_count -= weight.assign_count;
      }
    }
  }
}

// ---- Analyzer

void Analyzer::add(const IdentKey& key, bool is_write) {
  if (key.sym.view() == "arguments") scope.saw_arguments = true;
  // A declared function or class referring to itself from its own body.
  if ((current_fn && *current_fn == key) || (current_class && *current_class == key)) return;

  const Scope* owner = &scope;
  while (owner != nullptr && owner->decl_path.empty()) owner = owner->parent;
  if (owner == nullptr) {
    usage_data.roots.insert(usage_data.node(key));
  } else {
    std::optional<uint32_t> to;
    for (const IdentKey& component : owner->decl_path) {
      // The component gets its id before a new key does; the key's id is
      // looked up once.
      const uint32_t from = usage_data.node(component);
      if (!to) to = usage_data.node(key);
      usage_data.usage_graph.ensure_edge(from, *to).add(is_write);
    }
  }
  usage_data.counts[key].add(is_write);
}

void Analyzer::close_scope(ScopeKind kind, const Function* function, const ArrowExpr* arrow) {
  if (scope.saw_direct_eval) {
    kuv_utils::BindingCollector<IdentKey> collector;
    if (function != nullptr) kuv_visit::visit_with(*function, collector);
    if (arrow != nullptr) kuv_visit::visit_with(*arrow, collector);
    scope.eval_bindings.assign(collector.found.begin(), collector.found.end());
    // Each gets the same single read, so the order only keeps runs alike.
    std::sort(scope.eval_bindings.begin(), scope.eval_bindings.end());
  }
  if (kind == ScopeKind::Function && scope.saw_arguments && function != nullptr) {
    for (const Param& p : function->params) {
      for (IdentKey& id : kuv_utils::find_pat_ids(p.pat)) {
        scope.argument_bindings.push_back(std::move(id));
      }
    }
  }
}

void Analyzer::fold_child(ScopeKind kind, const Scope& child) {
  if (child.saw_direct_eval) {
    for (const IdentKey& key : child.eval_bindings) usage_data.counts[key].add(false);
    scope.saw_direct_eval = true;
  }
  if (child.saw_arguments) {
    for (const IdentKey& key : child.argument_bindings) usage_data.counts[key].add(false);
    // A function has its own `arguments`; an arrow function sees its
    // enclosing function's.
    if (kind == ScopeKind::ArrowFunction) scope.saw_arguments = true;
  }
}

void Analyzer::visit_expr(const Expr& e) {
  const bool saved = std::exchange(in_var_decl_name, false);
  kuv_visit::visit_expr(*this, e);
  if (const auto* id = as<Ident>(e)) add(id->to_id(), false);
  in_var_decl_name = saved;
}

void Analyzer::visit_prop(const Prop& p) {
  kuv_visit::visit_prop(*this, p);
  if (const auto* id = as<Ident>(p)) add(id->to_id(), false);
}

void Analyzer::visit_pat(const Pat& p) {
  kuv_visit::visit_pat(*this, p);
  if (in_var_decl_name) return;
  if (const auto* id = as<BindingIdent>(p)) add(id->to_id(), true);
}

void Analyzer::visit_assign_pat_prop(const AssignPatProp& p) {
  this->visit_opt_expr(p.value);
  add(p.key.to_id(), true);
}

void Analyzer::visit_var_declarator(const VarDeclarator& d) {
  const bool saved = std::exchange(in_var_decl_name, true);
  this->visit_pat(d.name);
  in_var_decl_name = false;
  this->visit_opt_expr(d.init);
  in_var_decl_name = saved;
}

void Analyzer::visit_ts_type_ann(const TsTypeAnn& t) {
  // An annotation is not part of the declared pattern it stands on: the
  // parameters of a function type in it are written like any parameter.
  const bool saved = std::exchange(in_var_decl_name, false);
  kuv_visit::visit_ts_type_ann(*this, t);
  in_var_decl_name = saved;
}

void Analyzer::visit_assign_expr(const AssignExpr& a) {
  const Ident* target = a.left.as_ident();
  if (target == nullptr) {
    kuv_visit::visit_assign_expr(*this, a);
    return;
  }
  if (a.op != AssignOp::Assign) add(target->to_id(), false);
  add(target->to_id(), true);
  this->visit_expr(*a.right);
}

void Analyzer::visit_call_expr(const CallExpr& c) {
  kuv_visit::visit_call_expr(*this, c);
  const auto* callee = as<Expr>(c.callee);
  if (callee == nullptr) return;
  const auto* id = as<Ident>(*callee);
  if (id != nullptr && id->sym.view() == "eval") scope.saw_direct_eval = true;
}

void Analyzer::declaration(const IdentKey& name, std::optional<IdentKey>& self, bool decorated,
                           const std::function<void()>& body) {
  with_ast_path({name}, [&] {
    std::optional<IdentKey> saved = std::exchange(self, name);
    body();
    self = std::move(saved);
    // Decorators receive the declaration: it is used even if nothing names it.
    if (decorated) add(name, false);
  });
}

void Analyzer::visit_fn_decl(const FnDecl& d) {
  declaration(d.ident.to_id(), current_fn, !d.function->decorators.empty(),
              [&] { this->visit_function(*d.function); });
}

void Analyzer::visit_class_decl(const ClassDecl& d) {
  declaration(d.ident.to_id(), current_class, !d.class_->decorators.empty(),
              [&] { this->visit_class(*d.class_); });
}

void Analyzer::visit_fn_expr(const FnExpr& f) {
  kuv_visit::visit_fn_expr(*this, f);
  if (f.ident && !f.function->decorators.empty()) add(f.ident->to_id(), false);
}

void Analyzer::visit_class_expr(const ClassExpr& c) {
  kuv_visit::visit_class_expr(*this, c);
  if (c.ident && !c.class_->decorators.empty()) add(c.ident->to_id(), false);
}

void Analyzer::visit_function(const Function& f) {
  with_scope(ScopeKind::Function, &f, nullptr, [&] {
    for (const Param& p : f.params) {
      this->visit_decorators(p.decorators);
      this->visit_pat(p.pat);
    }
    this->visit_decorators(f.decorators);
    if (f.body) this->visit_stmts(f.body->stmts);
    this->visit_opt_ts_type_param_decl(f.type_params);
    this->visit_opt_ts_type_ann(f.return_type);
  });
}

void Analyzer::visit_arrow_expr(const ArrowExpr& a) {
  with_scope(ScopeKind::ArrowFunction, nullptr, &a, [&] {
    for (const Pat& p : a.params) this->visit_pat(p);
    this->visit_block_stmt_or_expr(a.body);
    this->visit_opt_ts_type_param_decl(a.type_params);
    this->visit_opt_ts_type_ann(a.return_type);
  });
}

void Analyzer::visit_export_decl(const ExportDecl& d) {
  // Exported names are used from outside, before anything else is counted.
  if (const auto* fn = as<FnDecl>(d.decl)) {
    add(fn->ident.to_id(), false);
  } else if (const auto* cls = as<ClassDecl>(d.decl)) {
    add(cls->ident.to_id(), false);
  } else if (const auto* var = as<VarDecl>(d.decl)) {
    for (const VarDeclarator& declarator : var->decls) {
      for (const IdentKey& id : kuv_utils::find_pat_ids(declarator.name)) add(id, false);
    }
  }
  kuv_visit::visit_export_decl(*this, d);
}

void Analyzer::visit_export_named_specifier(const ExportNamedSpecifier& s) {
  if (const auto* orig = as<Ident>(s.orig)) add(orig->to_id(), false);
}

void Analyzer::visit_ts_type_ref(const TsTypeRef& t) {
  if (const auto* name = as<Ident>(t.type_name)) add(name->to_id(), false);
  kuv_visit::visit_ts_type_ref(*this, t);
}

void Analyzer::visit_ts_fn_param(const TsFnParam& p) {
  kuv_visit::visit_ts_fn_param(*this, p);
  if (const auto* id = as<BindingIdent>(p)) add(id->to_id(), true);
}

void Analyzer::visit_ts_param_prop_param(const TsParamPropParam& p) {
  kuv_visit::visit_ts_param_prop_param(*this, p);
  if (const auto* id = as<BindingIdent>(p)) add(id->to_id(), true);
}

void Analyzer::visit_jsx_element_name(const JSXElementName& n) {
  if (const auto* id = as<Ident>(n)) {
    add(id->to_id(), false);
    return;
  }
  const auto* member = as<JSXMemberExpr>(n);
  if (member == nullptr) return;
  const JSXObject* object = &member->obj;
  while (const auto* inner = as<JSXMemberExpr>(*object)) object = &inner->obj;
  if (const auto* root = as<Ident>(*object)) add(root->to_id(), false);
}

Data analyze(const Module& module) {
  Data data;
  analyze_into(module, data);
  return data;
}

void analyze_into(const Module& module, Data& data) {
  data.clear();
  Analyzer analyzer(data);
  for (const ModuleItem& item : module.body) analyzer.visit_module_item(item);
  data.subtract_cycles();
}

}  // namespace kuv_transforms_optimization::simplify::dce
