/*
 * Turns a parsed module into Kotlin text by passing each piece to the emitter's writer in output
 * order. `print_module` drives the run: leading comments, the package line, the body items, then
 * trailing comments and the last semicolon. Imports and exports record the start position of their
 * source span before their text, and imports record the end after it. A failed step returns its
 * error at once through `KUV_CODEGEN_TRY`, so text written before it stays in the output.
 */
#include <string>

#include "kuv_codegen/import_source.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"

// The emitter's core: construction, the list printer and the top-level
// module items (imports and exports).
namespace kuv_kotlin_codegen {

// Callers return this directly where a `Res` is expected, which ends the printing with an error
// such as "not implemented: emit_ts_ns_decl".
std::unexpected<kuv_common::Error> not_implemented(std::string_view what) {
  return kuv_common::fail("not implemented: " + std::string(what));
}

// Takes ownership of the writer. In `writer(std::move(writer))` the outer name is the member and
// the inner one the parameter. The parameter still hides the member in the constructor's body, so
// code added there would see a null pointer unless it says `this->writer`.
Emitter::Emitter(Config config, std::shared_ptr<kuv_common::SourceRegistry> source_registry,
                 std::shared_ptr<kuv_common::CommentStore> comments,
                 std::unique_ptr<WriteKotlin> writer)
    : EmitterBase(std::move(config), std::move(source_registry), std::move(comments)),
      writer(std::move(writer)) {}

// ---- module items ----

namespace {

// The last dotted segment of an import source such as "p.q.Foo".
std::string_view last_segment(std::string_view path) {
  const size_t dot = path.rfind('.');
  // In "p.q.Foo" the last dot is at 3, so the text from 4 on, "Foo", is returned. A path without a
  // dot is its own last segment.
  return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

// A name written as plain text: in backticks when Kotlin reserves it.
Res write_name(Emitter& e, std::string_view name) {
  // Importing `in` from "p.q" therefore ends in a backticked `in`, since the bare keyword would
  // not parse as a name.
  if (!is_kotlin_hard_keyword(name)) return e.writer->write_str(name);
  KUV_CODEGEN_TRY(e.writer->write_str("`"));
  KUV_CODEGEN_TRY(e.writer->write_str(name));
  return e.writer->write_str("`");
}

}  // namespace

// Looks through the specifiers first, because the form of the output depends on which kinds are
// present. A default specifier imports the source path itself, named specifiers import members
// below that path, and an import with neither prints the path alone.
Res Emitter::emit_import(const kuv_ast::ImportDecl& import) {
  KUV_CODEGEN_TRY(srcmap(import.span.lo));
  const std::string_view source = import.src->value.view();
  const kuv_ast::ImportDefaultSpecifier* default_specifier = nullptr;
  bool named = false;
  for (const auto& specifier : import.specifiers) {
    if (const auto* d = std::get_if<kuv_ast::ImportDefaultSpecifier>(&specifier)) {
      if (default_specifier == nullptr) default_specifier = d;
    } else if (std::holds_alternative<kuv_ast::ImportNamedSpecifier>(specifier)) {
      named = true;
    }
  }
  if (default_specifier != nullptr) {
    KUV_CODEGEN_TRY(keyword("import"));
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(writer->write_str_lit(import.src->span, source));
    // The alias is needed unless the local name is the imported one.
    if (last_segment(source) != default_specifier->local.sym.view()) {
      KUV_CODEGEN_TRY(space());
      KUV_CODEGEN_TRY(keyword("as"));
      KUV_CODEGEN_TRY(space());
      KUV_CODEGEN_TRY(emit_ident(default_specifier->local));
    }
    KUV_CODEGEN_TRY(writer->write_semi(std::nullopt));
  } else if (named) {
    // Kotlin has no braced import list, so each named specifier becomes an import line of its own:
    // `{ a, b as c }` from "p.q" gives `import p.q.a` and `import p.q.b as c`.
    for (const auto& specifier : import.specifiers) {
      const auto* n = std::get_if<kuv_ast::ImportNamedSpecifier>(&specifier);
      if (n == nullptr) continue;
      KUV_CODEGEN_TRY(keyword("import"));
      KUV_CODEGEN_TRY(space());
      KUV_CODEGEN_TRY(writer->write_str(source));
      KUV_CODEGEN_TRY(writer->write_str("."));
      const auto* imported = n->imported ? std::get_if<kuv_ast::Ident>(&*n->imported) : nullptr;
      if (imported != nullptr) {
        KUV_CODEGEN_TRY(write_name(*this, imported->sym.view()));
        KUV_CODEGEN_TRY(space());
        KUV_CODEGEN_TRY(keyword("as"));
        KUV_CODEGEN_TRY(space());
        KUV_CODEGEN_TRY(emit_ident(n->local));
      } else {
        KUV_CODEGEN_TRY(write_name(*this, n->local.sym.view()));
      }
      KUV_CODEGEN_TRY(writer->write_semi(std::nullopt));
      KUV_CODEGEN_TRY(writer->write_line());
    }
  } else {
    KUV_CODEGEN_TRY(keyword("import"));
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(writer->write_str(source));
    KUV_CODEGEN_TRY(writer->write_semi(std::nullopt));
  }
  return srcmap(import.span.hi);
}

// An exported class whose only decorator is `TypeAlias` prints none.
Res Emitter::emit_exported_class(const kuv_ast::ClassDecl& cls) {
  const auto& decorators = cls.class_->decorators;
  // The size test must come first, since `front()` on an empty list is undefined. The decorator
  // has to be the bare identifier: a call such as `TypeAlias()` is another kind of expression and
  // is printed like other decorators.
  const bool alias_class = decorators.size() == 1 && [&] {
    const auto* ident = std::get_if<kuv_ast::Ident>(&*decorators.front().expr);
    return ident != nullptr && ident->sym.view() == "TypeAlias";
  }();
  // The flag has to be set before the class is printed and is lowered afterwards, so that it does
  // not carry over to the next class.
  type_alias_class = alias_class;
  if (!alias_class) {
    for (const auto& decorator : decorators) KUV_CODEGEN_TRY(emit_decorator(decorator));
  }
  KUV_CODEGEN_TRY(emit_class_decl_inner(cls, true));
  type_alias_class = false;
  return {};
}

// Sorts the specifiers by kind, then prints the namespace one ahead of the braces, as in `* as ns,
// { a, b }`. The sorting runs before anything is written, so a default specifier is refused
// without leaving half an export in the output.
Res Emitter::emit_named_export(const kuv_ast::NamedExport& named) {
  std::vector<const kuv_ast::ExportNamedSpecifier*> named_specifiers;
  const kuv_ast::ExportSpecifier* namespace_specifier = nullptr;
  for (const auto& specifier : named.specifiers) {
    if (std::holds_alternative<kuv_ast::ExportDefaultSpecifier>(specifier)) {
      return not_implemented("codegen of `export default from 'foo';`");
    }
    if (std::holds_alternative<kuv_ast::ExportNamespaceSpecifier>(specifier)) {
      namespace_specifier = &specifier;
    } else {
      // `std::get` throws on a different alternative, so a new kind of specifier needs its own
      // test above this branch.
      named_specifiers.push_back(&std::get<kuv_ast::ExportNamedSpecifier>(specifier));
    }
  }
  KUV_CODEGEN_TRY(srcmap(named.span.lo));
  if (namespace_specifier != nullptr) {
    KUV_CODEGEN_TRY(emit_export_specifier(*namespace_specifier));
    if (!named_specifiers.empty()) {
      KUV_CODEGEN_TRY(punct(","));
      KUV_CODEGEN_TRY(formatting_space());
    }
  }
  // An export with no specifiers at all still gets its empty braces; they are dropped only when a
  // namespace specifier stands alone.
  const bool only_namespace = namespace_specifier != nullptr && named_specifiers.empty();
  if (!only_namespace) {
    // The list's source text runs to the closing brace, so that a trailing
    // comma written there is found.
    SourceSpan list_span = named.span;
    if (!named_specifiers.empty() && source_registry) {
      // The search starts after the last specifier, so a brace earlier in the statement cannot
      // match. If that specifier ends at 20 and the text after it is ", } from", the brace is at
      // index 2 and the list's span ends at 20 + 3 = 23, just past it. When the snippet cannot be
      // read or has no brace, the whole statement's span is kept.
      const BytePosition last_end = named_specifiers.back()->span.hi;
      const auto rest = source_registry->span_to_snippet(SourceSpan(last_end, named.span.hi));
      const size_t brace = rest ? rest->find('}') : std::string_view::npos;
      if (brace != std::string_view::npos) {
        list_span = SourceSpan(named.span.lo, last_end + static_cast<uint32_t>(brace + 1));
      }
    }
    KUV_CODEGEN_TRY(punct("{"));
    KUV_CODEGEN_TRY(emit_list(list_span, named_specifiers,
                              ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems |
                                  ListFormat::TrailingCommaIfPresent |
                                  ListFormat::PadInsideBrackets));
    KUV_CODEGEN_TRY(punct("}"));
  }
  return emit_named_export_end(named, !only_namespace);
}

// Writes `a` or `a as b`; the second name appears only when the source gave one.
Res Emitter::emit_export_named_specifier(const kuv_ast::ExportNamedSpecifier& specifier) {
  KUV_CODEGEN_TRY(emit_module_export_name(specifier.orig));
  if (!specifier.exported) return {};
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(keyword("as"));
  KUV_CODEGEN_TRY(space());
  return emit_module_export_name(*specifier.exported);
}

Res Emitter::emit_export_specifier(const kuv_ast::ExportSpecifier& specifier) {
  if (const auto* named = std::get_if<kuv_ast::ExportNamedSpecifier>(&specifier)) {
    return emit_export_named_specifier(*named);
  }
  if (const auto* ns = std::get_if<kuv_ast::ExportNamespaceSpecifier>(&specifier)) {
    KUV_CODEGEN_TRY(punct("*"));
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(keyword("as"));
    // This blank cannot be dropped when minifying, because `as` and the name would run together
    // into one word.
    KUV_CODEGEN_TRY(space());
    return emit_module_export_name(ns->name);
  }
  return not_implemented("codegen of `export default from 'foo';`");
}

Res print_module(Emitter& e, const kuv_ast::Module& module, bool run_block_prefixes) {
  KUV_CODEGEN_TRY(e.emit_leading_comments(module.span.lo, false));
  // With no item to record a position, the module's start is recorded here.
  if (module.body.empty()) KUV_CODEGEN_TRY(e.srcmap(module.span.lo));
  if (module.package) {
    KUV_CODEGEN_TRY(e.writer->write_punct(std::nullopt, "package"));
    KUV_CODEGEN_TRY(e.writer->write_space());
    KUV_CODEGEN_TRY(e.writer->write_str_lit(SourceSpan(), module.package->view()));
    KUV_CODEGEN_TRY(e.writer->write_semi(std::nullopt));
    KUV_CODEGEN_TRY(e.writer->write_line());
  }
  // Blocks and labeled statements share this counter, so every generated `runBlock` name in the
  // module differs: a block, a labeled statement and another block get 1, 2 and 3.
  size_t run_blocks = 0;
  for (const auto& item : module.body) {
    const auto* stmt = std::get_if<kuv_ast::Stmt>(&item);
    if (stmt == nullptr) {
      KUV_CODEGEN_TRY(e.emit_module_item(item));
      continue;
    }
    if (run_block_prefixes) {
      if (stmt->kind() == kuv_ast::Stmt::Kind::Block) {
        KUV_CODEGEN_TRY(
            e.writer->write_str("val runBlock" + std::to_string(++run_blocks) + " = run "));
      } else if (stmt->kind() == kuv_ast::Stmt::Kind::Labeled) {
        // No `run` is added here because the label supplies it: `emit_labeled_stmt` prints a `run`
        // label as that word without a colon, which gives `val runBlock2 = run {`.
        KUV_CODEGEN_TRY(e.writer->write_str("val runBlock" + std::to_string(++run_blocks) + " = "));
      }
    }
    KUV_CODEGEN_TRY(e.emit_stmt(*stmt));
  }
  KUV_CODEGEN_TRY(e.emit_trailing_comments_of_pos(module.span.hi, true));
  // A semicolon still pending after the last statement is written here, unless the configuration
  // leaves the last one out.
  if (!e.config.omit_last_semi) KUV_CODEGEN_TRY(e.writer->commit_pending_semi());
  return e.srcmap(module.span.hi);
}

}  // namespace kuv_kotlin_codegen
