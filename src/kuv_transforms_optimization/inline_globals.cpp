/*
 * Replaces free identifiers, `process.env` members, `typeof` of known globals and whole
 * expressions by values from four lookup tables. `visit_mut_module` first collects the names the
 * module declares, then walks the tree; `visit_mut_expr` and `visit_mut_prop` ask the lookup
 * helpers and swap nodes in place. Except for environment values and `typeof` strings, a value
 * goes in through `visited_copy`, which walks the copy with the same pass, so replacements nest.
 * The marks for open entries, shared by the lookups and `visited_copy`, keep an entry from
 * applying inside its own copy and so end the recursion.
 */
#include "kuv_transforms_optimization/inline_globals.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "kuv_ast/build.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_utils/collectors.hpp"

namespace kuv_transforms_optimization {

namespace {

// Turns a null table into an empty one, so the lookups can dereference the members without a
// check.
template <class T>
std::shared_ptr<const T> or_empty(std::shared_ptr<const T> table) {
  return table ? std::move(table) : std::make_shared<const T>();
}

// The result points into `e` and dies as soon as `e` is assigned a new node.
const kuv_ast::Ident* as_ident(const kuv_ast::Expr& e) {
  return std::get_if<kuv_ast::Ident>(&e.base());
}

bool is_ident_named(const kuv_ast::Expr& e, std::string_view name) {
  const kuv_ast::Ident* id = as_ident(e);
  return id != nullptr && id->sym.view() == name;
}

// N of `.N` or `['N']`.
std::optional<kuv_common::InternedStr> static_prop_name(const kuv_ast::MemberProp& prop) {
  if (const auto* id = std::get_if<kuv_ast::Ident>(&prop.base())) return id->sym;
  const auto* computed = std::get_if<kuv_ast::ComputedPropName>(&prop.base());
  if (computed == nullptr) return std::nullopt;
  // A key must be a string literal to count: `[k]` and `[0]` both give nullopt.
  const auto* lit = std::get_if<kuv_ast::Lit>(&computed->expr->base());
  if (lit == nullptr) return std::nullopt;
  const auto* str = std::get_if<kuv_ast::Str>(&lit->base());
  if (str == nullptr) return std::nullopt;
  return str->value;
}

}  // namespace

// `active_pairs_` is sized from the member because the parameter has been moved from by then.
// Members initialize in declaration order, so the class must declare `expr_replacements_` before
// `active_pairs_`.
InlineGlobals::InlineGlobals(std::shared_ptr<const ValueMap> env_values,
                             std::shared_ptr<const ValueMap> global_values,
                             std::shared_ptr<const ExprReplacements> expr_replacements,
                             std::shared_ptr<const TypeofMap> typeof_values)
    : env_values_(or_empty(std::move(env_values))),
      global_values_(or_empty(std::move(global_values))),
      expr_replacements_(or_empty(std::move(expr_replacements))),
      typeof_values_(or_empty(std::move(typeof_values))),
      declared_names_(std::make_shared<const DeclaredNames>()),
      active_pairs_(expr_replacements_->size(), false) {}

void InlineGlobals::visit_mut_module(kuv_ast::Module& m) {
  kuv_utils::BindingCollector<kuv_ast::IdentKey> collector;
  // Runs over the whole body before anything is replaced, since a declaration may stand after the
  // uses it covers.
  for (const kuv_ast::ModuleItem& item : m.body) kuv_visit::visit_with(item, collector);
  declared_names_ = std::make_shared<const DeclaredNames>(std::move(collector.found));
  // Without a single entry nothing can be replaced: the walk would only
  // read the module.
  if (replaces_nothing()) return;
  for (kuv_ast::ModuleItem& item : m.body) kuv_visit::visit_mut_with(item, *this);
}

bool InlineGlobals::replaces_nothing() const {
  return env_values_->empty() && global_values_->empty() && expr_replacements_->empty() &&
         typeof_values_->empty();
}

void InlineGlobals::visit_mut_expr(kuv_ast::Expr& e) {
  // Comes before the pattern lookup, so a declared identifier stays even when a pattern has the
  // same text.
  if (const kuv_ast::Ident* id = as_ident(e); id != nullptr && is_declared(*id)) return;
  // The copy put in has been walked already, and its entry is closed again. Going on would apply
  // it twice: with `a.b` mapped to `a.b.c`, the walk below would find `a.b` inside the result and
  // make `a.b.c.c`.
  if (replace_by_pattern(e)) return;

  kuv_visit::visit_mut_expr(*this, e);

  if (const kuv_ast::Expr* value = env_value(e)) {
    // Environment values are taken as given: they are not searched for
    // further globals.
    e = kuv_ast::Expr(*value);
    return;
  }
  // The operand was visited above, so a global with a value is gone by now: for `typeof X` with X
  // in both tables, the operand is X's value and, unless that is itself an identifier, the
  // `typeof` table is not asked.
  if (auto* unary = std::get_if<kuv_ast::UnaryExpr>(&e.base());
      unary != nullptr && unary->op == kuv_ast::UnaryOp::TypeOf) {
    const kuv_ast::Ident* arg = as_ident(*unary->arg);
    if (arg == nullptr || is_declared(*arg)) return;
    auto mapped = typeof_values_->find(arg->sym);
    if (mapped == typeof_values_->end()) return;
    // The literal is built in full before the assignment destroys the node that `unary` and `arg`
    // point into.
    e = kuv_ast::Expr(kuv_ast::Lit(
        kuv_ast::Str{.span = unary->span, .value = mapped->second, .raw = std::nullopt}));
    return;
  }
  if (const kuv_ast::Ident* id = as_ident(e)) {
    if (const kuv_ast::Expr* value = global_value(*id)) {
      e = visited_copy(*value, Entry{.name = id->sym});
    }
  }
}

// A shorthand `{X}` has no expression to swap, so it becomes `{X: value}` and the property keeps
// its name.
void InlineGlobals::visit_mut_prop(kuv_ast::Prop& p) {
  kuv_visit::visit_mut_prop(*this, p);
  const auto* shorthand = std::get_if<kuv_ast::Ident>(&p);
  if (shorthand == nullptr || is_declared(*shorthand)) return;
  const kuv_ast::Expr* value = global_value(*shorthand);
  if (value == nullptr) return;
  // Copied out first, because `shorthand` points into `p`, which is overwritten below.
  kuv_ast::Ident key = *shorthand;
  kuv_ast::Expr copy = visited_copy(*value, Entry{.name = key.sym});
  p = kuv_ast::KeyValueProp{
      .key = kuv_ast::PropName(std::move(key)),
      .value = kuv_ast::build::boxed(std::move(copy)),
  };
}

// Compares name and hygiene context together, so a local `X` in one function does not block a
// global `X` elsewhere. This relies on the contexts being set before the pass runs.
bool InlineGlobals::is_declared(const kuv_ast::Ident& id) const {
  return declared_names_->contains(id.to_id());
}

// Tries the pairs in table order, so the earlier of two equal patterns wins. Returns true when `e`
// has been replaced and needs no further work.
bool InlineGlobals::replace_by_pattern(kuv_ast::Expr& e) {
  const ExprReplacements& pairs = *expr_replacements_;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const kuv_ast::Expr& pattern = pairs[i].first;
    if (pattern.kind() != e.kind()) continue;
    bool equal = false;
    {
      // The block ends this guard before `visited_copy` starts its nested walk; it covers the one
      // comparison.
      kuv_ast::EqIgnoreCtxtScope by_text;
      equal = pattern.eq_ignore_span(e);
    }
    if (!equal) continue;
    // The first equal pattern owns the expression: inside its own copy it
    // stays as it is, and a later pair with the same pattern does not take
    // over there.
    if (active_pairs_[i]) return false;
    e = visited_copy(pairs[i].second, Entry{.pair = i});
    return true;
  }
  return false;
}

