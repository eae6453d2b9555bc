// The three-valued answers of the expression analyses.
//
// An analysis never guesses: every question about an expression has an
// explicit `Unknown` answer, and a pass that receives it leaves the expression
// as it was. `Purity` tells whether an answer may be used on its own or only
// together with the expression's side effects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kuv_utils {

// Whether evaluating an expression can be left out. Two purities add up to
// `Pure` only when both are.
struct Purity {
  enum Kind : uint8_t { MayHaveEffects, Pure };
  Kind kind = MayHaveEffects;

  constexpr Purity() = default;
  constexpr Purity(Kind k) : kind(k) {}
  constexpr bool is_pure() const { return kind == Pure; }
  constexpr bool operator==(const Purity&) const = default;
  constexpr bool operator==(Kind k) const { return kind == k; }
  friend constexpr Purity operator+(Purity a, Purity b) {
    return a.is_pure() && b.is_pure() ? Purity(Pure) : Purity(MayHaveEffects);
  }
};

namespace value {

// The ECMAScript type of a value. Big integers have no variant: their type is
// always answered `Unknown`.
enum class Type : uint8_t { Undefined, Null, Boolean, String, Symbol, Number, Object };

struct UnknownTag {
  constexpr bool operator==(const UnknownTag&) const = default;
};
inline constexpr UnknownTag Unknown{};

// A known T or `Unknown`.
template <class T>
class Value {
 public:
  constexpr Value() = default;
  constexpr Value(UnknownTag) {}
  static constexpr Value known(T v) { return Value(std::in_place, std::move(v)); }
  static constexpr Value unknown() { return Value(); }

  constexpr bool is_known() const { return v_.has_value(); }
  constexpr bool is_unknown() const { return !v_.has_value(); }
  // The known value; only call when is_known().
  constexpr const T& get() const { return *v_; }
  constexpr T& get() { return *v_; }
  constexpr const std::optional<T>& as_optional() const { return v_; }
  // Whether the value is known and equal to `v`.
  constexpr bool is(const T& v) const { return v_.has_value() && *v_ == v; }

  constexpr bool operator==(const Value&) const = default;

  // Three-valued logic over truth values (only for Value<bool>).
  // A known false decides `and_`, a known true decides `or_`, whichever side
  // it stands on.
  constexpr Value and_(const Value& b) const requires std::is_same_v<T, bool> {
    if (is(false) || b.is(false)) return known(false);
    if (is(true)) return b;
    return Value();
  }
  constexpr Value or_(const Value& b) const requires std::is_same_v<T, bool> {
    if (is(true) || b.is(true)) return known(true);
    if (is(false)) return b;
    return Value();
  }
  constexpr Value not_() const requires std::is_same_v<T, bool> {
    return v_.has_value() ? known(!*v_) : Value();
  }
  constexpr Value operator!() const requires std::is_same_v<T, bool> { return not_(); }

  // For a type answer: whether `+` turns a value of this type into a number
  // (undefined, null, boolean and number do; strings, symbols, objects and
  // unknown types may not).
  constexpr bool casted_to_number_on_add() const requires std::is_same_v<T, Type> {
    if (!v_) return false;
    switch (*v_) {
      case Type::Undefined:
      case Type::Null:
      case Type::Boolean:
      case Type::Number:
        return true;
      default:
        return false;
    }
  }

 private:
  template <class... A>
  constexpr explicit Value(std::in_place_t, A&&... a) : v_(std::in_place, std::forward<A>(a)...) {}
  std::optional<T> v_;
};

// A text answer: borrowed from the tree (literal strings, fixed words) or
// owned (texts that were built, such as joined array elements).
class Text {
 public:
  Text() = default;
  static Text borrowed(std::string_view s) {
    Text t;
    t.rep_ = s;
    return t;
  }
  static Text owned(std::string s) {
    Text t;
    t.rep_ = std::move(s);
    return t;
  }
  std::string_view view() const {
    if (const auto* s = std::get_if<std::string>(&rep_)) return *s;
    return std::get<std::string_view>(rep_);
  }
  bool is_owned() const { return rep_.index() == 1; }
  std::string into_string() && {
    if (auto* s = std::get_if<std::string>(&rep_)) return std::move(*s);
    return std::string(std::get<std::string_view>(rep_));
  }
  bool operator==(const Text& o) const { return view() == o.view(); }
  bool operator==(std::string_view o) const { return view() == o; }

 private:
  std::variant<std::string_view, std::string> rep_;
};

using BoolValue = Value<bool>;
using NumValue = Value<double>;
using StrValue = Value<Text>;
using TypeValue = Value<Type>;

}  // namespace value

using value::BoolValue;
using value::NumValue;
using value::StrValue;
using value::Type;
using value::TypeValue;
using value::Value;

// Both answers known and equal: that type; anything else is unknown.
constexpr TypeValue and_(TypeValue a, TypeValue b) {
  if (a.is_known() && b.is_known() && a.get() == b.get()) return a;
  return TypeValue();
}

// Whether a value of this type may turn out to be a string when used with
// `+`: strings, symbols, objects and unknown types may; the rest may not.
constexpr bool may_be_str(TypeValue t) {
  if (t.is_unknown()) return true;
  switch (t.get()) {
    case Type::String:
    case Type::Symbol:
    case Type::Object:
      return true;
    default:
      return false;
  }
}

}  // namespace kuv_utils
