// Type printers both targets share: types the targets keep in their
// source form and the dispatch over type kinds.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

// Prints types, both the kinds that keep their TypeScript form and those spelled through
// per-target tables and hooks. An annotation enters at emit_ts_type_ann, which passes its type to
// emit_ts_type; that picks a printer by node kind, and compound types call back into it for their
// parts. Object types and interface bodies share one member-list printer, which dispatches again
// over the kinds of member. Names and layout that vary by target come from Derived::kSpelling,
// while larger differences go through hooks called on derived(). Most printers write the node's
// leading comments first, so a caller need not do it for them.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_ann(const kuv_ast::TsTypeAnn& ann) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(ann.span.lo, false));
  return derived().emit_ts_type(*ann.type_ann);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_type(const kuv_ast::TsType& type) {
  return std::visit(
      [&](const auto& held) -> Res {
        // Large, rare types are held boxed; each printer takes the node.
        const auto& t = [&]() -> decltype(auto) {
          if constexpr (kuv_ast::kIsBox<std::decay_t<decltype(held)>>) {
            return *held;
          } else {
            return held;
          }
        }();
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, kuv_ast::TsKeywordType>) {
          return derived().emit_ts_keyword_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsThisType>) {
          return derived().emit_ts_this_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsFnOrConstructorType>) {
          return derived().emit_ts_fn_or_constructor_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypeRef>) {
          return derived().emit_ts_type_ref(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypeQuery>) {
          return derived().emit_ts_type_query(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypeLit>) {
          return derived().emit_ts_type_lit(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsArrayType>) {
          return derived().emit_ts_array_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTupleType>) {
          return derived().emit_ts_tuple_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsOptionalType>) {
          return derived().emit_ts_optional_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsRestType>) {
          return derived().emit_ts_rest_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsUnionOrIntersectionType>) {
          return derived().emit_ts_union_or_intersection_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsConditionalType>) {
          return derived().emit_ts_conditional_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsInferType>) {
          return derived().emit_ts_infer_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsParenthesizedType>) {
          return derived().emit_ts_parenthesized_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypeOperator>) {
          return derived().emit_ts_type_operator(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsIndexedAccessType>) {
          return derived().emit_ts_indexed_access_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsMappedType>) {
          return derived().emit_ts_mapped_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsLitType>) {
          return derived().emit_ts_lit_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypePredicate>) {
          return derived().emit_ts_type_predicate(t);
        } else {
          // The last branch takes whatever the tests above did not match and passes it to the
          // import type printer. A new type kind without a branch of its own would arrive here and
          // fail to compile unless it converts to that node.
          return derived().emit_ts_import_type(t);
        }
      },
      type.base());
}

// Maps a keyword kind to the text to print. Names on which the targets differ are read from the
// spelling table; the others are literals shared by both.
template <class Derived>
std::string_view EmitterBase<Derived>::keyword_type_text(kuv_ast::TsKeywordTypeKind kind) {
  using K = kuv_ast::TsKeywordTypeKind;
  // A constexpr reference must bind to an object with static storage, so kSpelling has to remain a
  // static member of the derived emitter.
  constexpr const KeywordTypeNames& names = Derived::kSpelling.keyword_type_names;
  switch (kind) {
    case K::TsAnyKeyword:
      return "Any";
    case K::TsUnknownKeyword:
      return names.unknown;
    case K::TsNumberKeyword:
      return names.number;
    case K::TsObjectKeyword:
      return "object";
    case K::TsBooleanKeyword:
      return names.boolean;
    case K::TsBigIntKeyword:
      return "bigint";
    case K::TsStringKeyword:
      return "String";
    case K::TsSymbolKeyword:
      return "symbol";
    case K::TsVoidKeyword:
      return names.void_type;
    case K::TsUndefinedKeyword:
      return "undefined";
    case K::TsNullKeyword:
      return names.null;
    case K::TsNeverKeyword:
      return "never";
    case K::TsIntrinsicKeyword:
      return "intrinsic";
  }
  // Reached if the value matches no enumerator listed above; it then prints as the `any` type
  // does.
  return "Any";
}

// keyword_type_text is called on the base and not through derived(), so a target changes these
// names in its spelling table and not by declaring a member of the same name.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_keyword_type(const kuv_ast::TsKeywordType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  return derived().writer->write_keyword(type.span, keyword_type_text(type.kind));
}

// Splits the two callable kinds. Whatever is not a function type must be a constructor type, or
// std::get throws.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_fn_or_constructor_type(
    const kuv_ast::TsFnOrConstructorType& type) {
  if (const auto* fn = std::get_if<kuv_ast::TsFnType>(&type)) return derived().emit_ts_fn_type(*fn);
  return derived().emit_ts_constructor_type(std::get<kuv_ast::TsConstructorType>(type));
}

// Prints `<T>(params) -> result`. The arrow here is `->`, while emit_ts_constructor_type writes
// `=>`, so the two printers cannot simply be merged.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_fn_type(const kuv_ast::TsFnType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  if (type.type_params) KUV_CODEGEN_TRY(derived().emit_ts_type_param_decl(**type.type_params));
  KUV_CODEGEN_TRY(derived().punct("("));
  // The list is given the span of the whole type, since the parameters have no enclosing node with
  // a span of its own here.
  KUV_CODEGEN_TRY(derived().emit_list(type.span, type.params, kTsCommaList));
  KUV_CODEGEN_TRY(derived().punct(")"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("->"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_ts_type_ann(*type.type_ann);
}

// Prints the members between the braces of an object type or interface; the callers write the
// braces. With two members the sequence is line break, first member, semicolon, line break, second
// member, semicolon, line break.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_element_list(
    const std::vector<kuv_ast::TsTypeElement>& members) {
  KUV_CODEGEN_TRY(derived().formatting_line());
  // Leaves before the indent is raised, so an empty body gets a single formatting_line() between
  // its braces and the indent stays balanced.
  if (members.empty()) return {};
  // This condition must match the one on decrease_indent() below, or the indent level would drift
  // for everything printed afterwards.
  if (!config.minify) KUV_CODEGEN_TRY(derived().writer->increase_indent());
  bool first = true;
  for (const auto& member : members) {
    // The break goes before each member but the first, because the opening break is already out
    // and the closing one follows the loop.
    if (!first) KUV_CODEGEN_TRY(derived().formatting_line());
    first = false;
    KUV_CODEGEN_TRY(derived().emit_ts_type_element(member));
    KUV_CODEGEN_TRY(derived().writer->write_semi(std::nullopt));
    // Member comments depend on the target as well as on the comments pointer; a target that
    // switches them off here also skips those before the closing brace in the two callers.
    if (Derived::kSpelling.comments_inside_type_bodies && comments) {
      KUV_CODEGEN_TRY(derived().emit_trailing_comments_of_pos(member.span().hi, true));
    }
  }
  if (!config.minify) KUV_CODEGEN_TRY(derived().writer->decrease_indent());
  return derived().formatting_line();
}

// Prints the type in the same shape as an interface body, with the members left to
// emit_ts_type_element_list.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_lit(const kuv_ast::TsTypeLit& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().punct("{"));
  KUV_CODEGEN_TRY(derived().emit_ts_type_element_list(type.members));
  if (Derived::kSpelling.comments_inside_type_bodies) {
    // Comments recorded at the end of the span belong after the last member, so they are written
    // before the brace closes.
    KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.hi, true));
  }
  return derived().punct("}");
}

