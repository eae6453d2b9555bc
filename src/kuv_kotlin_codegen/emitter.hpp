// The Kotlin printer: turns a dialect module (after the Kotlin passes) into
// Kotlin source text.
//
// How the pieces fit:
//   - writer.hpp: `WriteKotlin`, the one channel all text goes through, and
//     `KotlinWriter`, which fills a buffer, indents, and records source
//     positions (line, UTF-16 column) for the source map. The bundle linker
//     hashes a module through its own `WriteKotlin`.
//   - helpers.hpp: pure functions (string quoting, template text, number
//     text, spacing and operator tests).
//   - `Emitter` (this header): walks the tree and says everything through its
//     writer. Its operations are grouped by the kind of node they print, one
//     source file per group:
//       module.cpp      construction, the list printer, top-level items
//       comments.cpp    comments, each written exactly once
//       stmt.cpp        statements
//       decl.cpp        declarations (variables, functions, enums, aliases)
//       expr.cpp        expressions, templates, JSX
//       lit.cpp         identifiers and literals
//       object.cpp      object literals and property names
//       pat.cpp         patterns
//       class.cpp       classes and members
//       fn.cpp          functions, parameters, decorators
//       typescript.cpp  type annotations and type declarations
//   The caller drives one module: leading comments, the package line, each
//   item (with its own "val runBlockN = " prefixes for top-level blocks), the
//   trailing comments (see `print_module`).
//
// Errors: every operation returns `Res` (success or a `kuv::Error`) and stops
// at the first failure, passing it up unchanged (`KUV_KT_TRY`); nothing
// written is taken back. The writer's errors and internal failures travel
// the same way. Internal failures carry a message starting "failed to
// handle: " and naming the form; "not implemented: " is reserved for the
// two forms Kotlin cannot express (`export default from`, namespace
// declarations).
//
// State flags are set by one operation while it prints a sub-node and
// restored (or cleared) before it returns, so nested printers can adapt.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/es_version.hpp"
#include "kuv_ast/list_format.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_codegen/helpers.hpp"
#include "kuv_kotlin_codegen/writer.hpp"

namespace kuv_kotlin_codegen {

using kuv_ast::ListFormat;

// The printer's settings (the drivers pass the defaults).
using Config = kuv_utils::codegen::PrinterConfig;

// A form Kotlin output cannot express: "not implemented: <what>".
std::unexpected<kuv::Error> not_implemented(std::string_view what);

class Emitter {
 public:
  Emitter(Config config, std::shared_ptr<kuv_common::SourceRegistry> source_registry,
          std::shared_ptr<kuv_common::CommentStore> comments, std::unique_ptr<WriteKotlin> writer);

  Config config;
  std::shared_ptr<kuv_common::SourceRegistry> source_registry;
  std::shared_ptr<kuv_common::CommentStore> comments;  // absent: no comments are written
  std::unique_ptr<WriteKotlin> writer;

  // State flags (see the header comment).
  bool decorator_call_object_args = false;  // decorator call with an object-literal first argument
  bool in_companion_object = false;         // members of a `companion object`: no "open"
  bool in_object_lit_props = false;         // properties of an object literal
  bool object_lit_has_type = false;         // ... and that literal carries a type name
  bool type_alias_class = false;            // class whose only decorator is `TypeAlias`
  bool in_async_body = false;               // body of an async function: `return@async`
  bool class_expr_as_value = false;         // class expression as a property's initial value
  // Name of the class whose async method body is being printed: `this` there
  // is written `this@<name>` (the coroutine scope is the block's receiver).
  std::optional<std::string> async_method_class;
  // Name of the class whose members are being printed (absent for an
  // anonymous class): what an async method hands to `async_method_class`.
  std::optional<std::string> current_class_name;

