/*
 * Numbers the members of numeric enums by writing a literal initializer into each member that
 * lacks one. A running counter starts from the first member, restarts at each literal value and
 * steps once per member. Going past the 32-bit range records an error for the caller to read after
 * the walk.
 */
#include "kuv_transforms/ts_enum.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>

namespace kuv_transforms {
namespace ts_enum {

int32_t counter_start(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  // The bounds are checked before the cast, since converting a double outside the target's range
  // is undefined. In range, 3.7 gives 3 and -1.5 gives -1.
  if (value <= kMin) return std::numeric_limits<int32_t>::min();
  if (value >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::trunc(value));
}

}  // namespace ts_enum

namespace {

// The numeric literal a member is valued with, or null.
const kuv_ast::Number* number_lit(const kuv_ast::Expr& e) {
  const auto* lit = std::get_if<kuv_ast::Lit>(&e.base());
  return lit == nullptr ? nullptr : std::get_if<kuv_ast::Number>(&lit->base());
}

// The value of a numeric literal, negated or not; nothing for any other
// expression.
std::optional<double> literal_value(const kuv_ast::Expr& e) {
  if (const kuv_ast::Number* n = number_lit(e)) return n->value;
  // `-5` is a minus applied to the literal 5, not a literal of its own.
  const auto* unary = std::get_if<kuv_ast::UnaryExpr>(&e.base());
  if (unary == nullptr || unary->op != kuv_ast::UnaryOp::Minus) return std::nullopt;
  if (const kuv_ast::Number* n = number_lit(*unary->arg)) return -n->value;
  return std::nullopt;
}

std::string member_name(const kuv_ast::TsEnumMember& member) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&member.id.base())) return ident->sym.str();
  return std::get<kuv_ast::Str>(member.id.base()).value.str();
}

}  // namespace

void Enum::visit_mut_module(kuv_ast::Module& module) { kuv_visit::visit_mut_module(*this, module); }

void Enum::visit_mut_ts_enum_decl(kuv_ast::TsEnumDecl& decl) {
  // Wider than the values it hands out, so stepping past 2147483647 does not overflow: `A =
  // 2147483647` alone is fine, and a following `B` finds 2147483648 and fails. Left empty, it
  // marks an enum that is not numbered.
  std::optional<int64_t> counter;
  if (!decl.members.empty()) {
    const kuv_ast::TsEnumMember& first = decl.members.front();
    if (!first.init) {
      counter = 0;
    } else if (const kuv_ast::Number* start = number_lit(**first.init)) {
      counter = ts_enum::counter_start(start->value);
    }
  }
  if (counter) {
    for (kuv_ast::TsEnumMember& member : decl.members) {
      if (!member.init) {
        if (*counter > std::numeric_limits<int32_t>::max()) {
          // A later enum's failure does not replace the first one.
          if (!error_) {
            error_ = kuv_visit::PassError{.message = "enum " + decl.id.sym.str() + ": member " +
                                                     member_name(member) +
                                                     " would be numbered past 2147483647"};
          }
          break;
        }
        member.init = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Lit(
            kuv_ast::Number{.value = static_cast<double>(*counter), .raw = std::nullopt}));
      } else if (std::optional<double> value = literal_value(**member.init)) {
        // The members after a valued one count on from its value, as the
        // source means (`A, B = 10, C` gives C the value 11).
        counter = ts_enum::counter_start(*value);
      }
      // Steps for members with a non-literal value too: `A, B = f(), C` gives A the value 0 and C
      // the value 2.
      ++*counter;
    }
  }
  kuv_visit::visit_mut_ts_enum_decl(*this, decl);
}

}  // namespace kuv_transforms
