// Per-lexer tables that make each distinct text once: `SharedStrTable` for
// raw texts (one `SharedStr` per text), and `AtomCache`, which remembers the
// interned form of every identifier and string value already seen so that the
// process-wide interner (and its lock) is consulted once per distinct text.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "kuv_common/interned_str.hpp"
#include "kuv_common/shared_str.hpp"

namespace kuv_parser {

class SharedStrTable {
 public:
  kuv_common::SharedStr intern(std::string_view text);
  size_t size() const { return map_.size(); }

 private:
  // Keys view the bytes of the SharedStr they map to, which never move.
  std::unordered_map<std::string_view, kuv_common::SharedStr> map_;
};

class AtomCache {
 public:
  kuv_common::InternedStr intern(std::string_view text);

 private:
  // Keys view the interned entry's bytes, which live for the process.
  std::unordered_map<std::string_view, kuv_common::InternedStr> map_;
};

}  // namespace kuv_parser
