#include "kuv_parser/parser/state.hpp"

#include <cassert>

namespace kuv_parser::parser {

void TrailingCommas::insert(BytePosition start, SourceSpan comma) {
  auto [it, inserted] = table_->map.try_emplace(start.value, comma);
  if (table_->open_attempts > 0) {
    table_->journal.push_back(
        Entry{start.value, inserted ? std::nullopt : std::optional(it->second)});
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

std::optional<uint32_t> FailedAttempts::find(const Probe& probe, uint32_t depth,
                                             uint32_t limit) const {
  auto it = table_->keys.find(bucket(probe));
  if (it == table_->keys.end()) return std::nullopt;
  for (const Entry& known : it->second) {
    if (!known.matches(probe)) continue;
    // The same depth runs the same; another one too while neither run meets
    // the limit.
    const bool within =
        uint64_t{known.depth} + known.extent <= limit && uint64_t{depth} + known.extent <= limit;
    if (known.depth == depth || within) return known.extent;
  }
  return std::nullopt;
}

void FailedAttempts::insert(const Probe& probe, uint32_t depth, uint32_t extent) {
  std::vector<Entry>& known = table_->keys[bucket(probe)];
  for (const Entry& e : known) {
    if (e.matches(probe) && e.depth == depth) return;
  }
  known.push_back(Entry{probe.site, probe.pos, probe.ctx, *probe.token_contexts, depth, extent});
  ++table_->count;
}

}  // namespace kuv_parser::parser
