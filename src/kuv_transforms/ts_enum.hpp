// Enum: gives every member of a numeric enum an explicit value, because the
// Kotlin printer prints each member with its value (an Int-valued enum
// class). The first member decides: no initializer or a numeric literal
// makes the enum numeric, anything else leaves it alone. A member valued
// with a numeric literal sets the counter, so the members after it count on
// from its value as the source means; any other explicit value leaves the
// counter counting that member.
//
// Values must fit Kotlin's Int: a member that would be numbered past
// 2147483647 is an error naming the member, recorded by the pass
// (`error()`, read by `kuv_visit::run_mut`); the enum is then left part-way.
#pragma once

#include <cstdint>
#include <optional>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/combinator_support.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

// Enums are declarations, which type syntax never holds: its walk skips
// every type, a large part of a typed module's tree.
class Enum : public kuv_visit::VisitMutSkipAllTypes<Enum> {
 public:
  Enum() = default;

  void visit_mut_module(kuv_ast::Module& module);
  void visit_mut_ts_enum_decl(kuv_ast::TsEnumDecl& decl);

  // The first failure, if any.
  const kuv_visit::PassError* error() const { return error_ ? &*error_ : nullptr; }

 private:
  std::optional<kuv_visit::PassError> error_;
};

namespace ts_enum {

// The counter's value at a member valued `value`: truncated toward
// zero and saturated to the 32-bit signed range, NaN giving 0.
int32_t counter_start(double value);

}  // namespace ts_enum
}  // namespace kuv_transforms
