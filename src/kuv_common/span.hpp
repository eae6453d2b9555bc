// Positions, hygiene contexts and spans: the coordinates every token, node and
// diagnostic carries. Positions live in one registry-wide 32-bit space in
// which every loaded file owns its own range.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kuv_common {

// Offset into the source registry's single position space.
struct BytePosition {
  uint32_t value = 0;

  // Positions from here up never denote source text: the registry hands out
  // ranges below it, and spans starting here count as dummy.
  static constexpr uint32_t kReservedStart = 0xFFFEFFFFu;

  constexpr BytePosition() = default;
  constexpr explicit BytePosition(uint32_t v) : value(v) {}
  constexpr auto operator<=>(const BytePosition&) const = default;
  constexpr BytePosition operator+(uint32_t n) const { return BytePosition(value + n); }
  constexpr BytePosition operator-(uint32_t n) const { return BytePosition(value - n); }
};

struct HygieneMark;

// Identifies the hygiene scope an identifier belongs to; 0 is the empty context.
struct HygieneContext {
  uint32_t value = 0;

  constexpr HygieneContext() = default;
  constexpr explicit HygieneContext(uint32_t v) : value(v) {}
  constexpr auto operator<=>(const HygieneContext&) const = default;
  static constexpr HygieneContext empty() { return HygieneContext(); }

  // These read the thread's current hygiene globals (hygiene.hpp).
  // The context with one more mark applied; the same pair always gives the
  // same context.
  HygieneContext apply_mark(HygieneMark mark) const;
  // The mark applied last; the root mark for the empty context.
  HygieneMark outer() const;
  // The context before its outermost mark was applied; empty stays empty.
  HygieneContext remove_mark() const;
};

// A fresh mark is applied to contexts to keep equal names from different
// scopes or passes apart. Creation is thread-safe.
struct HygieneMark {
  uint32_t value = 0;

  constexpr HygieneMark() = default;
  constexpr explicit HygieneMark(uint32_t v) : value(v) {}
  constexpr auto operator<=>(const HygieneMark&) const = default;
  static constexpr HygieneMark root() { return HygieneMark(); }
  // A new mark whose parent is the given one (the root mark by default),
  // made in the thread's current hygiene globals (hygiene.hpp).
  static HygieneMark fresh(HygieneMark parent = root());
  HygieneMark parent() const;
  // Every mark descends from the root mark and from itself.
  bool is_descendant_of(HygieneMark ancestor) const;
};

// A range of the position space. Constructors order the ends, so a span is
// never reversed.
struct SourceSpan {
  BytePosition lo;
  BytePosition hi;
  HygieneContext ctxt;

  constexpr SourceSpan() = default;
  constexpr SourceSpan(BytePosition a, BytePosition b, HygieneContext c = HygieneContext())
      : lo(std::min(a, b)), hi(std::max(a, b)), ctxt(c) {}

  static constexpr SourceSpan dummy() { return SourceSpan(); }
  // A span that points at no source text: both ends at the dummy position 0
  // (what passes give the nodes they make), or a start in the reserved
  // range. The hygiene context is not looked at: a node made by a pass may
  // have a context applied later (a linker-made alias, an identifier the
  // resolver marked) and is still made by a pass. Printers, diagnostics and
  // the optimizer's rules all ask this one question.
  constexpr bool is_dummy() const {
    return (lo.value == 0 && hi.value == 0) || lo.value >= BytePosition::kReservedStart;
  }
  constexpr SourceSpan with_lo(BytePosition p) const { return SourceSpan(p, hi, ctxt); }
  constexpr SourceSpan with_hi(BytePosition p) const { return SourceSpan(lo, p, ctxt); }
  constexpr SourceSpan with_ctxt(HygieneContext c) const { return SourceSpan(lo, hi, c); }
  // The smallest span covering both; keeps this span's context.
  constexpr SourceSpan to(SourceSpan other) const {
    return SourceSpan(std::min(lo, other.lo), std::max(hi, other.hi), ctxt);
  }
  constexpr bool contains(SourceSpan other) const { return lo <= other.lo && other.hi <= hi; }
  constexpr bool operator==(const SourceSpan&) const = default;
};

}  // namespace kuv_common

// Hashes agree with operator==: every member takes part.
template <>
struct std::hash<kuv_common::SourceSpan> {
  size_t operator()(const kuv_common::SourceSpan& s) const noexcept {
    // One 64-bit word for the two ends, mixed (a multiply-xorshift finalizer)
    // so that nearby spans spread over the table; the context folds in with
    // a multiplicative step, as identifier keys fold theirs.
    uint64_t h = (uint64_t{s.lo.value} << 32) | s.hi.value;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h ^= uint64_t{s.ctxt.value} * 0x9E3779B97F4A7C15ull;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
  }
};
