// The Swift printer: turns a dialect module (after the Swift passes) into
// Swift source text.
//
// How the pieces fit:
//   - writer.hpp: `WriteSwift`, the one channel all text goes through, and
//     `SwiftWriter`, which fills a buffer, indents, and records source
//     positions (line, UTF-16 column) for the source map.
//   - helpers.hpp: pure functions (Swift string quoting, template text,
//     number text, the keyword test); the spacing tests are shared with the
//     Kotlin printer (kuv_utils/codegen.hpp).
//   - `Emitter` (this header): walks the tree and says everything through its
//     writer. Its operations are grouped by the kind of node they print, one
//     source file per group:
//       module.cpp      construction, the list printer, top-level items
//       comments.cpp    comments, each written exactly once
//       stmt.cpp        statements
//       decl.cpp        declarations (variables, functions, enums, aliases)
//       expr.cpp        expressions, operators, templates, JSX
//       lit.cpp         identifiers and literals
//       object.cpp      object and array literals, property names
//       pat.cpp         patterns
//       class.cpp       classes and members
//       fn.cpp          functions, parameters, decorators
//       typescript.cpp  type annotations, protocols and protocol members
//   The caller drives one module: each item through `emit_module_item`, then
//   the trailing comments at the module's end (see `print_module`).
//
// Errors: every operation returns `Res` (success or a `kuv::Error`) and stops
// at the first failure, passing it up unchanged (`KUV_SW_TRY`); nothing
// written is taken back. Internal failures carry a message starting "failed
// to handle: " and naming the form (namespace declarations,
// `export default from`).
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
#include "kuv_swift_codegen/helpers.hpp"
#include "kuv_swift_codegen/writer.hpp"

namespace kuv_swift_codegen {

using kuv_ast::ListFormat;

// The printer's settings (the drivers pass the defaults).
using Config = kuv_utils::codegen::PrinterConfig;

// A form the Swift printer does not write: "failed to handle: not
// implemented: <what>".
std::unexpected<kuv::Error> not_implemented(std::string_view what);

class Emitter {
 public:
  Emitter(Config config, std::shared_ptr<kuv_common::SourceRegistry> source_registry,
          std::shared_ptr<kuv_common::CommentStore> comments, std::unique_ptr<WriteSwift> writer);

  Config config;
  std::shared_ptr<kuv_common::SourceRegistry> source_registry;
  std::shared_ptr<kuv_common::CommentStore> comments;  // absent: no comments are written
  std::unique_ptr<WriteSwift> writer;

  // State flags (see the header comment).
  bool decorator_object_arg = false;  // a decorator call whose first argument is an object literal
  bool in_setter = false;             // the function tail of a property setter
  bool bare_params = false;           // parameters without label and type (a setter's)
  bool in_call_args = false;          // the arguments of a call or `new`
  bool in_type_alias_class = false;   // the class carries the decorator `TypeAlias`
  bool escaping_param = false;        // the parameter carries the decorator `escaping`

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
  Res emit_ts_import_equals(const kuv_ast::TsImportEqualsDecl& decl);
  Res emit_ts_export_assignment(const kuv_ast::TsExportAssignment& decl);
  Res emit_ts_namespace_export(const kuv_ast::TsNamespaceExportDecl& decl);
  Res emit_import_asserts(const kuv_ast::ObjectLit& asserts);
  // A class's decorators; the `TypeAlias` marker turns `in_type_alias_class`
  // on instead of printing.
  Res emit_class_decorators(const std::vector<kuv_ast::Decorator>& decorators);

#include "kuv_utils/printer_members_core.inc"
  Res emit_keyword_operand(const kuv_ast::Expr& arg);
  Res emit_jump_stmt(std::string_view word, const std::optional<kuv_ast::Ident>& label,
                     SourceSpan span);

#include "kuv_utils/printer_members_code.inc"
  // `ignore_empty_args`: printed as a whole expression (by `emit_expr`, which
  // writes the trailing comments); false as a callee, member object or tag.
  Res emit_new(const kuv_ast::NewExpr& expr, bool ignore_empty_args);
  Res emit_seq_expr(const kuv_ast::SeqExpr& expr);
  Res emit_tpl(const kuv_ast::Tpl& tpl);
  Res emit_quasi(const kuv_ast::TplElement& quasi);
  Res emit_tagged_tpl(const kuv_ast::TaggedTpl& expr);
  Res emit_template_for_tagged_template(const kuv_ast::Tpl& tpl);
  Res emit_arrow_expr(const kuv_ast::ArrowExpr& expr);
  Res emit_arrow_params(const kuv_ast::ArrowExpr& expr);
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
  Res emit_opt_call(const kuv_ast::OptCall& call, SourceSpan chain_span);
  Res emit_invalid(const kuv_ast::Invalid& node);
  Res emit_expr_or_spread(const kuv_ast::ExprOrSpread& arg);
  Res emit_block_stmt_or_expr(const kuv_ast::BlockStmtOrExpr& body);
  Res emit_pat_or_expr(const kuv_ast::PatOrExpr& node);
  Res emit_super(const kuv_ast::Super& node);
  Res emit_import_callee(const kuv_ast::Import& node);
  // The dialect's if-expression, printed as an if statement.
  Res emit_kuv_if_expr(const kuv_ast::IfStmt& expr, bool with_semis);

