// The language a compilation writes: one byte, Kotlin first.
#pragma once

#include <cstdint>

namespace kuv_ast {

enum class TargetLanguage : uint8_t { Kotlin = 0, Swift = 1 };

}  // namespace kuv_ast
