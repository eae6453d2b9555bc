// The process environment, read and written through one process-wide lock.
// Requests run on several worker threads and some of them set variables
// (NO_COLOR), so unsynchronized getenv/setenv would race.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kuv_common::env {

// The variable's value, or none when it is unset.
std::optional<std::string> get(std::string_view name);
void set(std::string_view name, std::string_view value);

}  // namespace kuv_common::env
