#pragma once

#include <vector>

#include "mid/mid.hpp"
#include "third_party/lib.h"
