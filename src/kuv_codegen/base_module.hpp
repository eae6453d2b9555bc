// Module-item printers both targets share.
#pragma once

#include <type_traits>
#include <variant>

#include "kuv_codegen/emitter_base.hpp"
#include "kuv_codegen/import_source.hpp"

namespace kuv_codegen {

// Prints one item of a module. A statement goes to emit_stmt; a declaration goes to
// emit_module_decl, which picks the printer by kind, after a check of the source string for
// imports and re-exports. The export printers share emit_source_clause for the `from` part, and
// emit_named_export_end finishes a named export. Several export printers write no `export` word
// themselves and start with what comes after it.
template <class Derived>
Res EmitterBase<Derived>::emit_module_item(const kuv_ast::ModuleItem& item) {
  const SourceSpan span = item.span();
  KUV_CODEGEN_TRY(derived().emit_leading_comments(span.lo, false));
  if (const auto* stmt = std::get_if<kuv_ast::Stmt>(&item)) {
    KUV_CODEGEN_TRY(derived().emit_stmt(*stmt));
    return derived().emit_trailing_comments_of_pos(span.hi, true);
  }
  const auto& decl = std::get<kuv_ast::ModuleDecl>(item);
  const SourceSpan decl_span = decl.span();
  KUV_CODEGEN_TRY(derived().emit_leading_comments(decl_span.lo, false));
  KUV_CODEGEN_TRY(derived().emit_module_decl(decl));
  // Comments that trail the declaration go out before the line break, so they stay on its line;
  // those at the end of the item are asked for after it. The statement path above adds no break of
  // its own.
  KUV_CODEGEN_TRY(derived().emit_trailing_comments_of_pos(decl_span.hi, true));
  KUV_CODEGEN_TRY(derived().formatting_line());
  return derived().emit_trailing_comments_of_pos(span.hi, true);
}

template <class Derived>
Res EmitterBase<Derived>::emit_module_decl(const kuv_ast::ModuleDecl& decl) {
  return std::visit(
      [&](const auto& d) -> Res {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, kuv_ast::ImportDecl>) {
          // Both printers write module sources bare: one that could end the
          // line or open a literal is refused before anything of its line is
          // (re-export sources below too).
          KUV_CODEGEN_TRY(kuv_codegen::check_import_source("the import source", d.src->value.view(),
                                                           source_registry.get(), d.src->span.lo));
          return derived().emit_import(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportDecl>) {
          return derived().emit_export_decl(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::NamedExport>) {
          // The source is optional: `export { a }` has none to check, `export { a } from "m"`
          // does.
          if (d.src) {
            KUV_CODEGEN_TRY(kuv_codegen::check_import_source(
                "the re-export source", (*d.src)->value.view(), source_registry.get(),
                (*d.src)->span.lo));
          }
          return derived().emit_named_export(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportDefaultDecl>) {
          return derived().emit_export_default_decl(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportDefaultExpr>) {
          return derived().emit_export_default_expr(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportAll>) {
          KUV_CODEGEN_TRY(kuv_codegen::check_import_source(
              "the re-export source", d.src->value.view(), source_registry.get(), d.src->span.lo));
          return derived().emit_export_all(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::TsImportEqualsDecl>>) {
          return derived().emit_ts_import_equals(*d);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsExportAssignment>) {
          return derived().emit_ts_export_assignment(d);
        } else {
          return derived().emit_ts_namespace_export(d);
        }
      },
      decl.base());
}

// An export name can be a string, as in `export { a as "b-c" }`, and is then printed as a string
// literal.
template <class Derived>
Res EmitterBase<Derived>::emit_module_export_name(const kuv_ast::ModuleExportName& name) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&name)) return derived().emit_ident(*ident);
  return derived().emit_str_lit(std::get<kuv_ast::Str>(name));
}

// Prints the comments in front of a declaration for targets whose kSpelling asks for it, and
// nothing for the others; the choice is made at compile time. When the declaration comes through
// emit_module_item, comments at its start have already been asked for there.
template <class Derived>
Res EmitterBase<Derived>::emit_module_decl_comments(BytePosition pos) {
  if constexpr (Derived::kSpelling.comments_before_module_decls) {
    return derived().emit_leading_comments(pos, false);
  } else {
    return {};
  }
}

// Writes the class, function or interface between two position marks. The words `export default`
// are not written in here, so the output starts with the declaration itself.
template <class Derived>
Res EmitterBase<Derived>::emit_export_default_decl(const kuv_ast::ExportDefaultDecl& decl) {
  KUV_CODEGEN_TRY(emit_module_decl_comments(decl.span.lo));
  KUV_CODEGEN_TRY(derived().srcmap(decl.span.lo));
  if (const auto* cls = std::get_if<kuv_ast::ClassExpr>(&decl.decl)) {
    KUV_CODEGEN_TRY(derived().emit_class_expr(*cls));
  } else if (const auto* fn = std::get_if<kuv_ast::FnExpr>(&decl.decl)) {
    KUV_CODEGEN_TRY(derived().emit_fn_expr(*fn));
  } else {
    KUV_CODEGEN_TRY(derived().emit_ts_interface_decl(
        *std::get<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(decl.decl)));
  }
  return derived().srcmap(decl.span.hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_export_default_expr(const kuv_ast::ExportDefaultExpr& decl) {
  KUV_CODEGEN_TRY(derived().srcmap(decl.span.lo));
  // A value that begins with a letter or digit would fuse with a word before it, as in `defaultx`.
  // One that begins with a bracket, such as `[1]`, needs only the blank that layout wants.
  KUV_CODEGEN_TRY(starts_with_alpha_num(*decl.expr) ? derived().space()
                                                    : derived().formatting_space());
  KUV_CODEGEN_TRY(derived().emit_expr(*decl.expr));
  return derived().srcmap(decl.span.hi);
}

// Prints `import a = require("m")` or `import a = b.c`, with `export` and `type` added when their
// flags are set. The blanks between words are required ones, as `importtype` would be a single
// name; those around `=` are left to the layout.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_import_equals(const kuv_ast::TsImportEqualsDecl& decl) {
  KUV_CODEGEN_TRY(emit_module_decl_comments(decl.span.lo));
  if (decl.is_export) {
    KUV_CODEGEN_TRY(derived().keyword("export"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().keyword("import"));
  KUV_CODEGEN_TRY(derived().space());
  if (decl.is_type_only) {
    KUV_CODEGEN_TRY(derived().keyword("type"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().emit_ident(decl.id));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("="));
  KUV_CODEGEN_TRY(derived().formatting_space());
  if (const auto* external = std::get_if<kuv_ast::TsExternalModuleRef>(&decl.module_ref)) {
    KUV_CODEGEN_TRY(emit_module_decl_comments(external->span.lo));
    KUV_CODEGEN_TRY(derived().keyword("require"));
    KUV_CODEGEN_TRY(derived().punct("("));
    KUV_CODEGEN_TRY(derived().emit_str_lit(external->expr));
    return derived().punct(")");
  }
  return derived().emit_ts_entity_name(std::get<kuv_ast::TsEntityName>(decl.module_ref));
}

// The `=` cannot fuse with the word before it, so both blanks are left to the layout and
// `export=a` is still valid.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_export_assignment(const kuv_ast::TsExportAssignment& decl) {
  KUV_CODEGEN_TRY(emit_module_decl_comments(decl.span.lo));
  KUV_CODEGEN_TRY(derived().keyword("export"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("="));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_expr(*decl.expr);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_namespace_export(const kuv_ast::TsNamespaceExportDecl& decl) {
  KUV_CODEGEN_TRY(emit_module_decl_comments(decl.span.lo));
  KUV_CODEGEN_TRY(derived().keyword("export"));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().punct("="));
  KUV_CODEGEN_TRY(derived().space());
  return derived().emit_ident(decl.id);
}

// Prints the shared ending `from "m"`, plus `assert` and its object when there is one. The caller
// must have written the gap in front of `from`, as emit_export_all and emit_named_export_end do.
template <class Derived>
Res EmitterBase<Derived>::emit_source_clause(
    const kuv_ast::Str& src, const std::optional<kuv_ast::Box<kuv_ast::ObjectLit>>& asserts) {
  KUV_CODEGEN_TRY(derived().keyword("from"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().emit_str_lit(src));
  if (!asserts) return {};
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().keyword("assert"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_object_lit(**asserts);
}

template <class Derived>
Res EmitterBase<Derived>::emit_export_all(const kuv_ast::ExportAll& decl) {
  KUV_CODEGEN_TRY(derived().emit_module_decl_comments(decl.span.lo));
  KUV_CODEGEN_TRY(derived().srcmap(decl.span.lo));
  KUV_CODEGEN_TRY(derived().punct("*"));
  // A star needs no blank before `from`: `*from` still reads as two tokens.
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().emit_source_clause(*decl.src, decl.asserts));
  KUV_CODEGEN_TRY(derived().writer->write_semi(std::nullopt));
  return derived().srcmap(decl.span.hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_export_decl(const kuv_ast::ExportDecl& decl) {
  KUV_CODEGEN_TRY(derived().srcmap(decl.span.lo));
  // An exported class goes to a hook of its own in the target; other declarations take the general
  // emit_decl path.
  if (const auto* cls = std::get_if<kuv_ast::ClassDecl>(&decl.decl)) {
    KUV_CODEGEN_TRY(derived().emit_exported_class(*cls));
  } else {
    KUV_CODEGEN_TRY(derived().emit_decl(decl.decl));
  }
  return derived().srcmap(decl.span.hi);
}

// Finishes a named export whose names the caller has already printed. The end position is marked
// last, after the semicolon.
template <class Derived>
Res EmitterBase<Derived>::emit_named_export_end(const kuv_ast::NamedExport& named, bool braces) {
  if (named.src) {
    // After `}` the word `from` can follow directly, as in `{a}from`. Without braces the text can
    // end in a name, and `* as ns` with no required blank would run on as `nsfrom`.
    KUV_CODEGEN_TRY(braces ? derived().formatting_space() : derived().space());
    KUV_CODEGEN_TRY(derived().emit_source_clause(**named.src, named.asserts));
  }
  KUV_CODEGEN_TRY(derived().writer->write_semi(std::nullopt));
  return derived().srcmap(named.span.hi);
}

}  // namespace kuv_codegen
