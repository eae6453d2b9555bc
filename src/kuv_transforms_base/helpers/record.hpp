// The helper usage record of one module: which runtime helpers of the
// catalogue (catalogue.hpp) the module's code needs, and whether the
// injection pass (inject.hpp) supplies them as inline definitions or as
// imports.
//
// A record is made with every flag clear. Flags pass from one record to
// another only through `extend_from` (when modules are merged); there is no
// public operation that sets a single flag. Flags are atomic, so records
// shared between worker threads can be extended concurrently without a lock;
// no order between different flags is needed. The mark and the external flag
// never change after creation.
//
// While a pass that may ask for helpers runs, its record is installed in the
// thread-scoped slot (`HelpersScope`, `HELPERS`). Reading the slot on a thread
// with nothing installed is an internal failure.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "kuv_common/span.hpp"
#include "kuv_transforms_base/helpers/catalogue.hpp"

namespace kuv_transforms_base::helpers {

// The mark of a record's helper code: applied to the empty context it gives
// the context of every identifier the injection creates or re-marks for the
// record.
class HelperMark {
 public:
  // A fresh mark whose parent is the root mark, made in the hygiene globals
  // installed on this thread; every default value is a new, distinct mark.
  HelperMark();
  explicit HelperMark(kuv_common::HygieneMark mark) : mark_(mark) {}

  kuv_common::HygieneMark mark() const { return mark_; }
  // The empty context with the mark applied.
  kuv_common::HygieneContext context() const;

 private:
  kuv_common::HygieneMark mark_;
};

class Helpers {
 public:
  // A record with a new helper mark and every flag clear.
  explicit Helpers(bool external);
  Helpers() : Helpers(false) {}

  // Moving keeps the mark, the external flag and the flags set so far; the
  // moved-from record must not be written concurrently.
  Helpers(Helpers&& other) noexcept;
  Helpers& operator=(Helpers&&) = delete;
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

  const HelperMark& mark() const { return mark_; }
  bool external() const { return external_; }

  // Whether the helper at this catalogue index is used.
  bool is_used(size_t index) const;
  // Whether any helper is used.
  bool any_used() const;

  // Sets every flag that `other` has set; clears none and leaves the mark and
  // the external flag alone. Safe to run concurrently with readers and with
  // other extensions of the same record.
  void extend_from(const Helpers& other);

 private:
  // Tests set single flags through this seam; the system never does.
  friend struct HelpersTestAccess;
  void mark_used(size_t index);

  HelperMark mark_;
  bool external_;
  // One bit per helper, a word holding 64: a flag a byte each made every
  // module's record of a large bundle some 70 bytes larger.
  static constexpr size_t kWordBits = 64;
  std::array<std::atomic<uint64_t>, (kHelperCount + kWordBits - 1) / kWordBits> used_;
};

// Installs a record in this thread's slot for the guard's lifetime and puts
// back what was there before on every exit path. Installations nest: an
// inner one hides the outer record until it ends.
class HelpersScope {
 public:
  explicit HelpersScope(const Helpers& record);
  // Null installs no record for the scope's lifetime: for carrying a
  // thread's state, which may hold none, to another thread.
  explicit HelpersScope(const Helpers* record);
  ~HelpersScope();
  HelpersScope(const HelpersScope&) = delete;
  HelpersScope& operator=(const HelpersScope&) = delete;

 private:
  const Helpers* previous_;
};

// The thread-scoped slot.
struct HelpersSlot {
  // Runs `action()` with `record` installed.
  template <class F>
  decltype(auto) set(const Helpers& record, F&& action) const {
    HelpersScope scope(record);
    return static_cast<F&&>(action)();
  }
  // Runs `action(record)` with the record installed on this thread; an
  // internal failure when none is.
  template <class F>
  decltype(auto) with(F&& action) const {
    return static_cast<F&&>(action)(current());
  }
  // The record installed on this thread; an internal failure when none is.
  const Helpers& current() const;
  // The record installed on this thread, or null.
  const Helpers* installed() const;
};

inline constexpr HelpersSlot HELPERS{};

}  // namespace kuv_transforms_base::helpers
