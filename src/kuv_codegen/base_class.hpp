// Class-member printers both targets share.
#pragma once

#include <type_traits>
#include <variant>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

// Prints class members and the pieces of a class around them: heritage clause, closing brace,
// constructor parts, private properties and static blocks. A visit picks the printer from the
// member's static type, and printers call one another through derived(), so a target class
// supplies or replaces a step while the order of steps stays here. Where a printer handles its own
// start, leading comments go out before the start position, and the text follows. Some printers
// are halves that leave a bracket open: the constructor head needs the parameters and then the
// tail, and the heritage clause needs a closing brace later.
template <class Derived>
Res EmitterBase<Derived>::emit_class_member(const kuv_ast::ClassMember& member) {
  return std::visit(
      [&](const auto& m) -> Res {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, kuv_ast::Constructor>) {
          return derived().emit_constructor(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::ClassMethod>) {
          return derived().emit_class_method(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::PrivateMethod>) {
          return derived().emit_private_method(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::ClassProp>) {
          return derived().emit_class_prop(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::PrivateProp>) {
          return derived().emit_private_prop(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsIndexSignature>) {
          return derived().emit_ts_index_signature(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::EmptyStmt>) {
          // A lone `;` among the members is still asked for its comments, since a comment may be
          // attached to nothing but that position.
          KUV_CODEGEN_TRY(derived().emit_leading_comments(m.span.lo, false));
          return derived().punct(";");
        } else {
          // Takes whatever alternative is left. A new member type added to the variant lands here
          // too, and compiles only if it converts to what emit_static_block accepts.
          return derived().emit_static_block(m);
        }
      },
      member.base());
}

template <class Derived>
Res EmitterBase<Derived>::emit_param_or_ts_param_prop(const kuv_ast::ParamOrTsParamProp& param) {
  if (const auto* p = std::get_if<kuv_ast::Param>(&param)) return derived().emit_param(*p);
  // std::get throws if the variant holds neither of the two types, so a third alternative needs
  // its own branch above.
  return derived().emit_ts_param_prop(std::get<kuv_ast::TsParamProp>(param));
}

// Writes everything after the property's name and type, including the `=`, so callers must not
// write the `=` themselves.
template <class Derived>
Res EmitterBase<Derived>::emit_class_prop_value(const kuv_ast::Expr& value) {
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("="));
  KUV_CODEGEN_TRY(derived().formatting_space());
  // emit_seq_expr separates its parts with bare commas, so a sequence is wrapped here: `x = (a,
  // b)`. Without the parentheses the value would seem to end at the first comma.
  if (value.kind() != kuv_ast::Expr::Kind::Seq) return derived().emit_value_expr(value);
  KUV_CODEGEN_TRY(derived().punct("("));
  KUV_CODEGEN_TRY(derived().emit_expr(value));
  return derived().punct(")");
}

template <class Derived>
Res EmitterBase<Derived>::emit_constructor_tail(const kuv_ast::Constructor& ctor) {
  // Closes the parenthesis emit_constructor_head opened. The parameters must have been printed
  // between the two calls.
  KUV_CODEGEN_TRY(derived().punct(")"));
  // The super call, when set, stands between the parameter list and the body, so the text runs `)
  // : `, the call, one space, then the body.
  if (ctor.super_expr) {
    KUV_CODEGEN_TRY(derived().punct(" : "));
    KUV_CODEGEN_TRY(derived().emit_call_expr(*ctor.super_expr));
    KUV_CODEGEN_TRY(derived().punct(" "));
  }
  // A constructor without a body is only a signature and ends with the writer's semicolon instead
  // of braces.
  if (!ctor.body) return derived().writer->write_semi(std::nullopt);
  return derived().emit_member_body(*ctor.body);
}

// The type and the initial value are independent, so a property may print with both, one or
// neither: `name: T = v`, `name: T`, `name = v` or `name`. The semicolon precedes the end
// position, which therefore marks the end of the whole member.
template <class Derived>
Res EmitterBase<Derived>::emit_private_prop(const kuv_ast::PrivateProp& prop) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(prop.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(prop.span.lo));
  KUV_CODEGEN_TRY(derived().emit_private_prop_modifiers(prop));
  KUV_CODEGEN_TRY(derived().emit_private_name(prop.key));
  if (prop.type_ann) {
    KUV_CODEGEN_TRY(derived().punct(":"));
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().emit_ts_type_ann(**prop.type_ann));
  }
  if (prop.value) KUV_CODEGEN_TRY(derived().emit_class_prop_value(**prop.value));
  KUV_CODEGEN_TRY(derived().writer->write_semi(std::nullopt));
  return derived().srcmap(prop.span.hi);
}

// A static block becomes `init ` followed by its body. The separating space is part of the keyword
// text, so none is written in between.
template <class Derived>
Res EmitterBase<Derived>::emit_static_block(const kuv_ast::StaticBlock& block) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(block.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(block.span.lo));
  KUV_CODEGEN_TRY(derived().keyword("init "));
  KUV_CODEGEN_TRY(derived().emit_member_body(block.body));
  return derived().srcmap(block.span.hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_param_prop(const kuv_ast::TsParamProp& param) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(param.span.lo, false));
  // The order of the prefixes is fixed: accessibility, decorators, `override`, `readonly`, then
  // the pattern.
  KUV_CODEGEN_TRY(derived().emit_accessibility(param.accessibility));
  for (const auto& decorator : param.decorators) {
    KUV_CODEGEN_TRY(derived().emit_decorator(decorator));
  }
  if (param.is_override) KUV_CODEGEN_TRY(modifier(derived(), "override"));
  if (param.readonly) KUV_CODEGEN_TRY(modifier(derived(), "readonly"));
  // The pattern starts later than the parameter when modifiers precede it, so comments at its own
  // position were not covered by the first request. The target's spelling table settles at compile
  // time whether they are asked for here.
  if constexpr (Derived::kSpelling.comments_before_param_prop_pattern) {
    KUV_CODEGEN_TRY(derived().emit_leading_comments(span_of(param.param).lo, false));
  }
  // A parameter with a default value is an AssignPat. Anything else must be a BindingIdent, or
  // std::get throws.
  if (const auto* assign = std::get_if<kuv_ast::AssignPat>(&param.param)) {
    return derived().emit_assign_pat(*assign);
  }
  return derived().emit_binding_ident(std::get<kuv_ast::BindingIdent>(param.param));
}

// With superclass A and interface B this gives ` : A, B {`, with B alone ` : B {`, and with
// neither just the brace.
template <class Derived>
Res EmitterBase<Derived>::emit_class_heritage(const kuv_ast::Class& cls) {
  // One colon serves the superclass and the interfaces together, so it is written before either is
  // looked at.
  if (cls.super_class || !cls.implements.empty()) {
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().keyword(":"));
  }
  if (cls.super_class) {
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().emit_expr(**cls.super_class));
    if (cls.super_type_params) {
      KUV_CODEGEN_TRY(derived().emit_superclass_type_args(**cls.super_type_params));
    }
  }
  if (!cls.implements.empty()) {
    if (cls.super_class) KUV_CODEGEN_TRY(derived().punct(","));
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().emit_implements(cls));
  }
  // The brace is opened here in every successful case, so the caller has to print the members and
  // then the closing brace.
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().punct("{");
}

template <class Derived>
Res EmitterBase<Derived>::emit_constructor_head(const kuv_ast::Constructor& ctor) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(ctor.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(ctor.span.lo));
  KUV_CODEGEN_TRY(derived().emit_accessibility(ctor.accessibility));
  KUV_CODEGEN_TRY(derived().keyword(Derived::kSpelling.constructor_keyword));
  return derived().punct("(");
}

// `hi` lies one past the end of the class, so `hi - 1` is the brace itself: a span of 10 to 25
// maps the brace to 24. A `hi` of 0 counts as no position and has nothing before it, so no mapping
// is added.
template <class Derived>
Res EmitterBase<Derived>::emit_closing_brace(SourceSpan span) {
  if (span.hi.value != 0) KUV_CODEGEN_TRY(derived().writer->add_srcmap(span.hi - 1));
  return derived().punct("}");
}

// Comments and position come from the inner class node, not from the declaration. The `declare`
// word is handled last, so the class text can follow it directly.
template <class Derived>
Res EmitterBase<Derived>::emit_class_decl_start(const kuv_ast::ClassDecl& decl) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(decl.class_->span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(decl.class_->span.lo));
  return declare_keyword(derived(), decl.declare);
}

}  // namespace kuv_codegen