// Matches `process.env.N` and `process.env['N']`; `env` itself must be written with a dot. The
// result points into the table, so the caller copies it.
const kuv_ast::Expr* InlineGlobals::env_value(const kuv_ast::Expr& e) const {
  if (env_values_->empty()) return nullptr;
  const auto* member = std::get_if<kuv_ast::MemberExpr>(&e.base());
  if (member == nullptr) return nullptr;
  const auto* env = std::get_if<kuv_ast::MemberExpr>(&member->obj->base());
  if (env == nullptr || !is_ident_named(*env->obj, "process")) return nullptr;
  const auto* env_name = std::get_if<kuv_ast::Ident>(&env->prop.base());
  if (env_name == nullptr || env_name->sym.view() != "env") return nullptr;
  std::optional<kuv_common::InternedStr> name = static_prop_name(member->prop);
  if (!name) return nullptr;
  auto found = env_values_->find(*name);
  return found == env_values_->end() ? nullptr : &found->second;
}

const kuv_ast::Expr* InlineGlobals::global_value(const kuv_ast::Ident& id) const {
  auto found = global_values_->find(id.sym);
  // A name whose copy is open counts as having no value. With A mapped to B and B to A, visiting A
  // opens A's copy, then B's, and the A found there stays as it is.
  if (found == global_values_->end() || active_names_.contains(id.sym)) return nullptr;
  return &found->second;
}

