// Hygiene globals: the tables behind HygieneMark and HygieneContext. A mark
// has a parent mark; a context is the empty context with a sequence of marks
// applied. Identifiers of equal text stay apart when their contexts differ,
// which is how scopes, passes and merged modules keep their bindings
// separate. A compiler instance owns one table, shared by all its requests
// and installed on a thread (HygieneScope) while that thread parses, runs
// passes or prints. There is no default table: marks made on a thread with
// nothing installed would belong to no compiler, so reaching for the table
// there is an internal failure (in every build), which the request boundary
// turns into a rejected request.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "kuv_common/span.hpp"

namespace kuv_common {

class HygieneGlobals {
 public:
  HygieneGlobals();
  HygieneGlobals(const HygieneGlobals&) = delete;
  HygieneGlobals& operator=(const HygieneGlobals&) = delete;

  HygieneMark fresh_mark(HygieneMark parent);
  // Marks and contexts unknown to this table (made by another one) answer
  // as the root mark and the empty context.
  HygieneMark parent_of(HygieneMark mark) const;
  bool is_descendant_of(HygieneMark mark, HygieneMark ancestor) const;

  HygieneContext apply_mark(HygieneContext ctxt, HygieneMark mark);
  HygieneMark outer_mark(HygieneContext ctxt) const;
  HygieneContext parent_of(HygieneContext ctxt) const;

  size_t mark_count() const;
  size_t context_count() const;

  // The table installed on this thread; an internal failure when none is.
  static HygieneGlobals& current();
  // The table installed on this thread, or null: for checks that a scope
  // restored what it found.
  static HygieneGlobals* installed();

 private:
  struct ContextData {
    HygieneMark outer;
    HygieneContext parent;
  };
  mutable std::shared_mutex mutex_;
  // Index = mark value; a parent always has a smaller value than its child.
  std::vector<uint32_t> mark_parents_;
  // Index = context value; entry 0 is the empty context.
  std::vector<ContextData> contexts_;
  // (context, mark) -> the context made by applying the mark to it.
  std::unordered_map<uint64_t, uint32_t> applied_;
};

// Installs a table as the thread's current hygiene globals for the guard's
// lifetime and restores the previous one on every exit path.
class HygieneScope {
 public:
  explicit HygieneScope(HygieneGlobals& globals);
  // Null installs no table for the scope's lifetime: for carrying a thread's
  // state, which may hold none, to another thread.
  explicit HygieneScope(HygieneGlobals* globals);
  ~HygieneScope();
  HygieneScope(const HygieneScope&) = delete;
  HygieneScope& operator=(const HygieneScope&) = delete;

 private:
  HygieneGlobals* previous_;
};

}  // namespace kuv_common
