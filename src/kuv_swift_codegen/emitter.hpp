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
//       expr.cpp        expressions, operators, templates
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
// to handle: " and naming the form (JSX, namespace declarations,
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

// Type arguments and type parameters in a list.
inline constexpr uint32_t kTypeArgsFormat =
    ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems | ListFormat::AngleBrackets |
    ListFormat::SkipIfAbsent | ListFormat::SkipIfEmpty;

struct Config {
  // Class whose call wraps an object literal's dictionary.
  std::string json_class_name = "KUVJSONObject";
  kuv_ast::EsVersion target = kuv_ast::EsVersion::latest();
  // Characters outside ASCII in strings and templates are written as escapes.
  bool ascii_only = false;
  // Leaves out every optional blank and line break.
  bool minify = false;
  // Never read by the emitter; a print step may read it.
  bool omit_last_semi = false;
};

// A form the Swift printer does not write: "failed to handle: not
// implemented: <what>".
std::unexpected<kuv::Error> not_implemented(std::string_view what);

// The span of any node, boxed node or optional node (the empty span when absent).
template <class T>
SourceSpan span_of(const T& node) {
  if constexpr (std::is_pointer_v<T>) {
    return span_of(*node);
  } else if constexpr (requires { node.get(); }) {
    return span_of(*node);
  } else if constexpr (requires { node.has_value(); }) {
    return node.has_value() ? span_of(*node) : SourceSpan();
  } else if constexpr (requires { node.span(); }) {
    return node.span();
  } else {
    return node.span;
  }
}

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

  // The list printer: the elements of `list` in `format` (no brackets).
  // Each element prints through the `emit_with` overload of its type.
  template <class T>
  Res emit_list(SourceSpan parent, const std::vector<T>* list, ListFormat format);
  template <class T>
  Res emit_list(SourceSpan parent, const std::vector<T>& list, ListFormat format) {
    return emit_list(parent, &list, format);
  }

  // Shorthands of the conventions every node printer follows.
  Res formatting_space() { return config.minify ? Res{} : writer->write_space(); }
  Res formatting_line() { return config.minify ? Res{} : writer->write_line(); }
  Res space() { return writer->write_space(); }
  Res keyword(std::string_view text) { return writer->write_keyword(std::nullopt, text); }
  Res punct(std::string_view text) { return writer->write_punct(std::nullopt, text); }
  // add_srcmap unless the position is the dummy 0.
  Res srcmap(BytePosition pos) { return pos.value == 0 ? Res{} : writer->add_srcmap(pos); }

  // ---- comments (comments.cpp) ----
  Res emit_leading_comments(BytePosition pos, bool is_end);
  Res emit_trailing_comments_of_pos(BytePosition pos, bool prefix_space);
  bool has_leading_comment(const kuv_ast::Expr& expr) const;

  // ---- statements (stmt.cpp) ----
  Res emit_stmt(const kuv_ast::Stmt& stmt);
  Res emit_block_stmt(const kuv_ast::BlockStmt& block);
  Res emit_empty_stmt(const kuv_ast::EmptyStmt& stmt);
  Res emit_debugger_stmt(const kuv_ast::DebuggerStmt& stmt);
  Res emit_with_stmt(const kuv_ast::WithStmt& stmt);
  Res emit_return_stmt(const kuv_ast::ReturnStmt& stmt);
  Res emit_labeled_stmt(const kuv_ast::LabeledStmt& stmt);
  Res emit_break_stmt(const kuv_ast::BreakStmt& stmt);
  Res emit_continue_stmt(const kuv_ast::ContinueStmt& stmt);
  Res emit_if_stmt(const kuv_ast::IfStmt& stmt);
  Res emit_switch_stmt(const kuv_ast::SwitchStmt& stmt);
  Res emit_switch_case(const kuv_ast::SwitchCase& c);
  Res emit_throw_stmt(const kuv_ast::ThrowStmt& stmt);
  Res emit_try_stmt(const kuv_ast::TryStmt& stmt);
  Res emit_catch_clause(const kuv_ast::CatchClause& clause);
  Res emit_while_stmt(const kuv_ast::WhileStmt& stmt);
  Res emit_do_while_stmt(const kuv_ast::DoWhileStmt& stmt);
  Res emit_for_stmt(const kuv_ast::ForStmt& stmt);
  Res emit_for_in_stmt(const kuv_ast::ForInStmt& stmt);
  Res emit_for_of_stmt(const kuv_ast::ForOfStmt& stmt);
  Res emit_expr_stmt(const kuv_ast::ExprStmt& stmt);
  Res emit_var_decl_or_expr(const kuv_ast::VarDeclOrExpr& head);
  Res emit_var_decl_or_pat(const kuv_ast::VarDeclOrPat& head);
  Res emit_keyword_operand(const kuv_ast::Expr& arg);
  Res emit_jump_stmt(std::string_view word, const std::optional<kuv_ast::Ident>& label,
                     SourceSpan span);

  // ---- declarations (decl.cpp) ----
  Res emit_decl(const kuv_ast::Decl& decl);
  Res emit_fn_decl(const kuv_ast::FnDecl& decl);
  Res emit_var_decl(const kuv_ast::VarDecl& decl);
  Res emit_var_decl_inner(const kuv_ast::VarDecl& decl);
  Res emit_var_declarator(const kuv_ast::VarDeclarator& declarator);
  Res emit_ts_type_alias_decl(const kuv_ast::TsTypeAliasDecl& decl);
  Res emit_ts_enum_decl(const kuv_ast::TsEnumDecl& decl);
  Res emit_ts_enum_members(const kuv_ast::TsEnumDecl& decl);
  Res emit_ts_enum_member(const kuv_ast::TsEnumMember& member);
  Res emit_ts_module_decl(const kuv_ast::TsModuleDecl& decl);

  // ---- expressions (expr.cpp) ----
  Res emit_expr(const kuv_ast::Expr& expr);
  Res emit_this_expr(const kuv_ast::ThisExpr& expr);
  Res emit_array_lit(const kuv_ast::ArrayLit& expr);
  Res emit_unary_expr(const kuv_ast::UnaryExpr& expr);
  Res emit_update_expr(const kuv_ast::UpdateExpr& expr);
  Res emit_bin_expr(const kuv_ast::BinExpr& expr);
  Res emit_bin_expr_trailing(const kuv_ast::BinExpr& expr);
  Res emit_assign_expr(const kuv_ast::AssignExpr& expr);
  Res emit_member_expr(const kuv_ast::MemberExpr& expr);
  Res emit_member_prop(const kuv_ast::MemberProp& prop);
  Res emit_super_prop_expr(const kuv_ast::SuperPropExpr& expr);
  Res emit_cond_expr(const kuv_ast::CondExpr& expr);
  Res emit_call_expr(const kuv_ast::CallExpr& expr);
  Res emit_callee(const kuv_ast::Callee& callee);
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

  // ---- object literals and property names (object.cpp) ----
  Res emit_object_lit(const kuv_ast::ObjectLit& obj);
  Res emit_prop_or_spread(const kuv_ast::PropOrSpread& prop);
  Res emit_prop(const kuv_ast::Prop& prop);
  Res emit_shorthand_prop(const kuv_ast::Ident& prop);
  Res emit_key_value_prop(const kuv_ast::KeyValueProp& prop);
  Res emit_assign_prop(const kuv_ast::AssignProp& prop);
  Res emit_getter_prop(const kuv_ast::GetterProp& prop);
  Res emit_setter_prop(const kuv_ast::SetterProp& prop);
  Res emit_method_prop(const kuv_ast::MethodProp& prop);
  Res emit_prop_name(const kuv_ast::PropName& name);
  Res emit_computed_prop_name(const kuv_ast::ComputedPropName& name);
  Res emit_spread_element(const kuv_ast::SpreadElement& spread);

  // ---- patterns (pat.cpp) ----
  Res emit_pat(const kuv_ast::Pat& pat);
  Res emit_binding_ident(const kuv_ast::BindingIdent& ident);
  Res emit_rest_pat(const kuv_ast::RestPat& rest);
  Res emit_array_pat(const kuv_ast::ArrayPat& pat);
  Res emit_object_pat(const kuv_ast::ObjectPat& pat);
  Res emit_assign_pat(const kuv_ast::AssignPat& pat);
  Res emit_object_pat_prop(const kuv_ast::ObjectPatProp& prop);
  Res emit_key_value_pat_prop(const kuv_ast::KeyValuePatProp& prop);
  Res emit_assign_pat_prop(const kuv_ast::AssignPatProp& prop);
  // One parameter of a function type or signature, labelled "_ ".
  Res emit_ts_fn_param(const kuv_ast::TsFnParam& param);

  // ---- classes and members (class.cpp) ----
  Res emit_class_decl_inner(const kuv_ast::ClassDecl& decl, bool skip_decorators);
  Res emit_class_expr(const kuv_ast::ClassExpr& expr);
  Res emit_class_trailing(const kuv_ast::Class& cls);
  Res emit_class_member(const kuv_ast::ClassMember& member);
  Res emit_constructor(const kuv_ast::Constructor& ctor);
  Res emit_class_method(const kuv_ast::ClassMethod& method);
  Res emit_private_method(const kuv_ast::PrivateMethod& method);
  Res emit_class_prop(const kuv_ast::ClassProp& prop);
  Res emit_private_prop(const kuv_ast::PrivateProp& prop);
  Res emit_static_block(const kuv_ast::StaticBlock& block);
  Res emit_param_or_ts_param_prop(const kuv_ast::ParamOrTsParamProp& param);
  Res emit_ts_param_prop(const kuv_ast::TsParamProp& param);
  // The conformances after the superclass: ", "-separated, no brackets.
  Res emit_heritage_list(const std::vector<kuv_ast::TsExprWithTypeArgs>& list);

  // ---- functions, parameters and decorators (fn.cpp) ----
  Res emit_fn_expr(const kuv_ast::FnExpr& expr);
  Res emit_fn_trailing(const kuv_ast::Function& fn);
  Res emit_param(const kuv_ast::Param& param);
  Res emit_decorator(const kuv_ast::Decorator& decorator);
  Res emit_private_name(const kuv_ast::PrivateName& name);
  Res emit_accessibility(const std::optional<kuv_ast::Accessibility>& accessibility);

  // ---- type annotations and type declarations (typescript.cpp) ----
  Res emit_ts_type_ann(const kuv_ast::TsTypeAnn& ann);
  Res emit_ts_type(const kuv_ast::TsType& type);
  Res emit_ts_keyword_type(const kuv_ast::TsKeywordType& type);
  Res emit_ts_this_type(const kuv_ast::TsThisType& type);
  Res emit_ts_fn_or_constructor_type(const kuv_ast::TsFnOrConstructorType& type);
  Res emit_ts_fn_type(const kuv_ast::TsFnType& type);
  Res emit_ts_constructor_type(const kuv_ast::TsConstructorType& type);
  Res emit_ts_type_ref(const kuv_ast::TsTypeRef& type);
  Res emit_ts_type_query(const kuv_ast::TsTypeQuery& type);
  Res emit_ts_type_query_expr(const kuv_ast::TsTypeQueryExpr& expr);
  Res emit_ts_type_lit(const kuv_ast::TsTypeLit& type);
  Res emit_ts_array_type(const kuv_ast::TsArrayType& type);
  Res emit_ts_tuple_type(const kuv_ast::TsTupleType& type);
  Res emit_ts_tuple_element(const kuv_ast::TsTupleElement& elem);
  Res emit_ts_optional_type(const kuv_ast::TsOptionalType& type);
  Res emit_ts_rest_type(const kuv_ast::TsRestType& type);
  Res emit_ts_union_or_intersection_type(const kuv_ast::TsUnionOrIntersectionType& type);
  Res emit_ts_union_type(const kuv_ast::TsUnionType& type);
  Res emit_ts_intersection_type(const kuv_ast::TsIntersectionType& type);
  Res emit_ts_conditional_type(const kuv_ast::TsConditionalType& type);
  Res emit_ts_infer_type(const kuv_ast::TsInferType& type);
  Res emit_ts_parenthesized_type(const kuv_ast::TsParenthesizedType& type);
  Res emit_ts_type_operator(const kuv_ast::TsTypeOperator& type);
  Res emit_ts_indexed_access_type(const kuv_ast::TsIndexedAccessType& type);
  Res emit_ts_mapped_type(const kuv_ast::TsMappedType& type);
  Res emit_ts_lit_type(const kuv_ast::TsLitType& type);
  Res emit_ts_tpl_lit_type(const kuv_ast::TsTplLitType& type);
  Res emit_ts_type_predicate(const kuv_ast::TsTypePredicate& type);
  Res emit_ts_import_type(const kuv_ast::TsImportType& type);
  Res emit_ts_type_element(const kuv_ast::TsTypeElement& elem);
  Res emit_ts_call_signature_decl(const kuv_ast::TsCallSignatureDecl& sig);
  Res emit_ts_construct_signature_decl(const kuv_ast::TsConstructSignatureDecl& sig);
  Res emit_ts_property_signature(const kuv_ast::TsPropertySignature& sig);
  Res emit_ts_getter_signature(const kuv_ast::TsGetterSignature& sig);
  Res emit_ts_setter_signature(const kuv_ast::TsSetterSignature& sig);
  Res emit_ts_method_signature(const kuv_ast::TsMethodSignature& sig);
  Res emit_ts_index_signature(const kuv_ast::TsIndexSignature& sig);
  Res emit_ts_interface_decl(const kuv_ast::TsInterfaceDecl& decl);
  Res emit_ts_interface_body(const kuv_ast::TsInterfaceBody& body);
  Res emit_ts_type_param_decl(const kuv_ast::TsTypeParamDecl& decl);
  Res emit_ts_type_param(const kuv_ast::TsTypeParam& param);
  Res emit_ts_type_param_instantiation(const kuv_ast::TsTypeParamInstantiation& inst);
  Res emit_ts_expr_with_type_args(const kuv_ast::TsExprWithTypeArgs& expr);
  Res emit_ts_entity_name(const kuv_ast::TsEntityName& name);
  Res emit_ts_qualified_name(const kuv_ast::TsQualifiedName& name);
  Res emit_ts_this_type_or_ident(const kuv_ast::TsThisTypeOrIdent& node);
  Res emit_ts_module_ref(const kuv_ast::TsModuleRef& ref);
  Res emit_ts_external_module_ref(const kuv_ast::TsExternalModuleRef& ref);
  Res emit_ts_ns_body(const kuv_ast::TsNamespaceBody& body);
  Res emit_ts_module_block(const kuv_ast::TsModuleBlock& block);
  Res emit_ts_ns_decl(const kuv_ast::TsNamespaceDecl& decl);

  // ---- `emit_with`: the element printer of each node type lists hold ----
  Res emit_with(const kuv_ast::ModuleItem& n) { return emit_module_item(n); }
  Res emit_with(const kuv_ast::Stmt& n) { return emit_stmt(n); }
  Res emit_with(const kuv_ast::SwitchCase& n) { return emit_switch_case(n); }
  Res emit_with(const kuv_ast::TsEnumMember& n) { return emit_ts_enum_member(n); }
  Res emit_with(const kuv_ast::ExportSpecifier& n) { return emit_export_specifier(n); }
  Res emit_with(const kuv_ast::ExportNamedSpecifier& n) { return emit_export_named_specifier(n); }
  Res emit_with(const kuv_ast::Expr& n) { return emit_expr(n); }
  Res emit_with(const kuv_ast::ExprOrSpread& n) { return emit_expr_or_spread(n); }
  // An array hole prints nothing.
  Res emit_with(const std::optional<kuv_ast::ExprOrSpread>& n) {
    return n ? emit_expr_or_spread(*n) : Res{};
  }
  Res emit_with(const kuv_ast::PropOrSpread& n) { return emit_prop_or_spread(n); }
  Res emit_with(const kuv_ast::Pat& n) { return emit_pat(n); }
  Res emit_with(const std::optional<kuv_ast::Pat>& n) { return n ? emit_pat(*n) : Res{}; }
  Res emit_with(const kuv_ast::ObjectPatProp& n) { return emit_object_pat_prop(n); }
  Res emit_with(const kuv_ast::TsFnParam& n) { return emit_ts_fn_param(n); }
  Res emit_with(const kuv_ast::ClassMember& n) { return emit_class_member(n); }
  Res emit_with(const kuv_ast::Param& n) { return emit_param(n); }
  Res emit_with(const kuv_ast::ParamOrTsParamProp& n) { return emit_param_or_ts_param_prop(n); }
  Res emit_with(const kuv_ast::Decorator& n) { return emit_decorator(n); }
  Res emit_with(const kuv_ast::TsType& n) { return emit_ts_type(n); }
  Res emit_with(const kuv_ast::TsTypeParam& n) { return emit_ts_type_param(n); }
  Res emit_with(const kuv_ast::TsTypeElement& n) { return emit_ts_type_element(n); }
  Res emit_with(const kuv_ast::TsTupleElement& n) { return emit_ts_tuple_element(n); }
  Res emit_with(const kuv_ast::TsExprWithTypeArgs& n) { return emit_ts_expr_with_type_args(n); }
  Res emit_with(const kuv_ast::Decl& n) { return emit_decl(n); }
  template <class T>
  Res emit_with(const kuv_ast::Box<T>& n) {
    return emit_with(*n);
  }
  // Lists of selected elements hold pointers to them.
  template <class T>
  Res emit_with(const T* n) {
    return emit_with(*n);
  }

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
