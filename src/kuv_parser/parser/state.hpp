// Per-function parser state: labels of the enclosing labelled statements, the
// position where an arrow-function head may have begun, and the trailing
// commas of array and object literals (read when such a literal turns out to
// be a pattern).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"

namespace kuv_parser::parser {

using kuv_common::BytePosition;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;

// Start position of an array or object literal -> span of the comma that ended
// its entries. The table can grow with the whole file, so copies of the parser
// share it instead of duplicating it: a speculative attempt marks the table,
// and an abandoned attempt rolls its writes back. Writes are journalled only
// while an attempt is open, so the journal holds no more than the attempts
// wrote.
class TrailingCommas {
 public:
  TrailingCommas() : table_(std::make_shared<Table>()) {}

  void insert(BytePosition start, SourceSpan comma);
  std::optional<SourceSpan> get(BytePosition start) const;
  bool contains(BytePosition start) const { return table_->map.contains(start.value); }
  size_t size() const { return table_->map.size(); }

  // Opens an attempt; returns the mark to roll back to.
  size_t open_attempt();
  // Closes the attempt opened at `mark`, keeping or undoing its writes.
  void close_attempt(size_t mark, bool keep);

  // Whether two handles use the same table (copies of one parser do).
  bool shares_table_with(const TrailingCommas& other) const { return table_ == other.table_; }

 private:
  struct Entry {
    uint32_t key;
    std::optional<SourceSpan> previous;
  };
  struct Table {
    std::unordered_map<uint32_t, SourceSpan> map;
    std::vector<Entry> journal;
    uint32_t open_attempts = 0;
  };
  std::shared_ptr<Table> table_;
};

struct State {
  // Innermost last.
  std::vector<InternedStr> labels;
  std::optional<BytePosition> potential_arrow_start;
  TrailingCommas trailing_commas;
};

}  // namespace kuv_parser::parser
