// The global inliner: replaces references to configured globals by configured
// expressions before anything else looks at a loaded module. It rewrites
// members of `process.env`, free identifiers, `typeof` of free identifiers,
// and any expression equal to a configured pattern (spans and hygiene
// contexts ignored). A name that the module itself declares is never treated
// as a global.
//
// Replacements may contain further globals and patterns, so every copy of a
// replacement is visited again; inside that copy the entry that produced it
// (a global name or a pattern pair) is not applied again. `X` -> `X + 1`
// therefore gives `X + 1`, and two entries that refer to each other expand
// each one once. Each nesting level adds a different entry, so nesting never
// goes deeper than the number of entries, whatever the tables hold.
//
// The bundler's loader builds the pass with empty tables: it then changes
// nothing and does not walk the module, but still collects its bindings.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_optimization {

// Name -> expression: the replacement of `process.env.<name>` or of a free
// identifier `<name>`.
using ValueMap = std::unordered_map<kuv_common::InternedStr, kuv_ast::Expr>;
// Ordered (pattern, replacement) pairs; the first pattern equal to an
// expression decides.
using ExprReplacements = std::vector<std::pair<kuv_ast::Expr, kuv_ast::Expr>>;
// Name -> the text that `typeof <name>` becomes.
using TypeofMap = std::unordered_map<kuv_common::InternedStr, kuv_common::InternedStr>;
using DeclaredNames = std::unordered_set<kuv_ast::IdentKey>;

class InlineGlobals : public kuv_visit::VisitMutSkipTypeEntries<InlineGlobals> {
 public:
  InlineGlobals(std::shared_ptr<const ValueMap> env_values,
                std::shared_ptr<const ValueMap> global_values,
                std::shared_ptr<const ExprReplacements> expr_replacements,
                std::shared_ptr<const TypeofMap> typeof_values);

  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_expr(kuv_ast::Expr& e);
  void visit_mut_prop(kuv_ast::Prop& p);
  void visit_mut_accessibility(kuv_ast::Accessibility&) {}

  // The bindings of the module last visited.
  const DeclaredNames& declared_names() const { return *declared_names_; }
  // Whether no table has an entry: the pass then leaves every module exactly
  // as it was, and a caller that does not read the bindings need not run it.
  bool replaces_nothing() const;

 private:
  // A table entry whose replacement is being visited: a global's name or
  // the index of a pattern pair.
  struct Entry {
    std::optional<kuv_common::InternedStr> name = std::nullopt;
    size_t pair = 0;
  };

  bool is_declared(const kuv_ast::Ident& id) const;
  // Replaces `e` by a visited copy of the first pattern pair equal to it;
  // false when no pattern is equal, or when the first equal one is the
  // entry whose copy is being visited.
  bool replace_by_pattern(kuv_ast::Expr& e);
  // The replacement of `process.env.<name>`, or null.
  const kuv_ast::Expr* env_value(const kuv_ast::Expr& e) const;
  // The global's replacement when it applies here, or null.
  const kuv_ast::Expr* global_value(const kuv_ast::Ident& id) const;
  // A copy of `value` visited with `entry` not applying inside it.
  kuv_ast::Expr visited_copy(const kuv_ast::Expr& value, Entry entry);

  std::shared_ptr<const ValueMap> env_values_;
  std::shared_ptr<const ValueMap> global_values_;
  std::shared_ptr<const ExprReplacements> expr_replacements_;
  std::shared_ptr<const TypeofMap> typeof_values_;
  std::shared_ptr<const DeclaredNames> declared_names_;

  // The entries whose copies enclose the node being visited.
  std::unordered_set<kuv_common::InternedStr> active_names_;
  std::vector<bool> active_pairs_;
  size_t open_copies_ = 0;
};

// The pass with the given tables and no expression patterns.
InlineGlobals inline_globals(std::shared_ptr<const ValueMap> env_values,
                             std::shared_ptr<const ValueMap> global_values,
                             std::shared_ptr<const TypeofMap> typeof_values);

InlineGlobals inline_globals2(std::shared_ptr<const ValueMap> env_values,
                              std::shared_ptr<const ValueMap> global_values,
                              std::shared_ptr<const ExprReplacements> expr_replacements,
                              std::shared_ptr<const TypeofMap> typeof_values);

}  // namespace kuv_transforms_optimization
