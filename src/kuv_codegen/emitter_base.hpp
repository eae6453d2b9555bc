// The printer both back ends are made of: `EmitterBase<Derived>` walks the
// tree and prints every form that reads the same in Kotlin and Swift, and
// each target's `Emitter` derives from it with itself as `Derived`.
//
// Dispatch is static. The base reaches every printer through `derived()`, so
// a target changes a form by declaring a member of the same name, which hides
// the base's; the forms each target must print itself (the rows of
// target_printers.def, declared by the target's `Emitter`, not here) are
// reached the same way. No printer is virtual: the only indirect calls are
// the writer's, whose interface is the contract other sinks implement.
//
// Where the targets differ only in a word or a switch of a shared form, the
// shared printer reads it from the target's `kSpelling`.
//
// The member definitions live in the `base_*.hpp` headers, one per group of
// forms; `emitter_base_impl.hpp` gathers them for the one translation unit
// per target that instantiates the base (`extern template` elsewhere).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/list_format.hpp"
#include "kuv_codegen/codegen.hpp"
#include "kuv_codegen/printer_helpers.hpp"
#include "kuv_codegen/target_spelling.hpp"
#include "kuv_codegen/text_writer.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"

namespace kuv_codegen {

using kuv_ast::ListFormat;

// Success, or the error that stops printing and travels unchanged to the caller.
using Res = kuv_common::Result<void>;

// A member pointer of `Derived` with the function type `Signature`.
template <class Signature, class Derived>
using MemberOf = Signature Derived::*;

// Whether `Derived` defines every printer of target_printers.def as a member
// of its own with the row's signature.
template <class Derived>
concept TargetPrinters =
// clang-format off
#define KUV_TARGET_PRINTER(name, signature) \
    std::is_same_v<decltype(&Derived::name), MemberOf<signature, Derived>> &&
#include "kuv_codegen/target_printers.def"
#undef KUV_TARGET_PRINTER
    // clang-format on
    true;

// `Derived` provides `writer` (an owned pointer to its writer interface, a
// `WriteText`), the printers of target_printers.def and of the other forms
// its target writes itself, the hooks the shared printers name where they
// use them, and `kSpelling`, its `TargetSpelling` (target_spelling.hpp).
template <class Derived>
class EmitterBase {
 public:
  EmitterBase(PrinterConfig config, std::shared_ptr<kuv_common::SourceRegistry> source_registry,
              std::shared_ptr<kuv_common::CommentStore> comments)
      : config(std::move(config)),
        source_registry(std::move(source_registry)),
        comments(std::move(comments)) {
    static_assert(TargetPrinters<Derived>, "a target defines every printer of target_printers.def");
  }

  PrinterConfig config;
  std::shared_ptr<kuv_common::SourceRegistry> source_registry;
  std::shared_ptr<kuv_common::CommentStore> comments;  // absent: no comments are written

  Derived& derived() { return static_cast<Derived&>(*this); }
  const Derived& derived() const { return static_cast<const Derived&>(*this); }

  // The list printer: the elements of `list` in `format` (no brackets).
  // Each element prints through the `emit_with` overload of its type.
  template <class T>
  Res emit_list(SourceSpan parent, const std::vector<T>* list, ListFormat format);
  template <class T>
  Res emit_list(SourceSpan parent, const std::vector<T>& list, ListFormat format) {
    return derived().emit_list(parent, &list, format);
  }

  // Shorthands of the conventions every node printer follows.
  Res formatting_space() { return config.minify ? Res{} : derived().writer->write_space(); }
  Res formatting_line() { return config.minify ? Res{} : derived().writer->write_line(); }
  Res space() { return derived().writer->write_space(); }
  Res keyword(std::string_view text) { return derived().writer->write_keyword(std::nullopt, text); }
  Res punct(std::string_view text) { return derived().writer->write_punct(std::nullopt, text); }
  // add_srcmap unless the position is the dummy 0.
  Res srcmap(BytePosition pos) {
    return pos.value == 0 ? Res{} : derived().writer->add_srcmap(pos);
  }

