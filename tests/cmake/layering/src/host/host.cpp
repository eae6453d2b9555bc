#include "host/host.hpp"
#include "low/low.hpp"
