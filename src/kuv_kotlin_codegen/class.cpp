#include "kuv_kotlin_codegen/emitter.hpp"

// Classes and members. Classes are open unless abstract or inside a
// companion object; the Companion pass has moved the static members into
// `companion`, printed inside "companion object {". A class whose only
// decorator is `TypeAlias` was made from an object type alias: its
// properties need initial values (a default, "null", or `lateinit`).
namespace kuv_kotlin_codegen {

namespace {

constexpr uint32_t kClassCommaList = ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems;

bool is_type_alias_marker(const std::vector<kuv_ast::Decorator>& decorators) {
  if (decorators.size() != 1) return false;
  const auto* ident = std::get_if<kuv_ast::Ident>(&*decorators.front().expr);
  return ident != nullptr && ident->sym.view() == "TypeAlias";
}

// The class head's decorators: none for the `TypeAlias` marker, all others
// printed. Sets `type_alias_class` for the members that follow.
Res class_decorators(Emitter& e, const kuv_ast::Class& cls) {
  e.type_alias_class = is_type_alias_marker(cls.decorators);
  if (e.type_alias_class) return {};
  for (const auto& decorator : cls.decorators) KUV_CODEGEN_TRY(e.emit_decorator(decorator));
  return {};
}

bool is_private(const std::optional<kuv_ast::Accessibility>& access) {
  return access == kuv_ast::Accessibility::Private;
}

// Members of a class: from the class head to its closing brace, `this` in
// an async method names this class (and no enclosing one).
Res class_body(Emitter& e, const std::optional<kuv_ast::Ident>& name, const kuv_ast::Class& cls) {
  std::optional<std::string> outer_class = std::move(e.current_class_name);
  std::optional<std::string> outer_async = std::move(e.async_method_class);
  e.current_class_name.reset();
  if (name) e.current_class_name.emplace(name->sym.view());
  e.async_method_class.reset();
  Res printed = e.emit_class_trailing(cls);
  e.current_class_name = std::move(outer_class);
  e.async_method_class = std::move(outer_async);
  return printed;
}

Res member_list(Emitter& e, const std::vector<kuv_ast::ClassMember>& members) {
  if (members.empty()) return e.formatting_line();
  KUV_CODEGEN_TRY(e.formatting_line());
  if (!e.config.minify) KUV_CODEGEN_TRY(e.writer->increase_indent());
  bool first = true;
  for (const auto& member : members) {
    if (!first) KUV_CODEGEN_TRY(e.formatting_line());
    first = false;
    KUV_CODEGEN_TRY(e.emit_class_member(member));
    if (e.comments) KUV_CODEGEN_TRY(e.emit_trailing_comments_of_pos(member.span().hi, true));
  }
  if (!e.config.minify) KUV_CODEGEN_TRY(e.writer->decrease_indent());
  return e.formatting_line();
}

Res class_member_key(Emitter& e, const kuv_ast::PropName& key) {
  return std::visit(
      [&](const auto& k) -> Res {
        using T = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<T, kuv_ast::Ident>) {
          return e.emit_ident(k);
        } else if constexpr (std::is_same_v<T, kuv_ast::Str>) {
          return e.emit_str_lit(k);
        } else if constexpr (std::is_same_v<T, kuv_ast::Number>) {
          return e.emit_number(k);
        } else if constexpr (std::is_same_v<T, kuv_ast::ComputedPropName>) {
          return e.emit_computed_prop_name(k);
        } else {
          return e.emit_big_int(k);
        }
      },
      key.base());
}

// The tail of a method (parameters, return type, body). In an async method
// `this` names the class, not the coroutine scope the body runs in.
Res method_tail(Emitter& e, const kuv_ast::Function& fn) {
  if (!fn.is_async) return e.emit_fn_trailing(fn);
  std::optional<std::string> outer = e.async_method_class;
  e.async_method_class = e.current_class_name;
  Res printed = e.emit_fn_trailing(fn);
  e.async_method_class = std::move(outer);
  return printed;
}

// The value a property of a `TypeAlias` class starts with when it has no
// initializer, from its type; empty when the type has none.
std::string_view default_value_text(const kuv_ast::TsTypeAnn* ann) {
  if (ann == nullptr) return {};
  const kuv_ast::TsType& type = *ann->type_ann;
  if (const auto* kw = std::get_if<kuv_ast::TsKeywordType>(&type)) {
    return kw->kind == kuv_ast::TsKeywordTypeKind::TsBooleanKeyword ? "true" : "";
  }
  const auto* ref = std::get_if<kuv_ast::TsTypeRef>(&type);
  if (ref == nullptr) return {};
  // The Nullable pass's `T?`: Kotlin refuses `lateinit` on a nullable type,
  // and null is its natural start.
  if (nullable_inner(*ref) != nullptr) return "null";
  const auto* name = std::get_if<kuv_ast::Ident>(&ref->type_name);
  if (name == nullptr) return {};
  const std::string_view n = name->sym.view();
  if (n == "Double") return "0.0";
  if (n == "Float") return "0.0f";
  if (n == "Int" || n == "Long" || n == "Short" || n == "Byte") return "0";
  if (n == "Char") return "'\\u0000'";
  if (n == "Boolean") return "false";
  return {};
}

// A property's accessor on its own indented line: "get" or "set" and the tail.
Res prop_accessor(Emitter& e, std::string_view word, const kuv_ast::ClassMethod& method) {
  KUV_CODEGEN_TRY(e.writer->write_line());
  KUV_CODEGEN_TRY(e.writer->increase_indent());
  KUV_CODEGEN_TRY(e.punct(word));
  KUV_CODEGEN_TRY(e.emit_fn_trailing(*method.function));
  return e.writer->decrease_indent();
}

}  // namespace