  // ---- comments (base_comments.hpp) ----
  Res emit_leading_comments(BytePosition pos, bool is_end);
  Res emit_trailing_comments_of_pos(BytePosition pos, bool prefix_space);
  bool has_leading_comment(const kuv_ast::Expr& expr) const;

  // ---- statements (base_stmt.hpp) ----
  Res emit_stmt(const kuv_ast::Stmt& stmt);
  Res emit_block_stmt(const kuv_ast::BlockStmt& block);
  Res emit_empty_stmt(const kuv_ast::EmptyStmt& stmt);
  Res emit_debugger_stmt(const kuv_ast::DebuggerStmt& stmt);
  Res emit_with_stmt(const kuv_ast::WithStmt& stmt);
  Res emit_break_stmt(const kuv_ast::BreakStmt& stmt);
  Res emit_continue_stmt(const kuv_ast::ContinueStmt& stmt);
  Res emit_if_stmt(const kuv_ast::IfStmt& stmt);
  Res emit_throw_stmt(const kuv_ast::ThrowStmt& stmt);
  Res emit_while_stmt(const kuv_ast::WhileStmt& stmt);
  // Opened by the target's `do_while_keyword`.
  Res emit_do_while_stmt(const kuv_ast::DoWhileStmt& stmt);
  Res emit_for_stmt(const kuv_ast::ForStmt& stmt);
  Res emit_var_decl_or_expr(const kuv_ast::VarDeclOrExpr& head);
  Res emit_var_decl_or_pat(const kuv_ast::VarDeclOrPat& head);
  // The value after "return" or "throw": in parentheses when a comment before
  // it would otherwise end the line after the keyword.
  Res emit_keyword_operand(const kuv_ast::Expr& arg);
  // Opened by the target's `try_keyword`.
  Res emit_try_stmt(const kuv_ast::TryStmt& stmt);
  // "catch", then what the target's `emit_catch_param` prints of the
  // parameter up to the block.
  Res emit_catch_clause(const kuv_ast::CatchClause& clause);
  // The head of a for-of loop in parentheses.
  Res emit_for_of_stmt(const kuv_ast::ForOfStmt& stmt);
  // A for-in or for-of head without its parentheses: left, `word`, right.
  Res emit_for_in_of_head(const kuv_ast::VarDeclOrPat& left, std::string_view word,
                          const kuv_ast::Expr& right);
  // The expression through the target's `emit_value_expr`.
  Res emit_expr_stmt(const kuv_ast::ExprStmt& stmt);

  // ---- declarations (base_decl.hpp) ----
  Res emit_decl(const kuv_ast::Decl& decl);
  Res emit_var_decl(const kuv_ast::VarDecl& decl);
  // Each declarator after the target's `var_keyword` of the declaration's kind.
  Res emit_var_decl_inner(const kuv_ast::VarDecl& decl);
  // The initial value prints through the target's `emit_value_expr`.
  Res emit_var_declarator(const kuv_ast::VarDeclarator& declarator);
  Res emit_ts_enum_members(const kuv_ast::TsEnumDecl& decl);
  // After the declare keyword comes the target's `emit_fn_keyword`; the type
  // parameters stand before the name where the target's
  // `type_params_before_fn_name` says so (the trailing printer prints them
  // otherwise).
  Res emit_fn_decl(const kuv_ast::FnDecl& decl);
  // "enum", then the target's `emit_enum_head` (the name and what follows it
  // before the body), then the members.
  Res emit_ts_enum_decl(const kuv_ast::TsEnumDecl& decl);
  // The name, then the target's `emit_enum_member_value` for an initial value.
  Res emit_ts_enum_member(const kuv_ast::TsEnumMember& member);
  Res emit_ts_type_alias_decl(const kuv_ast::TsTypeAliasDecl& decl);
  Res emit_ts_module_decl(const kuv_ast::TsModuleDecl& decl);

