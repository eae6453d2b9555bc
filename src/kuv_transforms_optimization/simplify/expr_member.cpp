// Member reads of literals: `length`, an index or a named property of a
// string, array or object literal becomes the value read, after whatever
// the dropped parts of the literal did.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_transforms_optimization/simplify/expr.hpp"
#include "kuv_transforms_optimization/simplify/expr_nodes.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/node_access.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_transforms_optimization {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::build::boxed;
using kuv_utils::as;
using kuv_utils::as_mut;

namespace {

// What a member expression reads.
struct Access {
  enum Kind : uint8_t { Length, Index, Property };
  Kind kind = Property;
  int64_t index = 0;
  std::string_view name;
};

std::optional<Access> classify(const kuv_ast::MemberProp& prop) {
  if (const auto* id = std::get_if<kuv_ast::Ident>(&prop.base())) {
    if (id->sym.view() == "length") return Access{.kind = Access::Length, .index = 0, .name = {}};
    return Access{.kind = Access::Property, .index = 0, .name = id->sym.view()};
  }
  const auto* computed = std::get_if<kuv_ast::ComputedPropName>(&prop.base());
  if (computed == nullptr) return std::nullopt;
  const auto* lit = as<kuv_ast::Lit>(*computed->expr);
  const auto* num = lit == nullptr ? nullptr : std::get_if<kuv_ast::Number>(&lit->base());
  if (num == nullptr || !std::isfinite(num->value) || std::trunc(num->value) != num->value) {
    return std::nullopt;
  }
  return Access{
      .kind = Access::Index, .index = simplify_nodes::clamp_to_i64(num->value), .name = {}};
}

// The lexer keeps a lone surrogate escape as its text (`\uD800`,
// `\u{D800}`), which a written backslash cannot be told from: such a value
// has no known UTF-16 form.
bool may_hold_surrogate_escape(std::string_view v) {
  for (size_t at = v.find("\\u"); at != std::string_view::npos; at = v.find("\\u", at + 1)) {
    if (at + 2 < v.size()) {
      const char next = v[at + 2];
      if (next == 'd' || next == 'D' || next == '{') return true;
    }
  }
  return false;
}

// The code points of a UTF-8 text with their byte ranges, in order, until
// `f` answers false; false for a text that is not well formed.
struct CodePoint {
  size_t begin;
  size_t end;
  char32_t value;
};

template <class F>
bool for_each_code_point(std::string_view v, F&& f) {
  for (size_t at = 0; at < v.size();) {
    const kuv_common::Utf8Char d = kuv_common::decode_utf8(v, at);
    if (!d.ok) return false;
    if (!f(CodePoint{at, at + d.len, d.c})) return true;
    at += d.len;
  }
  return true;
}

// JavaScript's `length` of the text: its UTF-16 code units.
std::optional<size_t> utf16_length(std::string_view v) {
  size_t units = 0;
  const bool ok = for_each_code_point(v, [&](const CodePoint& c) {
    units += c.value >= 0x10000 ? 2 : 1;
    return true;
  });
  return ok ? std::optional<size_t>(units) : std::nullopt;
}

// The character at UTF-16 unit `i`, when that unit is a whole character
// (not half of a surrogate pair).
std::optional<std::string_view> whole_char_at(std::string_view v, int64_t i) {
  if (i < 0) return std::nullopt;
  const auto target = static_cast<uint64_t>(i);
  uint64_t unit = 0;
  std::optional<std::string_view> found;
  const bool ok = for_each_code_point(v, [&](const CodePoint& c) {
    const uint64_t width = c.value >= 0x10000 ? 2 : 1;
    if (target < unit + width) {
      if (width == 1) found = v.substr(c.begin, c.end - c.begin);
      return false;
    }
    unit += width;
    return true;
  });
  return ok ? found : std::nullopt;
}

// The property of an object literal that a read of `name` gives: the last
// one that matches.
std::optional<size_t> last_prop_named(const std::vector<kuv_ast::PropOrSpread>& props,
                                      std::string_view name) {
  for (size_t i = props.size(); i-- > 0;) {
    const auto* boxed_prop = std::get_if<Box<kuv_ast::Prop>>(&props[i].base());
    if (boxed_prop == nullptr) continue;
    const kuv_ast::Prop& prop = **boxed_prop;
    if (const auto* id = std::get_if<kuv_ast::Ident>(&prop.base())) {
      if (id->sym.view() == name) return i;
    } else if (const auto* kv = std::get_if<kuv_ast::KeyValueProp>(&prop.base())) {
      if (kuv_utils::prop_name_eq(kv->key, name)) return i;
    } else if (const auto* assign = std::get_if<kuv_ast::AssignProp>(&prop.base())) {
      if (assign->key.sym.view() == name) return i;
    }
  }
  return std::nullopt;
}

}  // namespace

