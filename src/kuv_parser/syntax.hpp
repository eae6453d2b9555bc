// The dialect options of a parse. A parse is either plain ECMAScript or
// TypeScript syntax, each kind with its own option bytes; the grammars and the
// lexer never look at the options directly but ask the questions below, which
// answer for options that exist in one kind only. The target language version
// (`kuv_ast::EsVersion`) travels beside the syntax: the number reader and the
// accessor and top-level-await rules read it.
#pragma once

#include <variant>

namespace kuv_parser {

struct EcmaScriptFlags {
  bool jsx = false;
  // The `::` token.
  bool function_bind = false;
  bool decorators = false;
  // Kept so the option layout stays fixed; nothing reads it.
  bool reserved = false;
  bool export_default_from = false;
  bool import_assertions = false;
  bool allow_super_outside_method = false;
  bool allow_return_outside_function = false;

  constexpr bool operator==(const EcmaScriptFlags&) const = default;
};

struct TypeScriptFlags {
  bool jsx = false;
  bool decorators = false;
  // A declaration file: the whole file is ambient code.
  bool declaration_file = false;
  // Recoverable errors recorded by the grammars are dropped.
  bool skip_recoverable_errors = false;
  // Carried for the caller; the parser does not read it.
  bool allow_import_without_specifiers = false;

  constexpr bool operator==(const TypeScriptFlags&) const = default;
};

class Syntax {
 public:
  // The default is ECMAScript with every option off.
  constexpr Syntax() = default;
  constexpr Syntax(EcmaScriptFlags flags) : value_(flags) {}
  constexpr Syntax(TypeScriptFlags flags) : value_(flags) {}

  static constexpr Syntax ecma_script(EcmaScriptFlags flags = {}) { return Syntax(flags); }
  static constexpr Syntax type_script(TypeScriptFlags flags = {}) { return Syntax(flags); }

  constexpr bool typescript() const { return std::holds_alternative<TypeScriptFlags>(value_); }
  constexpr const EcmaScriptFlags* es_flags() const {
    return std::get_if<EcmaScriptFlags>(&value_);
  }
  constexpr const TypeScriptFlags* ts_flags() const {
    return std::get_if<TypeScriptFlags>(&value_);
  }

  constexpr bool jsx() const { return es_flags() ? es_flags()->jsx : ts_flags()->jsx; }
  constexpr bool decorators() const {
    return es_flags() ? es_flags()->decorators : ts_flags()->decorators;
  }
  // Options of one kind only: under the other kind they have a fixed answer.
  constexpr bool declaration_file() const { return ts_flags() && ts_flags()->declaration_file; }
  constexpr bool skip_recoverable_errors() const {
    return ts_flags() && ts_flags()->skip_recoverable_errors;
  }
  constexpr bool allow_import_without_specifiers() const {
    return ts_flags() && ts_flags()->allow_import_without_specifiers;
  }
  constexpr bool function_bind() const { return es_flags() && es_flags()->function_bind; }
  constexpr bool export_default_from() const {
    return es_flags() && es_flags()->export_default_from;
  }
  constexpr bool allow_return_outside_function() const {
    return es_flags() && es_flags()->allow_return_outside_function;
  }
  // TypeScript syntax always reads import assertions and accepts `super`
  // property access outside methods.
  constexpr bool import_assertions() const { return !es_flags() || es_flags()->import_assertions; }
  constexpr bool allow_super_outside_method() const {
    return !es_flags() || es_flags()->allow_super_outside_method;
  }

  constexpr bool operator==(const Syntax&) const = default;

 private:
  std::variant<EcmaScriptFlags, TypeScriptFlags> value_;
};

}  // namespace kuv_parser
