/*
 * Declares a value computed from fix_base, without including that component's header here.
 */
#pragma once

namespace fix_top {
int value();
}
