#include <string>

#include "kuv_common/white_space.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"

// The emitter's core: construction, the list printer and the top-level
// module items (imports and exports).
namespace kuv_kotlin_codegen {

std::unexpected<kuv::Error> unhandled(std::string_view what) {
  return kuv::fail("failed to handle: " + std::string(what));
}

std::unexpected<kuv::Error> not_implemented(std::string_view what) {
  return kuv::fail("not implemented: " + std::string(what));
}

Emitter::Emitter(Config config, std::shared_ptr<kuv_common::SourceRegistry> source_registry,
                 std::shared_ptr<kuv_common::CommentStore> comments,
                 std::unique_ptr<WriteKotlin> writer)
    : config(std::move(config)),
      source_registry(std::move(source_registry)),
      comments(std::move(comments)),
      writer(std::move(writer)) {}

// ---- the list printer ----

namespace {

constexpr uint32_t kLines = ListFormat::MultiLine | ListFormat::PreserveLines;

// Positions from this value up are reserved and have no source text.
constexpr uint32_t kReservedPositions = 0xFFFEFFFF;

}  // namespace

Res Emitter::list_empty(ListFormat format) {
  if (format.intersects(ListFormat::SkipIfEmpty)) return {};
  if (format.intersects(ListFormat::MultiLine) && !config.minify) return writer->write_line();
  if (format.intersects(ListFormat::PadInsideBrackets) &&
      !format.intersects(ListFormat::NoPadIfEmpty))
    return formatting_space();
  return {};
}

Res Emitter::list_open(ListFormat format) {
  // One separator kind at most.
  const uint32_t separators = format.bits & ListFormat::SeparatorsMask;
  if ((separators & (separators - 1)) != 0) {
    return unhandled("list format " + std::to_string(format.bits) + " with several separators");
  }
  if (format.intersects(kLines)) {
    KUV_KT_TRY(formatting_line());
  } else if (format.intersects(ListFormat::PadInsideBrackets)) {
    KUV_KT_TRY(formatting_space());
  }
  if (format.intersects(ListFormat::IndentItems) && !config.minify) {
    KUV_KT_TRY(writer->increase_indent());
  }
  return {};
}

Res Emitter::list_separator(ListFormat format) {
  if (format.intersects(ListFormat::BarSeparated)) {
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(punct("|"));
  } else if (format.intersects(ListFormat::AmpersandSeparated)) {
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(punct("&"));
  } else if (format.intersects(ListFormat::CommaSeparated)) {
    KUV_KT_TRY(punct(","));
  } else if (format.intersects(ListFormat::LineSeparated)) {
    KUV_KT_TRY(formatting_line());
  }
  if (format.intersects(kLines)) return formatting_line();
  if (format.intersects(ListFormat::SpaceBetweenItems)) return formatting_space();
  return {};
}

Res Emitter::list_after_element(SourceSpan elem, ListFormat format) {
  if (format.intersects(kLines) || !comments || format.intersects(ListFormat::NoCommentsBetween))
    return {};
  return emit_trailing_comments_of_pos(elem.hi, false);
}

Res Emitter::list_close(SourceSpan parent, ListFormat format) {
  if (format.intersects(ListFormat::CommaSeparated)) {
    bool comma = format.intersects(ListFormat::AlwaysTrailingComma);
    if (!comma && format.intersects(ListFormat::TrailingCommaIfPresent) && !parent.is_dummy() &&
        parent.lo.value < kReservedPositions && source_registry) {
      const auto text = source_registry->span_to_snippet(parent);
      if (text && text->size() > 2) {
        const std::string_view inner = kuv_common::trim_white_space(
            text->substr(0, text->size() - 1), kuv_common::WhiteSpace::Unicode);
        comma = inner.ends_with(',');
      }
    }
    if (comma && !(config.minify && format.intersects(ListFormat::DropTrailingCommaWhenMinified))) {
      KUV_KT_TRY(punct(","));
      KUV_KT_TRY(formatting_space());
    }
  }
  if (format.intersects(ListFormat::IndentItems) && !config.minify) {
    KUV_KT_TRY(writer->decrease_indent());
  }
  if ((format.intersects(ListFormat::MultiLine) &&
       !format.intersects(ListFormat::NoTrailingNewLine)) ||
      format.intersects(ListFormat::PreserveLines)) {
    return formatting_line();
  }
  if (format.intersects(ListFormat::PadInsideBrackets)) return formatting_space();
  return {};
}

// ---- module items ----

Res Emitter::emit_module_item(const kuv_ast::ModuleItem& item) {
  const SourceSpan span = item.span();
  KUV_KT_TRY(emit_leading_comments(span.lo, false));
  if (const auto* stmt = std::get_if<kuv_ast::Stmt>(&item)) {
    KUV_KT_TRY(emit_stmt(*stmt));
    return emit_trailing_comments_of_pos(span.hi, true);
  }
  const auto& decl = std::get<kuv_ast::ModuleDecl>(item);
  const SourceSpan decl_span = decl.span();
  KUV_KT_TRY(emit_leading_comments(decl_span.lo, false));
  KUV_KT_TRY(emit_module_decl(decl));
  KUV_KT_TRY(emit_trailing_comments_of_pos(decl_span.hi, true));
  KUV_KT_TRY(formatting_line());
  return emit_trailing_comments_of_pos(span.hi, true);
}

Res Emitter::emit_module_decl(const kuv_ast::ModuleDecl& decl) {
  return std::visit(
      [&](const auto& d) -> Res {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, kuv_ast::ImportDecl>) {
          return emit_import(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportDecl>) {
          return emit_export_decl(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::NamedExport>) {
          return emit_named_export(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportDefaultDecl>) {
          return emit_export_default_decl(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportDefaultExpr>) {
          return emit_export_default_expr(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportAll>) {
          return emit_export_all(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::TsImportEqualsDecl>>) {
          return emit_ts_import_equals(*d);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsExportAssignment>) {
          return emit_ts_export_assignment(d);
        } else {
          return emit_ts_namespace_export(d);
        }
      },
      decl.base());
}

Res Emitter::emit_import(const kuv_ast::ImportDecl& /*import*/) {
  return unhandled("ImportDecl: no Kotlin printer yet");
}
Res Emitter::emit_export_decl(const kuv_ast::ExportDecl& /*decl*/) {
  return unhandled("ExportDecl: no Kotlin printer yet");
}
Res Emitter::emit_named_export(const kuv_ast::NamedExport& /*named*/) {
  return unhandled("NamedExport: no Kotlin printer yet");
}
Res Emitter::emit_export_specifier(const kuv_ast::ExportSpecifier& /*spec*/) {
  return unhandled("ExportSpecifier: no Kotlin printer yet");
}
Res Emitter::emit_module_export_name(const kuv_ast::ModuleExportName& /*name*/) {
  return unhandled("ModuleExportName: no Kotlin printer yet");
}
Res Emitter::emit_export_default_decl(const kuv_ast::ExportDefaultDecl& /*decl*/) {
  return unhandled("ExportDefaultDecl: no Kotlin printer yet");
}
Res Emitter::emit_export_default_expr(const kuv_ast::ExportDefaultExpr& /*decl*/) {
  return unhandled("ExportDefaultExpr: no Kotlin printer yet");
}
Res Emitter::emit_export_all(const kuv_ast::ExportAll& /*decl*/) {
  return unhandled("ExportAll: no Kotlin printer yet");
}
Res Emitter::emit_import_asserts(const kuv_ast::ObjectLit* /*asserts*/) {
  return unhandled("import assertions: no Kotlin printer yet");
}
Res Emitter::emit_ts_import_equals(const kuv_ast::TsImportEqualsDecl& /*decl*/) {
  return unhandled("TsImportEqualsDecl: no Kotlin printer yet");
}
Res Emitter::emit_ts_export_assignment(const kuv_ast::TsExportAssignment& /*decl*/) {
  return unhandled("TsExportAssignment: no Kotlin printer yet");
}
Res Emitter::emit_ts_namespace_export(const kuv_ast::TsNamespaceExportDecl& /*decl*/) {
  return unhandled("TsNamespaceExportDecl: no Kotlin printer yet");
}

Res print_module(Emitter& e, const kuv_ast::Module& module, bool run_block_prefixes) {
  KUV_KT_TRY(e.emit_leading_comments(module.span.lo, false));
  if (module.body.empty()) KUV_KT_TRY(e.srcmap(module.span.lo));
  if (module.package) {
    KUV_KT_TRY(e.writer->write_punct(std::nullopt, "package"));
    KUV_KT_TRY(e.writer->write_space());
    KUV_KT_TRY(e.writer->write_str_lit(SourceSpan(), module.package->view()));
    KUV_KT_TRY(e.writer->write_semi(std::nullopt));
    KUV_KT_TRY(e.writer->write_line());
  }
  size_t run_blocks = 0;
  for (const auto& item : module.body) {
    const auto* stmt = std::get_if<kuv_ast::Stmt>(&item);
    if (stmt == nullptr) {
      KUV_KT_TRY(e.emit_module_item(item));
      continue;
    }
    if (run_block_prefixes) {
      if (stmt->kind() == kuv_ast::Stmt::Kind::Block) {
        KUV_KT_TRY(e.writer->write_str("val runBlock" + std::to_string(++run_blocks) + " = run "));
      } else if (stmt->kind() == kuv_ast::Stmt::Kind::Labeled) {
        KUV_KT_TRY(e.writer->write_str("val runBlock" + std::to_string(++run_blocks) + " = "));
      }
    }
    KUV_KT_TRY(e.emit_stmt(*stmt));
  }
  KUV_KT_TRY(e.emit_trailing_comments_of_pos(module.span.hi, true));
  if (!e.config.omit_last_semi) KUV_KT_TRY(e.writer->commit_pending_semi());
  return e.srcmap(module.span.hi);
}

}  // namespace kuv_kotlin_codegen
