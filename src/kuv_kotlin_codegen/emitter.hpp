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
//     writer. It derives from `kuv_codegen::EmitterBase`, which prints every
//     form both targets write alike (comments, the list printer, most
//     statements); this class adds what only this target writes. Its
//     operations are grouped by the kind of node they print, one source file
//     per group:
//       module.cpp      construction, top-level items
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
// at the first failure, passing it up unchanged (`KUV_CODEGEN_TRY`); nothing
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
#include "kuv_codegen/emitter_base.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_codegen/helpers.hpp"
#include "kuv_kotlin_codegen/writer.hpp"

namespace kuv_kotlin_codegen {

using kuv_ast::ListFormat;

// The printer's settings (the drivers pass the defaults).
using Config = kuv_codegen::PrinterConfig;

// A form Kotlin output cannot express: "not implemented: <what>".
std::unexpected<kuv::Error> not_implemented(std::string_view what);

class Emitter : public kuv_codegen::EmitterBase<Emitter> {
 public:
  Emitter(Config config, std::shared_ptr<kuv_common::SourceRegistry> source_registry,
          std::shared_ptr<kuv_common::CommentStore> comments, std::unique_ptr<WriteKotlin> writer);

  std::unique_ptr<WriteKotlin> writer;

  // The list printer's setting for this target (see `EmitterBase::list_close`).
  // A multi-line list that opts out of its closing line break still closes
  // as a list that keeps source lines or pads its brackets would.
  static constexpr bool kBareCloseWithoutTrailingNewLine = false;
  // The word that opens a do-while loop.
  static constexpr std::string_view kDoWhileKeyword = "do";
  // The word that opens a try statement.
  static constexpr std::string_view kTryKeyword = "try";
  // What a non-null assertion and a type cast print.
  static constexpr std::string_view kNonNullOperator = "!!";
  static constexpr std::string_view kCastKeyword = "as";
  // Whether export and import-equals declarations print the comments before
  // them.
  static constexpr bool kCommentsBeforeModuleDecls = false;
  // How array types, tuple types, interfaces and `this` are spelled.
  static constexpr std::string_view kArrayTypeOpen = "MutableList<";
  static constexpr std::string_view kArrayTypeClose = ">";
  static constexpr uint32_t kTupleTypeFormat = kuv_codegen::kTsCommaList;
  static constexpr std::string_view kThisKeyword = "this";
  static constexpr std::string_view kInterfaceKeyword = "interface";
  static constexpr kuv_codegen::KeywordTypeNames kKeywordTypeNames{.unknown = "*",
                                                                   .number = "Number",
                                                                   .boolean = "Boolean",
                                                                   .void_type = "Unit",
                                                                   .null = "null"};
  // Whether a constructor type keeps its "abstract".
  static constexpr bool kAbstractConstructorTypes = true;
  // Whether the comments after each member of a type body, and before its
  // closing brace, print.
  static constexpr bool kCommentsInsideTypeBodies = true;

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
  Res emit_import(const kuv_ast::ImportDecl& import);
  Res emit_export_decl(const kuv_ast::ExportDecl& decl);
  Res emit_named_export(const kuv_ast::NamedExport& named);
  Res emit_export_specifier(const kuv_ast::ExportSpecifier& specifier);
  Res emit_export_named_specifier(const kuv_ast::ExportNamedSpecifier& specifier);
  Res emit_export_all(const kuv_ast::ExportAll& decl);
  Res emit_import_asserts(const kuv_ast::ObjectLit* asserts);

  // ---- statements (stmt.cpp) ----
  Res emit_return_stmt(const kuv_ast::ReturnStmt& stmt);
  Res emit_labeled_stmt(const kuv_ast::LabeledStmt& stmt);
  Res emit_switch_stmt(const kuv_ast::SwitchStmt& stmt);
  Res emit_switch_case(const kuv_ast::SwitchCase& c);
  Res emit_catch_clause(const kuv_ast::CatchClause& clause);
  Res emit_for_in_stmt(const kuv_ast::ForInStmt& stmt);
  Res emit_for_of_stmt(const kuv_ast::ForOfStmt& stmt);
  // An expression where an if-expression may print its branches with ";":
  // a whole initializer, an expression statement, a return value, the right
  // side of an assignment. Elsewhere `emit_expr` prints it without.
  Res emit_value_expr(const kuv_ast::Expr& expr);
  Res emit_for_head(const kuv_ast::VarDeclOrPat& left, std::string_view word,
                    const kuv_ast::Expr& right);

