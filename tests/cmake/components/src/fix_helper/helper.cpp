/*
 * Supplies the constant 7, which the test program doubles to 14.
 */
#include "fix_helper/helper.hpp"

int fix_helper::value() { return 7; }
