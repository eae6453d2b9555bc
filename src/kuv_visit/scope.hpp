// An opt-in base for passes that keep state per scope.
//
//   struct Names : kuv_visit::ScopedVisit<Names> {
//     std::vector<std::set<std::string>> scopes{{}};
//     void enter_scope(kuv_visit::ScopeKind, const auto&) { scopes.emplace_back(); }
//     void exit_scope(kuv_visit::ScopeKind, const auto&) { scopes.pop_back(); }
//     ...
//   };
//
// `ScopedVisit<V, Base = Visit<V>>` and `ScopedVisitMut<V, Base = VisitMut<V>>`
// are CRTP bases like the interfaces they derive from (`Base` may be a skip
// set, e.g. `ScopedVisit<V, VisitSkipTypeEntries<V>>`). They hide the
// operations of the scope-opening nodes and call, around each such node's
// walk, `enter_scope(kind, node)` before and `exit_scope(kind, node)` after,
// both of which the derived pass defines (a generic `const auto&` parameter,
// or `auto&` for VisitMut, takes every node type; overloads per node type
// work too). Calls are bound at compile time, like every other operation.
//
// Scopes and their kinds (the nodes come from the schema's scope tags):
//   Function     Function (function declarations and expressions, methods),
//                object-literal getters and setters
//   Arrow        ArrowExpr
//   Constructor  Constructor
//   Class        Class (class declarations and expressions)
//   StaticBlock  StaticBlock
//   Catch        CatchClause
//   For          ForStmt, ForInStmt, ForOfStmt
//   Block        BlockStmt
//   Namespace    TsModuleBlock (a namespace's or module declaration's body)
//
// What each scope covers: everything the node's default walk reaches. So a
// function's parameters, a catch clause's parameter and a `for` head's
// declarations are inside the scope; the name of a declared or named function
// or class (FnDecl, FnExpr, ClassDecl, ClassExpr hold it beside the Function
// or Class) is walked before the scope opens, in the enclosing scope.
//
// Bodies: the body block of a function, getter, setter, arrow, constructor,
// catch clause or static block belongs to its owner's scope and opens no
// Block scope of its own; only blocks nested inside it do. A `for`
// statement's body is an ordinary statement: when it is a block, that block
// is a Block scope nested in the For scope.
//
// Composing with overrides. The bases leave every operation of the
// interface, its default walk and its name as they are; only the operations
// of the nodes listed above are hidden. A derived pass may still hide any
// operation:
//   - to keep the scope hooks for a scope-opening node, the derived
//     operation calls the base's: `ScopedVisitMut<P>::visit_mut_function(f)`
//     (the hooks run around the walk it starts, and the body rule above
//     holds);
//   - calling the free walk (`kuv_visit::visit_mut_function(*this, f)`) or
//     `visit_mut_children_with(f, *this)` instead walks the node without its
//     hooks; nodes below it still get theirs, its body block included (no
//     longer claimed by an owner, that block opens a Block scope);
//   - not descending at all prunes the subtree, hooks included.
// A derived operation for another node type composes as usual: the base's
// hooks run when the walk reaches a scope-opening node below it.
#pragma once

#include "kuv_visit/scope_gen.hpp"
#include "kuv_visit/visit.hpp"
