// The dialect options of a parse. A parse is either plain ECMAScript or
// TypeScript syntax, each kind with its own option bytes; the grammars and the
// lexer never look at the options directly but ask the questions below, which
// answer for options that exist in one kind only. The target language version
// (`kuv_ast::EsVersion`) travels beside the syntax: the number reader and the
// accessor and top-level-await rules read it.
#pragma once

#include <cstdint>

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

// Held as one word of flags: the grammars ask for options several times a
// token, and a test is then one load and one bit.
class Syntax {
 public:
  // The default is ECMAScript with every option off.
  constexpr Syntax() = default;
  constexpr Syntax(EcmaScriptFlags flags)
      : bits_(bit(kJsx, flags.jsx) | bit(kFunctionBind, flags.function_bind) |
              bit(kDecorators, flags.decorators) | bit(kReserved, flags.reserved) |
              bit(kExportDefaultFrom, flags.export_default_from) |
              bit(kImportAssertions, flags.import_assertions) |
              bit(kAllowSuperOutsideMethod, flags.allow_super_outside_method) |
              bit(kAllowReturnOutsideFunction, flags.allow_return_outside_function)) {}
  // TypeScript syntax always reads import assertions and accepts `super`
  // property access outside methods.
  constexpr Syntax(TypeScriptFlags flags)
      : bits_(kTypeScript | kImportAssertions | kAllowSuperOutsideMethod | bit(kJsx, flags.jsx) |
              bit(kDecorators, flags.decorators) | bit(kDeclarationFile, flags.declaration_file) |
              bit(kSkipRecoverableErrors, flags.skip_recoverable_errors) |
              bit(kAllowImportWithoutSpecifiers, flags.allow_import_without_specifiers)) {}

  static constexpr Syntax ecma_script(EcmaScriptFlags flags = {}) { return Syntax(flags); }
  static constexpr Syntax type_script(TypeScriptFlags flags = {}) { return Syntax(flags); }

  constexpr bool typescript() const { return has(kTypeScript); }
  constexpr bool jsx() const { return has(kJsx); }
  constexpr bool decorators() const { return has(kDecorators); }
  // Options of one kind only: under the other kind they have a fixed answer,
  // which the constructors store.
  constexpr bool declaration_file() const { return has(kDeclarationFile); }
  constexpr bool skip_recoverable_errors() const { return has(kSkipRecoverableErrors); }
  constexpr bool allow_import_without_specifiers() const {
    return has(kAllowImportWithoutSpecifiers);
  }
  constexpr bool function_bind() const { return has(kFunctionBind); }
  constexpr bool export_default_from() const { return has(kExportDefaultFrom); }
  constexpr bool allow_return_outside_function() const { return has(kAllowReturnOutsideFunction); }
  constexpr bool import_assertions() const { return has(kImportAssertions); }
  constexpr bool allow_super_outside_method() const { return has(kAllowSuperOutsideMethod); }

  constexpr bool operator==(const Syntax&) const = default;

 private:
  enum : uint16_t {
    kTypeScript = 1 << 0,
    kJsx = 1 << 1,
    kDecorators = 1 << 2,
    kDeclarationFile = 1 << 3,
    kSkipRecoverableErrors = 1 << 4,
    kAllowImportWithoutSpecifiers = 1 << 5,
    kFunctionBind = 1 << 6,
    // The unread ECMAScript option, kept so that two syntaxes compare equal
    // exactly when their options do.
    kReserved = 1 << 7,
    kExportDefaultFrom = 1 << 8,
    kImportAssertions = 1 << 9,
    kAllowSuperOutsideMethod = 1 << 10,
    kAllowReturnOutsideFunction = 1 << 11,
  };
  static constexpr uint16_t bit(uint16_t flag, bool on) { return on ? flag : 0; }
  constexpr bool has(uint16_t flag) const { return (bits_ & flag) != 0; }

  uint16_t bits_ = 0;
};

}  // namespace kuv_parser
