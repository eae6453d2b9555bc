/*
 * Prints "top 42 helper 14" from both components' values; returns 0 without checking them.
 */
#include <cstdio>

#include "fix_helper/helper.hpp"
#include "fix_top/top.hpp"
#include "helper_util.hpp"

int main() {
  std::printf("top %d helper %d\n", fix_top::value(), fix_helper_test::twice(fix_helper::value()));
  return 0;
}