  // ---- expressions (base_expr.hpp) ----
  Res emit_expr(const kuv_ast::Expr& expr);
  Res emit_unary_expr(const kuv_ast::UnaryExpr& expr);
  Res emit_update_expr(const kuv_ast::UpdateExpr& expr);
  Res emit_member_expr(const kuv_ast::MemberExpr& expr);
  Res emit_cond_expr(const kuv_ast::CondExpr& expr);

  // ---- object literals and property names (base_object.hpp) ----
  Res emit_prop_or_spread(const kuv_ast::PropOrSpread& prop);
  Res emit_prop(const kuv_ast::Prop& prop);
  Res emit_assign_prop(const kuv_ast::AssignProp& prop);
  Res emit_prop_name(const kuv_ast::PropName& name);
  Res emit_computed_prop_name(const kuv_ast::ComputedPropName& name);
  Res emit_spread_element(const kuv_ast::SpreadElement& spread);
  Res emit_shorthand_prop(const kuv_ast::Ident& prop);
  Res emit_getter_prop(const kuv_ast::GetterProp& prop);
  Res emit_setter_prop(const kuv_ast::SetterProp& prop);
  // An accessor up to its parameters: `word` ("get" or "set"), the key, "(".
  Res emit_accessor_head(SourceSpan span, std::string_view word, const kuv_ast::PropName& key);
  // An object entry: the key through the target's `emit_entry_key`, then
  // " = " where the target's `entry_value_after_equals` says so, else ": ".
  Res emit_key_value_prop(const kuv_ast::KeyValueProp& prop);
  // A method: the target's `emit_method_prop_head`, the key, the function.
  Res emit_method_prop(const kuv_ast::MethodProp& prop);

  // ---- patterns (base_pat.hpp) ----
  Res emit_pat(const kuv_ast::Pat& pat);
  Res emit_array_pat(const kuv_ast::ArrayPat& pat);
  Res emit_object_pat(const kuv_ast::ObjectPat& pat);
  Res emit_assign_pat(const kuv_ast::AssignPat& pat);
  Res emit_object_pat_prop(const kuv_ast::ObjectPatProp& prop);
  Res emit_assign_pat_prop(const kuv_ast::AssignPatProp& prop);
  // Types print unless the target's `pattern_types_omitted` says otherwise.
  Res emit_rest_pat(const kuv_ast::RestPat& rest);
  // The name, then ":", the target's `emit_binding_type_gap` and the type
  // (unless `pattern_types_omitted`), "?" when optional.
  Res emit_binding_ident(const kuv_ast::BindingIdent& ident);
  // From the target's `pat_prop_start`: the key through the target's
  // `emit_pat_prop_key`, ":", the value pattern.
  Res emit_key_value_pat_prop(const kuv_ast::KeyValuePatProp& prop);
  // ": <type>" and "?" for an optional pattern, after a destructuring pattern.
  Res emit_pattern_type(const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann,
                        bool optional);

  // ---- classes and members (base_class.hpp) ----
  Res emit_class_member(const kuv_ast::ClassMember& member);
  Res emit_param_or_ts_param_prop(const kuv_ast::ParamOrTsParamProp& param);
  // A property's initial value after " = " (a sequence in parentheses),
  // through the target's `emit_value_expr`.
  Res emit_class_prop_value(const kuv_ast::Expr& value);
  // A constructor after its parameters: ")", the superclass call, then the
  // body through the target's `emit_member_body`.
  Res emit_constructor_tail(const kuv_ast::Constructor& ctor);
  // The target's `emit_private_prop_modifiers`, then the name, type and value.
  Res emit_private_prop(const kuv_ast::PrivateProp& prop);
  // "init" and the body through the target's `emit_member_body`.
  Res emit_static_block(const kuv_ast::StaticBlock& block);
  // Modifiers (the access through the target's `emit_accessibility`), then
  // the parameter, after its own comments where the target's
  // `comments_before_param_prop_pattern` says so.
  Res emit_ts_param_prop(const kuv_ast::TsParamProp& param);
  // A class from its superclass to its opening brace: the superclass's type
  // arguments through the target's `emit_superclass_type_args`, the
  // interfaces through its `emit_implements`.
  Res emit_class_heritage(const kuv_ast::Class& cls);
  // A constructor up to its parameters, named by the target's
  // `constructor_keyword`.
  Res emit_constructor_head(const kuv_ast::Constructor& ctor);
  // A class declaration's comments, position and "declare".
  Res emit_class_decl_start(const kuv_ast::ClassDecl& decl);
  // The "}" that closes `span`, mapped to its last character.
  Res emit_closing_brace(SourceSpan span);