// Works on a copy because the tables are const and shared, and each use needs its own tree to
// change. Callers must pass an entry that is not open.
kuv_ast::Expr InlineGlobals::visited_copy(const kuv_ast::Expr& value, Entry entry) {
  // An entry never applies inside its own copy, so every open copy belongs
  // to a different entry: the module's own text and one level per entry at
  // the most. More would mean an entry applied inside its own copy.
  const size_t entries = global_values_->size() + expr_replacements_->size();
  // With two names and one pair the limit is 3: the third nested copy still opens, at a count of
  // 2, and a fourth fails.
  if (open_copies_ >= entries) {
    kuv_common::internal_failure("global inliner: " + std::to_string(open_copies_ + 1) +
                                 " nested replacements with only " + std::to_string(entries) +
                                 " table entries");
  }
  // Closed on every exit path, an internal failure included.
  struct Open {
    InlineGlobals& pass;
    const Entry& entry;
    Open(InlineGlobals& p, const Entry& e) : pass(p), entry(e) {
      if (entry.name) {
        pass.active_names_.insert(*entry.name);
      } else {
        pass.active_pairs_[entry.pair] = true;
      }
      ++pass.open_copies_;
    }
    // Clears the mark without restoring an earlier state, which is right because the lookups
    // refuse an entry that is already open.
    ~Open() {
      --pass.open_copies_;
      if (entry.name) {
        pass.active_names_.erase(*entry.name);
      } else {
        pass.active_pairs_[entry.pair] = false;
      }
    }
  } open(*this, entry);
  kuv_ast::Expr copy = value;
  // Visits the copy from its root, so a value that is itself a replaceable global or pattern is
  // replaced too.
  visit_mut_expr(copy);
  return copy;
}

InlineGlobals inline_globals(std::shared_ptr<const ValueMap> env_values,
                             std::shared_ptr<const ValueMap> global_values,
                             std::shared_ptr<const TypeofMap> typeof_values) {
  // The null pair table becomes an empty one in the constructor, so no pattern ever matches.
  return inline_globals2(std::move(env_values), std::move(global_values), nullptr,
                         std::move(typeof_values));
}

InlineGlobals inline_globals2(std::shared_ptr<const ValueMap> env_values,
                              std::shared_ptr<const ValueMap> global_values,
                              std::shared_ptr<const ExprReplacements> expr_replacements,
                              std::shared_ptr<const TypeofMap> typeof_values) {
  return InlineGlobals(std::move(env_values), std::move(global_values),
                       std::move(expr_replacements), std::move(typeof_values));
}

}  // namespace kuv_transforms_optimization