  // ---- core and module items (module.cpp) ----
  Res emit_module_item(const kuv_ast::ModuleItem& item);
  Res emit_module_decl(const kuv_ast::ModuleDecl& decl);
  Res emit_import(const kuv_ast::ImportDecl& import);
  Res emit_export_decl(const kuv_ast::ExportDecl& decl);
  Res emit_named_export(const kuv_ast::NamedExport& named);
  Res emit_export_specifier(const kuv_ast::ExportSpecifier& specifier);
  Res emit_export_named_specifier(const kuv_ast::ExportNamedSpecifier& specifier);
  Res emit_module_export_name(const kuv_ast::ModuleExportName& name);
  Res emit_export_default_decl(const kuv_ast::ExportDefaultDecl& decl);
  Res emit_export_default_expr(const kuv_ast::ExportDefaultExpr& decl);
  Res emit_export_all(const kuv_ast::ExportAll& decl);
  Res emit_import_asserts(const kuv_ast::ObjectLit* asserts);
  Res emit_ts_import_equals(const kuv_ast::TsImportEqualsDecl& decl);
  Res emit_ts_export_assignment(const kuv_ast::TsExportAssignment& decl);
  Res emit_ts_namespace_export(const kuv_ast::TsNamespaceExportDecl& decl);

#include "kuv_utils/printer_members_core.inc"
  // An expression where an if-expression may print its branches with ";":
  // a whole initializer, an expression statement, a return value, the right
  // side of an assignment. Elsewhere `emit_expr` prints it without.
  Res emit_value_expr(const kuv_ast::Expr& expr);
  Res emit_keyword_operand(const kuv_ast::Expr& arg);
  Res emit_jump_stmt(std::string_view word, const std::optional<kuv_ast::Ident>& label,
                     SourceSpan span);
  Res emit_for_head(const kuv_ast::VarDeclOrPat& left, std::string_view word,
                    const kuv_ast::Expr& right);

#include "kuv_utils/printer_members_code.inc"
  Res emit_new(const kuv_ast::NewExpr& expr, bool standalone);
  Res emit_seq_expr(const kuv_ast::SeqExpr& expr);
  Res emit_tpl(const kuv_ast::Tpl& tpl);
  Res emit_quasi(const kuv_ast::TplElement& quasi);
  Res emit_tagged_tpl(const kuv_ast::TaggedTpl& expr);
  Res emit_template_for_tagged_template(const kuv_ast::Tpl& tpl);
  Res emit_arrow_expr(const kuv_ast::ArrowExpr& expr);
  Res emit_yield_expr(const kuv_ast::YieldExpr& expr);
  Res emit_meta_prop_expr(const kuv_ast::MetaPropExpr& expr);
  Res emit_await_expr(const kuv_ast::AwaitExpr& expr);
  Res emit_paren_expr(const kuv_ast::ParenExpr& expr);
  Res emit_ts_type_assertion(const kuv_ast::TsTypeAssertion& expr);
  Res emit_ts_const_assertion(const kuv_ast::TsConstAssertion& expr);
  Res emit_ts_non_null_expr(const kuv_ast::TsNonNullExpr& expr);
  Res emit_ts_as_expr(const kuv_ast::TsAsExpr& expr);
  Res emit_ts_instantiation(const kuv_ast::TsInstantiation& expr);
  Res emit_ts_satisfies_expr(const kuv_ast::TsSatisfiesExpr& expr);
  Res emit_opt_chain_expr(const kuv_ast::OptChainExpr& expr);
  Res emit_opt_call(const kuv_ast::OptCall& call);
  Res emit_invalid(const kuv_ast::Invalid& node);
  // The if-expression the Conditional pass makes; `with_semis` where the
  // branch form with ";" is valid Kotlin (whole initializer, statement,
  // return value, right side of an assignment).
  Res emit_kuv_if_expr(const kuv_ast::IfStmt& expr, bool with_semis);
  Res emit_expr_or_spread(const kuv_ast::ExprOrSpread& arg);
  Res emit_block_stmt_or_expr(const kuv_ast::BlockStmtOrExpr& body);
  Res emit_pat_or_expr(const kuv_ast::PatOrExpr& node);
  Res emit_super(const kuv_ast::Super& node);
  Res emit_import_callee(const kuv_ast::Import& node);

  // ---- identifiers and literals (lit.cpp) ----
  Res emit_ident(const kuv_ast::Ident& ident);
  // A name as plain text (through `handle_invalid_unicodes`), in backticks when asked.
  Res emit_name_text(std::string_view name, bool backticks);
  Res emit_lit(const kuv_ast::Lit& lit);
  Res emit_str_lit(const kuv_ast::Str& str);
  Res emit_bool(const kuv_ast::Bool& lit);
  Res emit_null(const kuv_ast::Null& lit);
  Res emit_number(const kuv_ast::Number& num);
  Res emit_big_int(const kuv_ast::BigInt& num);
  Res emit_regex(const kuv_ast::Regex& regex);

#include "kuv_utils/printer_members_nodes.inc"

  // ---- functions, parameters and decorators (fn.cpp) ----
  Res emit_fn_expr(const kuv_ast::FnExpr& expr);
  Res emit_fn_trailing(const kuv_ast::Function& fn);
  Res emit_param(const kuv_ast::Param& param);
  Res emit_decorator(const kuv_ast::Decorator& decorator);
  // The decorators of a parameter or private property, each on its own line.
  Res emit_decorator_list(const std::vector<kuv_ast::Decorator>& decorators);
  Res emit_private_name(const kuv_ast::PrivateName& name);
  // A function body, with `in_async_body` set to `is_async` while it prints
  // and restored after, so a function nested in an async one keeps its own.
  Res emit_fn_body(const kuv_ast::BlockStmt& body, bool is_async);

#include "kuv_utils/printer_members_jsx.inc"
  // A name in JSX: as any identifier.
  Res emit_jsx_ident(const kuv_ast::Ident& ident) { return emit_ident(ident); }

#include "kuv_utils/printer_members_types.inc"

 private:
  // The non-generic steps of `emit_list`.
  Res list_empty(ListFormat format);
  Res list_open(ListFormat format);
  Res list_separator(ListFormat format);
  Res list_after_element(SourceSpan elem, ListFormat format);
  Res list_close(SourceSpan parent, ListFormat format);
};

// Prints one module the way the compiler's print step drives the emitter:
// leading comments, the package line, each item (a top-level block after
// "val runBlockN = run ", a top-level labelled statement after
// "val runBlockN = " when `run_block_prefixes` is set), trailing comments.
Res print_module(Emitter& emitter, const kuv_ast::Module& module, bool run_block_prefixes);

template <class T>
Res Emitter::emit_list(SourceSpan parent, const std::vector<T>* list, ListFormat format) {
  if (list == nullptr || list->empty()) {
    if (list == nullptr && format.intersects(ListFormat::SkipIfAbsent)) return {};
    return list_empty(format);
  }
  KUV_KT_TRY(list_open(format));
  bool first = true;
  for (const T& elem : *list) {
    if (!first) KUV_KT_TRY(list_separator(format));
    first = false;
    KUV_KT_TRY(emit_with(elem));
    KUV_KT_TRY(list_after_element(span_of(elem), format));
  }
  return list_close(parent, format);
}

}  // namespace kuv_kotlin_codegen