Res Emitter::emit_class_decl_inner(const kuv_ast::ClassDecl& decl, bool skip_decorators) {
  KUV_CODEGEN_TRY(emit_class_decl_start(decl));
  const kuv_ast::Class& cls = *decl.class_;
  if (!skip_decorators) KUV_CODEGEN_TRY(class_decorators(*this, cls));
  if (!in_companion_object && !cls.is_abstract) KUV_CODEGEN_TRY(modifier(*this, "open"));
  if (cls.is_abstract) KUV_CODEGEN_TRY(modifier(*this, "abstract"));
  KUV_CODEGEN_TRY(modifier(*this, "class"));
  KUV_CODEGEN_TRY(emit_ident(decl.ident));
  if (cls.type_params) KUV_CODEGEN_TRY(emit_ts_type_param_decl(**cls.type_params));
  return class_body(*this, decl.ident, cls);
}

Res Emitter::emit_class_expr(const kuv_ast::ClassExpr& expr) {
  const kuv_ast::Class& cls = *expr.class_;
  KUV_CODEGEN_TRY(emit_leading_comments(cls.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(cls.span.lo));
  KUV_CODEGEN_TRY(class_decorators(*this, cls));
  if (!in_companion_object && !cls.is_abstract) KUV_CODEGEN_TRY(modifier(*this, "open"));
  if (class_expr_as_value) KUV_CODEGEN_TRY(modifier(*this, "inner"));
  if (cls.is_abstract) KUV_CODEGEN_TRY(modifier(*this, "abstract"));
  KUV_CODEGEN_TRY(keyword("class"));
  if (expr.ident) {
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(emit_ident(*expr.ident));
  }
  if (cls.type_params) KUV_CODEGEN_TRY(emit_ts_type_param_decl(**cls.type_params));
  return class_body(*this, expr.ident, cls);
}

Res Emitter::emit_implements(const kuv_ast::Class& cls) {
  return emit_list(cls.span, cls.implements, kClassCommaList);
}

Res Emitter::emit_class_trailing(const kuv_ast::Class& cls) {
  KUV_CODEGEN_TRY(emit_class_heritage(cls));
  KUV_CODEGEN_TRY(member_list(*this, cls.body));
  if (!cls.companion.empty()) {
    in_companion_object = true;
    KUV_CODEGEN_TRY(writer->increase_indent());
    KUV_CODEGEN_TRY(punct("companion object {"));
    KUV_CODEGEN_TRY(member_list(*this, cls.companion));
    KUV_CODEGEN_TRY(punct("}"));
    KUV_CODEGEN_TRY(writer->decrease_indent());
    KUV_CODEGEN_TRY(writer->write_line());
    in_companion_object = false;
  }
  // Comments before the closing brace belong to no member; without this
  // they would be lost.
  KUV_CODEGEN_TRY(emit_leading_comments(cls.span.hi, true));
  return emit_closing_brace(cls.span);
}

Res Emitter::emit_constructor(const kuv_ast::Constructor& ctor) {
  KUV_CODEGEN_TRY(emit_constructor_head(ctor));
  KUV_CODEGEN_TRY(emit_list(ctor.span, ctor.params, kClassCommaList));
  return emit_constructor_tail(ctor);
}

Res Emitter::emit_class_method(const kuv_ast::ClassMethod& method) {
  const kuv_ast::Function& fn = *method.function;
  KUV_CODEGEN_TRY(emit_leading_comments(method.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(method.span.lo));
  for (const auto& decorator : fn.decorators) {
    if (!is_ignore_decorator(decorator)) KUV_CODEGEN_TRY(emit_decorator(decorator));
  }
  KUV_CODEGEN_TRY(emit_accessibility(method.accessibility));
  if (method.is_override) KUV_CODEGEN_TRY(modifier(*this, "override"));
  if (!in_companion_object && !method.is_override && !method.is_abstract &&
      !is_private(method.accessibility)) {
    KUV_CODEGEN_TRY(modifier(*this, "open"));
  }
  // `lateinit` belongs to properties only: a method of a TypeAlias class gets none.
  if (method.is_abstract) KUV_CODEGEN_TRY(modifier(*this, "abstract"));
  if (fn.is_async) KUV_CODEGEN_TRY(modifier(*this, "suspend"));
  KUV_CODEGEN_TRY(modifier(*this, "fun"));
  if (method.kind == kuv_ast::MethodKind::Method) {
    if (fn.is_generator) KUV_CODEGEN_TRY(punct("*"));
  } else {
    KUV_CODEGEN_TRY(keyword(method.kind == kuv_ast::MethodKind::Getter ? "get" : "set"));
    if (starts_with_alpha_num(method.key) || !config.minify) KUV_CODEGEN_TRY(space());
  }
  KUV_CODEGEN_TRY(class_member_key(*this, method.key));
  if (fn.type_params) KUV_CODEGEN_TRY(emit_ts_type_param_decl(**fn.type_params));
  return method_tail(*this, fn);
}

Res Emitter::emit_private_method(const kuv_ast::PrivateMethod& method) {
  const kuv_ast::Function& fn = *method.function;
  KUV_CODEGEN_TRY(emit_leading_comments(method.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(method.span.lo));
  if (method.kind == kuv_ast::MethodKind::Getter) {
    KUV_CODEGEN_TRY(modifier(*this, "get"));
  } else if (method.kind == kuv_ast::MethodKind::Setter) {
    KUV_CODEGEN_TRY(modifier(*this, "set"));
  } else {
    if (fn.is_async) KUV_CODEGEN_TRY(modifier(*this, "suspend"));
    if (fn.is_generator) KUV_CODEGEN_TRY(punct("*"));
  }
  KUV_CODEGEN_TRY(emit_private_name(method.key));
  return method_tail(*this, fn);
}

Res Emitter::emit_class_prop(const kuv_ast::ClassProp& prop) {
  KUV_CODEGEN_TRY(emit_leading_comments(prop.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(prop.span.lo));
  for (const auto& decorator : prop.decorators) KUV_CODEGEN_TRY(emit_decorator(decorator));
  // A property prints no "public".
  if (prop.accessibility != kuv_ast::Accessibility::Public) {
    KUV_CODEGEN_TRY(emit_accessibility(prop.accessibility));
  }
  // A class expression held by a property is an inner class of that name.
  if (prop.value && (*prop.value)->kind() == kuv_ast::Expr::Kind::Class &&
      std::holds_alternative<kuv_ast::Ident>(prop.key)) {
    const bool outer = class_expr_as_value;
    class_expr_as_value = true;
    Res printed = emit_expr(**prop.value);
    class_expr_as_value = outer;
    return printed;
  }
  if (!in_companion_object && !prop.is_override && !prop.is_abstract &&
      !is_private(prop.accessibility)) {
    KUV_CODEGEN_TRY(modifier(*this, "open"));
  }
  const std::string_view default_text =
      default_value_text(prop.type_ann ? &**prop.type_ann : nullptr);
  if (default_text.empty() && type_alias_class && !prop.is_optional) {
    KUV_CODEGEN_TRY(modifier(*this, "lateinit"));
  }
  if (prop.is_abstract) KUV_CODEGEN_TRY(modifier(*this, "abstract"));
  if (prop.is_override) KUV_CODEGEN_TRY(modifier(*this, "override"));
  KUV_CODEGEN_TRY(modifier(*this, prop.readonly ? "val" : "var"));
  KUV_CODEGEN_TRY(class_member_key(*this, prop.key));
  if (prop.type_ann) {
    KUV_CODEGEN_TRY(punct(":"));
    KUV_CODEGEN_TRY(space());
    KUV_CODEGEN_TRY(emit_ts_type_ann(**prop.type_ann));
    if (prop.is_optional) KUV_CODEGEN_TRY(punct("?"));
  }
  if (prop.value) {
    KUV_CODEGEN_TRY(emit_class_prop_value(**prop.value));
  } else if (type_alias_class && (!default_text.empty() || prop.is_optional)) {
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(punct("="));
    KUV_CODEGEN_TRY(formatting_space());
    KUV_CODEGEN_TRY(punct(prop.is_optional ? "null" : default_text));
  }
  if (prop.getter) KUV_CODEGEN_TRY(prop_accessor(*this, "get", *prop.getter));
  if (prop.setter) KUV_CODEGEN_TRY(prop_accessor(*this, "set", *prop.setter));
  if (!prop.getter && !prop.setter) KUV_CODEGEN_TRY(writer->write_semi(std::nullopt));
  return srcmap(prop.span.hi);
}

// The access modifier as the source spells it.
Res Emitter::emit_accessibility(const std::optional<kuv_ast::Accessibility>& access) {
  if (!access) return {};
  return modifier(*this, kuv_ast::as_str(*access));
}

// A private property's decorators (each on its own line), access and
// "readonly".
Res Emitter::emit_private_prop_modifiers(const kuv_ast::PrivateProp& prop) {
  KUV_CODEGEN_TRY(emit_decorator_list(prop.decorators));
  KUV_CODEGEN_TRY(emit_accessibility(prop.accessibility));
  if (prop.readonly) return modifier(*this, "readonly");
  return {};
}

// The body of a constructor or initializer block: never an async body.
Res Emitter::emit_member_body(const kuv_ast::BlockStmt& body) {
  const bool outer = in_async_body;
  in_async_body = false;
  Res printed = emit_block_stmt(body);
  in_async_body = outer;
  return printed;
}

}  // namespace kuv_kotlin_codegen