  // ---- declarations (decl.cpp) ----
  Res emit_fn_decl(const kuv_ast::FnDecl& decl);
  Res emit_ts_enum_decl(const kuv_ast::TsEnumDecl& decl);
  Res emit_ts_enum_member(const kuv_ast::TsEnumMember& member);
  // ---- expressions (expr.cpp) ----
  Res emit_this_expr(const kuv_ast::ThisExpr& expr);
  Res emit_array_lit(const kuv_ast::ArrayLit& expr);
  Res emit_bin_expr(const kuv_ast::BinExpr& expr);
  Res emit_bin_expr_trailing(const kuv_ast::BinExpr& expr);
  Res emit_assign_expr(const kuv_ast::AssignExpr& expr);
  // What a call prints after its callee.
  Res emit_call_tail(const kuv_ast::CallExpr& expr);
  Res emit_callee(const kuv_ast::Callee& callee);
  Res emit_new(const kuv_ast::NewExpr& expr, bool standalone);
  Res emit_tpl(const kuv_ast::Tpl& tpl);
  Res emit_quasi(const kuv_ast::TplElement& quasi);
  Res emit_template_for_tagged_template(const kuv_ast::Tpl& tpl);
  Res emit_arrow_expr(const kuv_ast::ArrowExpr& expr);
  Res emit_await_expr(const kuv_ast::AwaitExpr& expr);
  Res emit_opt_chain_expr(const kuv_ast::OptChainExpr& expr);
  // What an optional link prints after its object or callee.
  Res emit_opt_chain_tail(const kuv_ast::OptChainExpr& expr);
  Res emit_opt_call(const kuv_ast::OptCall& call);
  Res emit_opt_call_tail(const kuv_ast::OptCall& call);
  // The if-expression the Conditional pass makes; `with_semis` where the
  // branch form with ";" is valid Kotlin (whole initializer, statement,
  // return value, right side of an assignment).
  Res emit_kuv_if_expr(const kuv_ast::IfStmt& expr, bool with_semis);
  Res emit_expr_or_spread(const kuv_ast::ExprOrSpread& arg);

  // ---- identifiers and literals (lit.cpp) ----
  Res emit_ident(const kuv_ast::Ident& ident);
  // A name after "." (a member, a qualified type name): as any identifier.
  Res emit_member_ident(const kuv_ast::Ident& ident) { return emit_ident(ident); }
  // A name as plain text (through `handle_invalid_unicodes`), in backticks when asked.
  Res emit_name_text(std::string_view name, bool backticks);
  Res emit_str_lit(const kuv_ast::Str& str);
  Res emit_null(const kuv_ast::Null& lit);
  Res emit_regex(const kuv_ast::Regex& regex);

  Res emit_object_lit(const kuv_ast::ObjectLit& obj);
  Res emit_key_value_prop(const kuv_ast::KeyValueProp& prop);
  Res emit_method_prop(const kuv_ast::MethodProp& prop);
  // ---- patterns (pat.cpp) ----
  Res emit_binding_ident(const kuv_ast::BindingIdent& ident);
  Res emit_key_value_pat_prop(const kuv_ast::KeyValuePatProp& prop);
  // One parameter of a function type or signature.
  Res emit_ts_fn_param(const kuv_ast::TsFnParam& param);

