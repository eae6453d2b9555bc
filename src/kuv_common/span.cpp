/*
 * Draws mark numbers from one shared atomic counter that starts past 0, the root mark.
 */
#include "kuv_common/span.hpp"

#include <atomic>

namespace kuv_common {

HygieneMark HygieneMark::fresh() {
  static std::atomic<uint32_t> next{1};
  return HygieneMark(next.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace kuv_common
