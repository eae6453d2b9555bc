// Operator and small keyword enumerations of the syntax tree.
//
// Every enumeration is one byte and its variants stand in a fixed order: the
// text tables below, the precedence table and the tokenizer's operator mapping
// are all indexed by the variant. Each type is a thin wrapper over an unscoped
// enumeration so that `BinaryOp::Add` names a variant, `switch (op)` works, and
// the operations travel with the value (`op.as_str()`, `op.precedence()`).
// The same operations are also free functions (`as_str(op)`) for generic code.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kuv_ast {

namespace detail {
// Bounds-checked lookup: an out-of-range value (only possible through a bad
// cast) yields the empty text instead of reading past the table.
template <size_t N>
constexpr std::string_view table_text(const std::string_view (&table)[N], uint8_t index) {
  return index < N ? table[index] : std::string_view();
}
}  // namespace detail

#define KUV_AST_ENUM_COMMON(Type)                                         \
  Value value;                                                            \
  constexpr Type() : value(Value(0)) {}                                   \
  constexpr Type(Value v) : value(v) {}                                   \
  constexpr operator Value() const { return value; }                      \
  constexpr uint8_t index() const { return static_cast<uint8_t>(value); } \
  constexpr bool operator==(const Type&) const = default;                 \
  constexpr bool operator==(Value v) const { return value == v; }

// Binary operators, in the order the precedence and text tables use.
struct BinaryOp {
  enum Value : uint8_t {
    EqEq,               // ==
    NotEq,              // !=
    EqEqEq,             // ===
    NotEqEq,            // !==
    Lt,                 // <
    LtEq,               // <=
    Gt,                 // >
    GtEq,               // >=
    LShift,             // <<
    RShift,             // >>
    ZeroFillRShift,     // >>>
    Add,                // +
    Sub,                // -
    Mul,                // *
    Div,                // /
    Mod,                // %
    BitOr,              // |
    BitXor,             // ^
    BitAnd,             // &
    LogicalOr,          // ||
    LogicalAnd,         // &&
    In,                 // in
    InstanceOf,         // instanceof
    Exp,                // **
    NullishCoalescing,  // ??
  };
  static constexpr uint8_t count = 25;
  KUV_AST_ENUM_COMMON(BinaryOp)

  static constexpr std::string_view texts[count] = {
      "==", "!=", "===", "!==", "<", "<=", ">",  ">=", "<<", ">>",         ">>>", "+", "-",
      "*",  "/",  "%",   "|",   "^", "&",  "||", "&&", "in", "instanceof", "**",  "??"};
  // Binding strength: higher binds tighter. `??` shares the lowest level with
  // `||`; exponentiation is the strongest.
  static constexpr uint8_t precedences[count] = {6,  6,  6,  6, 7, 7, 7, 7, 8, 8, 8,  9, 9,
                                                 10, 10, 10, 3, 4, 5, 1, 2, 7, 7, 11, 1};

  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
  constexpr uint8_t precedence() const { return index() < count ? precedences[index()] : 0; }
  // Whether the right operand may be skipped at run time.
  constexpr bool may_short_circuit() const {
    return value == LogicalOr || value == LogicalAnd || value == NullishCoalescing;
  }
};

struct AssignOp {
  enum Value : uint8_t {
    Assign,                // =
    AddAssign,             // +=
    SubAssign,             // -=
    MulAssign,             // *=
    DivAssign,             // /=
    ModAssign,             // %=
    LShiftAssign,          // <<=
    RShiftAssign,          // >>=
    ZeroFillRShiftAssign,  // >>>=
    BitOrAssign,           // |=
    BitXorAssign,          // ^=
    BitAndAssign,          // &=
    ExpAssign,             // **=
    AndAssign,             // &&=
    OrAssign,              // ||=
    NullishAssign,         // ??=
  };
  static constexpr uint8_t count = 16;
  KUV_AST_ENUM_COMMON(AssignOp)

  static constexpr std::string_view texts[count] = {
      "=",    "+=", "-=", "*=", "/=",  "%=",  "<<=", ">>=",
      ">>>=", "|=", "^=", "&=", "**=", "&&=", "||=", "?\?="};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

struct UpdateOp {
  enum Value : uint8_t { PlusPlus, MinusMinus };
  static constexpr uint8_t count = 2;
  KUV_AST_ENUM_COMMON(UpdateOp)

  static constexpr std::string_view texts[count] = {"++", "--"};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

struct UnaryOp {
  enum Value : uint8_t { Minus, Plus, Bang, Tilde, TypeOf, Void, Delete };
  static constexpr uint8_t count = 7;
  KUV_AST_ENUM_COMMON(UnaryOp)