  Res emit_class_decl_inner(const kuv_ast::ClassDecl& decl, bool skip_decorators);
  Res emit_class_expr(const kuv_ast::ClassExpr& expr);
  Res emit_class_trailing(const kuv_ast::Class& cls);
  Res emit_constructor(const kuv_ast::Constructor& ctor);
  Res emit_class_method(const kuv_ast::ClassMethod& method);
  Res emit_private_method(const kuv_ast::PrivateMethod& method);
  Res emit_class_prop(const kuv_ast::ClassProp& prop);
  Res emit_private_prop(const kuv_ast::PrivateProp& prop);
  Res emit_static_block(const kuv_ast::StaticBlock& block);
  Res emit_ts_param_prop(const kuv_ast::TsParamProp& param);

  // ---- functions, parameters and decorators (fn.cpp) ----
  Res emit_fn_expr(const kuv_ast::FnExpr& expr);
  Res emit_fn_trailing(const kuv_ast::Function& fn);
  Res emit_param(const kuv_ast::Param& param);
  Res emit_decorator(const kuv_ast::Decorator& decorator);
  // The decorators of a parameter or private property, each on its own line.
  Res emit_decorator_list(const std::vector<kuv_ast::Decorator>& decorators);
  // A function body, with `in_async_body` set to `is_async` while it prints
  // and restored after, so a function nested in an async one keeps its own.
  Res emit_fn_body(const kuv_ast::BlockStmt& body, bool is_async);

  // ---- JSX, kept in its own syntax (base_jsx.hpp) ----
  // A name in JSX: as any identifier.
  Res emit_jsx_ident(const kuv_ast::Ident& ident) { return emit_ident(ident); }

  // ---- type annotations and type declarations (typescript.cpp) ----
  Res emit_ts_tpl_lit_type(const kuv_ast::TsTplLitType& type);
  Res emit_ts_call_signature_decl(const kuv_ast::TsCallSignatureDecl& sig);
  Res emit_ts_construct_signature_decl(const kuv_ast::TsConstructSignatureDecl& sig);
  Res emit_ts_getter_signature(const kuv_ast::TsGetterSignature& sig);
  Res emit_ts_setter_signature(const kuv_ast::TsSetterSignature& sig);
  Res emit_ts_method_signature(const kuv_ast::TsMethodSignature& sig);
  Res emit_ts_qualified_name(const kuv_ast::TsQualifiedName& name);
  Res emit_ts_module_block(const kuv_ast::TsModuleBlock& block);
  Res emit_ts_ns_decl(const kuv_ast::TsNamespaceDecl& decl);

  // ---- what the shared printers ask of this target ----
  // A `new` object, callee or tag: the callee of its own call (expr.cpp).
  Res emit_object(const kuv_ast::Expr& obj);
  // Whether patterns print without their types: never.
  bool pattern_types_omitted() const { return false; }
  // The type arguments of a type reference.
  Res emit_type_ref_args(const kuv_ast::TsTypeParamInstantiation& args) {
    return emit_ts_type_param_instantiation(args);
  }
  // An infinite number literal.
  Res emit_infinity(const kuv_ast::Number& num) {
    return writer->write_str_lit(num.span, num.value < 0 ? "-Infinity" : "Infinity");
  }
  // A number's shortest text.
  static std::string minified_number(double value) { return minify_number(value); }
  // What an interface extends, after "extends".
  Res emit_interface_extends(const kuv_ast::TsInterfaceDecl& decl) {
    return emit_list(decl.span, decl.extends, kuv_codegen::kTsCommaList);
  }
  // The word that declares a variable of `kind`.
  static constexpr std::string_view var_keyword([[maybe_unused]] kuv_ast::VarDeclKind kind) {
    return kind == kuv_ast::VarDeclKind::Const ? "val" : "var";
  }
};

// Prints one module the way the compiler's print step drives the emitter:
// leading comments, the package line, each item (a top-level block after
// "val runBlockN = run ", a top-level labelled statement after
// "val runBlockN = " when `run_block_prefixes` is set), trailing comments.
Res print_module(Emitter& emitter, const kuv_ast::Module& module, bool run_block_prefixes);

}  // namespace kuv_kotlin_codegen

extern template class kuv_codegen::EmitterBase<kuv_kotlin_codegen::Emitter>;
