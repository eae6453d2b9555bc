// The parse context: where the grammar currently is (module or script code,
// strict mode, inside a type, a class, a parameter list, ...). It is a flat
// record of one-byte flags, copied and compared as a whole. The lexer stores
// it, because it reads some of the flags itself (strict code, types, property
// names); the parser changes it only through scoped guards that put the
// previous context back on every exit path.
#pragma once

#include <string_view>

namespace kuv_parser {

class Word;

struct Context {
  // Recorded (recoverable) errors are dropped instead of kept: set on the copy
  // that a speculative parse works on, and around trial parses.
  bool ignore_errors = false;
  // Module code: module-mode errors count at once; `await` is reserved.
  bool module = false;
  // Import and export declarations and `import.meta` are accepted.
  bool can_be_module = false;
  bool strict = false;
  bool in_for_loop_head = false;
  bool in_for_await_head = false;
  // `in` is the binary operator (cleared in a `for` head).
  bool include_in = false;
  bool in_async = false;
  bool in_generator = false;
  bool continue_allowed = false;
  bool break_allowed = false;
  // Parsing a type; the lexer reads `<` and `>` as single tokens then.
  bool in_type = false;
  // Ambient (declaration) code.
  bool in_declare = false;
  bool in_conditional = false;
  bool expect_colon_for_conditional = false;
  bool in_class = false;
  // Class property initializer or static block: `arguments` is refused.
  bool in_class_field = false;
  bool in_function = false;
  bool in_non_arrow_function = false;
  bool in_parameters = false;
  bool has_super_class = false;
  // The lexer reads no JSX tokens while a property name is parsed.
  bool in_property_name = false;
  bool forced_jsx = false;
  bool direct_super_allowed = false;
  // An `if` statement ends after its consequent (the `if` after an `else`).
  bool ignore_else_clause = false;
  // Set while the `extends` operand of a conditional type is parsed.
  bool no_conditional_types = false;

  constexpr bool operator==(const Context&) const = default;

  // Whether `word` is reserved under this context; the lexer uses it to refuse
  // escape sequences in reserved words. Defined with the token types.
  bool is_reserved(const Word& word) const;

  // Whether `text` may not be used as an identifier reference or binding here
  // (shorthand properties, references, bindings). Note that `await` follows
  // `module` here while `is_reserved` follows `strict`.
  bool is_reserved_word(std::string_view text) const;

  // "implements", "interface", "package", "private", "protected", "public":
  // the identifier words reserved in strict code.
  static bool is_strict_mode_reserved(std::string_view text);
};

static_assert(sizeof(Context) == 26, "one byte per context flag");

}  // namespace kuv_parser
