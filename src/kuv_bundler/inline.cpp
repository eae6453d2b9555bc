#include "kuv_bundler/inline.hpp"

#include <cstdint>
#include <unordered_set>
#include <utility>

#include "kuv_ast/build.hpp"
#include "kuv_bundler/internal_error.hpp"
#include "kuv_bundler/modules/order_modules.hpp"
#include "kuv_common/debug_text.hpp"
#include "kuv_utils/collectors.hpp"

namespace kuv_bundler::inline_ {

namespace {

kuv_ast::IdentKey alias_key(const kuv_ast::Ident& ident) {
  return kuv_ast::IdentKey(ident.sym, ident.span.ctxt);
}

// Follows every alias to the end of its chain, each link once. A chain that
// comes back to an alias on its own way never ends.
kuv_common::Result<void> follow_chains(InlineData& data) {
  enum class State : uint8_t { Open, Walking, Ended };
  std::vector<State> state(data.aliases.size(), State::Open);
  std::vector<size_t> path;
  for (size_t start = 0; start < data.aliases.size(); ++start) {
    path.clear();
    size_t at = start;
    while (state[at] == State::Open) {
      state[at] = State::Walking;
      path.push_back(at);
      const std::optional<size_t> next = data.aliases.index_of(data.aliases.value_at(at));
      if (!next) break;
      if (state[*next] == State::Walking) {
        return internal_error("alias chain does not end at " +
                              data.aliases.key_at(start).sym.str());
      }
      at = *next;
    }
    // `at` is now the last alias of the chain: its target is the end.
    const kuv_ast::IdentKey end = data.aliases.value_at(at);
    for (size_t on_path : path) {
      data.aliases.value_at(on_path) = end;
      state[on_path] = State::Ended;
    }
  }
  return {};
}

// Follows the chains, leaving out of the aliases each copy whose chain ends
// at a binding that some item assigns: a chain through it then ends there.
kuv_common::Result<void> keep_copies(InlineData& data, const Modules& modules) {
  kuv_utils::AssignedIdCollector assigned;
  modules.for_each(
      [&assigned](ModuleId, const kuv_ast::ModuleItem& item) { assigned.visit_module_item(item); });
  const kuv_common::OrderedMap<kuv_ast::IdentKey, kuv_ast::IdentKey> written = data.aliases;
  if (auto followed = follow_chains(data); !followed) return followed;
  // What is assigned may be named by an alias (never in a valid program):
  // its end is what changes.
  std::unordered_set<kuv_ast::IdentKey> changing;
  for (const kuv_ast::IdentKey& key : assigned.found) {
    const kuv_ast::IdentKey* end = data.aliases.find(key);
    changing.insert(end != nullptr ? *end : key);
  }
  std::unordered_set<kuv_ast::IdentKey> kept;
  for (const kuv_ast::IdentKey& copy : data.copies) {
    const kuv_ast::IdentKey* end = data.aliases.find(copy);
    if (end != nullptr && changing.contains(*end)) kept.insert(copy);
  }
  if (kept.empty()) return {};
  data.aliases = {};
  for (const auto& [alias, target] : written) {
    if (!kept.contains(alias)) data.aliases.insert(alias, target);
  }
  return follow_chains(data);
}

}  // namespace

std::string debug_key(const kuv_ast::IdentKey& key) {
  return "(\n    " + kuv_common::debug_string(key.sym.view()) + ",\n    #" +
         std::to_string(key.ctxt.value) + ",\n)";
}

void Analyzer::visit_var_decl(const kuv_ast::VarDecl& decl) {
  if (decl.kind != kuv_ast::VarDeclKind::Const || decl.span.ctxt != link_ctxt_) return;
  in_copy_ = !decl.span.is_dummy();
  for (const kuv_ast::VarDeclarator& declarator : decl.decls) visit_var_declarator(declarator);
  in_copy_ = false;
}

void Analyzer::visit_var_declarator(const kuv_ast::VarDeclarator& declarator) {
  kuv_visit::visit_var_declarator(*this, declarator);
  const auto* name = kuv_ast::get_node_if<kuv_ast::BindingIdent>(&declarator.name.base());
  if (name == nullptr || !declarator.init) return;
  const auto* target = kuv_ast::get_node_if<kuv_ast::Ident>(&(*declarator.init)->base());
  if (target == nullptr) return;
  record(alias_key(name->id), alias_key(*target));
  if (in_copy_) data_.copies.push_back(alias_key(name->id));
}

void Analyzer::visit_held_alias(const HeldAlias& alias) {
  record(alias.target.to_key(), alias_key(alias.value));
}

void Analyzer::record(const kuv_ast::IdentKey& alias, const kuv_ast::IdentKey& target) {
  std::optional<kuv_ast::IdentKey> earlier = data_.aliases.insert(alias, target);
  if (earlier && !duplicate_) {
    duplicate_ = "Multiple identifiers equivalent up to span hygiene found: " + debug_key(alias) +
                 "\nFirst = " + debug_key(*earlier) + "\nSecond = " + debug_key(target);
  }
}

void Inliner::visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items) {
  for (kuv_ast::ModuleItem& item : items) visit_mut_module_item(item);
  std::erase_if(items, is_empty_stmt);
}

