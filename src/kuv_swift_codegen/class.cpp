/*
 * Prints classes and their members as Swift text. The declaration and expression printers write
 * the head, then share emit_class_trailing for the heritage clause, the body and the closing
 * brace, with every body member going through emit_class_member. The flag in_type_alias_class ties
 * the parts together: emit_class_decorators may turn it on, and it has to stay on until the body
 * is printed, because emit_class_prop reads it to choose what follows a property's type. Property
 * setters use in_setter in the same way, around their function tail.
 */
#include "kuv_swift_codegen/emitter.hpp"

// Classes and members. The inheritance clause puts the superclass first and
// the conformances after it, behind one colon; members are Swift
// declarations ("init", "func", "var"). A class decorated `TypeAlias` was
// made from an object type alias: its typed properties need initial values
// (" = false" for booleans, none for optionals, "!" for the rest).
namespace kuv_swift_codegen {

namespace {

// A member key: identifiers, strings, numbers, BigInts, computed keys.
Res class_member_key(Emitter& e, const kuv_ast::PropName& key) { return e.emit_prop_name(key); }

// Looks at the outermost type only: a union that contains boolean, or a reference to an alias of
// it, gives false.
bool is_boolean_keyword(const kuv_ast::TsTypeAnn& ann) {
  const auto* kw = std::get_if<kuv_ast::TsKeywordType>(&*ann.type_ann);
  return kw != nullptr && kw->kind == kuv_ast::TsKeywordTypeKind::TsBooleanKeyword;
}

// The Nullable pass's `T?`: an optional starts as nil without an initializer
// (`T?!` is no Swift type).
bool is_nullable(const kuv_ast::TsTypeAnn& ann) {
  // Only a type reference can count as nullable; for other kinds get_if yields null and
  // nullable_inner is not called.
  const auto* ref = std::get_if<kuv_ast::TsTypeRef>(&*ann.type_ann);
  return ref != nullptr && nullable_inner(*ref) != nullptr;
}

// Prints decorators in source order and leaves out those that is_ignore_decorator picks, whatever
// their position.
Res decorators_except_throws(Emitter& e, const std::vector<kuv_ast::Decorator>& decorators) {
  for (const auto& decorator : decorators) {
    if (!is_ignore_decorator(decorator)) KUV_CODEGEN_TRY(e.emit_decorator(decorator));
  }
  return {};
}

}  // namespace

Res Emitter::emit_class_decl_inner(const kuv_ast::ClassDecl& decl, bool skip_decorators) {
  KUV_CODEGEN_TRY(emit_class_decl_start(decl));
  const kuv_ast::Class& cls = *decl.class_;
  // Taken before the decorators run, so that the comparison below can tell whether this class
  // turned the flag on. For a class nested in an alias class it is already true, turned_on becomes
  // false, and the flag survives for the outer class's remaining members.
  const bool outer_alias = in_type_alias_class;
  if (!skip_decorators) KUV_CODEGEN_TRY(emit_class_decorators(cls.decorators));
  // With skip_decorators nothing changes the flag in between, so this is false and the flag stays
  // as the caller set it.
  const bool turned_on = !outer_alias && in_type_alias_class;
  KUV_CODEGEN_TRY(modifier(*this, "class"));
  KUV_CODEGEN_TRY(emit_ident(decl.ident));
  if (cls.type_params) KUV_CODEGEN_TRY(emit_ts_type_param_decl(**cls.type_params));
  KUV_CODEGEN_TRY(emit_class_trailing(cls));
  if (turned_on) in_type_alias_class = false;
  return {};
}

Res Emitter::emit_class_expr(const kuv_ast::ClassExpr& expr) {
  const kuv_ast::Class& cls = *expr.class_;
  KUV_CODEGEN_TRY(emit_leading_comments(cls.span.lo, false));
  KUV_CODEGEN_TRY(emit_class_decorators(cls.decorators));
  KUV_CODEGEN_TRY(keyword("class"));
  // Type parameters are written only behind a name; an anonymous class goes straight from the
  // keyword to its heritage clause.
  if (expr.ident) {
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(emit_ident(*expr.ident));
    if (cls.type_params) KUV_CODEGEN_TRY(emit_ts_type_param_decl(**cls.type_params));
  }
  KUV_CODEGEN_TRY(emit_class_trailing(cls));
  in_type_alias_class = false;
  return {};
}

// Common tail of class declarations and expressions. It writes no opening brace itself, only the
// closing one, placed by the class's span.
Res Emitter::emit_class_trailing(const kuv_ast::Class& cls) {
  KUV_CODEGEN_TRY(emit_class_heritage(cls));
  // An empty body gets a single line break. Otherwise there is one before the first member, one
  // between neighbours and one after the last, so three members take four.
  if (cls.body.empty()) {
    KUV_CODEGEN_TRY(formatting_line());
  } else {
    KUV_CODEGEN_TRY(formatting_line());
    // Minified output skips the indent, and the decrease below tests the same setting so that the
    // two stay paired.
    if (!config.minify) KUV_CODEGEN_TRY(writer->increase_indent());
    for (size_t i = 0; i < cls.body.size(); ++i) {
      if (i > 0) KUV_CODEGEN_TRY(formatting_line());
      KUV_CODEGEN_TRY(emit_class_member(cls.body[i]));
    }
    if (!config.minify) KUV_CODEGEN_TRY(writer->decrease_indent());
    KUV_CODEGEN_TRY(formatting_line());
  }
  return emit_closing_brace(cls.span);
}

Res Emitter::emit_heritage_list(const std::vector<kuv_ast::TsExprWithTypeArgs>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) {
      KUV_CODEGEN_TRY(punct(","));
      KUV_CODEGEN_TRY(formatting_space());
    }
    KUV_CODEGEN_TRY(emit_ts_expr_with_type_args(list[i]));
    // Comments behind an item are written here, ahead of the comma, which only the next round
    // adds.
    if (comments) KUV_CODEGEN_TRY(emit_trailing_comments_of_pos(list[i].span.hi, true));
  }
  return {};
}

