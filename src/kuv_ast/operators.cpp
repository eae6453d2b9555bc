#include "kuv_ast/operators.hpp"

#include <ostream>

namespace kuv_ast {

namespace {
std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  out.append(text);
  out.push_back('"');
  return out;
}
}  // namespace

std::string debug_str(BinaryOp op) { return quoted(op.as_str()); }
std::string debug_str(UnaryOp op) { return quoted(op.as_str()); }

std::ostream& operator<<(std::ostream& os, BinaryOp op) { return os << quoted(op.as_str()); }
std::ostream& operator<<(std::ostream& os, UnaryOp op) { return os << quoted(op.as_str()); }
std::ostream& operator<<(std::ostream& os, AssignOp op) { return os << quoted(op.as_str()); }
std::ostream& operator<<(std::ostream& os, UpdateOp op) { return os << quoted(op.as_str()); }

}  // namespace kuv_ast
