// How a code writer prints a list of nodes: a set of bit flags in one 32-bit
// word. This header owns the bit values and the two small decisions that
// travel with them (which bracket encloses a list, and whether a line break
// goes before the closing bracket); everything else about the flags is read
// by the writers themselves.
#pragma once

#include <cassert>
#include <cstdint>
#include <string_view>

#include "kuv_common/span.hpp"

namespace kuv_ast {

struct ListFormat {
  enum Bits : uint32_t {
    None = 0,
    MultiLine = 0x1,      // each item on its own line
    PreserveLines = 0x2,  // keep the line structure of the source
    BarSeparated = 0x4,
    AmpersandSeparated = 0x8,
    CommaSeparated = 0x10,
    TrailingCommaIfPresent = 0x20,
    IndentItems = 0x40,
    PadInsideBrackets = 0x80,
    SpaceBetweenItems = 0x100,
    Braces = 0x200,           // { }
    Parenthesis = 0x400,      // ( )
    AngleBrackets = 0x800,    // < >
    SquareBrackets = 0x1000,  // [ ]
    SkipIfAbsent = 0x2000,
    SkipIfEmpty = 0x4000,
    PreferNewLine = 0x8000,       // prefer a line break before the closing bracket
    NoTrailingNewLine = 0x10000,  // no line break before the closing bracket of a multi-line list
    NoCommentsBetween = 0x20000,
    NoPadIfEmpty = 0x40000,
    AlwaysTrailingComma = 0x100000,
    DropTrailingCommaWhenMinified = 0x200000,
    LineSeparated = 0x40000000,  // the separator between items is a line break

    BracketsMask = Braces | Parenthesis | AngleBrackets | SquareBrackets,
    SeparatorsMask = BarSeparated | AmpersandSeparated | CommaSeparated | LineSeparated,
  };

  uint32_t bits = 0;

  constexpr ListFormat() = default;
  constexpr ListFormat(uint32_t b) : bits(b) {}

  constexpr bool contains(uint32_t flags) const { return (bits & flags) == flags; }
  constexpr bool intersects(uint32_t flags) const { return (bits & flags) != 0; }
  constexpr ListFormat operator|(ListFormat o) const { return ListFormat(bits | o.bits); }
  constexpr ListFormat operator&(ListFormat o) const { return ListFormat(bits & o.bits); }
  constexpr ListFormat operator~() const { return ListFormat(~bits); }
  constexpr ListFormat& operator|=(ListFormat o) {
    bits |= o.bits;
    return *this;
  }
  constexpr bool operator==(const ListFormat&) const = default;

  // The bracket texts of a format that has exactly one bracket bit. Callers
  // pass only such formats; anything else is a fault in the calling writer
  // (asserted), and gives the empty text in builds without assertions.
  constexpr std::string_view opening_bracket() const { return bracket(true); }
  constexpr std::string_view closing_bracket() const { return bracket(false); }
  static constexpr std::string_view opening_bracket(ListFormat f) { return f.bracket(true); }
  static constexpr std::string_view closing_bracket(ListFormat f) { return f.bracket(false); }

 private:
  constexpr std::string_view bracket(bool open) const {
    switch (bits & BracketsMask) {
      case Braces:
        return open ? "{" : "}";
      case Parenthesis:
        return open ? "(" : ")";
      case AngleBrackets:
        return open ? "<" : ">";
      case SquareBrackets:
        return open ? "[" : "]";
      default:
        assert(false && "list format needs exactly one bracket bit");
        return {};
    }
  }
};

// Whether a line break is written before the closing bracket of a list. Only
// the format decides: a multi-line list gets one unless it opts out, and a
// list that keeps the source's lines always gets one (even when empty).
constexpr bool should_write_closing_line_terminator(ListFormat format) {
  if (format.contains(ListFormat::MultiLine))
    return !format.contains(ListFormat::NoTrailingNewLine);
  return format.contains(ListFormat::PreserveLines);
}

// The same decision in the shape the writers call it, as an operation over the
// source registry. The registry, the parent span and the children are accepted
// so the call reads the same whether or not a future rule looks at source
// lines; today none of them changes the answer.
struct SourceMapperExt {
  template <class Registry, class Children>
  static constexpr bool should_write_closing_line_terminator(const Registry&, const Children&,
                                                             ListFormat format) {
    return kuv_ast::should_write_closing_line_terminator(format);
  }
  template <class Registry, class Children>
  static constexpr bool should_write_closing_line_terminator(const Registry&,
                                                             kuv_common::SourceSpan,
                                                             const Children&, ListFormat format) {
    return kuv_ast::should_write_closing_line_terminator(format);
  }
};

}  // namespace kuv_ast
