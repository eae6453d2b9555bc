// Expressions that turn out to be patterns: the target of `=`, the head of a
// for-in/for-of loop and the parenthesized items before an arrow are read as
// expressions first, because the grammar learns only afterwards which of the
// two it was looking at. The conversion reads no tokens; it moves the parts of
// the expression into the pattern and reports what cannot be a pattern in the
// given role.
#include <utility>
#include <vector>

#include "kuv_parser/parser/expr_util.hpp"
#include "kuv_parser/parser/pat.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

namespace expr_detail = parser::expr_detail;
using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Pat;
using parser::expr::PatOrExprOrSpread;
using parser::expr::PatternRole;

namespace {

bool is_assignment_role(PatternRole role) {
  return role == PatternRole::AssignmentPattern || role == PatternRole::AssignmentElement;
}

// Both element roles map to themselves, so `[[a]] = b` converts the outer array as
// AssignmentPattern and everything below it, at any depth, as AssignmentElement.
PatternRole nested_role(PatternRole role) {
  return is_assignment_role(role) ? PatternRole::AssignmentElement : PatternRole::BindingElement;
}

Pat invalid_pat(SourceSpan span) { return Pat(kuv_ast::Invalid{.span = span}); }

// The span of a spread, from its `...` to the end of its expression.
SourceSpan spread_span(SourceSpan dot3, const Expr& expr) {
  return SourceSpan(dot3.lo, expr.span().hi);
}

// As nested assignment targets these kinds answer to the simple-target check and stay expression
// patterns even when it fails. Being listed does not make a kind valid; it selects the error a
// rejected target gets, NotSimpleAssign instead of InvalidPat.
bool may_be_simple_target(Expr::Kind kind) {
  switch (kind) {
    case Expr::Kind::Fn:
    case Expr::Kind::Member:
    case Expr::Kind::SuperProp:
    case Expr::Kind::Call:
    case Expr::Kind::New:
    case Expr::Kind::Ident:
    case Expr::Kind::Lit:
    case Expr::Kind::Tpl:
    case Expr::Kind::Class:
    case Expr::Kind::Paren:
    case Expr::Kind::TsAs:
      return true;
    default:
      return false;
  }
}

// Declared early because the array and object conversions call it for their parts and it calls
// them back, recursing once per level of nesting.
PResult<Pat> convert(Parser& p, PatternRole role, Box<Expr> expr);

// A shorthand entry of an object assignment pattern assigns to its name, so
// the name answers to the rule of every other nested target (`[eval] = a`,
// `({ a: eval } = b)`). Binding roles check names when the pattern is done.
void check_shorthand_target(Parser& p, PatternRole role, const kuv_ast::Ident& id) {
  if (is_assignment_role(role) && p.ctx().strict &&
      (KnownWord("eval").is(id.sym) || KnownWord("arguments").is(id.sym))) {
    p.emit_err(id.span, SyntaxError::NotSimpleAssign);
  }
}

PResult<Pat> convert_array(Parser& p, PatternRole role, kuv_ast::ArrayLit& array) {
  kuv_ast::ArrayPat pat;
  pat.span = array.span;
  auto& elems = array.elems;
  if (elems.empty()) return Pat(std::move(pat));

  size_t trailing_holes = 0;
  while (trailing_holes < elems.size() && !elems[elems.size() - 1 - trailing_holes])
    ++trailing_holes;
  // Trailing holes are left out of the pattern, and when there are some, no last element needs
  // separate handling. Elements a, b, hole give leading_end 2: both names go through the loop,
  // where a spread is refused because a hole follows it. Elements a, b give leading_end 1, and b
  // is handled after the loop. The array is not empty here, so size() - 1 cannot wrap.
  const size_t leading_end = trailing_holes > 0 ? elems.size() - trailing_holes : elems.size() - 1;
  const PatternRole nested = nested_role(role);

  for (size_t i = 0; i < leading_end; ++i) {
    auto& elem = elems[i];
    if (!elem) {
      pat.elems.emplace_back(std::nullopt);
    } else if (elem->spread) {
      // The misplaced rest is reported and gets no entry: `[...a, b] = c` yields a pattern holding
      // only b.
      p.emit_err(spread_span(*elem->spread, *elem->expr), SyntaxError::NonLastRestParam);
    } else {
      KUV_TRY(Pat converted, convert(p, nested, std::move(elem->expr)));
      pat.elems.emplace_back(std::move(converted));
    }
  }

  if (trailing_holes == 0) {
    auto& last = elems.back();
    if (!last) {
      pat.elems.emplace_back(std::nullopt);
    } else if (last->spread) {
      const SourceSpan dot3 = *last->spread;
      const SourceSpan expr_span = last->expr->span();
      if (last->expr->kind() == Expr::Kind::Assign) {
        p.emit_err(spread_span(dot3, *last->expr), SyntaxError::TS1048);
      }
      // A comma after the last element adds no hole, so `[...a,]` has the same elements as
      // `[...a]`; only the table, keyed by the start of the literal, tells them apart.
      if (auto comma = p.state().trailing_commas.get(array.span.lo)) {
        p.emit_err(*comma, SyntaxError::CommaAfterRestElement);
      }
      KUV_TRY(Pat arg, convert(p, nested, std::move(last->expr)));
      kuv_ast::RestPat rest;
      // Covers the argument alone, without the `...`; the object conversion below starts its rest
      // span at the dots.
      rest.span = expr_span;
      rest.dot3_token = dot3;
      rest.arg = Box<Pat>(std::move(arg));
      pat.elems.emplace_back(Pat(std::move(rest)));
    } else {
      KUV_TRY(Pat converted, convert(p, nested, std::move(last->expr)));
      pat.elems.emplace_back(std::move(converted));
    }
  }
  return Pat(std::move(pat));
}

// Each converted entry gives one pattern property, so a misplaced rest is reported but stays in
// the result, unlike in an array. Parts are moved out of the literal as the loop goes, so a
// failure leaves it partly emptied.
PResult<Pat> convert_object(Parser& p, PatternRole role, kuv_ast::ObjectLit& object) {
  kuv_ast::ObjectPat pat;
  pat.span = object.span;
  const PatternRole nested = nested_role(role);
  const size_t count = object.props.size();
  for (size_t i = 0; i < count; ++i) {
    kuv_ast::PropOrSpread& entry = object.props[i];
    if (auto* spread = std::get_if<kuv_ast::SpreadElement>(&entry.base())) {
      const SourceSpan span = spread_span(spread->dot3_token, *spread->expr);
      if (i + 1 == count) {
        if (auto comma = p.state().trailing_commas.get(object.span.lo)) {
          p.emit_err(*comma, SyntaxError::CommaAfterRestElement);
        }
      } else {
        p.emit_err(span, SyntaxError::NonLastRestParam);
      }
      Pat arg;
      // An assignment role lets the rest go to a nested target, as in `({ ...a.b } = c)`. A
      // binding role takes a plain name only, so `({ ...{ a } }) => a` gets DotsWithoutIdentifier
      // and a placeholder.
      if (is_assignment_role(role)) {
        KUV_TRY(Pat converted, convert(p, PatternRole::AssignmentElement, std::move(spread->expr)));
        if (converted.kind() == Pat::Kind::Assign) p.emit_err(span, SyntaxError::TS1048);
        arg = std::move(converted);
      } else if (auto* id = expr_detail::get<Expr::Kind::Ident>(*spread->expr)) {
        arg = Pat(kuv_ast::BindingIdent::from(std::move(*id)));
      } else {
        p.emit_err(span, SyntaxError::DotsWithoutIdentifier);
        arg = invalid_pat(span);
      }
      kuv_ast::RestPat rest;
      rest.span = span;
      rest.dot3_token = spread->dot3_token;
      rest.arg = Box<Pat>(std::move(arg));
      pat.props.emplace_back(std::move(rest));
      continue;
    }

    kuv_ast::Prop& prop = *std::get<Box<kuv_ast::Prop>>(entry.base());
    switch (prop.kind()) {
      case kuv_ast::Prop::Kind::Shorthand: {
        kuv_ast::Ident& id = std::get<kuv_ast::Ident>(prop);
        check_shorthand_target(p, role, id);
        kuv_ast::AssignPatProp out;
        out.span = id.span;
        out.key = std::move(id);
        pat.props.emplace_back(std::move(out));
        break;
      }
      case kuv_ast::Prop::Kind::KeyValue: {
        auto& kv = std::get<kuv_ast::KeyValueProp>(prop);
        KUV_TRY(Pat value, convert(p, nested, std::move(kv.value)));
        pat.props.emplace_back(kuv_ast::KeyValuePatProp{.key = std::move(kv.key),
                                                        .value = Box<Pat>(std::move(value))});
        break;
      }
      case kuv_ast::Prop::Kind::Assign: {
        auto& assign = std::get<kuv_ast::AssignProp>(prop);
        // The object literal listed this entry in cover_inits. Now that it is part of a pattern it
        // has to be settled, or the statement would report it when it ends.
        p.settle_cover_init(prop.span());
        check_shorthand_target(p, role, assign.key);
        kuv_ast::AssignPatProp out;
        out.span = prop.span();
        out.key = std::move(assign.key);
        out.value = std::move(assign.value);
        pat.props.emplace_back(std::move(out));
        break;
      }
      default:
        // A getter, setter or method can never be part of a pattern.
        return fail(prop.span(), SyntaxError::InvalidPat);
    }
  }
  return Pat(std::move(pat));
}

// A binding of the name `id`, or an expression pattern holding `expr`,
// made in the result: a pattern moves by its kind, through a call.
PResult<Pat> ident_pat(kuv_ast::Ident& id) {
  constexpr size_t kIdent = expr_detail::union_index<Pat, kuv_ast::BindingIdent>();
  return PResult<Pat>(std::in_place, std::in_place_index<kIdent>, parser::stmt_detail::BuiltBy{[&] {
                        return kuv_ast::BindingIdent{.id = std::move(id), .type_ann = std::nullopt};
                      }});
}
PResult<Pat> expr_pat(Box<Expr>& expr) {
  constexpr size_t kExpr = expr_detail::union_index<Pat, Expr>();
  return PResult<Pat>(std::in_place, std::in_place_index<kExpr>, std::move(expr));
}

// Decides by role first, then by kind. A whole assignment target that is no array or object
// literal, and a nested target of a simple kind, return early as a name or an expression pattern.
// The switch handles literals, defaults and, for binding roles, names.
PResult<Pat> convert(Parser& p, PatternRole role, Box<Expr> expr) {
  const Expr::Kind kind = expr->kind();
  const SourceSpan span = expr->span();
  if (kind == Expr::Kind::Invalid) return invalid_pat(span);

  const bool is_literal_pattern = kind == Expr::Kind::Array || kind == Expr::Kind::Object;
  if (role == PatternRole::AssignmentPattern && !is_literal_pattern) {
    p.check_assign_target(*expr, true);
    if (auto* id = expr_detail::get<Expr::Kind::Ident>(*expr)) return ident_pat(*id);
    return expr_pat(expr);
  }
  if (role == PatternRole::AssignmentElement) {
    if (may_be_simple_target(kind)) {
      // `[a.b] = c` keeps its member access as an expression pattern. A rejected target is
      // reported and kept the same way, so the elements after it are still converted.
      if (!ExprExt::is_valid_simple_assignment_target(*expr, p.ctx().strict)) {
        p.emit_err(span, SyntaxError::NotSimpleAssign);
      }
      if (auto* id = expr_detail::get<Expr::Kind::Ident>(*expr)) return ident_pat(*id);
      return expr_pat(expr);
    }
    if (!is_literal_pattern && kind != Expr::Kind::Assign)
      p.emit_err(span, SyntaxError::InvalidPat);
  }

  switch (kind) {
    case Expr::Kind::Ident:
      return ident_pat(*expr_detail::get<Expr::Kind::Ident>(*expr));
    case Expr::Kind::Array:
      return convert_array(p, role, *expr_detail::get<Expr::Kind::Array>(*expr));
    case Expr::Kind::Object:
      return convert_object(p, role, *expr_detail::get<Expr::Kind::Object>(*expr));
    case Expr::Kind::Assign: {
      auto& assign = *expr_detail::get<Expr::Kind::Assign>(*expr);
      // Only a plain `=` can give a default; `[a += 1] = b` leaves the switch and gets InvalidPat
      // below.
      if (assign.op != kuv_ast::AssignOp::Assign) break;
      Pat left;
      // A left side that is already a pattern is taken as it is; an expression is converted in the
      // role of the whole, not the nested one. In `(a = 1) => a` both the item and its a have role
      // BindingPattern, and the result has a on the left and 1 on the right.
      if (auto* left_pat = std::get_if<Box<Pat>>(&assign.left.base())) {
        left = std::move(**left_pat);
      } else {
        KUV_TRY(Pat converted,
                convert(p, role, std::move(std::get<Box<Expr>>(assign.left.base()))));
        left = std::move(converted);
      }
      kuv_ast::AssignPat out;
      out.span = assign.span;
      out.left = Box<Pat>(std::move(left));
      out.right = std::move(assign.right);
      return Pat(std::move(out));
    }
    default:
      break;
  }
  p.emit_err(span, SyntaxError::InvalidPat);
  return invalid_pat(span);
}

// A spread item that ends a parenthesized list becomes the rest parameter.
PResult<Pat> rest_param_from_spread(Parser& p, SourceSpan dot3, Box<Expr> expr,
                                    const std::optional<SourceSpan>& trailing_comma) {
  // Neither error stops the conversion: `(...a = 1,) => a` gets TS1048 for the spread and
  // CommaAfterRestElement for the comma, and still yields a rest parameter.
  if (expr->kind() == Expr::Kind::Assign) p.emit_err(spread_span(dot3, *expr), SyntaxError::TS1048);
  if (trailing_comma) p.emit_err(*trailing_comma, SyntaxError::CommaAfterRestElement);
  const SourceSpan span = expr->span();
  KUV_TRY(Pat arg, convert(p, PatternRole::BindingPattern, std::move(expr)));
  kuv_ast::RestPat rest;
  rest.span = span;
  rest.dot3_token = dot3;
  rest.arg = Box<Pat>(std::move(arg));
  return Pat(std::move(rest));
}

}  // namespace