// The element type stands between an opening and a closing text taken from the spelling table, so
// a target may put the array mark before, after or around the element.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_array_type(const kuv_ast::TsArrayType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().punct(Derived::kSpelling.array_type_open));
  KUV_CODEGEN_TRY(derived().emit_ts_type(*type.elem_type));
  return derived().punct(Derived::kSpelling.array_type_close);
}

// The brackets are shared, but the separators and line layout of the elements follow the target's
// tuple_type_format.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_tuple_type(const kuv_ast::TsTupleType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().punct("["));
  KUV_CODEGEN_TRY(
      derived().emit_list(type.span, type.elem_types, Derived::kSpelling.tuple_type_format));
  return derived().punct("]");
}

// Builds the header from left to right: `declare` if set, the target's word for an interface, the
// name, type parameters, the `extends` part, then the body.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_interface_decl(const kuv_ast::TsInterfaceDecl& decl) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(decl.span.lo, false));
  if (decl.declare) {
    KUV_CODEGEN_TRY(derived().keyword("declare"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().keyword(Derived::kSpelling.interface_keyword));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().emit_ident(decl.id));
  if (decl.type_params) KUV_CODEGEN_TRY(derived().emit_ts_type_param_decl(**decl.type_params));
  // The word `extends` depends on the list having entries; without this test an interface with no
  // parents would print a dangling keyword.
  if (!decl.extends.empty()) {
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().keyword("extends"));
    KUV_CODEGEN_TRY(derived().space());
    // The whole declaration is passed, not just the parent list, so the target's printer can see
    // the rest of the node.
    KUV_CODEGEN_TRY(derived().emit_interface_extends(decl));
  }
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_ts_interface_body(decl.body);
}

