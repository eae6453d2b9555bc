/*
 * Stores helper usage as bits in atomic words and tracks, per thread, which record is in force.
 * Scopes swap the thread's pointer and put it back, and the slot's queries read it.
 */
#include "kuv_transforms_base/helpers/record.hpp"

#include "kuv_common/failure.hpp"

namespace kuv_transforms_base::helpers {

namespace {

// Not owning: an installed record must outlive its scope.
thread_local const Helpers* tl_current = nullptr;

}  // namespace

HelperMark::HelperMark() : mark_(kuv_common::HygieneMark::fresh()) {}

kuv_common::HygieneContext HelperMark::context() const {
  return kuv_common::HygieneContext::empty().apply_mark(mark_);
}

Helpers::Helpers(bool external) : external_(external) {
  for (auto& word : used_) word.store(0, std::memory_order_relaxed);
}

Helpers::Helpers(Helpers&& other) noexcept : mark_(other.mark_), external_(other.external_) {
  for (size_t i = 0; i < used_.size(); ++i) {
    used_[i].store(other.used_[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
}

bool Helpers::is_used(size_t index) const {
  KUV_ASSERT(index < kHelperCount);
  // Index 70 lands in word 1, bit 6. The one is 64 bits wide because the shift can reach 63.
  const uint64_t bit = uint64_t{1} << (index % kWordBits);
  return (used_[index / kWordBits].load(std::memory_order_relaxed) & bit) != 0;
}

bool Helpers::any_used() const {
  for (const auto& word : used_) {
    if (word.load(std::memory_order_relaxed) != 0) return true;
  }
  return false;
}

void Helpers::extend_from(const Helpers& other) {
  for (size_t i = 0; i < used_.size(); ++i) {
    const uint64_t bits = other.used_[i].load(std::memory_order_relaxed);
    // An atomic OR keeps bits that another thread sets at the same moment, which a load followed
    // by a store could lose. Skipping zero words avoids needless writes to shared memory.
    if (bits != 0) used_[i].fetch_or(bits, std::memory_order_relaxed);
  }
}

void Helpers::mark_used(size_t index) {
  KUV_ASSERT(index < kHelperCount);
  used_[index / kWordBits].fetch_or(uint64_t{1} << (index % kWordBits), std::memory_order_relaxed);
}

HelpersScope::HelpersScope(const Helpers& record) : previous_(tl_current) { tl_current = &record; }

HelpersScope::HelpersScope(const Helpers* record) : previous_(tl_current) { tl_current = record; }

// Restores the saved pointer, so nested scopes must end in reverse order, on the thread that
// opened them.
HelpersScope::~HelpersScope() { tl_current = previous_; }

const Helpers& HelpersSlot::current() const {
  if (tl_current == nullptr) {
    kuv_common::internal_failure("no runtime helper record is installed on this thread");
  }
  return *tl_current;
}

const Helpers* HelpersSlot::installed() const { return tl_current; }

}  // namespace kuv_transforms_base::helpers
