// Interned strings: identifier names and string values. Equal texts give the
// same handle, so comparison is a pointer comparison. The table is process
// wide and thread safe; a static set of well-known words is looked up without
// taking a lock.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kuv_common {

class InternedStr {
 public:
  // The empty string: a fixed entry, so that default construction (every
  // name field of every node starts so) neither hashes nor looks up.
  InternedStr() : entry_(&kEmpty) {}
  explicit InternedStr(std::string_view text);
  InternedStr(const char* text) : InternedStr(std::string_view(text)) {}

  std::string_view view() const { return {entry_->data, entry_->size}; }
  const char* data() const { return entry_->data; }
  size_t size() const { return entry_->size; }
  bool empty() const { return entry_->size == 0; }
  std::string str() const { return std::string(view()); }
  size_t hash() const { return entry_->hash; }
  // True when the text is one of the well-known words, whose entries come
  // from the static table that is read without a lock.
  bool is_well_known() const;

  bool operator==(const InternedStr& other) const { return entry_ == other.entry_; }
  bool operator==(std::string_view text) const { return view() == text; }
  // Orders by text, not by address, so sorted output is deterministic.
  std::strong_ordering operator<=>(const InternedStr& other) const {
    return view().compare(other.view()) <=> 0;
  }

  // Entries are never freed: an interned string lives until the process ends.
  struct Entry {
    size_t hash;
    uint32_t size;
    const char* data;
  };
  const Entry* entry() const { return entry_; }
  // The string whose entry is `entry` (one that `entry()` gave).
  static InternedStr of_entry(const Entry* entry) { return InternedStr(entry, 0); }

  // The entry of "", which the well-known table holds too; defined with
  // constant initialization, so it is there before any other static.
  static const Entry kEmpty;

 private:
  InternedStr(const Entry* entry, int) : entry_(entry) {}
  const Entry* entry_;
};

}  // namespace kuv_common

template <>
struct std::hash<kuv_common::InternedStr> {
  size_t operator()(const kuv_common::InternedStr& s) const noexcept { return s.hash(); }
};