// Writes the parameters between a head and a tail printed by their own methods; both calls are
// needed even when there are no parameters.
Res Emitter::emit_constructor(const kuv_ast::Constructor& ctor) {
  KUV_CODEGEN_TRY(emit_constructor_head(ctor));
  for (size_t i = 0; i < ctor.params.size(); ++i) {
    if (i > 0) {
      KUV_CODEGEN_TRY(punct(","));
      KUV_CODEGEN_TRY(formatting_space());
    }
    KUV_CODEGEN_TRY(emit_param_or_ts_param_prop(ctor.params[i]));
    if (comments) KUV_CODEGEN_TRY(emit_trailing_comments_of_pos(span_of(ctor.params[i]).hi, true));
  }
  return emit_constructor_tail(ctor);
}

Res Emitter::emit_class_method(const kuv_ast::ClassMethod& method) {
  const kuv_ast::Function& fn = *method.function;
  KUV_CODEGEN_TRY(emit_leading_comments(method.span.lo, false));
  // Follows the leading comments because writing a comment records positions of its own; this one
  // marks where the method itself starts.
  KUV_CODEGEN_TRY(srcmap(method.span.lo));
  KUV_CODEGEN_TRY(decorators_except_throws(*this, fn.decorators));
  KUV_CODEGEN_TRY(emit_accessibility(method.accessibility));
  if (method.is_override) KUV_CODEGEN_TRY(modifier(*this, "override"));
  if (method.is_static) {
    KUV_CODEGEN_TRY(keyword("static"));
    const bool optional_space = method.kind == kuv_ast::MethodKind::Method && !fn.is_async &&
                                (fn.is_generator || !starts_with_alpha_num(method.key));
    KUV_CODEGEN_TRY(optional_space ? formatting_space() : space());
  }
  KUV_CODEGEN_TRY(modifier(*this, "func"));
  if (method.kind == kuv_ast::MethodKind::Method) {
    if (fn.is_generator) KUV_CODEGEN_TRY(punct("*"));
  } else {
    KUV_CODEGEN_TRY(keyword(method.kind == kuv_ast::MethodKind::Getter ? "get" : "set"));
    // A key that starts with a letter or digit would run together with "get" or "set", so it needs
    // a real space; before other keys a formatting space is enough.
    KUV_CODEGEN_TRY(starts_with_alpha_num(method.key) ? space() : formatting_space());
  }
  KUV_CODEGEN_TRY(class_member_key(*this, method.key));
  return emit_fn_trailing(fn);
}

