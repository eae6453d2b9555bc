// The Kotlin-specific passes: in-place rewrites that leave the tree in the
// shapes the Kotlin printer writes directly (inner and companion classes,
// `override` marks, constructor heads, if-expressions, `inv()` calls, run
// blocks, `when` branches, typed catch parameters, deferred results and
// callback parameters).
//
// Every pass is an in-place visitor whose entry is `visit_mut_module`; each
// lives in its own translation unit, so the walks it instantiates are
// compiled there once. Passes that rewrite only statements and expressions
// skip type syntax; Promise enters it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_transforms/label_bare_blocks.hpp"
#include "kuv_visit/combinator_support.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_kotlin_transforms {

// Names an anonymous class expression stored in a class property after the
// property's identifier key, so that it prints as an inner class.
class InnerClass : public kuv_visit::VisitMutSkipAllTypes<InnerClass> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_class_prop(kuv_ast::ClassProp& p);
};

// Marks class methods that implement a method of an interface declared at the
// top level of the same module (also exported, or declared further down), so
// that they print with `override`. Classes nested in a class are not examined.
class Interface : public kuv_visit::VisitMutSkipAllTypes<Interface> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_class(kuv_ast::Class& c);

 private:
  void collect(const kuv_ast::TsInterfaceDecl& decl);

  // Interface name to its method names; filled at the start of every module.
  std::unordered_map<kuv_common::InternedStr, std::vector<kuv_common::InternedStr>> methods_;
};

// Moves the top-level `super(...)` calls of a constructor body into the
// constructor head (the last one wins).
class Constructor : public kuv_visit::VisitMutSkipAllTypes<Constructor> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_constructor(kuv_ast::Constructor& c);
};

// Moves static methods and properties into the class's companion members.
class Companion : public kuv_visit::VisitMutSkipAllTypes<Companion> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_class(kuv_ast::Class& c);
};

// Turns conditional expressions into if-expressions (outer first).
class Conditional : public kuv_visit::VisitMutSkipAllTypes<Conditional> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_expr(kuv_ast::Expr& e);
};

// Turns `~x` into `x.inv()`, parenthesizing an operand that would otherwise
// bind looser than the call (`~-x` is `(-x).inv()`).
class Tilde : public kuv_visit::VisitMutSkipAllTypes<Tilde> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_expr(kuv_ast::Expr& e);
};

// Groups the executable statements at the top level of a module and of every
// namespace body into blocks, which the print step writes as run blocks:
// each statement that is neither a declaration nor a module declaration
// joins the block this pass appended last when that block ends the new list,
// and starts a new block otherwise.
class Run : public kuv_visit::VisitMutSkipAllTypes<Run> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items);
  // Namespaces are declared only among module items: the walk goes no
  // deeper than declarations.
  void visit_mut_module_decl(kuv_ast::ModuleDecl& d);
  void visit_mut_stmt(kuv_ast::Stmt& s);
  void visit_mut_decl(kuv_ast::Decl& d);
};

// Reshapes switch statements for Kotlin's `when`: fall-through is emulated
// by copying the statements a case falls into, trailing unlabelled breaks go,
// cases written empty join the conditions of the next case with statements,
// and a case with several statements gets them in one block.
//
// Copies can double the code once per level of switches nested in cases
// that fall through; past a fixed amount of copied code the pass stops and
// records an error instead of growing the module without bound.
class Switch : public kuv_visit::VisitMutSkipAllTypes<Switch> {
 public:
  // Syntax nodes (statements and expressions) one module may gain by copies.
  static constexpr size_t kCopyBudget = 1'000'000;

  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_switch_stmt(kuv_ast::SwitchStmt& s);

  const kuv_visit::PassError* error() const { return error_ ? &*error_ : nullptr; }

 private:
  std::vector<kuv_ast::Stmt> fall_through(const std::vector<kuv_ast::SwitchCase>& cases, size_t i);
  // Whether copying `stmts` stays within the budget; records the error when
  // it does not.
  bool may_copy(const std::vector<kuv_ast::Stmt>& stmts);

  size_t copied_ = 0;
  std::optional<kuv_visit::PassError> error_;
};

// The settings of LabelBareBlocks for Kotlin: a bare block runs as the body
// of a statement labelled `run`, printed as a call of the scope function
// (`run { ... }`). Run after the Switch pass, which leaves a case at most
// one statement, its `when` branch body: that block stays. The module's own
// items stay too: the Run pass and the print step make run blocks of them.
struct KotlinBareBlocks {
  static constexpr std::string_view kLabel = "run";
  static constexpr bool kModuleItems = false;
  static constexpr bool kCaseBodies = false;
  template <class V>
  using SkipTypes = kuv_visit::VisitMutSkipAllTypes<V>;
};

// Gives an untyped identifier catch parameter the type `Throwable`.
class Try : public kuv_visit::VisitMutSkipAllTypes<Try> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_try_stmt(kuv_ast::TryStmt& s);
};

// Renames type references named `Promise` to `Deferred`; the type arguments
// of a type reference are not entered.
class Promise : public kuv_visit::VisitMut<Promise> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_ts_type_ref(kuv_ast::TsTypeRef& r);
};

// Types the function-typed parameters of exported functions and of the
// methods of exported classes as the runtime callback class. Run by the
// bundle loader on entry modules, outside the chain.
class KUVCallback : public kuv_visit::VisitMutSkipAllTypes<KUVCallback> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_module_item(kuv_ast::ModuleItem& item);

  // Rewrites the parameter types of one function (see the .cpp for the
  // forms it recognises and where it stops).
  static void parse_fn_param_callback(kuv_ast::Function& fn);
};

}  // namespace kuv_kotlin_transforms
