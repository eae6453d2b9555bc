/*
 * Prints a module item by item, with the import, export-list and exported-class forms written
 * here. The printing methods record source positions around the text they write and pass any
 * failure up through their result. One piece of state crosses method borders:
 * `emit_class_decorators` may turn on `in_type_alias_class`, the class body is printed under it,
 * and `emit_exported_class` turns it off again, so these steps must keep their order.
 */
#include <string>

#include "kuv_codegen/import_source.hpp"
#include "kuv_swift_codegen/emitter.hpp"

// The emitter's core: construction, the list printer and the top-level
// module items (imports and exports).
namespace kuv_swift_codegen {

// Gives back an error value rather than throwing, so a printing method can return it directly as
// its own result.
std::unexpected<kuv_common::Error> not_implemented(std::string_view what) {
  return kuv_common::fail("failed to handle: not implemented: " + std::string(what));
}

// The emitter takes sole ownership of the writer. Inside the constructor `writer` names the
// parameter, which is empty once moved from. `comments` may be null, and code that uses it
// directly tests for that.
Emitter::Emitter(Config config, std::shared_ptr<kuv_common::SourceRegistry> source_registry,
                 std::shared_ptr<kuv_common::CommentStore> comments,
                 std::unique_ptr<WriteSwift> writer)
    : EmitterBase(std::move(config), std::move(source_registry), std::move(comments)),
      writer(std::move(writer)) {}

// ---- module items ----

// Every import comes out as "import", the module name as bare text and ";":
// local and imported names are Swift's business, not the module's.
Res Emitter::emit_import(const kuv_ast::ImportDecl& import) {
  KUV_CODEGEN_TRY(emit_leading_comments(import.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(import.span.lo));
  bool has_default = false;
  bool has_named = false;
  // A namespace import or an import without specifiers sets neither flag.
  for (const auto& specifier : import.specifiers) {
    if (std::holds_alternative<kuv_ast::ImportDefaultSpecifier>(specifier)) {
      has_default = true;
    } else if (std::holds_alternative<kuv_ast::ImportNamedSpecifier>(specifier)) {
      has_named = true;
    }
  }
  const std::string_view source = import.src->value.view();
  KUV_CODEGEN_TRY(keyword("import"));
  KUV_CODEGEN_TRY(space());
  // A default specifier takes precedence over named ones: `import A, { b } from "M"` goes this
  // way, passes the source's span along with the name and gets no extra line break.
  if (has_default) {
    KUV_CODEGEN_TRY(writer->write_str_lit(import.src->span, source));
    KUV_CODEGEN_TRY(writer->write_semi(std::nullopt));
  } else {
    KUV_CODEGEN_TRY(writer->write_str(source));
    KUV_CODEGEN_TRY(writer->write_semi(std::nullopt));
    if (has_named) KUV_CODEGEN_TRY(writer->write_line());
  }
  return srcmap(import.span.hi);
}

namespace {

// Matches the bare identifier only. `@TypeAlias()` is a call expression and is printed like an
// ordinary decorator.
bool is_type_alias_decorator(const kuv_ast::Decorator& decorator) {
  const auto* ident = std::get_if<kuv_ast::Ident>(&*decorator.expr);
  return ident != nullptr && ident->sym.view() == "TypeAlias";
}

}  // namespace

// Prints a class's decorators (the `TypeAlias` marker turns the class's
// type-alias mode on instead); true when the marker was among them.
Res Emitter::emit_class_decorators(const std::vector<kuv_ast::Decorator>& decorators) {
  for (const auto& decorator : decorators) {
    if (is_type_alias_decorator(decorator)) {
      // The marker leaves no text of its own. The flag is not reset here, so the caller has to
      // clear it after the class.
      in_type_alias_class = true;
    } else {
      KUV_CODEGEN_TRY(emit_decorator(decorator));
    }
  }
  // Carries success only; whether the marker was present is read from `in_type_alias_class`.
  return {};
}

Res Emitter::emit_exported_class(const kuv_ast::ClassDecl& cls) {
  KUV_CODEGEN_TRY(emit_class_decorators(cls.class_->decorators));
  KUV_CODEGEN_TRY(emit_class_decl_inner(cls, true));
  // Cleared with or without a marker, so that the next class does not inherit the mode.
  in_type_alias_class = false;
  return {};
}

Res Emitter::emit_named_export(const kuv_ast::NamedExport& named) {
  KUV_CODEGEN_TRY(emit_leading_comments(named.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(named.span.lo));
  // The namespace specifier stands outside the braces, so it is separated from the rest first: `*
  // as ns, { a, b }`.
  std::vector<const kuv_ast::ExportSpecifier*> named_specs;
  const kuv_ast::ExportSpecifier* namespace_spec = nullptr;
  for (const auto& specifier : named.specifiers) {
    if (std::holds_alternative<kuv_ast::ExportNamespaceSpecifier>(specifier)) {
      if (namespace_spec == nullptr) namespace_spec = &specifier;
    } else {
      named_specs.push_back(&specifier);
    }
  }
  if (namespace_spec != nullptr) {
    KUV_CODEGEN_TRY(emit_export_specifier(*namespace_spec));
    if (!named_specs.empty()) {
      KUV_CODEGEN_TRY(punct(","));
      KUV_CODEGEN_TRY(formatting_space());
    }
  }
  // An empty export still prints its braces; only a lone `* as ns` goes without. The closing step
  // is told which form was written.
  const bool braces = namespace_spec == nullptr || !named_specs.empty();
  if (braces) {
    KUV_CODEGEN_TRY(punct("{"));
    KUV_CODEGEN_TRY(emit_list(named.span, named_specs,
                              ListFormat::CommaSeparated | ListFormat::TrailingCommaIfPresent |
                                  ListFormat::PadInsideBrackets | ListFormat::SpaceBetweenItems));
    KUV_CODEGEN_TRY(punct("}"));
  }
  return emit_named_export_end(named, braces);
}

Res Emitter::emit_export_named_specifier(const kuv_ast::ExportNamedSpecifier& specifier) {
  KUV_CODEGEN_TRY(emit_leading_comments(specifier.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(specifier.span.lo));
  KUV_CODEGEN_TRY(emit_module_export_name(specifier.orig));
  // `a as b` has an exported name; a plain `a` ends after the original one.
  if (specifier.exported) {
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(keyword("as"));
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(emit_module_export_name(*specifier.exported));
  }
  return srcmap(specifier.span.hi);
}

Res Emitter::emit_export_specifier(const kuv_ast::ExportSpecifier& specifier) {
  if (const auto* named = std::get_if<kuv_ast::ExportNamedSpecifier>(&specifier)) {
    return emit_export_named_specifier(*named);
  }
  if (const auto* ns = std::get_if<kuv_ast::ExportNamespaceSpecifier>(&specifier)) {
    KUV_CODEGEN_TRY(emit_leading_comments(ns->span.lo, false));
    KUV_CODEGEN_TRY(srcmap(ns->span.lo));
    KUV_CODEGEN_TRY(punct("*"));
    // `*` and `as` cannot run together into one word, so this gap is layout only, unlike the one
    // after the keyword.
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(keyword("as"));
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(emit_module_export_name(ns->name));
    return srcmap(ns->span.hi);
  }
  // The remaining kind of specifier ends in an error instead of text.
  return not_implemented("codegen of `export default from 'foo';`");
}

Res print_module(Emitter& e, const kuv_ast::Module& module) {
  // With no items nothing else would record a position, so the module's start is mapped here.
  if (module.body.empty()) KUV_CODEGEN_TRY(e.srcmap(module.span.lo));
  for (const auto& item : module.body) KUV_CODEGEN_TRY(e.emit_module_item(item));
  // Comments at the very end have no following item to lead, so they are written from the module's
  // end position.
  return e.emit_trailing_comments_of_pos(module.span.hi, true);
}

}  // namespace kuv_swift_codegen
