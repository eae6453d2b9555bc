// The steps of the list printer (`emit_list`) that do not depend on the
// element type.
#pragma once

#include <string>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

namespace list_detail {

// Formats whose line structure puts a line break between elements.
inline constexpr uint32_t kLines = ListFormat::MultiLine | ListFormat::PreserveLines;

}  // namespace list_detail

template <class Derived>
Res EmitterBase<Derived>::list_empty(ListFormat format) {
  if (format.intersects(ListFormat::SkipIfEmpty)) return {};
  if (format.intersects(ListFormat::MultiLine)) return formatting_line();
  if (format.intersects(ListFormat::PadInsideBrackets) &&
      !format.intersects(ListFormat::NoPadIfEmpty))
    return formatting_space();
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::list_open(ListFormat format) {
  // One separator kind at most: no printer asks for two, so a format that
  // names several is a fault of the printer, never of the source.
  const uint32_t separators = format.bits & ListFormat::SeparatorsMask;
  if ((separators & (separators - 1)) != 0) {
    return unhandled("list format " + std::to_string(format.bits) + " with several separators");
  }
  if (format.intersects(list_detail::kLines)) {
    KUV_CODEGEN_TRY(formatting_line());
  } else if (format.intersects(ListFormat::PadInsideBrackets)) {
    KUV_CODEGEN_TRY(formatting_space());
  }
  // Minified text has no line starts to indent.
  if (format.intersects(ListFormat::IndentItems) && !config.minify) {
    KUV_CODEGEN_TRY(derived().writer->increase_indent());
  }
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::list_separator(ListFormat format) {
  if (format.intersects(ListFormat::BarSeparated)) {
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(punct("|"));
  } else if (format.intersects(ListFormat::AmpersandSeparated)) {
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(punct("&"));
  } else if (format.intersects(ListFormat::CommaSeparated)) {
    KUV_CODEGEN_TRY(punct(","));
  } else if (format.intersects(ListFormat::LineSeparated)) {
    KUV_CODEGEN_TRY(formatting_line());
  }
  if (format.intersects(list_detail::kLines)) return formatting_line();
  if (format.intersects(ListFormat::SpaceBetweenItems)) return formatting_space();
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::list_after_element(SourceSpan elem, ListFormat format) {
  // After a line break the next line's own printer owns the comments.
  if (format.intersects(list_detail::kLines) || !comments ||
      format.intersects(ListFormat::NoCommentsBetween))
    return {};
  return derived().emit_trailing_comments_of_pos(elem.hi, false);
}

template <class Derived>
Res EmitterBase<Derived>::list_close(SourceSpan parent, ListFormat format) {
  if (format.intersects(ListFormat::CommaSeparated) &&
      !(config.minify && format.intersects(ListFormat::DropTrailingCommaWhenMinified))) {
    const bool comma = format.intersects(ListFormat::AlwaysTrailingComma) ||
                       (format.intersects(ListFormat::TrailingCommaIfPresent) &&
                        source_has_trailing_comma(source_registry.get(), parent));
    if (comma) {
      KUV_CODEGEN_TRY(punct(","));
      KUV_CODEGEN_TRY(formatting_space());
    }
  }
  if (format.intersects(ListFormat::IndentItems) && !config.minify) {
    KUV_CODEGEN_TRY(derived().writer->decrease_indent());
  }
  if (format.intersects(ListFormat::MultiLine)) {
    if (!format.intersects(ListFormat::NoTrailingNewLine)) return formatting_line();
    // A multi-line list that opts out of its closing line break: the targets
    // differ on whether that ends the list or lets the other closings apply.
    if constexpr (Derived::kSpelling.bare_close_without_trailing_new_line) return {};
  }
  if (format.intersects(ListFormat::PreserveLines)) return formatting_line();
  if (format.intersects(ListFormat::PadInsideBrackets)) return formatting_space();
  return {};
}

}  // namespace kuv_codegen