  // ---- JSX, kept in its own syntax (base_jsx.hpp) ----
  Res emit_jsx_element(const kuv_ast::JSXElement& node);
  Res emit_jsx_fragment(const kuv_ast::JSXFragment& node);
  Res emit_jsx_opening_element(const kuv_ast::JSXOpeningElement& node);
  Res emit_jsx_closing_element(const kuv_ast::JSXClosingElement& node);
  Res emit_jsx_element_name(const kuv_ast::JSXElementName& node);
  Res emit_jsx_member_expr(const kuv_ast::JSXMemberExpr& node);
  Res emit_jsx_namespaced_name(const kuv_ast::JSXNamespacedName& node);
  Res emit_jsx_attr_or_spread(const kuv_ast::JSXAttrOrSpread& node);
  Res emit_jsx_attr(const kuv_ast::JSXAttr& node);
  Res emit_jsx_attr_value(const kuv_ast::JSXAttrValue& node);
  Res emit_jsx_element_child(const kuv_ast::JSXElementChild& node);
  Res emit_jsx_expr_container(const kuv_ast::JSXExprContainer& node);
  Res emit_jsx_empty_expr(const kuv_ast::JSXEmptyExpr& node);
  Res emit_jsx_spread_child(const kuv_ast::JSXSpreadChild& node);
  // The decoded text (entities already replaced), bound to its span.
  Res emit_jsx_text(const kuv_ast::JSXText& text);

  // The element printers of JSX lists.
  Res emit_with(const kuv_ast::JSXElementChild& n) { return derived().emit_jsx_element_child(n); }
  Res emit_with(const kuv_ast::JSXAttrOrSpread& n) { return derived().emit_jsx_attr_or_spread(n); }

