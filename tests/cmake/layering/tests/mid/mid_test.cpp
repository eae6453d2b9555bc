#include "mid/mid.hpp"
#include "low/low.hpp"
#include "host/host.hpp"
#include "common/helpers.hpp"