  // ---- identifiers and literals (lit.cpp) ----
  // A declared name or bare reference: a Swift keyword goes in backticks.
  Res emit_ident(const kuv_ast::Ident& ident);
  // A name after "." or an attribute's name (Swift takes keywords there as
  // they are).
  Res emit_member_ident(const kuv_ast::Ident& ident);
  Res emit_lit(const kuv_ast::Lit& lit);
  Res emit_str_lit(const kuv_ast::Str& str);
  Res emit_bool(const kuv_ast::Bool& lit);
  Res emit_null(const kuv_ast::Null& lit);
  Res emit_number(const kuv_ast::Number& num);
  Res emit_big_int(const kuv_ast::BigInt& num);
  Res emit_regex(const kuv_ast::Regex& regex);
  // A key between double quotes (dictionary entries, object patterns).
  Res emit_quoted_key(const kuv_ast::PropName& key);

#include "kuv_utils/printer_members_nodes.inc"
  // The conformances after the superclass: ", "-separated, no brackets.
  Res emit_heritage_list(const std::vector<kuv_ast::TsExprWithTypeArgs>& list);

  // ---- functions, parameters and decorators (fn.cpp) ----
  Res emit_fn_expr(const kuv_ast::FnExpr& expr);
  Res emit_fn_trailing(const kuv_ast::Function& fn);
  Res emit_param(const kuv_ast::Param& param);
  Res emit_decorator(const kuv_ast::Decorator& decorator);
  Res emit_private_name(const kuv_ast::PrivateName& name);
  Res emit_accessibility(const std::optional<kuv_ast::Accessibility>& accessibility);

#include "kuv_utils/printer_members_jsx.inc"
  // A name in JSX is written as named: JSX syntax has no backquoted names.
  Res emit_jsx_ident(const kuv_ast::Ident& ident) { return emit_member_ident(ident); }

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
// each item as a module item, then the trailing comments at the module's end
// (an empty module records its start position).
Res print_module(Emitter& emitter, const kuv_ast::Module& module);

template <class T>
Res Emitter::emit_list(SourceSpan parent, const std::vector<T>* list, ListFormat format) {
  if (list == nullptr || list->empty()) {
    if (list == nullptr && format.intersects(ListFormat::SkipIfAbsent)) return {};
    return list_empty(format);
  }
  KUV_SW_TRY(list_open(format));
  bool first = true;
  for (const T& elem : *list) {
    if (!first) KUV_SW_TRY(list_separator(format));
    first = false;
    KUV_SW_TRY(emit_with(elem));
    KUV_SW_TRY(list_after_element(span_of(elem), format));
  }
  return list_close(parent, format);
}

}  // namespace kuv_swift_codegen