// Mirrors emit_ts_type_lit, but for the separate body node of an interface, which has its own span
// and therefore its own comments.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_interface_body(const kuv_ast::TsInterfaceBody& body) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(body.span.lo, false));
  KUV_CODEGEN_TRY(derived().punct("{"));
  KUV_CODEGEN_TRY(derived().emit_ts_type_element_list(body.body));
  if (Derived::kSpelling.comments_inside_type_bodies) {
    KUV_CODEGEN_TRY(derived().emit_leading_comments(body.span.hi, true));
  }
  return derived().punct("}");
}

// Prints type arguments at a point of use, such as `<A, B>`. Declared type parameters go through
// emit_ts_type_param_decl, which uses a different list format.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_param_instantiation(
    const kuv_ast::TsTypeParamInstantiation& inst) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(inst.span.lo, false));
  KUV_CODEGEN_TRY(derived().punct("<"));
  KUV_CODEGEN_TRY(derived().emit_list(inst.span, inst.params, kTypeArgsFormat));
  return derived().punct(">");
}

// The word comes from the spelling table and is written with the node's span, as
// emit_ts_keyword_type does.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_this_type(const kuv_ast::TsThisType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  return derived().writer->write_keyword(type.span, Derived::kSpelling.this_keyword);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_constructor_type(const kuv_ast::TsConstructorType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  // Both conditions must hold: the node is marked abstract and the target accepts the word.
  // Otherwise the modifier is left out and the rest prints unchanged.
  if (Derived::kSpelling.abstract_constructor_types && type.is_abstract) {
    KUV_CODEGEN_TRY(derived().keyword("abstract"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().keyword("new"));
  // This gap is written even when type parameters or the parenthesis follow directly, giving `new
  // <T>(` or `new (`.
  KUV_CODEGEN_TRY(derived().space());
  if (type.type_params) KUV_CODEGEN_TRY(derived().emit_ts_type_param_decl(**type.type_params));
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_list(type.span, type.params, kTsCommaList));
  KUV_CODEGEN_TRY(derived().punct(")"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("=>"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_ts_type_ann(*type.type_ann);
}

// Prints a named type with its arguments, after first checking for the marker that stands for a
// nullable type.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_ref(const kuv_ast::TsTypeRef& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  // The Nullable pass's marker: `Nullable<T>` is the target's `T?`.
  if (const kuv_ast::TsType* inner = nullable_inner(type)) {
    KUV_CODEGEN_TRY(derived().emit_ts_type(*inner));
    return derived().punct("?");
  }
  KUV_CODEGEN_TRY(derived().emit_ts_entity_name(type.type_name));
  if (!type.type_params) return {};
  // Arguments of a reference go through a hook of their own rather than straight to
  // emit_ts_type_param_instantiation, so a target can treat them apart from those of import types
  // and heritage expressions.
  return derived().emit_type_ref_args(**type.type_params);
}

// Prints `typeof` and the thing it names. The gap is mandatory because what follows starts with a
// word.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_query(const kuv_ast::TsTypeQuery& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().keyword("typeof"));
  KUV_CODEGEN_TRY(derived().space());
  return derived().emit_ts_type_query_expr(type.expr_name);
}

// The operand is either a name, possibly dotted, or an import type such as `import("m")`; std::get
// relies on there being no third kind.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_query_expr(const kuv_ast::TsTypeQueryExpr& expr) {
  if (const auto* name = std::get_if<kuv_ast::TsEntityName>(&expr)) {
    return derived().emit_ts_entity_name(*name);
  }
  return derived().emit_ts_import_type(std::get<kuv_ast::TsImportType>(expr));
}

