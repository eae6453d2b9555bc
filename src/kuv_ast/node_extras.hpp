// Members that travel with particular node types beyond their fields. The
// generated struct of type X expands KUV_AST_MEMBERS_X inside its body, so an
// operation named on a node type (Ident::to_id, Expr::dummy) is a member of
// that type while the field lists stay in the schema. Out-of-line bodies live
// in node_members.cpp.
#pragma once

#include "kuv_ast/helper_members.hpp"

#define KUV_AST_MEMBERS_Ident                                                     \
  /* An identifier with the given name and span, not marked optional. */          \
  static Ident new_(kuv_common::InternedStr name, kuv_common::SourceSpan where) { \
    return Ident{.span = where, .sym = name, .optional = false};                  \
  }                                                                               \
  /* The binding key: the name and the hygiene context of the span. */            \
  IdentKey to_id() const { return IdentKey(sym, span.ctxt); }                     \
  std::string_view as_ref() const { return sym.view(); }                          \
  KUV_AST_HELPER_MEMBERS_Ident

#define KUV_AST_MEMBERS_BindingIdent                                       \
  /* A binding of the identifier without type annotation. */               \
  static BindingIdent from(Ident ident) {                                  \
    return BindingIdent{.id = std::move(ident), .type_ann = std::nullopt}; \
  }                                                                        \
  IdentKey to_id() const { return id.to_id(); }                            \
  Ident& operator*() { return id; }                                        \
  const Ident& operator*() const { return id; }                            \
  Ident* operator->() { return &id; }                                      \
  const Ident* operator->() const { return &id; }

#define KUV_AST_MEMBERS_Expr                                                \
  /* The placeholder left where an expression was moved out: the invalid */ \
  /* expression with the empty span. */                                     \
  static Expr dummy() { return Expr(); }                                    \
  /* The plain expression of an optional chain's base: a member base as */  \
  /* the member expression, a call base as a call with an expression */     \
  /* callee. */                                                             \
  static Expr from(OptChainBase base);                                      \
  KUV_AST_HELPER_MEMBERS_Expr

#define KUV_AST_MEMBERS_Stmt                                               \
  /* The placeholder statement: an empty statement with the empty span. */ \
  static Stmt dummy() { return Stmt(); }

#define KUV_AST_MEMBERS_Pat                                               \
  /* The placeholder pattern: the invalid pattern with the empty span. */ \
  static Pat dummy() { return Pat(); }

#define KUV_AST_MEMBERS_PatOrExpr KUV_AST_HELPER_MEMBERS_PatOrExpr
