/*
 * Keeps two tables that outlive a single speculative read: comma positions that an abandoned
 * attempt must undo, and failures that stay recorded. Comma writes go to a journal between
 * open_attempt and close_attempt, and the mark says how far to roll back. Failures are found
 * through a hash of position and site, then compared in full along a chain. Runs must close in
 * reverse order of opening, since they share one stack of token contexts and one depth counter.
 */
#include "kuv_parser/parser/state.hpp"

#include <algorithm>
#include <cassert>

namespace kuv_parser::parser {

void TrailingCommas::insert(BytePosition start, SourceSpan comma) {
  auto [it, inserted] = table_->map.try_emplace(start.value, comma);
  // The old span has to be journalled before it is overwritten below; a new key journals an empty
  // value, which makes a rollback erase it.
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
  // Kept writes stay journalled while an outer attempt is open, as that one may still be undone.
  // If the outer writes key 10 and a kept inner one key 20, dropping the outer erases both.
  if (--table_->open_attempts == 0) table_->journal.clear();
}

namespace {
// The position starts at bit 8 of the key, so masking the bare key for 64 slots would see the site
// alone and send every position to the same slot.
size_t spread(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32); }
}  // namespace

uint32_t FailedAttempts::Newest::find(uint64_t key) const {
  if (slots_.empty()) return kNone;
  const size_t mask = slots_.size() - 1;
  for (size_t i = spread(key) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.newest == kNone) return kNone;
    if (slot.key == key) return slot.newest;
  }
}

uint32_t& FailedAttempts::Newest::at(uint64_t key) {
  // Keeps at least half the slots empty, which ends every probe loop: with 64 slots, the check at
  // 32 used finds 66 > 64 and doubles. Sizes stay powers of two, as the mask requires.
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{0, kNone});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.newest == kNone) continue;
      size_t i = spread(slot.key) & mask;
      while (slots_[i].newest != kNone) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }
  const size_t mask = slots_.size() - 1;
  for (size_t i = spread(key) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.newest != kNone && slot.key == key) return slot.newest;
    if (slot.newest == kNone) {
      // Claimed for the entry the caller stores next.
      slot.key = key;
      ++used_;
      return slot.newest;
    }
  }
}

bool FailedAttempts::Table::matches(const Entry& entry, const Probe& probe) const {
  const std::span<const TokenContext> live = probe.token_contexts;
  // The lengths are compared before std::equal, which would otherwise read beyond this entry's
  // contexts.
  return entry.site == probe.site && entry.pos == probe.pos && entry.ctx == probe.ctx &&
         entry.contexts_len == live.size() && brackets[entry.brackets] == *probe.brackets &&
         std::equal(live.begin(), live.end(), contexts.begin() + entry.contexts_begin);
}

std::optional<uint32_t> FailedAttempts::find(const Probe& probe, uint32_t depth,
                                             uint32_t limit) const {
  const Table& table = *table_;
  for (uint32_t i = table.newest.find(bucket(probe)); i != kNone; i = table.entries[i].next) {
    const Entry& known = table.entries[i];
    if (!table.matches(known, probe)) continue;
    // The same depth runs the same; another one too while neither run meets
    // the limit.
    const bool within =
        uint64_t{known.depth} + known.extent <= limit && uint64_t{depth} + known.extent <= limit;
    // With limit 100, a failure at depth 10 with extent 5 answers a probe at depth 95, but not one
    // at 96, which would reach 101.
    if (known.depth == depth || within) return known.extent;
  }
  return std::nullopt;
}

void FailedAttempts::insert(const Probe& probe, uint32_t depth, uint32_t extent) {
  Table& table = *table_;
  const uint64_t key = bucket(probe);
  const uint32_t newest = table.newest.find(key);
  for (uint32_t i = newest; i != kNone; i = table.entries[i].next) {
    const Entry& e = table.entries[i];
    if (e.depth == depth && table.matches(e, probe)) return;
  }
  const std::span<const TokenContext> live = probe.token_contexts;
  const auto begin = static_cast<uint32_t>(table.contexts.size());
  table.contexts.insert(table.contexts.end(), live.begin(), live.end());
  table.brackets.push_back(*probe.brackets);
  table.entries.push_back(
      Entry{probe.site, probe.pos, probe.ctx, begin, static_cast<uint32_t>(live.size()),
            static_cast<uint32_t>(table.brackets.size() - 1), depth, extent, newest});
  table.newest.at(key) = static_cast<uint32_t>(table.entries.size() - 1);
}

FailedAttempts::Run FailedAttempts::open_run(const Probe& probe, uint32_t depth) {
  Table& table = *table_;
  const auto begin = static_cast<uint32_t>(table.run_contexts.size());
  table.run_contexts.insert(table.run_contexts.end(), probe.token_contexts.begin(),
                            probe.token_contexts.end());
  const Run run{probe.site, probe.pos, probe.ctx, probe.brackets, begin, depth, table.deepest};
  // Restarts the depth count for this run; the previous value waits in outer_deepest.
  table.deepest = depth;
  return run;
}

void FailedAttempts::close_run(const Run& run, bool failed, uint32_t limit) {
  Table& table = *table_;
  const uint32_t reached = table.deepest;
  // The surrounding attempt must also count the levels reached here: with 12 before, a run from 10
  // to 15 leaves 15 and has extent 5.
  table.deepest = std::max(run.outer_deepest, reached);
  if (failed && reached <= limit) {
    // Inner runs are closed already, so the tail of the stack belongs to this run. insert appends
    // to a different vector, so the view stays valid.
    const std::span<const TokenContext> contexts(table.run_contexts.begin() + run.contexts_begin,
                                                 table.run_contexts.end());
    insert(Probe{run.site, run.pos, run.ctx, contexts, run.brackets}, run.depth,
           reached - run.depth);
  }
  table.run_contexts.resize(run.contexts_begin);
}

}  // namespace kuv_parser::parser
