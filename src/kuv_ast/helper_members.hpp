// Declarations of the small expression, pattern and identifier helpers that
// are members of generated node types. node_extras.hpp splices these into the
// member hooks of the generated structs; the bodies are in tree_helpers.cpp.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_ast/number_text.hpp"

#define KUV_AST_HELPER_MEMBERS_Expr                                                         \
  /* The innermost expression under any number of enclosing parentheses. */                 \
  static const Expr& unwrap_parens(const Expr& expr);                                       \
  static Expr& unwrap_parens(Expr& expr);                                                   \
  /* One expression as itself; any other number as a sequence with the empty span. */       \
  static Box<Expr> from_exprs(std::vector<Box<Expr>> exprs);                                \
  /* Whether replacing the callee by its value could change a call's meaning: true for a */ \
  /* member expression and for the identifier "eval" (in any hygiene context). */           \
  static bool directness_maters(const Expr& callee);

#define KUV_AST_HELPER_MEMBERS_PatOrExpr                                                       \
  /* The expression of the Expr variant, or of a Pat variant holding an expression pattern. */ \
  const Expr* as_expr() const;                                                                 \
  Expr* as_expr();                                                                             \
  bool is_expr() const { return as_expr() != nullptr; }                                        \
  /* The bare identifier of the target: an identifier expression, an identifier pattern, or */ \
  /* an expression pattern holding an identifier expression. */                                \
  const Ident* as_ident() const;                                                               \
  Ident* as_ident();

#define KUV_AST_HELPER_MEMBERS_Ident                                                 \
  /* Whether the text can name something in generated code; on failure the usable */ \
  /* replacement (see ident_text.hpp). */                                            \
  static std::expected<void, std::string> verify_symbol(std::string_view text);

// Number has no other hand-written members, so its hook is defined here.
#define KUV_AST_MEMBERS_Number                                                      \
  /* The value's display text: "NaN", "Infinity", "-Infinity", otherwise the */     \
  /* shortest round-trip digits in positional notation (1e21 in full, -0 as -0). */ \
  std::string display() const { return number_display(value); }
