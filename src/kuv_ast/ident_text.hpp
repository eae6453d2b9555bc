// Checks on identifier texts: the words that generated code may not use as
// names, the repair of a text into a usable name, and the names that strict
// code may not bind.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kuv_ast {

// True for the 48 words that generated code must not use as identifiers:
// the keywords and literals of the language, plus the words that are
// reserved only in strict code or in modules ("let", "static", "yield",
// "await", "eval", "arguments", ...). Exact byte comparison.
bool is_reserved_symbol(std::string_view text);

// Whether `text` can stand as an identifier in generated code. On failure the
// error carries a usable replacement: "_" before a reserved word, otherwise
// the text with every character dropped that cannot be part of an identifier
// (and "_" when nothing is left, or before a result that is reserved).
// Allocates only when it fails.
std::expected<void, std::string> verify_symbol(std::string_view text);

struct IdentExt {
  // "eval" and "arguments": the names strict code may not bind.
  static constexpr bool is_reserved_in_strict_bind(std::string_view name) {
    return name == "eval" || name == "arguments";
  }
};

}  // namespace kuv_ast
