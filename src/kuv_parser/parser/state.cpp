#include "kuv_parser/parser/state.hpp"

#include <cassert>

namespace kuv_parser::parser {

void TrailingCommas::insert(BytePosition start, SourceSpan comma) {
  auto [it, inserted] = table_->map.try_emplace(start.value, comma);
  if (table_->open_attempts > 0) {
    table_->journal.push_back(Entry{start.value, inserted ? std::nullopt : std::optional(it->second)});
  }
  if (!inserted) it->second = comma;
}

std::optional<SourceSpan> TrailingCommas::get(BytePosition start) const {
  auto it = table_->map.find(start.value);
  if (it == table_->map.end()) return std::nullopt;
  return it->second;
}

size_t TrailingCommas::open_attempt() {
  ++table_->open_attempts;
  return table_->journal.size();
}

void TrailingCommas::close_attempt(size_t mark, bool keep) {
  assert(table_->open_attempts > 0 && mark <= table_->journal.size());
  if (!keep) {
    // Undo newest first, so a key written twice gets its oldest value back.
    while (table_->journal.size() > mark) {
      Entry entry = std::move(table_->journal.back());
      table_->journal.pop_back();
      if (entry.previous) {
        table_->map[entry.key] = *entry.previous;
      } else {
        table_->map.erase(entry.key);
      }
    }
  }
  if (--table_->open_attempts == 0) table_->journal.clear();
}

bool FailedAttempts::contains(const Key& key) const {
  auto it = table_->keys.find(bucket(key));
  if (it == table_->keys.end()) return false;
  for (const Key& known : it->second) {
    if (known == key) return true;
  }
  return false;
}

void FailedAttempts::insert(Key key) {
  std::vector<Key>& known = table_->keys[bucket(key)];
  for (const Key& k : known) {
    if (k == key) return;
  }
  known.push_back(std::move(key));
  ++table_->count;
}

}  // namespace kuv_parser::parser
