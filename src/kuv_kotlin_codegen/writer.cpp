/*
 * Matches the whole operator text. The result views either a string literal or the caller's own
 * text, which must then outlive it.
 */
#include "kuv_kotlin_codegen/writer.hpp"

namespace kuv_kotlin_codegen {

std::string_view kotlin_operator(std::string_view op) {
  if (op == "<<") return "shl";
  if (op == ">>") return "shr";
  if (op == ">>>") return "ushr";
  if (op == "&") return "and";
  if (op == "|") return "or";
  if (op == "^") return "xor";
  return op;
}

}  // namespace kuv_kotlin_codegen