// An error result comes only from an object literal entry that can never be part of a pattern,
// such as a getter. Other findings are reported on the way and still give a pattern, with
// placeholders where needed.
PResult<Pat> Parser::reparse_expr_as_pat(PatternRole role, Box<Expr> expr) {
  return convert(*this, role, std::move(expr));
}

// Items read as patterns move over unchanged, expressions are converted as BindingPattern, and a
// rest is accepted only in the last place. The result can be shorter than the list: `(...a, b) =>
// b` reports TS1014 and returns b alone.
PResult<std::vector<Pat>> Parser::parse_paren_items_as_params(
    std::vector<PatOrExprOrSpread> items, const std::optional<SourceSpan>& trailing_comma) {
  std::vector<Pat> params;
  const size_t count = items.size();
  params.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    PatOrExprOrSpread& item = items[i];
    const bool last = i + 1 == count;
    if (Pat* pat = item.pat()) {
      if (!last && pat->kind() == Pat::Kind::Rest) {
        emit_err(pat->span(), SyntaxError::TS1014);
        continue;
      }
      // An item that is already a rest pattern does not pass through rest_param_from_spread, so
      // the comma after it is checked here.
      if (last && trailing_comma && pat->kind() == Pat::Kind::Rest) {
        emit_err(*trailing_comma, SyntaxError::CommaAfterRestElement);
      }
      params.push_back(std::move(*pat));
      continue;
    }
    kuv_ast::ExprOrSpread& e = *item.expr();
    if (e.spread) {
      if (!last) {
        emit_err(spread_span(*e.spread, *e.expr), SyntaxError::TS1014);
        continue;
      }
      KUV_TRY(Pat rest,
              rest_param_from_spread(*this, *e.spread, std::move(e.expr), trailing_comma));
      params.push_back(std::move(rest));
      continue;
    }
    // The pattern moves once, out of its result into the list.
    PResult<Pat> converted = convert(*this, PatternRole::BindingPattern, std::move(e.expr));
    if (!converted) return std::unexpected(std::move(converted.error()));
    params.push_back(std::move(*converted));
  }
  // Runs over the finished list because conversion in a binding role checks no names; it also
  // covers the items that were read as patterns and never converted.
  if (ctx().strict) {
    for (const Pat& param : params) pat_is_valid_argument_in_strict(param);
  }
  return params;
}

}  // namespace kuv_parser