// A labelled element prints as `label: T`. The label is a pattern, so it goes through emit_pat,
// which also handles its comments.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_tuple_element(const kuv_ast::TsTupleElement& elem) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(elem.span.lo, false));
  if (elem.label) {
    KUV_CODEGEN_TRY(derived().emit_pat(*elem.label));
    KUV_CODEGEN_TRY(derived().punct(":"));
    KUV_CODEGEN_TRY(derived().formatting_space());
  }
  return derived().emit_ts_type(*elem.ty);
}

// The mark is a suffix, as in `T?`, so the inner type has to be printed first.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_optional_type(const kuv_ast::TsOptionalType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().emit_ts_type(*type.type_ann));
  return derived().punct("?");
}

// The three dots are a prefix here and are written without a span, unlike those of a rest pattern,
// which carry their token's position.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_rest_type(const kuv_ast::TsRestType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().punct("..."));
  return derived().emit_ts_type(*type.type_ann);
}

// The two kinds are wrapped in one node and told apart here; each is then printed as a flat list
// with its own separator.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_union_or_intersection_type(
    const kuv_ast::TsUnionOrIntersectionType& type) {
  if (const auto* u = std::get_if<kuv_ast::TsUnionType>(&type))
    return derived().emit_ts_union_type(*u);
  return derived().emit_ts_intersection_type(std::get<kuv_ast::TsIntersectionType>(type));
}

// The bars come from the list format, so emit_list places them between the items: three members A,
// B and C need two bars, as in `A | B | C`.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_union_type(const kuv_ast::TsUnionType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  return derived().emit_list(type.span, type.types,
                             ListFormat::BarSeparated | ListFormat::SpaceBetweenItems);
}

// The same scheme as for unions, with an ampersand as separator. No parentheses are added around
// members; they appear where the tree holds a TsParenthesizedType.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_intersection_type(const kuv_ast::TsIntersectionType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  return derived().emit_list(type.span, type.types,
                             ListFormat::AmpersandSeparated | ListFormat::SpaceBetweenItems);
}

// Prints `check extends bound ? yes : no`. The gaps are written with space() rather than
// formatting_space(), so they are requested whatever the layout; around `extends` they are needed
// to keep the words apart.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_conditional_type(const kuv_ast::TsConditionalType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().emit_ts_type(*type.check_type));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().keyword("extends"));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().emit_ts_type(*type.extends_type));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().punct("?"));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().emit_ts_type(*type.true_type));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().punct(":"));
  KUV_CODEGEN_TRY(derived().space());
  return derived().emit_ts_type(*type.false_type);
}

// The type parameter is handed on whole, so a constraint attached to it prints in the form
// emit_ts_type_param gives it.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_infer_type(const kuv_ast::TsInferType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().keyword("infer"));
  KUV_CODEGEN_TRY(derived().space());
  return derived().emit_ts_type_param(type.type_param);
}

// Parentheses are a node of their own in the tree. They are reproduced as found, and grouping in
// the output depends on the node being kept.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_parenthesized_type(const kuv_ast::TsParenthesizedType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_ts_type(*type.type_ann));
  return derived().punct(")");
}

// The operator's text comes from as_str, so a new operator needs its spelling there and no change
// here.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_operator(const kuv_ast::TsTypeOperator& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().keyword(kuv_ast::as_str(type.op)));
  KUV_CODEGEN_TRY(derived().space());
  return derived().emit_ts_type(*type.type_ann);
}

