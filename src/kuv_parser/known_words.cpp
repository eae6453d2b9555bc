// The interned known words and the reserved-word class table, built once when
// the library is loaded.
#include "kuv_parser/known_words.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kuv_parser::known_words_detail {

namespace {

ReservedClass class_of(size_t index) {
  if (index < kAlwaysEnd) return ReservedClass::Always;
  if (index < kStrictEnd) return ReservedClass::Strict;
  const std::string_view text = kTexts[index];
  if (text == "let") return ReservedClass::Let;
  if (text == "yield") return ReservedClass::Yield;
  if (text == "await") return ReservedClass::Await;
  return ReservedClass::None;
}

}  // namespace

const std::array<InternedStr, kCount> kSyms = [] {
  std::array<InternedStr, kCount> syms;
  for (size_t i = 0; i < kCount; ++i) syms[i] = InternedStr(kTexts[i]);
  return syms;
}();

const std::array<ReservedSlot, kReservedSlots> kReserved = [] {
  std::array<ReservedSlot, kReservedSlots> slots{};
  for (size_t i = 0; i < kCount; ++i) {
    const ReservedClass word_class = class_of(i);
    if (word_class == ReservedClass::None) continue;
    const InternedStr& sym = kSyms[i];
    size_t slot = reserved_slot_of(reserved_mix(sym.entry()));
    while (slots[slot].entry != nullptr) slot = (slot + 1) % kReservedSlots;
    slots[slot] = ReservedSlot{sym.entry(), static_cast<uint8_t>(word_class)};
  }
  return slots;
}();

const ReservedFilter kReservedFilter = [] {
  ReservedFilter filter{};
  for (const ReservedSlot& slot : kReserved) {
    if (slot.entry == nullptr) continue;
    const size_t bit = reserved_filter_bit_of(reserved_mix(slot.entry));
    filter.bits[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  return filter;
}();

const TypeSlots kTypeWords = [] {
  TypeSlots slots{};
  // Odd multipliers from a fixed sequence, the first that gives every word
  // a slot of its own; eleven words in 64 slots part for about two in five.
  uint64_t multiplier = 0x9E3779B97F4A7C15ull;
  for (int attempt = 0; attempt < 4096; ++attempt) {
    slots.multiplier = multiplier;
    slots.entries.fill(nullptr);
    bool parted = true;
    for (size_t i = kTypesBegin; i < kCount && parted; ++i) {
      const InternedStr::Entry* entry = kSyms[i].entry();
      const size_t slot = slots.slot_of(entry);
      if (slots.entries[slot] != nullptr) parted = false;
      slots.entries[slot] = entry;
      slots.index[slot] = static_cast<uint8_t>(i);
    }
    if (parted) {
      slots.exact = true;
      return slots;
    }
    multiplier = (multiplier * 6364136223846793005ull + 1442695040888963407ull) | 1;
  }
  // Entries that collide keep the last word placed; the others are found by
  // the scan.
  return slots;
}();

int scan_type_words(const InternedStr::Entry* entry) {
  for (size_t i = kTypesBegin; i < kCount; ++i) {
    if (kSyms[i].entry() == entry) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace kuv_parser::known_words_detail