void Inliner::visit_mut_stmt(kuv_ast::Stmt& stmt) {
  kuv_visit::visit_mut_stmt(*this, stmt);
  const auto* decl = kuv_ast::get_node_if<kuv_ast::Decl>(&stmt.base());
  if (decl == nullptr) return;
  const auto* var = kuv_ast::get_node_if<kuv_ast::VarDecl>(&decl->base());
  if (var != nullptr && var->decls.empty()) stmt = kuv_ast::Stmt(kuv_ast::EmptyStmt{.span = {}});
}

void Inliner::visit_mut_var_decl(kuv_ast::VarDecl& decl) {
  kuv_visit::visit_mut_var_decl(*this, decl);
  // A copy kept as a declaration: it runs where its statement stood.
  if (decl.span.ctxt == data_->link_ctxt && !decl.span.is_dummy()) {
    decl.span = decl.span.with_ctxt(kuv_common::HygieneContext::empty());
  }
}

void Inliner::visit_mut_var_declarators(std::vector<kuv_ast::VarDeclarator>& declarators) {
  std::erase_if(declarators, [this](const kuv_ast::VarDeclarator& declarator) {
    const auto* name = kuv_ast::get_node_if<kuv_ast::BindingIdent>(&declarator.name.base());
    return name != nullptr && data_->aliases.contains(alias_key(name->id));
  });
  kuv_visit::visit_mut_var_declarators(*this, declarators);
}

void Inliner::visit_mut_ident(kuv_ast::Ident& ident) {
  // Targets are the ends of their chains: one look-up is enough.
  const kuv_ast::IdentKey* target = data_->aliases.find(alias_key(ident));
  if (target == nullptr) return;
  ident = kuv_ast::build::ident(
      target->sym, kuv_common::SourceSpan(kuv_common::BytePosition(0), kuv_common::BytePosition(0),
                                          target->ctxt));
}

void Inliner::visit_mut_member_prop(kuv_ast::MemberProp& prop) {
  if (auto* computed = kuv_ast::get_node_if<kuv_ast::ComputedPropName>(&prop.base())) {
    visit_mut_computed_prop_name(*computed);
  }
}

void Inliner::visit_mut_super_prop(kuv_ast::SuperProp& prop) {
  if (auto* computed = kuv_ast::get_node_if<kuv_ast::ComputedPropName>(&prop.base())) {
    visit_mut_computed_prop_name(*computed);
  }
}

void Inliner::visit_mut_prop_name(kuv_ast::PropName& name) {
  if (auto* computed = kuv_ast::get_node_if<kuv_ast::ComputedPropName>(&name.base())) {
    visit_mut_computed_prop_name(*computed);
  }
}

void Inliner::visit_mut_prop(kuv_ast::Prop& prop) {
  auto* shorthand = kuv_ast::get_node_if<kuv_ast::Ident>(&prop.base());
  if (shorthand == nullptr) {
    kuv_visit::visit_mut_prop(*this, prop);
    return;
  }
  const kuv_ast::Ident written = *shorthand;
  visit_mut_ident(*shorthand);
  // `{ a }` names the key `a` as well as the value: a value of another text
  // needs the key written out.
  if (shorthand->sym == written.sym) return;
  kuv_ast::Ident value = std::move(*shorthand);
  prop = kuv_ast::Prop(kuv_ast::KeyValueProp{
      .key = kuv_ast::PropName(written),
      .value = kuv_ast::build::boxed(kuv_ast::Expr(std::move(value))),
  });
}

void Inliner::visit_mut_export_named_specifier(kuv_ast::ExportNamedSpecifier& specifier) {
  // The exported name stays what it was when `orig` is replaced.
  if (!specifier.exported) specifier.exported = specifier.orig;
  if (auto* orig = kuv_ast::get_node_if<kuv_ast::Ident>(&specifier.orig.base())) {
    visit_mut_ident(*orig);
  }
}

kuv_common::Result<void> inline_(kuv_common::HygieneContext link_ctxt, Modules& modules) {
  // Held aliases are statements of the container's link context: under
  // another, the analysis would not take them for aliases.
  if (modules.link_ctxt() != link_ctxt) modules.write_held_aliases();
  auto data = std::make_shared<InlineData>();
  Analyzer analyzer(*data, link_ctxt);
  modules.for_each_with_held(
      [&analyzer](ModuleId, const kuv_ast::ModuleItem& item) {
        if (std::holds_alternative<kuv_ast::Stmt>(item.base())) analyzer.visit_module_item(item);
      },
      [&analyzer](ModuleId, const HeldAlias& alias) { analyzer.visit_held_alias(alias); });
  if (analyzer.duplicate()) return internal_error(*analyzer.duplicate());
  data->link_ctxt = link_ctxt;
  if (data->copies.empty()) {
    if (auto followed = follow_chains(*data); !followed) return followed;
  } else if (auto kept = keep_copies(*data, modules); !kept) {
    return kept;
  }
  modules.drop_held_aliases();

  const Inliner inliner(std::move(data));
  if (auto rewritten = modules.par_visit_mut_with(inliner); !rewritten) return rewritten;
  modules.for_each_list([](ModuleId, ItemList& items) { std::erase_if(items, is_empty_stmt); });
  return {};
}

}  // namespace kuv_bundler::inline_
