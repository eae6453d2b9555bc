// Item lists exist only in namespace bodies, and namespaces only among
// module items: passes that work on item lists descend through these items
// alone instead of walking every statement.
#pragma once

#include "kuv_ast/ast.hpp"

namespace kuv_transforms {

// Whether the item declares a namespace, plainly or exported.
bool is_namespace_item(const kuv_ast::ModuleItem& item);

}  // namespace kuv_transforms
