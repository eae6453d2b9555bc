// The seam through which tests set single usage flags of a helper record;
// the system itself has no such operation.
#pragma once

#include <cstddef>

#include "kuv_transforms_base/helpers/record.hpp"

namespace kuv_transforms_base::helpers {

struct HelpersTestAccess {
  static void mark_used(Helpers& record, size_t index) { record.mark_used(index); }
};

}  // namespace kuv_transforms_base::helpers
