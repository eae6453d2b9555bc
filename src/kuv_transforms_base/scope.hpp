// How a name was declared in a resolver scope. The order matters to nobody
// but readers of dumps; a later declaration of the same name replaces the
// earlier kind.
#pragma once

#include <cstdint>

namespace kuv_transforms_base::scope {

enum class DeclKind : uint8_t { Lexical, Parameter, Var, Function, Type };

}  // namespace kuv_transforms_base::scope
