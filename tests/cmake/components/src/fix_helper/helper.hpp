/*
 * Declares a function defined out of line, so users must link it.
 */
#pragma once

namespace fix_helper {
int value();
}
