// One member of a class body, from its first decorator to its end.
#pragma once

#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser::parser::class_member {

// The member at the current token (which is neither `}` nor `;`).
PResult<kuv_ast::ClassMember> parse_class_member(Parser& p);

}  // namespace kuv_parser::parser::class_member