// Unlike emit_class_method, writes neither decorators, access nor "func". The accessor kinds are
// tested first, so "*" appears only on a plain generator method.
Res Emitter::emit_private_method(const kuv_ast::PrivateMethod& method) {
  const kuv_ast::Function& fn = *method.function;
  KUV_CODEGEN_TRY(emit_leading_comments(method.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(method.span.lo));
  if (method.is_static) KUV_CODEGEN_TRY(modifier(*this, "static"));
  if (method.kind == kuv_ast::MethodKind::Getter) {
    KUV_CODEGEN_TRY(modifier(*this, "get"));
  } else if (method.kind == kuv_ast::MethodKind::Setter) {
    KUV_CODEGEN_TRY(modifier(*this, "set"));
  } else if (fn.is_generator) {
    KUV_CODEGEN_TRY(punct("*"));
  }
  KUV_CODEGEN_TRY(emit_private_name(method.key));
  return emit_fn_trailing(fn);
}

Res Emitter::emit_class_prop(const kuv_ast::ClassProp& prop) {
  KUV_CODEGEN_TRY(emit_leading_comments(prop.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(prop.span.lo));
  for (const auto& decorator : prop.decorators) KUV_CODEGEN_TRY(emit_decorator(decorator));
  KUV_CODEGEN_TRY(emit_accessibility(prop.accessibility));
  if (prop.is_override) KUV_CODEGEN_TRY(modifier(*this, "override"));
  if (prop.is_static) KUV_CODEGEN_TRY(modifier(*this, "static"));
  KUV_CODEGEN_TRY(modifier(*this, "var"));
  KUV_CODEGEN_TRY(class_member_key(*this, prop.key));
  if (prop.type_ann) {
    KUV_CODEGEN_TRY(punct(":"));
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(emit_ts_type_ann(**prop.type_ann));
    // The optional mark wins over the alias rules: in an alias class an optional boolean prints
    // "Bool?", a required one "Bool = false". A property without a type annotation gets no suffix
    // at all.
    if (prop.is_optional) {
      KUV_CODEGEN_TRY(punct("?"));
    } else if (in_type_alias_class && !is_nullable(**prop.type_ann)) {
      KUV_CODEGEN_TRY(punct(is_boolean_keyword(**prop.type_ann) ? " = false" : "!"));
    }
  }
  if (prop.value) KUV_CODEGEN_TRY(emit_class_prop_value(**prop.value));
  // A property with neither accessor ends as a plain statement; one accessor is enough to open the
  // braces instead.
  if (!prop.getter && !prop.setter) {
    KUV_CODEGEN_TRY(writer->write_semi(std::nullopt));
  } else {
    KUV_CODEGEN_TRY(punct("{"));
    if (prop.getter) {
      KUV_CODEGEN_TRY(writer->write_line());
      KUV_CODEGEN_TRY(writer->increase_indent());
      KUV_CODEGEN_TRY(punct("get"));
      const kuv_ast::Function& getter = *prop.getter->function;
      // Only the getter's block is printed, not its parameters or return type; without a body the
      // bare word "get" remains.
      if (getter.body) KUV_CODEGEN_TRY(emit_block_stmt(*getter.body));
      KUV_CODEGEN_TRY(writer->decrease_indent());
    }
    if (prop.setter) {
      KUV_CODEGEN_TRY(writer->write_line());
      KUV_CODEGEN_TRY(writer->increase_indent());
      KUV_CODEGEN_TRY(punct("set"));
      // Set just around the function tail, so that the printers below it know they are in a
      // setter, and cleared before any later member is printed.
      in_setter = true;
      KUV_CODEGEN_TRY(emit_fn_trailing(*prop.setter->function));
      in_setter = false;
      KUV_CODEGEN_TRY(writer->decrease_indent());
    }
    KUV_CODEGEN_TRY(punct("}"));
  }
  return srcmap(prop.span.hi);
}

// A private property's decorators, access, "static" and "readonly".
Res Emitter::emit_private_prop_modifiers(const kuv_ast::PrivateProp& prop) {
  // Each decorator stands on its own line, with breaks around the group: two decorators take three
  // breaks, none takes none.
  if (!prop.decorators.empty()) {
    KUV_CODEGEN_TRY(formatting_line());
    for (size_t i = 0; i < prop.decorators.size(); ++i) {
      if (i > 0) KUV_CODEGEN_TRY(formatting_line());
      KUV_CODEGEN_TRY(emit_decorator(prop.decorators[i]));
    }
    KUV_CODEGEN_TRY(formatting_line());
  }
  KUV_CODEGEN_TRY(emit_accessibility(prop.accessibility));
  if (prop.is_static) KUV_CODEGEN_TRY(modifier(*this, "static"));
  if (prop.readonly) return modifier(*this, "readonly");
  return {};
}

}  // namespace kuv_swift_codegen
