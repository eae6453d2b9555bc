#pragma once

#include "low/types.hpp"
// A lower layer reaching into a higher one.
#include "high/high.hpp"
