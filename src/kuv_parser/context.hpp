// The parse context: where the grammar currently is (module or script code,
// strict mode, inside a type, a class, a parameter list, ...). It is a set of
// one-bit flags in one 32-bit word, so that it travels in a register and is
// copied and compared as a whole: a guard saves and restores one word. The
// lexer stores it, because it reads some of the flags itself (strict code,
// types, property names); the parser changes it only through scoped guards
// that put the previous context back on every exit path.
#pragma once

#include <bit>
#include <cstdint>

#include "kuv_common/interned_str.hpp"

namespace kuv_parser {

using kuv_common::InternedStr;

class Word;

struct alignas(uint32_t) Context {
  // Recorded (recoverable) errors are dropped instead of kept: set on the copy
  // that a speculative parse works on, and around trial parses.
  bool ignore_errors : 1 = false;
  // Module code: module-mode errors count at once; `await` is reserved.
  bool module : 1 = false;
  // Import and export declarations and `import.meta` are accepted.
  bool can_be_module : 1 = false;
  bool strict : 1 = false;
  bool in_for_loop_head : 1 = false;
  bool in_for_await_head : 1 = false;
  // `in` is the binary operator (cleared in a `for` head).
  bool include_in : 1 = false;
  bool in_async : 1 = false;
  bool in_generator : 1 = false;
  bool continue_allowed : 1 = false;
  bool break_allowed : 1 = false;
  // Parsing a type; the lexer reads `<` and `>` as single tokens then.
  bool in_type : 1 = false;
  // Ambient (declaration) code.
  bool in_declare : 1 = false;
  bool in_conditional : 1 = false;
  // Set only through `set_expect_colon`.
  bool expect_colon_for_conditional : 1 = false;
  // `expect_colon_for_conditional` is the one an arrow tried as a
  // conditional's consequent had where its body began: read there, it makes
  // the body's reading depend on being that arrow's.
  bool colon_from_cons_arrow : 1 = false;
  bool in_class : 1 = false;
  // Class property initializer or static block: `arguments` is refused.
  bool in_class_field : 1 = false;
  bool in_function : 1 = false;
  bool in_non_arrow_function : 1 = false;
  bool in_parameters : 1 = false;
  bool has_super_class : 1 = false;
  // The lexer reads no JSX tokens while a property name is parsed.
  bool in_property_name : 1 = false;
  bool forced_jsx : 1 = false;
  bool direct_super_allowed : 1 = false;
  // An `if` statement ends after its consequent (the `if` after an `else`).
  bool ignore_else_clause : 1 = false;
  // Set while the `extends` operand of a conditional type is parsed.
  bool no_conditional_types : 1 = false;
  // The rest of the word, always zero, so that the word has no padding bits
  // and `bits` is a plain copy.
  uint32_t unused_ : 5 = 0;

  void set_expect_colon(bool expect) {
    expect_colon_for_conditional = expect;
    colon_from_cons_arrow = false;
  }

  // The flags as one word: contexts compare as numbers.
  uint32_t bits() const { return std::bit_cast<uint32_t>(*this); }
  bool operator==(const Context& other) const { return bits() == other.bits(); }

  // Whether `word` is reserved under this context; the lexer uses it to refuse
  // escape sequences in reserved words. Defined with the token types.
  bool is_reserved(const Word& word) const;

  // Whether `text` may not be used as an identifier reference or binding here
  // (shorthand properties, references, bindings). Note that `await` follows
  // `module` here while `is_reserved` follows `strict`.
  bool is_reserved_word(const InternedStr& text) const;

  // "implements", "interface", "package", "private", "protected", "public":
  // the identifier words reserved in strict code.
  static bool is_strict_mode_reserved(const InternedStr& text);
};

static_assert(sizeof(Context) == sizeof(uint32_t), "one bit per context flag, in one word");

}  // namespace kuv_parser