  // ---- type annotations and type declarations (base_typescript.hpp) ----
  Res emit_ts_type_ann(const kuv_ast::TsTypeAnn& ann);
  Res emit_ts_type(const kuv_ast::TsType& type);
  Res emit_ts_keyword_type(const kuv_ast::TsKeywordType& type);
  // A keyword type's name: its source name, `Any` or `String`, or the
  // target's `keyword_type_names` entry where the target spells it its own way.
  static std::string_view keyword_type_text(kuv_ast::TsKeywordTypeKind kind);
  Res emit_ts_fn_or_constructor_type(const kuv_ast::TsFnOrConstructorType& type);
  Res emit_ts_fn_type(const kuv_ast::TsFnType& type);
  // `this` as the target's `this_keyword`.
  Res emit_ts_this_type(const kuv_ast::TsThisType& type);
  // "abstract" only where the target's `abstract_constructor_types` says so.
  Res emit_ts_constructor_type(const kuv_ast::TsConstructorType& type);
  // The type arguments print through the target's `emit_type_ref_args`.
  Res emit_ts_type_ref(const kuv_ast::TsTypeRef& type);
  Res emit_ts_type_lit(const kuv_ast::TsTypeLit& type);
  // Opened and closed by the target's `array_type_open` and `array_type_close`.
  Res emit_ts_array_type(const kuv_ast::TsArrayType& type);
  // The elements in the target's `tuple_type_format`.
  Res emit_ts_tuple_type(const kuv_ast::TsTupleType& type);
  // Opened by the target's `interface_keyword`; what it extends prints
  // through the target's `emit_interface_extends`.
  Res emit_ts_interface_decl(const kuv_ast::TsInterfaceDecl& decl);
  Res emit_ts_interface_body(const kuv_ast::TsInterfaceBody& body);
  // The members of an interface body or type literal, each ending with ";"
  // and on its own line; with the target's `comments_inside_type_bodies`, the
  // comments after each member and before the closing brace print too.
  Res emit_ts_type_element_list(const std::vector<kuv_ast::TsTypeElement>& members);
  Res emit_ts_type_param_instantiation(const kuv_ast::TsTypeParamInstantiation& inst);
  Res emit_ts_type_query(const kuv_ast::TsTypeQuery& type);
  Res emit_ts_type_query_expr(const kuv_ast::TsTypeQueryExpr& expr);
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
  Res emit_ts_type_predicate(const kuv_ast::TsTypePredicate& type);
  Res emit_ts_import_type(const kuv_ast::TsImportType& type);
  Res emit_ts_type_element(const kuv_ast::TsTypeElement& elem);
  Res emit_ts_property_signature(const kuv_ast::TsPropertySignature& sig);
  Res emit_ts_index_signature(const kuv_ast::TsIndexSignature& sig);
  Res emit_ts_type_param_decl(const kuv_ast::TsTypeParamDecl& decl);
  Res emit_ts_type_param(const kuv_ast::TsTypeParam& param);
  Res emit_ts_expr_with_type_args(const kuv_ast::TsExprWithTypeArgs& expr);
  Res emit_ts_entity_name(const kuv_ast::TsEntityName& name);
  Res emit_ts_this_type_or_ident(const kuv_ast::TsThisTypeOrIdent& node);
  Res emit_ts_module_ref(const kuv_ast::TsModuleRef& ref);
  Res emit_ts_external_module_ref(const kuv_ast::TsExternalModuleRef& ref);
  Res emit_ts_ns_body(const kuv_ast::TsNamespaceBody& body);
  // Between the target's `emit_tpl_lit_type_open` and
  // `emit_tpl_lit_type_close`, each piece and each type in "${" "}".
  Res emit_ts_tpl_lit_type(const kuv_ast::TsTplLitType& type);
  // An accessor signature up to its parameter: after its comments where the
  // target's `comments_before_accessor_signatures` says so, `word`, the key, "(".
  Res emit_accessor_signature_head(SourceSpan span, std::string_view word,
                                   const kuv_ast::Expr& key);
  // The type after ")" through the target's `emit_getter_signature_type`.
  Res emit_ts_getter_signature(const kuv_ast::TsGetterSignature& sig);
  Res emit_ts_setter_signature(const kuv_ast::TsSetterSignature& sig);
  // Opened by the target's `emit_method_signature_keyword`, closed by its
  // `emit_method_signature_type`.
  Res emit_ts_method_signature(const kuv_ast::TsMethodSignature& sig);
  // After its comments where the target's `comments_before_qualified_names`
  // says so; each name after a dot through the target's `emit_member_ident`.
  Res emit_ts_qualified_name(const kuv_ast::TsQualifiedName& name);

