/*
 * Supplies the constant 41, which fix_top::value raises to 42.
 */
#include "fix_base/base.hpp"

int fix_base::value() { return 41; }
