/*
 * Declares the function fix_top calls; callers must link its definition.
 */
#pragma once

namespace fix_base {
int value();
}