  // ---- `emit_with`: the element printer of each node type lists hold ----
  Res emit_with(const kuv_ast::ModuleItem& n) { return derived().emit_module_item(n); }
  Res emit_with(const kuv_ast::Stmt& n) { return derived().emit_stmt(n); }
  Res emit_with(const kuv_ast::SwitchCase& n) { return derived().emit_switch_case(n); }
  Res emit_with(const kuv_ast::TsEnumMember& n) { return derived().emit_ts_enum_member(n); }
  Res emit_with(const kuv_ast::ExportSpecifier& n) { return derived().emit_export_specifier(n); }
  Res emit_with(const kuv_ast::ExportNamedSpecifier& n) {
    return derived().emit_export_named_specifier(n);
  }
  Res emit_with(const kuv_ast::Expr& n) { return derived().emit_expr(n); }
  Res emit_with(const kuv_ast::ExprOrSpread& n) { return derived().emit_expr_or_spread(n); }
  // An array hole prints nothing.
  Res emit_with(const std::optional<kuv_ast::ExprOrSpread>& n) {
    return n ? derived().emit_expr_or_spread(*n) : Res{};
  }
  Res emit_with(const kuv_ast::PropOrSpread& n) { return derived().emit_prop_or_spread(n); }
  Res emit_with(const kuv_ast::Pat& n) { return derived().emit_pat(n); }
  Res emit_with(const std::optional<kuv_ast::Pat>& n) { return n ? derived().emit_pat(*n) : Res{}; }
  Res emit_with(const kuv_ast::ObjectPatProp& n) { return derived().emit_object_pat_prop(n); }
  Res emit_with(const kuv_ast::TsFnParam& n) { return derived().emit_ts_fn_param(n); }
  Res emit_with(const kuv_ast::ClassMember& n) { return derived().emit_class_member(n); }
  Res emit_with(const kuv_ast::Param& n) { return derived().emit_param(n); }
  Res emit_with(const kuv_ast::ParamOrTsParamProp& n) {
    return derived().emit_param_or_ts_param_prop(n);
  }
  Res emit_with(const kuv_ast::Decorator& n) { return derived().emit_decorator(n); }
  Res emit_with(const kuv_ast::TsType& n) { return derived().emit_ts_type(n); }
  Res emit_with(const kuv_ast::TsTypeParam& n) { return derived().emit_ts_type_param(n); }
  Res emit_with(const kuv_ast::TsTypeElement& n) { return derived().emit_ts_type_element(n); }
  Res emit_with(const kuv_ast::TsTupleElement& n) { return derived().emit_ts_tuple_element(n); }
  Res emit_with(const kuv_ast::TsExprWithTypeArgs& n) {
    return derived().emit_ts_expr_with_type_args(n);
  }
  Res emit_with(const kuv_ast::Decl& n) { return derived().emit_decl(n); }
  template <class T>
  Res emit_with(const kuv_ast::Box<T>& n) {
    return derived().emit_with(*n);
  }
  // Lists of selected elements hold pointers to them.
  template <class T>
  Res emit_with(const T* n) {
    return derived().emit_with(*n);
  }

  // ---- module items (base_module.hpp) ----
  Res emit_module_item(const kuv_ast::ModuleItem& item);
  Res emit_module_decl(const kuv_ast::ModuleDecl& decl);
  Res emit_module_export_name(const kuv_ast::ModuleExportName& name);
  // These print the comments before them, and before a `require`, when the
  // target's `comments_before_module_decls` says so.
  Res emit_export_default_decl(const kuv_ast::ExportDefaultDecl& decl);
  Res emit_export_default_expr(const kuv_ast::ExportDefaultExpr& decl);
  Res emit_ts_import_equals(const kuv_ast::TsImportEqualsDecl& decl);
  Res emit_ts_export_assignment(const kuv_ast::TsExportAssignment& decl);
  Res emit_ts_namespace_export(const kuv_ast::TsNamespaceExportDecl& decl);
  Res emit_module_decl_comments(BytePosition pos);
  // "from", the source and its import assertions.
  Res emit_source_clause(const kuv_ast::Str& src,
                         const std::optional<kuv_ast::Box<kuv_ast::ObjectLit>>& asserts);
  Res emit_export_all(const kuv_ast::ExportAll& decl);
  // A class through the target's `emit_exported_class`, anything else as
  // declared.
  Res emit_export_decl(const kuv_ast::ExportDecl& decl);
  // A named export after its specifiers (`braces`: in braces, else a bare
  // namespace specifier): the source clause and ";".
  Res emit_named_export_end(const kuv_ast::NamedExport& named, bool braces);

