// Interned strings: identifier names and string values. Equal texts give the
// same handle, so comparison is a pointer comparison. The table is process
// wide and thread safe; a static set of well-known words is looked up without
// taking a lock.
//
// A long-lived host compiles ever-new text, so names made for requests are
// released once no request can hold them. A request runs inside an
// `InternScope`: it is given the table's current generation, and every name
// it interns is stamped with (at least) that generation. Now and then, at the
// end of a request, the table starts a new generation and releases the names
// whose stamp is older than every request still running: none of those can
// reach them, and a later request interns the text anew. A host that goes
// idle runs a whole round at once (`interning::release_unheld`). Names interned
// outside any request (start-up, static tables, tests that run no request)
// and under a `PinInterning` guard are never released.
//
// What a request interns must not outlive it, except in places that follow
// the rule above: thread caches of names check `thread_generation()` and
// start afresh when it changed, and a static that keeps a name made during
// a request makes it under `PinInterning`.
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
  // `text` interned to be kept for the life of the process: for statics made
  // on first use, which may happen during a request.
  static InternedStr kept(std::string_view text);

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

  // An entry lives while a request that may hold it runs (see above), or
  // until the process ends when it is kept for good.
  struct Entry {
    size_t hash;
    uint32_t size;
    // The newest generation of a request that interned it, or kKept; read
    // and written under the lock of the table that holds the entry.
    uint32_t stamp;
    const char* data;
  };
  static constexpr uint32_t kKept = UINT32_MAX;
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

// A request's hold on the names it interns: while one is alive on a thread,
// what the thread interns may be released after the request ends. Scopes
// nest; the outermost one counts.
class InternScope {
 public:
  InternScope();
  // Joins the request of another thread, whose generation `installed()`
  // gave there: what this thread interns belongs to that request, and is
  // held until this scope ends too. Generation 0 (no request) leaves the
  // thread outside any request for the scope's lifetime. Restores what the
  // thread had before when it ends.
  explicit InternScope(uint32_t generation);
  ~InternScope();
  // The generation of the request this thread runs in, 0 outside any.
  static uint32_t installed();
  InternScope(const InternScope&) = delete;
  InternScope& operator=(const InternScope&) = delete;

 private:
  // What a joining scope found on the thread; unused by the default one.
  bool joined_ = false;
  uint32_t previous_generation_ = 0;
  uint32_t previous_depth_ = 0;
};

// While one is alive on a thread, what the thread interns is kept for the
// life of the process: for statics made on first use, which may happen
// during a request.
class PinInterning {
 public:
  PinInterning();
  ~PinInterning();
  PinInterning(const PinInterning&) = delete;
  PinInterning& operator=(const PinInterning&) = delete;
};

namespace interning {

// The generation of the request running on this thread, 0 outside any
// request, or `InternedStr::kKept` under a pin. A thread cache of interned
// names is valid while this stays what it was when the cache was filled.
uint32_t thread_generation();

struct Stats {
  size_t entries;   // names in the dynamic table (the well-known ones aside)
  size_t released;  // names released since the process started
  size_t rounds;    // release rounds completed
};
Stats stats();

// A release round starts when the dynamic table holds this many names (and
// twice what the last round kept); 0 starts one at every request's end, for
// tests that make rounds happen often. Returns the previous value.
size_t set_release_threshold(size_t entries);

// Releases now every name that no running request can hold (a whole round,
// however few names the table has): for a host that has gone idle, whose
// table would otherwise keep the names of every request since the last
// round until more requests come.
void release_unheld();

}  // namespace interning

}  // namespace kuv_common

template <>
struct std::hash<kuv_common::InternedStr> {
  size_t operator()(const kuv_common::InternedStr& s) const noexcept { return s.hash(); }
};