void SimplifyExpr::fold_member(Expr& e) {
  if (in_assign_target_) return;
  auto& m = *as_mut<kuv_ast::MemberExpr>(e);
  const std::optional<Access> access = classify(m.prop);
  if (!access) return;
  // A method's receiver must stay the literal; `length` is no method.
  if (visiting_callee_ && access->kind != Access::Length) return;

  switch (m.obj->kind()) {
    case Expr::Kind::Lit: {
      const auto* str = std::get_if<kuv_ast::Str>(&as<kuv_ast::Lit>(*m.obj)->base());
      if (str == nullptr || access->kind == Access::Property) return;
      const std::string_view v = str->value.view();
      if (may_hold_surrogate_escape(v)) return;
      const kuv_common::SourceSpan sv = str->span;
      if (access->kind == Access::Length) {
        const std::optional<size_t> units = utf16_length(v);
        if (!units) return;
        e = Expr(kuv_ast::Lit(
            kuv_ast::Number{.span = sv, .value = static_cast<double>(*units), .raw = {}}));
      } else {
        const std::optional<std::string_view> ch = whole_char_at(v, access->index);
        if (!ch) return;
        e = Expr(kuv_ast::Lit(
            kuv_ast::Str{.span = sv, .value = kuv_common::InternedStr(*ch), .raw = std::nullopt}));
      }
      changed_ = true;
      return;
    }
    case Expr::Kind::Array: {
      auto& arr = *as_mut<kuv_ast::ArrayLit>(*m.obj);
      for (const auto& elem : arr.elems) {
        if (elem && elem->spread) return;
      }
      const kuv_common::SourceSpan sa = arr.span;
      auto has_effects = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
          if (arr.elems[k] &&
              kuv_utils::ExprExt(*arr.elems[k]->expr).may_have_side_effects(expr_ctx_)) {
            return true;
          }
        }
        return false;
      };
      if (access->kind == Access::Length) {
        if (has_effects(0, arr.elems.size())) return;
        e = Expr(kuv_ast::Lit(kuv_ast::Number{
            .span = sa, .value = static_cast<double>(arr.elems.size()), .raw = {}}));
        changed_ = true;
        return;
      }
      if (access->kind != Access::Index) return;
      const int64_t i = access->index;
      if (i < 0 || static_cast<uint64_t>(i) >= arr.elems.size()) return;
      const auto at = static_cast<size_t>(i);
      // What the elements after it do would run too early, and what those
      // before it do would have to go in front of the value, as a sequence
      // the source did not write.
      if (has_effects(0, at) || has_effects(at + 1, arr.elems.size())) return;
      // Never the callee here (see above): the value needs no `(0, v)`.
      Box<Expr> value = arr.elems[at] ? std::move(arr.elems[at]->expr) : kuv_utils::undefined(sa);
      Expr out = std::move(*value);
      e = std::move(out);
      changed_ = true;
      return;
    }
    case Expr::Kind::Object: {
      if (access->kind != Access::Property || access->name == "yield") return;
      auto& obj = *as_mut<kuv_ast::ObjectLit>(*m.obj);
      for (const kuv_ast::PropOrSpread& p : obj.props) {
        if (std::holds_alternative<kuv_ast::SpreadElement>(p.base())) return;
      }
      if (!kuv_utils::calc_literal_cost(obj.props)) return;
      const std::optional<size_t> found = last_prop_named(obj.props, access->name);
      if (!found) return;
      Box<kuv_ast::Prop> prop =
          std::move(*std::get_if<Box<kuv_ast::Prop>>(&obj.props[*found].base()));
      obj.props.erase(obj.props.begin() + static_cast<std::ptrdiff_t>(*found));
      Box<Expr> value;
      if (auto* id = std::get_if<kuv_ast::Ident>(&prop->base())) {
        value = boxed(Expr(std::move(*id)));
      } else if (auto* kv = std::get_if<kuv_ast::KeyValueProp>(&prop->base())) {
        value = std::move(kv->value);
      } else {
        value = std::move(std::get_if<kuv_ast::AssignProp>(&prop->base())->value);
      }
      const kuv_common::SourceSpan so = obj.span;
      Box<Expr> rest = boxed(Expr(kuv_ast::ObjectLit{
          .span = so, .props = std::move(obj.props), .super_class = std::move(obj.super_class)}));
      Expr out = expr_ctx_.preserve_effects(so, std::move(value), std::move(rest));
      e = std::move(out);
      changed_ = true;
      return;
    }
    default:
      return;
  }
}

}  // namespace kuv_transforms_optimization