  // ---- statements, continued (base_stmt.hpp) ----
  Res emit_jump_stmt(std::string_view word, const std::optional<kuv_ast::Ident>& label,
                     SourceSpan span);

  // ---- expressions, continued (base_expr.hpp) ----
  Res emit_seq_expr(const kuv_ast::SeqExpr& expr);
  Res emit_tagged_tpl(const kuv_ast::TaggedTpl& expr);
  Res emit_yield_expr(const kuv_ast::YieldExpr& expr);
  Res emit_meta_prop_expr(const kuv_ast::MetaPropExpr& expr);
  Res emit_paren_expr(const kuv_ast::ParenExpr& expr);
  // A member access after its object: the name through the target's
  // `emit_member_ident`.
  Res emit_member_prop(const kuv_ast::MemberProp& prop);
  Res emit_super_prop_expr(const kuv_ast::SuperPropExpr& expr);
  // A call: its head, the callee, then the target's `emit_call_tail`.
  Res emit_call_expr(const kuv_ast::CallExpr& expr);
  Res emit_call_head(const kuv_ast::CallExpr& expr);
  // A binary operator and its right operand (through the target's
  // `emit_bin_right`), after the left one.
  Res emit_bin_expr_trailing(const kuv_ast::BinExpr& expr);
  // A callee; `super` takes the target's `super_call_suffix`.
  Res emit_callee(const kuv_ast::Callee& callee);
  // A `new` object, callee or tag: the callee of its own call.
  Res emit_object(const kuv_ast::Expr& obj);
  // Between the target's `array_lit_open` and `array_lit_close`.
  Res emit_array_lit(const kuv_ast::ArrayLit& expr);
  // A `new` expression up to its arguments: the callee and type arguments.
  Res emit_new_callee(const kuv_ast::NewExpr& expr);
  // `!` as the target's `non_null_operator`, `as` as its `cast_keyword`.
  Res emit_ts_non_null_expr(const kuv_ast::TsNonNullExpr& expr);
  Res emit_ts_non_null_tail(const kuv_ast::TsNonNullExpr& expr);
  Res emit_ts_as_expr(const kuv_ast::TsAsExpr& expr);
  Res emit_ts_as_tail(const kuv_ast::TsAsExpr& expr);
  // An expression in callee position: a function, arrow or class
  // expression only inside parentheses.
  Res emit_called_expr(const kuv_ast::Expr& expr);
  Res emit_ts_type_assertion(const kuv_ast::TsTypeAssertion& expr);
  Res emit_ts_const_assertion(const kuv_ast::TsConstAssertion& expr);
  Res emit_ts_instantiation(const kuv_ast::TsInstantiation& expr);
  Res emit_ts_satisfies_expr(const kuv_ast::TsSatisfiesExpr& expr);
  Res emit_ts_satisfies_tail(const kuv_ast::TsSatisfiesExpr& expr);
  Res emit_invalid(const kuv_ast::Invalid& node);

  // ---- chains of links (base_expr.hpp) ----
  // A chain of links (member accesses, calls, `!`, `as`, `satisfies`,
  // optional links) may be as long as a file: each link prints as a head,
  // its operand, then a tail, so the chain prints every head outermost
  // first, its innermost operand, then every tail, in a loop instead of one
  // native frame per link.
  // The operand a link prints between its head and tail; none for any
  // other expression.
  static const kuv_ast::Expr* chain_operand(const kuv_ast::Expr& expr);
  Res emit_chain(const kuv_ast::Expr& expr);
  // What `emit_expr` prints of `link` before its operand, and after it.
  Res emit_link_head(const kuv_ast::Expr& link);
  Res emit_link_tail(const kuv_ast::Expr& link);
  Res emit_block_stmt_or_expr(const kuv_ast::BlockStmtOrExpr& body);
  Res emit_pat_or_expr(const kuv_ast::PatOrExpr& node);
  Res emit_super(const kuv_ast::Super& node);
  Res emit_import_callee(const kuv_ast::Import& node);

