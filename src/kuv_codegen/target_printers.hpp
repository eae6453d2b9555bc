// The printers every target writes its own way, under the same names: each
// target's `Emitter` declares them with `KUV_CODEGEN_TARGET_PRINTERS` and
// defines them, and the shared printers reach them through `derived()`.
// A target declares whatever else it prints beside them itself.
//
// Module items: imports, named exports and their specifiers. Statements:
// return, labelled, switch statements and cases, for-in loops, and what a
// catch clause prints between "catch" and its block. Declarations: an enum
// member's value. Expressions: `this`, operators, calls (what a call prints
// after its callee), `new` (the flag: printed as a whole expression, not as a
// callee, member object or tag), templates, arrows, `await`, optional links
// (what one prints after its object or callee), the dialect's if-expression
// (the flag: where its branches may end with ";") and arguments. Literals: a
// string's value quoted as the target's literal (`plain`: every backslash is a
// character of its own), null, regular expressions. Object literals and an
// entry's key. One parameter of a function type or signature. Classes and
// their members, a private property's modifiers and an access modifier.
// Functions, parameters, a decorator's expression after "@". Call and
// construct signatures, namespace blocks and dotted namespace declarations.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kuv_ast/ast.hpp"
#include "kuv_codegen/emitter_base.hpp"

#define KUV_CODEGEN_TARGET_PRINTERS                                                          \
  Res emit_import(const kuv_ast::ImportDecl& import);                                        \
  Res emit_named_export(const kuv_ast::NamedExport& named);                                  \
  Res emit_export_specifier(const kuv_ast::ExportSpecifier& specifier);                      \
  Res emit_export_named_specifier(const kuv_ast::ExportNamedSpecifier& specifier);           \
  Res emit_return_stmt(const kuv_ast::ReturnStmt& stmt);                                     \
  Res emit_labeled_stmt(const kuv_ast::LabeledStmt& stmt);                                   \
  Res emit_switch_stmt(const kuv_ast::SwitchStmt& stmt);                                     \
  Res emit_switch_case(const kuv_ast::SwitchCase& c);                                        \
  Res emit_catch_param(const std::optional<kuv_ast::Pat>& param);                            \
  Res emit_for_in_stmt(const kuv_ast::ForInStmt& stmt);                                      \
  Res emit_enum_member_value(const kuv_ast::Expr& init);                                     \
  Res emit_this_expr(const kuv_ast::ThisExpr& expr);                                         \
  Res emit_bin_expr(const kuv_ast::BinExpr& expr);                                           \
  Res emit_assign_expr(const kuv_ast::AssignExpr& expr);                                     \
  Res emit_call_tail(const kuv_ast::CallExpr& expr);                                         \
  Res emit_new(const kuv_ast::NewExpr& expr, bool standalone);                               \
  Res emit_tpl(const kuv_ast::Tpl& tpl);                                                     \
  Res emit_quasi(const kuv_ast::TplElement& quasi);                                          \
  Res emit_template_for_tagged_template(const kuv_ast::Tpl& tpl);                            \
  Res emit_arrow_expr(const kuv_ast::ArrowExpr& expr);                                       \
  Res emit_await_expr(const kuv_ast::AwaitExpr& expr);                                       \
  Res emit_opt_chain_expr(const kuv_ast::OptChainExpr& expr);                                \
  Res emit_opt_chain_tail(const kuv_ast::OptChainExpr& expr);                                \
  Res emit_kuv_if_expr(const kuv_ast::IfStmt& expr, bool with_semis);                       \
  Res emit_expr_or_spread(const kuv_ast::ExprOrSpread& arg);                                 \
  std::string quoted_string(std::string_view value, bool plain) const;                       \
  Res emit_null(const kuv_ast::Null& lit);                                                   \
  Res emit_regex(const kuv_ast::Regex& regex);                                               \
  Res emit_object_lit(const kuv_ast::ObjectLit& obj);                                        \
  Res emit_entry_key(const kuv_ast::PropName& key);                                          \
  Res emit_ts_fn_param(const kuv_ast::TsFnParam& param);                                     \
  Res emit_class_decl_inner(const kuv_ast::ClassDecl& decl, bool skip_decorators);           \
  Res emit_class_expr(const kuv_ast::ClassExpr& expr);                                       \
  Res emit_class_trailing(const kuv_ast::Class& cls);                                        \
  Res emit_constructor(const kuv_ast::Constructor& ctor);                                    \
  Res emit_class_method(const kuv_ast::ClassMethod& method);                                 \
  Res emit_private_method(const kuv_ast::PrivateMethod& method);                             \
  Res emit_class_prop(const kuv_ast::ClassProp& prop);                                       \
  Res emit_private_prop_modifiers(const kuv_ast::PrivateProp& prop);                         \
  Res emit_accessibility(const std::optional<kuv_ast::Accessibility>& access);               \
  Res emit_fn_expr(const kuv_ast::FnExpr& expr);                                             \
  Res emit_fn_trailing(const kuv_ast::Function& fn);                                         \
  Res emit_param(const kuv_ast::Param& param);                                               \
  Res emit_decorator_expr(const kuv_ast::Expr& expr);                                        \
  Res emit_ts_call_signature_decl(const kuv_ast::TsCallSignatureDecl& sig);                  \
  Res emit_ts_construct_signature_decl(const kuv_ast::TsConstructSignatureDecl& sig);        \
  Res emit_ts_module_block(const kuv_ast::TsModuleBlock& block);                             \
  Res emit_ts_ns_decl(const kuv_ast::TsNamespaceDecl& decl)
