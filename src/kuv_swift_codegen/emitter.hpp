// The Swift printer: turns a dialect module (after the Swift passes) into
// Swift source text.
//
// How the pieces fit:
//   - writer.hpp: `WriteSwift`, the one channel all text goes through, and
//     `SwiftWriter`, which fills a buffer, indents, and records source
//     positions (line, UTF-16 column) for the source map.
//   - helpers.hpp: pure functions (Swift string quoting, template text,
//     number text, the keyword test); the spacing tests are shared with the
//     Kotlin printer (kuv_codegen/codegen.hpp).
//   - `Emitter` (this header): walks the tree and says everything through its
//     writer. It derives from `kuv_codegen::EmitterBase`, which prints every
//     form both targets write alike (comments, the list printer, most
//     statements); this class adds what only this target writes. Its
//     operations are grouped by the kind of node they print, one source file
//     per group:
//       module.cpp      construction, top-level items
//       stmt.cpp        statements
//       decl.cpp        enum member values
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
// Errors: every operation returns `Res` (success or a `kuv_common::Error`) and stops
// at the first failure, passing it up unchanged (`KUV_CODEGEN_TRY`); nothing
// written is taken back. Internal failures carry a message starting "failed
// to handle: " and naming the form (namespace declarations,
// `export default from`).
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
#include "kuv_swift_codegen/helpers.hpp"
#include "kuv_swift_codegen/writer.hpp"

namespace kuv_swift_codegen {

using kuv_ast::ListFormat;

// The printer's settings (the drivers pass the defaults).
using Config = kuv_codegen::PrinterConfig;

// A form the Swift printer does not write: "failed to handle: not
// implemented: <what>".
std::unexpected<kuv_common::Error> not_implemented(std::string_view what);

class Emitter : public kuv_codegen::EmitterBase<Emitter> {
 public:
  Emitter(Config config, std::shared_ptr<kuv_common::SourceRegistry> source_registry,
          std::shared_ptr<kuv_common::CommentStore> comments, std::unique_ptr<WriteSwift> writer);

  std::unique_ptr<WriteSwift> writer;

  // How this target spells the forms the shared printers write.
  static constexpr kuv_codegen::TargetSpelling kSpelling{
      .bare_close_without_trailing_new_line = true,
      .do_while_keyword = "repeat",  // Swift's `do` opens a block
      .try_keyword = "do",
      .cast_keyword = "as!",
      .array_type_open = "[",
      .array_type_close = "]",
      .tuple_type_format = kuv_codegen::kTsCommaList | ListFormat::IndentItems,
      .this_keyword = "self",
      .interface_keyword = "protocol",
      .keyword_type_names = {.number = "NSNumber",
                             .boolean = "Bool",
                             .void_type = "Void",
                             .null = "nil"},
      .super_call_suffix = ".init",
      .comments_before_accessor_signatures = false,
      .constructor_keyword = "init",
      .abstract_constructor_types = false,
      .comments_inside_type_bodies = false,
  };

  // State flags (see the header comment).
  bool decorator_object_arg = false;  // a decorator call whose first argument is an object literal
  bool in_setter = false;             // the function tail of a property setter
  bool bare_params = false;           // parameters without label and type (a setter's)
  bool in_call_args = false;          // the arguments of a call or `new`
  bool in_type_alias_class = false;   // the class carries the decorator `TypeAlias`
  bool escaping_param = false;        // the parameter carries the decorator `escaping`

  // The printers every target writes its own way (kuv_codegen/target_printers.def);
  // what this target adds follows, by file.
#define KUV_TARGET_PRINTER(name, signature) std::type_identity_t<signature> name;
#include "kuv_codegen/target_printers.def"
#undef KUV_TARGET_PRINTER

  // ---- core and module items (module.cpp) ----
  // A class's decorators; the `TypeAlias` marker turns `in_type_alias_class`
  // on instead of printing.
  Res emit_class_decorators(const std::vector<kuv_ast::Decorator>& decorators);
  // An exported class: its decorators, then the class.
  Res emit_exported_class(const kuv_ast::ClassDecl& cls);

  // ---- declarations (decl.cpp) ----
  Res emit_fn_keyword(const kuv_ast::Function& /*fn*/) { return keyword("func"); }
  Res emit_enum_head(const kuv_ast::TsEnumDecl& decl) { return emit_ident(decl.id); }

  // ---- expressions (expr.cpp) ----
  // A binary operator's right operand.
  Res emit_bin_right(const kuv_ast::Expr& right, kuv_ast::BinaryOp /*op*/) {
    return emit_expr(right);
  }
  Res emit_arrow_params(const kuv_ast::ArrowExpr& expr);
  Res emit_opt_call(const kuv_ast::OptCall& call, SourceSpan chain_span);
  Res emit_opt_call_tail(const kuv_ast::OptCall& call, SourceSpan chain_span);