  // ---- literals (base_lit.hpp) ----
  Res emit_lit(const kuv_ast::Lit& lit);
  Res emit_bool(const kuv_ast::Bool& lit);
  Res emit_big_int(const kuv_ast::BigInt& num);
  // An infinite value prints through the target's `emit_infinity`, a
  // minified one as the target's `minified_number`.
  Res emit_number(const kuv_ast::Number& num);
  // Names are the most frequent node: their printers are defined here, to be
  // inlined into the one call a name costs.
  // A name as plain text (invalid code points repaired), in backticks when
  // asked.
  Res emit_name_text(std::string_view name, bool backticks) {
    if (backticks) KUV_CODEGEN_TRY(derived().punct("`"));
    std::string repaired;
    KUV_CODEGEN_TRY(
        derived().writer->write_symbol(SourceSpan(), handle_invalid_unicodes(name, repaired)));
    if (backticks) KUV_CODEGEN_TRY(derived().punct("`"));
    return {};
  }
  // What a name prints before its text: comments, the deferred ";", the
  // position.
  Res emit_name_start(const kuv_ast::Ident& ident) {
    KUV_CODEGEN_TRY(derived().emit_leading_comments(ident.span.lo, false));
    KUV_CODEGEN_TRY(derived().writer->commit_pending_semi());
    return derived().srcmap(ident.span.lo);
  }
  // A declared name or bare reference: its text through the target's
  // `emit_ident_text`.
  Res emit_ident(const kuv_ast::Ident& ident) {
    KUV_CODEGEN_TRY(derived().emit_name_start(ident));
    return derived().emit_ident_text(ident.sym.view());
  }
  // The value quoted by the target's `quoted_string`; `plain` where every
  // backslash of the value is a character of its own.
  Res emit_str_lit(const kuv_ast::Str& str);

  // ---- functions (base_fn.hpp) ----
  Res emit_private_name(const kuv_ast::PrivateName& name);
  // "@", then the expression through the target's `emit_decorator_expr`, on
  // a line of its own.
  Res emit_decorator(const kuv_ast::Decorator& decorator);
  // A function's comments, the deferred ";" and its position.
  Res emit_fn_start(const kuv_ast::Function& fn);

 protected:
  // The non-generic steps of `emit_list`.
  Res list_empty(ListFormat format);
  Res list_open(ListFormat format);
  Res list_separator(ListFormat format);
  Res list_after_element(SourceSpan elem, ListFormat format);
  Res list_close(SourceSpan parent, ListFormat format);

  // The links of the chains being printed, innermost chains last: a chain
  // printed inside another's operand or tail stacks its links above those
  // of the outer one.
  std::vector<const kuv_ast::Expr*> chain_links_;
  // How many links are being printed by recursion, and how many may be
  // before a chain prints the rest of its links in a loop.
  uint32_t link_depth_ = 0;
  static constexpr uint32_t kChainLoopDepth = 64;
};

// The list printer: absent and empty lists, then the opening, each element
// after its separator (with its trailing comments on a single-line list),
// the trailing comma and the closing. It writes no brackets.
template <class Derived>
template <class T>
Res EmitterBase<Derived>::emit_list(SourceSpan parent, const std::vector<T>* list,
                                    ListFormat format) {
  if (list == nullptr || list->empty()) {
    if (list == nullptr && format.intersects(ListFormat::SkipIfAbsent)) return {};
    return list_empty(format);
  }
  KUV_CODEGEN_TRY(list_open(format));
  bool first = true;
  for (const T& elem : *list) {
    if (!first) KUV_CODEGEN_TRY(list_separator(format));
    first = false;
    KUV_CODEGEN_TRY(derived().emit_with(elem));
    KUV_CODEGEN_TRY(list_after_element(span_of(elem), format));
  }
  return list_close(parent, format);
}

}  // namespace kuv_codegen