// Prints `T[K]`, where both the object and the index are full types and so go back through
// emit_ts_type.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_indexed_access_type(const kuv_ast::TsIndexedAccessType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().emit_ts_type(*type.obj_type));
  KUV_CODEGEN_TRY(derived().punct("["));
  KUV_CODEGEN_TRY(derived().emit_ts_type(*type.index_type));
  return derived().punct("]");
}

// Prints a type built by running over a set of keys, as in `{ readonly [K in Keys]?: V; }`. The
// body stands on a line of its own, and the raise and drop of the indent are paired within this
// method.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_mapped_type(const kuv_ast::TsMappedType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().punct("{"));
  KUV_CODEGEN_TRY(derived().writer->write_line());
  KUV_CODEGEN_TRY(derived().writer->increase_indent());
  if (type.readonly) {
    // The modifier's value goes to plus_minus before the word itself, so a sign, if there is one,
    // comes directly before `readonly`. The same order is used for `?` further down.
    KUV_CODEGEN_TRY(plus_minus(derived(), *type.readonly));
    KUV_CODEGEN_TRY(derived().keyword("readonly"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().punct("["));
  // The parameter is taken apart here and not passed to emit_ts_type_param, because a mapped type
  // joins the key and its set with `in`, while that printer writes a colon.
  const kuv_ast::TsTypeParam& param = type.type_param;
  KUV_CODEGEN_TRY(derived().emit_ident(param.name));
  if (param.constraint) {
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().keyword("in"));
    KUV_CODEGEN_TRY(derived().space());
  }
  if (param.default_) {
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().punct("="));
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().emit_ts_type(**param.default_));
  }
  if (param.constraint) KUV_CODEGEN_TRY(derived().emit_ts_type(**param.constraint));
  KUV_CODEGEN_TRY(derived().punct("]"));
  // The mark follows the closing bracket, since it applies to the properties produced and not to
  // the key.
  if (type.optional) {
    KUV_CODEGEN_TRY(plus_minus(derived(), *type.optional));
    KUV_CODEGEN_TRY(derived().punct("?"));
  }
  KUV_CODEGEN_TRY(derived().punct(":"));
  KUV_CODEGEN_TRY(derived().space());
  if (type.type_ann) KUV_CODEGEN_TRY(derived().emit_ts_type(**type.type_ann));
  KUV_CODEGEN_TRY(derived().writer->write_semi(std::nullopt));
  KUV_CODEGEN_TRY(derived().writer->write_line());
  KUV_CODEGEN_TRY(derived().writer->decrease_indent());
  return derived().punct("}");
}

// Prints a literal used as a type. Numbers, strings, booleans and big integers share the printers
// used for values.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_lit_type(const kuv_ast::TsLitType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  return std::visit(
      [&](const auto& lit) -> Res {
        using T = std::decay_t<decltype(lit)>;
        if constexpr (std::is_same_v<T, kuv_ast::Number>) {
          return derived().emit_number(lit);
        } else if constexpr (std::is_same_v<T, kuv_ast::Str>) {
          return derived().emit_str_lit(lit);
        } else if constexpr (std::is_same_v<T, kuv_ast::Bool>) {
          return derived().emit_bool(lit);
        } else if constexpr (std::is_same_v<T, kuv_ast::BigInt>) {
          return derived().emit_big_int(lit);
        } else {
          // The remaining kind is the template literal. It has a printer of its own because its
          // holes contain types, not expressions.
          return derived().emit_ts_tpl_lit_type(lit);
        }
      },
      type.lit.base());
}

// Covers three forms: `asserts x`, `x is T` and `asserts x is T`. The parameter may also be
// `this`.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_predicate(const kuv_ast::TsTypePredicate& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  if (type.asserts) {
    KUV_CODEGEN_TRY(derived().keyword("asserts"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().emit_ts_this_type_or_ident(type.param_name));
  // Without a type there is nothing to test against, so the `is` part is skipped and the bare
  // `asserts x` form remains.
  if (!type.type_ann) return {};
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().keyword("is"));
  KUV_CODEGEN_TRY(derived().space());
  return derived().emit_ts_type_ann(**type.type_ann);
}