  // ---- identifiers and literals (lit.cpp) ----
  // A declared name or bare reference: a Swift keyword goes in backticks.
  Res emit_ident_text(std::string_view name) {
    if (name == "AnyEquatable") return punct("any Equatable");
    return emit_name_text(name, is_swift_keyword(name));
  }
  // A name after "." or an attribute's name (Swift takes keywords there as
  // they are).
  Res emit_member_ident(const kuv_ast::Ident& ident);
  // A key between double quotes (dictionary entries, object patterns).
  Res emit_quoted_key(const kuv_ast::PropName& key);

  // ---- object literals (object.cpp) ----
  // Whether an entry's value follows "=" rather than ":".
  bool entry_value_after_equals() const { return decorator_object_arg; }
  Res emit_method_prop_head(const kuv_ast::Function& fn) {
    return fn.is_generator ? punct("*") : Res{};
  }

  // ---- patterns (pat.cpp) ----
  // What stands between a binding's ":" and its type: "@escaping " for a
  // parameter that carries the decorator `escaping`.
  Res emit_binding_type_gap();
  // Where a destructured property's comments and position are taken.
  static BytePosition pat_prop_start(SourceSpan key, SourceSpan value) {
    return std::min(key.lo, value.lo);
  }
  Res emit_pat_prop_key(const kuv_ast::PropName& key) { return emit_quoted_key(key); }

  // ---- classes and members (class.cpp) ----
  // The body of a constructor or initializer block.
  Res emit_member_body(const kuv_ast::BlockStmt& body) { return emit_block_stmt(body); }
  // A superclass's type arguments, after the comments before them.
  Res emit_superclass_type_args(const kuv_ast::TsTypeParamInstantiation& args) {
    KUV_CODEGEN_TRY(emit_leading_comments(args.span.lo, false));
    return emit_type_ref_args(args);
  }
  // The protocols a class conforms to, after its superclass.
  Res emit_implements(const kuv_ast::Class& cls) { return emit_heritage_list(cls.implements); }
  // The conformances after the superclass: ", "-separated, no brackets.
  Res emit_heritage_list(const std::vector<kuv_ast::TsExprWithTypeArgs>& list);

  // ---- JSX, kept in its own syntax (base_jsx.hpp) ----
  // A name in JSX is written as named: JSX syntax has no backquoted names.
  Res emit_jsx_ident(const kuv_ast::Ident& ident) { return emit_member_ident(ident); }

  // ---- type annotations and type declarations (typescript.cpp) ----
  // A template literal type is a multi-line string, closed at column 0.
  Res emit_tpl_lit_type_open();
  Res emit_tpl_lit_type_close();
  // A getter signature's type after ":", without the comments before it.
  Res emit_getter_signature_type(const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann);
  Res emit_method_signature_keyword() { return writer->write_str("func"); }
  // A method signature's return type after "->".
  Res emit_method_signature_type(const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann);

  // ---- what the shared printers ask of this target ----
  // Whether patterns print without their types: a setter's parameters.
  bool pattern_types_omitted() const { return bare_params; }
  // The type arguments of a type reference, without the comments before them.
  Res emit_type_ref_args(const kuv_ast::TsTypeParamInstantiation& args) {
    KUV_CODEGEN_TRY(punct("<"));
    KUV_CODEGEN_TRY(emit_list(args.span, args.params, kuv_codegen::kTypeArgsFormat));
    return punct(">");
  }
  // An infinite number literal.
  Res emit_infinity(const kuv_ast::Number& num) {
    if (num.value < 0) KUV_CODEGEN_TRY(writer->write_str_lit(num.span, "-"));
    return writer->write_str_lit(num.span, "Infinity");
  }
  // A number's shortest text.
  static std::string minified_number(double value) { return minify_number(value); }
  // What an interface extends, after "extends".
  Res emit_interface_extends(const kuv_ast::TsInterfaceDecl& decl) {
    return emit_heritage_list(decl.extends);
  }
  // An expression where a value stands (an initializer, an operand of
  // "return" or "throw"): as any expression.
  Res emit_value_expr(const kuv_ast::Expr& expr) { return emit_expr(expr); }
  // The word that declares a variable of any kind (var, let, const).
  static constexpr std::string_view var_keyword([[maybe_unused]] kuv_ast::VarDeclKind kind) {
    return "var";
  }
};

// Prints one module the way the compiler's print step drives the emitter:
// each item as a module item, then the trailing comments at the module's end
// (an empty module records its start position).
Res print_module(Emitter& emitter, const kuv_ast::Module& module);

}  // namespace kuv_swift_codegen

extern template class kuv_codegen::EmitterBase<kuv_swift_codegen::Emitter>;
