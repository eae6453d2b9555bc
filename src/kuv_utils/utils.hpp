// The tree utilities that the scope, optimizer, module loader and bundle
// linker passes share: value and side-effect analysis of expressions,
// binding collectors and hoisting, and statement and name helpers.
#pragma once

#include "kuv_utils/collectors.hpp"
#include "kuv_utils/expr_ext.hpp"
#include "kuv_utils/ident.hpp"
#include "kuv_utils/stmt_utils.hpp"
#include "kuv_utils/value.hpp"