// Prints `import("m")`, then the optional parts in order, so a full example is
// `import("m").A.B<T>`.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_import_type(const kuv_ast::TsImportType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().keyword("import"));
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_str_lit(type.arg));
  KUV_CODEGEN_TRY(derived().punct(")"));
  // The dot belongs to the qualifier and is written with it; emit_ts_entity_name adds just the
  // dots inside the name.
  if (type.qualifier) {
    KUV_CODEGEN_TRY(derived().punct("."));
    KUV_CODEGEN_TRY(derived().emit_ts_entity_name(*type.qualifier));
  }
  if (!type.type_args) return {};
  return derived().emit_ts_type_param_instantiation(**type.type_args);
}

// Dispatches one member of an object type or interface. The semicolon after it is written by
// emit_ts_type_element_list, so the member printers must not add one.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_element(const kuv_ast::TsTypeElement& elem) {
  return std::visit(
      [&](const auto& e) -> Res {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, kuv_ast::TsCallSignatureDecl>) {
          return derived().emit_ts_call_signature_decl(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsConstructSignatureDecl>) {
          return derived().emit_ts_construct_signature_decl(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsPropertySignature>) {
          return derived().emit_ts_property_signature(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsGetterSignature>) {
          return derived().emit_ts_getter_signature(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsSetterSignature>) {
          return derived().emit_ts_setter_signature(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsMethodSignature>) {
          return derived().emit_ts_method_signature(e);
        } else {
          // Index signatures take the last branch, as the kind left over after the tests above.
          return derived().emit_ts_index_signature(e);
        }
      },
      elem.base());
}

// Prints a property member: modifiers, `var`, the key, `?`, type parameters, annotation and
// initial value, with the optional parts left out when unset.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_property_signature(const kuv_ast::TsPropertySignature& sig) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(sig.span.lo, false));
  if (sig.readonly) {
    KUV_CODEGEN_TRY(derived().keyword("readonly"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().keyword("var"));
  KUV_CODEGEN_TRY(derived().space());
  // The computed flag travels with the key, so the helper can tell a plain name from a key given
  // as an expression.
  KUV_CODEGEN_TRY(signature_key(derived(), *sig.key, sig.computed));
  if (sig.optional) KUV_CODEGEN_TRY(derived().punct("?"));
  if (sig.type_params) KUV_CODEGEN_TRY(derived().emit_ts_type_param_decl(**sig.type_params));
  KUV_CODEGEN_TRY(type_ann_suffix(derived(), sig.type_ann));
  // Most of the work ends here for a property without an initial value; the `=` is written
  // together with the value, so it cannot appear alone.
  if (!sig.init) return {};
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("="));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_expr(**sig.init);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_index_signature(const kuv_ast::TsIndexSignature& sig) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(sig.span.lo, false));
  if (sig.readonly) {
    KUV_CODEGEN_TRY(derived().keyword("readonly"));
    // formatting_space() is enough at this point because a bracket follows: `readonly[` still
    // reads as two tokens, which would not hold before a name.
    KUV_CODEGEN_TRY(derived().formatting_space());
  }
  KUV_CODEGEN_TRY(derived().punct("["));
  KUV_CODEGEN_TRY(derived().emit_list(sig.span, sig.params, kTsCommaList));
  KUV_CODEGEN_TRY(derived().punct("]"));
  return type_ann_suffix(derived(), sig.type_ann);
}

// Prints the declared parameters between angle brackets. Callers test for presence first, so this
// method is not used to print an absent list.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_param_decl(const kuv_ast::TsTypeParamDecl& decl) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(decl.span.lo, false));
  KUV_CODEGEN_TRY(derived().punct("<"));
  KUV_CODEGEN_TRY(derived().emit_list(decl.span, decl.params, kTsCommaList));
  return derived().punct(">");
}

// Prints one type parameter, for example `in T : Base = Other`. The modifiers come in the fixed
// order const, in, out, whatever order the source had.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_param(const kuv_ast::TsTypeParam& param) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(param.span.lo, false));
  if (param.is_const) {
    KUV_CODEGEN_TRY(derived().keyword("const"));
    KUV_CODEGEN_TRY(derived().space());
  }
  if (param.is_in) {
    KUV_CODEGEN_TRY(derived().keyword("in"));
    KUV_CODEGEN_TRY(derived().space());
  }
  if (param.is_out) {
    KUV_CODEGEN_TRY(derived().keyword("out"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().emit_ident(param.name));
  if (param.constraint) {
    KUV_CODEGEN_TRY(derived().space());
    // The constraint is introduced by a colon where TypeScript has `extends`. The spaces on both
    // sides are space() calls, so they do not depend on the layout setting.
    KUV_CODEGEN_TRY(derived().keyword(":"));
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().emit_ts_type(**param.constraint));
  }
  // The default comes after the constraint, and its gaps are formatting_space() calls because `=`
  // separates the tokens by itself.
  if (param.default_) {
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().punct("="));
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().emit_ts_type(**param.default_));
  }
  return {};
}