  static constexpr std::string_view texts[count] = {"-", "+", "!", "~", "typeof", "void", "delete"};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

struct VarDeclKind {
  enum Value : uint8_t { Var, Let, Const };
  static constexpr uint8_t count = 3;
  KUV_AST_ENUM_COMMON(VarDeclKind)

  static constexpr std::string_view texts[count] = {"var", "let", "const"};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

struct TsTypeOperatorOp {
  enum Value : uint8_t { KeyOf, Unique, ReadOnly };
  static constexpr uint8_t count = 3;
  KUV_AST_ENUM_COMMON(TsTypeOperatorOp)

  static constexpr std::string_view texts[count] = {"keyof", "unique", "readonly"};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

struct MetaPropKind {
  enum Value : uint8_t { NewTarget, ImportMeta };
  static constexpr uint8_t count = 2;
  KUV_AST_ENUM_COMMON(MetaPropKind)

  static constexpr std::string_view texts[count] = {"new.target", "import.meta"};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

struct MethodKind {
  enum Value : uint8_t { Method, Getter, Setter };
  static constexpr uint8_t count = 3;
  KUV_AST_ENUM_COMMON(MethodKind)

  static constexpr std::string_view texts[count] = {"method", "getter", "setter"};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

struct Accessibility {
  enum Value : uint8_t { Public, Protected, Private };
  static constexpr uint8_t count = 3;
  KUV_AST_ENUM_COMMON(Accessibility)

  static constexpr std::string_view texts[count] = {"public", "protected", "private"};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

// The modifier of a mapped type's `readonly` or `?`: bare, `+` or `-`. The
// tree's JSON writes `True` as the literal true (not a string) and the other
// two as the strings "+" and "-"; `as_str` gives "true", "+" and "-".
struct TruePlusMinus {
  enum Value : uint8_t { True, Plus, Minus };
  static constexpr uint8_t count = 3;
  KUV_AST_ENUM_COMMON(TruePlusMinus)

  static constexpr std::string_view texts[count] = {"true", "+", "-"};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

struct TsKeywordTypeKind {
  enum Value : uint8_t {
    TsAnyKeyword,
    TsUnknownKeyword,
    TsNumberKeyword,
    TsObjectKeyword,
    TsBooleanKeyword,
    TsBigIntKeyword,
    TsStringKeyword,
    TsSymbolKeyword,
    TsVoidKeyword,
    TsUndefinedKeyword,
    TsNullKeyword,
    TsNeverKeyword,
    TsIntrinsicKeyword,
  };
  static constexpr uint8_t count = 13;
  KUV_AST_ENUM_COMMON(TsKeywordTypeKind)

  static constexpr std::string_view texts[count] = {
      "any",    "unknown", "number",    "object", "boolean", "bigint",   "string",
      "symbol", "void",    "undefined", "null",   "never",   "intrinsic"};
  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }
};

#undef KUV_AST_ENUM_COMMON

// Free-function forms, for generic code (the JSON writer, diagnostics).
constexpr std::string_view as_str(BinaryOp op) { return op.as_str(); }
constexpr std::string_view as_str(AssignOp op) { return op.as_str(); }
constexpr std::string_view as_str(UpdateOp op) { return op.as_str(); }
constexpr std::string_view as_str(UnaryOp op) { return op.as_str(); }
constexpr std::string_view as_str(VarDeclKind k) { return k.as_str(); }
constexpr std::string_view as_str(TsTypeOperatorOp op) { return op.as_str(); }
constexpr std::string_view as_str(MetaPropKind k) { return k.as_str(); }
constexpr std::string_view as_str(MethodKind k) { return k.as_str(); }
constexpr std::string_view as_str(Accessibility a) { return a.as_str(); }
constexpr std::string_view as_str(TruePlusMinus m) { return m.as_str(); }
constexpr std::string_view as_str(TsKeywordTypeKind k) { return k.as_str(); }
constexpr uint8_t precedence(BinaryOp op) { return op.precedence(); }
constexpr bool may_short_circuit(BinaryOp op) { return op.may_short_circuit(); }

// Debug forms: the operator's source spelling in double quotes, so any
// diagnostic that shows an operator shows it as written.
std::string debug_str(BinaryOp op);
std::string debug_str(UnaryOp op);
std::ostream& operator<<(std::ostream& os, BinaryOp op);
std::ostream& operator<<(std::ostream& os, UnaryOp op);
std::ostream& operator<<(std::ostream& os, AssignOp op);
std::ostream& operator<<(std::ostream& os, UpdateOp op);

}  // namespace kuv_ast
