#include "kuv_common/hygiene.hpp"

#include <mutex>
#include <stdexcept>

#include "kuv_common/failure.hpp"

namespace kuv_common {

namespace {

thread_local HygieneGlobals* current_globals = nullptr;

uint64_t key(HygieneContext ctxt, HygieneMark mark) {
  return (uint64_t{ctxt.value} << 32) | mark.value;
}

}  // namespace

HygieneGlobals::HygieneGlobals() {
  mark_parents_.push_back(0);  // the root mark is its own parent
  contexts_.push_back(ContextData{HygieneMark::root(), HygieneContext::empty()});
}

HygieneGlobals& HygieneGlobals::current() {
  if (!current_globals) {
    internal_failure(
        "no hygiene tables are installed on this thread (a HygieneScope must be active)");
  }
  return *current_globals;
}

HygieneGlobals* HygieneGlobals::installed() { return current_globals; }

HygieneMark HygieneGlobals::fresh_mark(HygieneMark parent) {
  std::unique_lock lock(mutex_);
  if (parent.value >= mark_parents_.size()) parent = HygieneMark::root();
  if (mark_parents_.size() >= UINT32_MAX) throw std::length_error("hygiene marks exhausted");
  mark_parents_.push_back(parent.value);
  return HygieneMark(static_cast<uint32_t>(mark_parents_.size() - 1));
}

HygieneMark HygieneGlobals::parent_of(HygieneMark mark) const {
  std::shared_lock lock(mutex_);
  return mark.value < mark_parents_.size() ? HygieneMark(mark_parents_[mark.value])
                                           : HygieneMark::root();
}

bool HygieneGlobals::is_descendant_of(HygieneMark mark, HygieneMark ancestor) const {
  std::shared_lock lock(mutex_);
  if (mark.value >= mark_parents_.size()) mark = HygieneMark::root();
  // Parents have smaller values, so the walk ends at the root.
  while (true) {
    if (mark == ancestor) return true;
    if (mark == HygieneMark::root()) return false;
    mark = HygieneMark(mark_parents_[mark.value]);
  }
}

HygieneContext HygieneGlobals::apply_mark(HygieneContext ctxt, HygieneMark mark) {
  {
    std::shared_lock lock(mutex_);
    auto it = applied_.find(key(ctxt, mark));
    if (it != applied_.end()) return HygieneContext(it->second);
  }
  std::unique_lock lock(mutex_);
  if (ctxt.value >= contexts_.size()) ctxt = HygieneContext::empty();
  auto [it, inserted] = applied_.try_emplace(key(ctxt, mark), 0);
  if (inserted) {
    if (contexts_.size() >= UINT32_MAX) throw std::length_error("hygiene contexts exhausted");
    contexts_.push_back(ContextData{mark, ctxt});
    it->second = static_cast<uint32_t>(contexts_.size() - 1);
  }
  return HygieneContext(it->second);
}

HygieneMark HygieneGlobals::outer_mark(HygieneContext ctxt) const {
  std::shared_lock lock(mutex_);
  return ctxt.value < contexts_.size() ? contexts_[ctxt.value].outer : HygieneMark::root();
}

HygieneContext HygieneGlobals::parent_of(HygieneContext ctxt) const {
  std::shared_lock lock(mutex_);
  return ctxt.value < contexts_.size() ? contexts_[ctxt.value].parent : HygieneContext::empty();
}

size_t HygieneGlobals::mark_count() const {
  std::shared_lock lock(mutex_);
  return mark_parents_.size();
}

size_t HygieneGlobals::context_count() const {
  std::shared_lock lock(mutex_);
  return contexts_.size();
}

HygieneScope::HygieneScope(HygieneGlobals& globals) : previous_(current_globals) {
  current_globals = &globals;
}

HygieneScope::HygieneScope(HygieneGlobals* globals) : previous_(current_globals) {
  current_globals = globals;
}

HygieneScope::~HygieneScope() { current_globals = previous_; }

// The value types delegate to the current table.

HygieneMark HygieneMark::fresh(HygieneMark parent) {
  return HygieneGlobals::current().fresh_mark(parent);
}

HygieneMark HygieneMark::parent() const { return HygieneGlobals::current().parent_of(*this); }

bool HygieneMark::is_descendant_of(HygieneMark ancestor) const {
  return HygieneGlobals::current().is_descendant_of(*this, ancestor);
}

HygieneContext HygieneContext::apply_mark(HygieneMark mark) const {
  return HygieneGlobals::current().apply_mark(*this, mark);
}

HygieneMark HygieneContext::outer() const { return HygieneGlobals::current().outer_mark(*this); }

HygieneContext HygieneContext::remove_mark() const {
  return HygieneGlobals::current().parent_of(*this);
}

}  // namespace kuv_common
