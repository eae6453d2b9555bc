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
//       decl.cpp        the function keyword and enums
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
// Errors: every operation returns `Res` (success or a `kuv_common::Error`) and stops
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

#include <algorithm>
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
std::unexpected<kuv_common::Error> not_implemented(std::string_view what);

class Emitter : public kuv_codegen::EmitterBase<Emitter> {
 public:
  Emitter(Config config, std::shared_ptr<kuv_common::SourceRegistry> source_registry,
          std::shared_ptr<kuv_common::CommentStore> comments, std::unique_ptr<WriteKotlin> writer);

  std::unique_ptr<WriteKotlin> writer;

  // How this target spells the forms the shared printers write.
  static constexpr kuv_codegen::TargetSpelling kSpelling{
      .non_null_operator = "!!",
      .comments_before_module_decls = false,
      .array_type_open = "MutableList<",
      .array_type_close = ">",
      .keyword_type_names = {.unknown = "*",
                             .number = "Number",
                             .boolean = "Boolean",
                             .void_type = "Unit"},
      .type_params_before_fn_name = true,
      .comments_before_param_prop_pattern = false,
      .comments_before_qualified_names = false,
      .array_lit_open = "mutableListOf(",
      .array_lit_close = ")",
  };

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

  // The printers every target writes its own way (kuv_codegen/target_printers.def);
  // what this target adds follows, by file.
#define KUV_TARGET_PRINTER(name, signature) std::type_identity_t<signature> name;
#include "kuv_codegen/target_printers.def"
#undef KUV_TARGET_PRINTER

  // ---- module items (module.cpp) ----
  // An exported class: its decorators (none for a `TypeAlias` class), then
  // the class.
  Res emit_exported_class(const kuv_ast::ClassDecl& cls);

  // ---- statements (stmt.cpp) ----
  // An expression where an if-expression may print its branches with ";":
  // a whole initializer, an expression statement, a return value, the right
  // side of an assignment. Elsewhere `emit_expr` prints it without.
  Res emit_value_expr(const kuv_ast::Expr& expr);

  // ---- declarations (decl.cpp) ----
  // "suspend" for an async function, then "fun".
  Res emit_fn_keyword(const kuv_ast::Function& fn);
  // "class", the name and the enum interface its values implement.
  Res emit_enum_head(const kuv_ast::TsEnumDecl& decl);

  // ---- expressions (expr.cpp) ----
  // A binary operator's right operand.
  Res emit_bin_right(const kuv_ast::Expr& right, kuv_ast::BinaryOp op);
  Res emit_opt_call(const kuv_ast::OptCall& call);
  Res emit_opt_call_tail(const kuv_ast::OptCall& call);

  // ---- identifiers and literals (lit.cpp) ----
  // A leading "$" would start a template, and Kotlin's hard keywords cannot
  // be names: both are written in backticks.
  Res emit_ident_text(std::string_view name) {
    return emit_name_text(name, name.starts_with('$') || is_kotlin_hard_keyword(name));
  }
  // A name after "." (a member, a qualified type name): as any identifier.
  Res emit_member_ident(const kuv_ast::Ident& ident) { return emit_ident(ident); }

  // ---- object literals (object.cpp) ----
  // Whether an entry's value follows "=" rather than ":".
  bool entry_value_after_equals() const {
    return decorator_call_object_args || in_object_lit_props;
  }
  // A method's "suspend", "*" and type parameters, before its key.
  Res emit_method_prop_head(const kuv_ast::Function& fn);

  // ---- patterns (pat.cpp) ----
  // What stands between a binding's ":" and its type.
  Res emit_binding_type_gap() { return formatting_space(); }
  // Where a destructured property's comments and position are taken.
  static BytePosition pat_prop_start(SourceSpan key, SourceSpan value) {
    return std::min(key.lo, value.hi);
  }
  Res emit_pat_prop_key(const kuv_ast::PropName& key) { return emit_prop_name(key); }

  // ---- classes and members (class.cpp) ----
  // The body of a constructor or initializer block: never an async body.
  Res emit_member_body(const kuv_ast::BlockStmt& body);
  Res emit_superclass_type_args(const kuv_ast::TsTypeParamInstantiation& args) {
    return emit_ts_type_param_instantiation(args);
  }
  // The interfaces a class implements, after its superclass.
  Res emit_implements(const kuv_ast::Class& cls);

  // ---- functions, parameters and decorators (fn.cpp) ----
  // The decorators of a parameter or private property, each on its own line.
  Res emit_decorator_list(const std::vector<kuv_ast::Decorator>& decorators);
  // A function body, with `in_async_body` set to `is_async` while it prints
  // and restored after, so a function nested in an async one keeps its own.
  Res emit_fn_body(const kuv_ast::BlockStmt& body, bool is_async);

  // ---- JSX, kept in its own syntax (base_jsx.hpp) ----
  // A name in JSX: as any identifier.
  Res emit_jsx_ident(const kuv_ast::Ident& ident) { return emit_ident(ident); }

  // ---- type annotations and type declarations (typescript.cpp) ----
  // A template literal type is a raw string.
  Res emit_tpl_lit_type_open() { return punct("\"\"\""); }
  Res emit_tpl_lit_type_close() { return punct("\"\"\""); }
  Res emit_getter_signature_type(const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann) {
    return type_ann_suffix(*this, type_ann);
  }
  Res emit_method_signature_keyword() { return keyword("fun"); }
  Res emit_method_signature_type(const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann) {
    return type_ann_suffix(*this, type_ann);
  }

  // ---- what the shared printers ask of this target ----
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
