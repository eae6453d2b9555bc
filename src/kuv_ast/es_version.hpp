// The ECMAScript edition a parse targets. Only the order matters to the
// code: the parser asks "below ES5?" and "ES2017 or later?", the writers
// compare against ES2015 and ES2021.
#pragma once

#include <compare>
#include <cstdint>

namespace kuv_ast {

struct EsVersion {
  enum Value : uint8_t { Es3, Es5, Es2015, Es2016, Es2017, Es2018, Es2019, Es2020, Es2021, Es2022 };
  static constexpr uint8_t count = 10;

  // The default target is ES5, not the oldest edition.
  Value value = Es5;

  constexpr EsVersion() = default;
  constexpr EsVersion(Value v) : value(v) {}
  constexpr operator Value() const { return value; }
  constexpr uint8_t index() const { return static_cast<uint8_t>(value); }

  static constexpr EsVersion latest() { return Es2022; }
  static constexpr EsVersion default_version() { return EsVersion(); }

  constexpr bool operator==(const EsVersion&) const = default;
  constexpr bool operator==(Value v) const { return value == v; }
  constexpr auto operator<=>(const EsVersion& o) const { return index() <=> o.index(); }
  constexpr auto operator<=>(Value v) const { return index() <=> static_cast<uint8_t>(v); }
};

}  // namespace kuv_ast
