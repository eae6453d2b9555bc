/*
 * Builds the message for a repeated pass that hits its run cap.
 */
#include <string>

#include "kuv_visit/combinator_support.hpp"

namespace kuv_visit {

PassError repeat_limit_error(std::string_view pass_name, size_t runs) {
  std::string message = "internal error: pass ";
  message += pass_name;
  message += " still reported changes after ";
  message += std::to_string(runs);
  // A cap of 1 ends in "after 1 run".
  message += runs == 1 ? " run" : " runs";
  return PassError{std::move(message)};
}

}  // namespace kuv_visit