// Prints an expression with type arguments, such as `Base<T>`. The name part is a real expression
// here, not an entity name, so it goes through emit_expr.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_expr_with_type_args(const kuv_ast::TsExprWithTypeArgs& expr) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(expr.span.lo, false));
  KUV_CODEGEN_TRY(derived().emit_expr(*expr.expr));
  if (!expr.type_args) return {};
  return derived().emit_ts_type_param_instantiation(**expr.type_args);
}

// A simple name prints directly; a dotted one is held boxed, because the node contains an entity
// name in turn.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_entity_name(const kuv_ast::TsEntityName& name) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&name)) return derived().emit_ident(*ident);
  return derived().emit_ts_qualified_name(*std::get<kuv_ast::Box<kuv_ast::TsQualifiedName>>(name));
}

// Serves type predicates, whose subject is a parameter name or `this`; the latter gets the
// target's spelling from emit_ts_this_type.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_this_type_or_ident(const kuv_ast::TsThisTypeOrIdent& node) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&node)) return derived().emit_ident(*ident);
  return derived().emit_ts_this_type(std::get<kuv_ast::TsThisType>(node));
}

// Tells a reference by name from one by module path, where the path form prints as `require("m")`.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_module_ref(const kuv_ast::TsModuleRef& ref) {
  if (const auto* name = std::get_if<kuv_ast::TsEntityName>(&ref)) {
    return derived().emit_ts_entity_name(*name);
  }
  return derived().emit_ts_external_module_ref(std::get<kuv_ast::TsExternalModuleRef>(ref));
}

// The path is printed as a string literal node, so quoting and escaping are left to emit_str_lit.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_external_module_ref(const kuv_ast::TsExternalModuleRef& ref) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(ref.span.lo, false));
  KUV_CODEGEN_TRY(derived().keyword("require"));
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_str_lit(ref.expr));
  return derived().punct(")");
}

// A namespace body is either a block or another namespace, which is how nested names are
// represented; the second case continues with the inner declaration.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_ns_body(const kuv_ast::TsNamespaceBody& body) {
  if (const auto* block = std::get_if<kuv_ast::TsModuleBlock>(&body)) {
    return derived().emit_ts_module_block(*block);
  }
  return derived().emit_ts_ns_decl(std::get<kuv_ast::TsNamespaceDecl>(body));
}

// Interleaves the fixed text pieces with the types in the holes. The opening and closing marks are
// written by target hooks.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_tpl_lit_type(const kuv_ast::TsTplLitType& type) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(derived().emit_tpl_lit_type_open());
  for (size_t i = 0; i < type.quasis.size(); ++i) {
    KUV_CODEGEN_TRY(derived().emit_quasi(type.quasis[i]));
    // There is normally one more text piece than there are types: with pieces p0, p1, p2 and types
    // A, B the output is p0, `${A}`, p1, `${B}`, p2. The test stops the last piece from reading
    // past the end of the types.
    if (i < type.types.size()) {
      KUV_CODEGEN_TRY(derived().punct("${"));
      KUV_CODEGEN_TRY(derived().emit_ts_type(*type.types[i]));
      KUV_CODEGEN_TRY(derived().punct("}"));
    }
  }
  return derived().emit_tpl_lit_type_close();
}

