#include "fix_top/top.hpp"

#include "fix_base/base.hpp"

// Only links when fix_top's dependency on fix_base, declared later, is linked.
int fix_top::value() { return fix_base::value() + 1; }
