// The Swift-specific passes: in-place rewrites that leave the tree in the
// shapes the Swift printer writes directly (runtime type names, type aliases
// for renamed imports, Objective-C attributes, function declarations in place
// of function-valued constants, availability attributes on async functions,
// closures as call arguments, blocks as `if` branches, key-value properties).
//
// Every pass is an in-place visitor whose entry is `visit_mut_module`; each
// lives in its own translation unit, so the walks it instantiates are
// compiled there once. Names are matched on the identifier's text alone,
// never on its hygiene context. The renaming passes, FunctionDecl and Objc
// walk type syntax too (that is how type names get renamed); the others skip
// it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_transforms/label_bare_blocks.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_swift_transforms {

// ---------------------------------------------------------------- imports

// For every import specifier `a as b` adds `typealias b = a` right after the
// leading imports, and drops later imports of a source already imported
// (their `as` specifiers still give their aliases).
class ImportAs : public kuv_visit::VisitMutSkipTypeEntries<ImportAs> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
};

// ---------------------------------------------------------------- runtime names

// `new Date(...)` constructs through `Date.init(...)`; other uses of `Date`
// stay.
class Date : public kuv_visit::VisitMut<Date> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_new_expr(kuv_ast::NewExpr& e);
};

// Regular-expression literals become `new KUVRegExp("pattern", "flags")`
// (both texts as written) and the name `RegExp` becomes `KUVRegExp`.
class RegExp : public kuv_visit::VisitMut<RegExp> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_ident(kuv_ast::Ident& i);
  void visit_mut_expr(kuv_ast::Expr& e);
};

// `Boolean` becomes `Bool` wherever the name occurs.
class Boolean : public kuv_visit::VisitMut<Boolean> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_ident(kuv_ast::Ident& i);
};

// `Number` becomes `NSNumber` wherever the name occurs.
class Number : public kuv_visit::VisitMut<Number> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_ident(kuv_ast::Ident& i);
};

// `Error` becomes `KUVError` and `NSError` becomes `Error`, in one visit per
// identifier: neither is renamed twice.
class Error : public kuv_visit::VisitMut<Error> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_ident(kuv_ast::Ident& i);
};

// `Set` becomes `KUVSet`, and a `Set` type reference, call or construction
// loses its type arguments (the runtime set is not generic).
class Set : public kuv_visit::VisitMut<Set> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_ident(kuv_ast::Ident& i);
  void visit_mut_ts_type_ref(kuv_ast::TsTypeRef& r);
  void visit_mut_call_expr(kuv_ast::CallExpr& e);
  void visit_mut_new_expr(kuv_ast::NewExpr& e);
};

// ---------------------------------------------------------------- declarations

// `const f = function (...) {...}` and `const f = (...) => {...}` (any
// variable kind, one declarator, a plain name) become `function f(...)
// {...}`, at every statement level. The variable's type annotation and an
// arrow's type parameters are dropped.
class FunctionDecl : public kuv_visit::VisitMut<FunctionDecl> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_stmt(kuv_ast::Stmt& s);
};

// Exposes a plugin module to the Objective-C runtime: top-level non-generic
// classes get the base class `NSObject` when they have none, the attributes
// `objc` (with an Objective-C name, the prefix and the class name with its
// first character upper-cased, when the class is exported through an export
// list or is an object type alias made class) and `objcMembers`, and public
// access for members without any; the plain top-level functions get static
// wrappers `s_<name>` collected in an appended class `IndexSwift`, exposed
// the same way.
class Objc : public kuv_visit::VisitMut<Objc> {
 public:
  explicit Objc(std::string prefix) : prefix_(std::move(prefix)) {}

  void visit_mut_module(kuv_ast::Module& m);

 private:
  std::string prefix_;
};

namespace objc {

// Exposes one class declaration (see Objc): `exposed` are the class names
// that get an explicit Objective-C name, `prefix` starts that name.
void create_objc(kuv_ast::ClassDecl& decl, std::string prefix,
                 const std::vector<std::string>& exposed);

}  // namespace objc

// ---------------------------------------------------------------- async functions and callbacks

// Every async function (declarations, expressions, methods) gets the
// attribute `available(iOS 13.0.0, *)` after its own decorators. Arrow
// functions have no decorators and are not marked.
class AsyncAvailable : public kuv_visit::VisitMutSkipTypeEntries<AsyncAvailable> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_function(kuv_ast::Function& f);
};

// Function expressions passed directly as call arguments become arrow
// functions, which print as closures; their names and decorators go.
class ArrowFn : public kuv_visit::VisitMutSkipTypeEntries<ArrowFn> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_call_expr(kuv_ast::CallExpr& e);
};

// An async function declared to return `Promise<T>` is declared to return T.
class RemovePromise : public kuv_visit::VisitMutSkipTypeEntries<RemovePromise> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_function(kuv_ast::Function& f);
};

// ---------------------------------------------------------------- statements and literals

// Every branch of an `if` that is not a block is put in one (an `else if`
// too: Swift's branches are always blocks).
class IfStatement : public kuv_visit::VisitMutSkipTypeEntries<IfStatement> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_if_stmt(kuv_ast::IfStmt& s);
};

// The settings of LabelBareBlocks for Swift: a bare block becomes the body of
// a statement labelled `do`, which the printer writes as `do { ... }` (no
// source label can have that name: `do` is reserved). Every block standing
// among statements is labelled: module items, function and block bodies,
// switch cases, and the block the For pass puts around a loop's
// initializer, so it runs after For.
struct SwiftBareBlocks {
  static constexpr std::string_view kLabel = "do";
  static constexpr bool kModuleItems = true;
  static constexpr bool kCaseBodies = true;
  template <class V>
  using SkipTypes = kuv_visit::VisitMutSkipTypeEntries<V>;
};

// Object-literal properties in key-value form: `{ a }` becomes `{ a: a }`
// and a method `m(...) {...}` becomes `m: function (...) {...}`; getters,
// setters and assignment properties stay.
class Shorthand : public kuv_visit::VisitMutSkipTypeEntries<Shorthand> {
 public:
  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_prop(kuv_ast::Prop& p);
};

}  // namespace kuv_swift_transforms