// Common start of getter and setter signatures: the word, the key and an opening parenthesis. The
// caller must write the closing one, which lets the setter put its parameter in between.
template <class Derived>
Res EmitterBase<Derived>::emit_accessor_signature_head(SourceSpan span, std::string_view word,
                                                       const kuv_ast::Expr& key) {
  // Decided at compile time by the target's table, so a target that turns this off has no call for
  // these comments in its code at all.
  if constexpr (Derived::kSpelling.comments_before_accessor_signatures) {
    KUV_CODEGEN_TRY(derived().emit_leading_comments(span.lo, false));
  }
  KUV_CODEGEN_TRY(derived().keyword(word));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().emit_expr(key));
  return derived().punct("(");
}

// Closes the parenthesis at once, as a getter takes no parameters, and leaves the result type to a
// hook that receives the optional annotation as it is.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_getter_signature(const kuv_ast::TsGetterSignature& sig) {
  KUV_CODEGEN_TRY(derived().emit_accessor_signature_head(sig.span, "get", *sig.key));
  KUV_CODEGEN_TRY(derived().punct(")"));
  return derived().emit_getter_signature_type(sig.type_ann);
}

// A setter has exactly one parameter in the tree and no result type, so nothing follows the
// closing parenthesis.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_setter_signature(const kuv_ast::TsSetterSignature& sig) {
  KUV_CODEGEN_TRY(derived().emit_accessor_signature_head(sig.span, "set", *sig.key));
  KUV_CODEGEN_TRY(derived().emit_ts_fn_param(sig.param));
  return derived().punct(")");
}

// Prints a method member. The leading word and the result type are target hooks, while the key,
// `?` and parameter list are shared.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_method_signature(const kuv_ast::TsMethodSignature& sig) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(sig.span.lo, false));
  if (sig.readonly) {
    KUV_CODEGEN_TRY(derived().keyword("readonly"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().emit_method_signature_keyword());
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(signature_key(derived(), *sig.key, sig.computed));
  if (sig.optional) KUV_CODEGEN_TRY(derived().punct("?"));
  // Type parameters and ordinary parameters go to the helper together, so it fixes their order and
  // the brackets around them.
  KUV_CODEGEN_TRY(signature_params(derived(), sig.span, sig.type_params, sig.params));
  // The hook is called whether or not an annotation exists, so a target can decide what a method
  // without a result type looks like.
  return derived().emit_method_signature_type(sig.type_ann);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_qualified_name(const kuv_ast::TsQualifiedName& name) {
  // Dotted names nest to the left: print the chain from the innermost
  // qualifier outwards without recursing once per dot.
  std::vector<const kuv_ast::TsQualifiedName*> chain{&name};
  // Follows the left side down while collecting the names passed. For `a.b.c` the chain becomes
  // the node ending in c, then the one ending in b, and `left` stops at a.
  const kuv_ast::TsEntityName* left = &name.left;
  while (const auto* q = std::get_if<kuv_ast::Box<kuv_ast::TsQualifiedName>>(left)) {
    chain.push_back(&**q);
    left = &(*q)->left;
  }
  if constexpr (Derived::kSpelling.comments_before_qualified_names) {
    KUV_CODEGEN_TRY(derived().emit_leading_comments(name.span().lo, false));
  }
  // The loop ends when the left side is no longer a qualified name, so what remains is the plain
  // identifier at the very start.
  KUV_CODEGEN_TRY(derived().emit_ident(std::get<kuv_ast::Ident>(*left)));
  // The chain is stored outermost first, so walking it backwards gives source order: after `a`
  // come `.b` and then `.c`.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    KUV_CODEGEN_TRY(derived().punct("."));
    KUV_CODEGEN_TRY(derived().emit_member_ident((*it)->right));
  }
  return {};
}

}  // namespace kuv_codegen
