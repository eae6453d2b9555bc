/*
 * Doubles an int; inline lets several sources include the definition.
 */
#pragma once

namespace fix_helper_test {
inline int twice(int n) { return 2 * n; }
}
