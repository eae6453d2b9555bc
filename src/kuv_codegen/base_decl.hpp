// Declaration printers both targets share.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

// Prints declarations: a visit picks the printer from the variant's type, and the printers below
// write variables, type aliases, modules, functions and enums. The order of words is fixed here,
// while wording and parts that differ between targets come through derived(), Derived::var_keyword
// and the Derived::kSpelling table. Variables are split in two: the inner printer leaves off the
// last semicolon, and emit_var_decl adds it with the end position. Enums are split likewise into
// head, member list and single member, so a target can replace one part alone.
template <class Derived>
Res EmitterBase<Derived>::emit_decl(const kuv_ast::Decl& decl) {
  return std::visit(
      [&](const auto& d) -> Res {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, kuv_ast::ClassDecl>) {
          return derived().emit_class_decl_inner(d, false);
        } else if constexpr (std::is_same_v<T, kuv_ast::FnDecl>) {
          return derived().emit_fn_decl(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::VarDecl>>) {
          // From here down the alternatives are boxed and are dereferenced before the call, while
          // classes and functions are held directly.
          return derived().emit_var_decl(*d);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::TsInterfaceDecl>>) {
          return derived().emit_ts_interface_decl(*d);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::TsTypeAliasDecl>>) {
          return derived().emit_ts_type_alias_decl(*d);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::TsEnumDecl>>) {
          return derived().emit_ts_enum_decl(*d);
        } else {
          // Takes the one kind not named above. Another alternative added to the variant would
          // also arrive here and would have to be a box of something emit_ts_module_decl accepts.
          return derived().emit_ts_module_decl(*d);
        }
      },
      decl.base());
}

// Prints the declaration as a full statement. Code that needs the text without the final semicolon
// calls emit_var_decl_inner instead.
template <class Derived>
Res EmitterBase<Derived>::emit_var_decl(const kuv_ast::VarDecl& decl) {
  KUV_CODEGEN_TRY(derived().emit_var_decl_inner(decl));
  KUV_CODEGEN_TRY(derived().writer->write_semi(std::nullopt));
  return derived().srcmap(decl.span.hi);
}

// Gives `typealias Name<T> = Type`, with the type parameters left out when there are none.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_type_alias_decl(const kuv_ast::TsTypeAliasDecl& decl) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(decl.span.lo, false));
  KUV_CODEGEN_TRY(declare_keyword(derived(), decl.declare));
  KUV_CODEGEN_TRY(derived().keyword("typealias"));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().emit_ident(decl.id));
  if (decl.type_params) KUV_CODEGEN_TRY(derived().emit_ts_type_param_decl(**decl.type_params));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("="));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().emit_ts_type(*decl.type_ann));
  return derived().writer->write_semi(std::nullopt);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_module_decl(const kuv_ast::TsModuleDecl& decl) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(decl.span.lo, false));
  KUV_CODEGEN_TRY(declare_keyword(derived(), decl.declare));
  KUV_CODEGEN_TRY(derived().keyword("module"));
  KUV_CODEGEN_TRY(derived().space());
  // A module is named by an identifier or by a string, as in `module "x"`. std::get throws on any
  // other alternative.
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&decl.id)) {
    KUV_CODEGEN_TRY(derived().emit_ident(*ident));
  } else {
    KUV_CODEGEN_TRY(derived().emit_str_lit(std::get<kuv_ast::Str>(decl.id)));
  }
  KUV_CODEGEN_TRY(derived().formatting_space());
  // Without a body the text stops after the name and its space, and no semicolon is written here.
  if (!decl.body) return {};
  return derived().emit_ts_ns_body(*decl.body);
}

// Prints the declarators without a semicolon after the last one, which is the caller's to write.
// An empty list yields only the comments and the start position.
template <class Derived>
Res EmitterBase<Derived>::emit_var_decl_inner(const kuv_ast::VarDecl& decl) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(decl.span.lo, false));
  // A semicolon the writer still holds back belongs to the statement before, so it goes out before
  // this declaration's start position is recorded.
  KUV_CODEGEN_TRY(derived().writer->commit_pending_semi());
  KUV_CODEGEN_TRY(derived().srcmap(decl.span.lo));
  // Looked up once, since all the declarators share the kind of the declaration.
  const std::string_view word = Derived::var_keyword(decl.kind);
  bool first = true;
  for (const auto& declarator : decl.decls) {
    // Several names become several lines, each with its own keyword.
    if (!first) {
      // Runs between names only. For `a = 1, b = 2` it ends the line of `a` and starts the one for
      // `b`, and nothing is written after `b`.
      KUV_CODEGEN_TRY(derived().writer->write_semi(std::nullopt));
      KUV_CODEGEN_TRY(derived().writer->write_line());
    }
    first = false;
    KUV_CODEGEN_TRY(derived().keyword(word));
    KUV_CODEGEN_TRY(derived().space());
    KUV_CODEGEN_TRY(derived().emit_var_declarator(declarator));
  }
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::emit_var_declarator(const kuv_ast::VarDeclarator& declarator) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(declarator.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(declarator.span.lo));
  KUV_CODEGEN_TRY(derived().emit_pat(declarator.name));
  // A name without an initial value ends here, before any space or `=`.
  if (!declarator.init) return {};
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("="));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_value_expr(**declarator.init);
}

template <class Derived>
Res EmitterBase<Derived>::emit_fn_decl(const kuv_ast::FnDecl& decl) {
  const kuv_ast::Function& fn = *decl.function;
  // Runs before the decorators and the `declare` word, so whatever starts the function stands
  // ahead of them.
  KUV_CODEGEN_TRY(derived().emit_fn_start(fn));
  for (const auto& decorator : fn.decorators) {
    // Decorators the helper marks as ignored leave no text at all.
    if (!is_ignore_decorator(decorator)) KUV_CODEGEN_TRY(derived().emit_decorator(decorator));
  }
  KUV_CODEGEN_TRY(declare_keyword(derived(), decl.declare));
  KUV_CODEGEN_TRY(derived().emit_fn_keyword(fn));
  // The `*` already keeps keyword and name apart, so a formatting space is enough after it.
  // Without the star a real space is needed, or the two words would run together.
  if (fn.is_generator) {
    KUV_CODEGEN_TRY(derived().punct("*"));
    KUV_CODEGEN_TRY(derived().formatting_space());
  } else {
    KUV_CODEGEN_TRY(derived().space());
  }
  // Settled at compile time per target: with the flag on, the type parameters stand between
  // keyword and name, as in `<T> name`. With it off this block compiles to nothing.
  if constexpr (Derived::kSpelling.type_params_before_fn_name) {
    if (fn.type_params) {
      KUV_CODEGEN_TRY(derived().emit_ts_type_param_decl(**fn.type_params));
      KUV_CODEGEN_TRY(derived().space());
    }
  }
  KUV_CODEGEN_TRY(derived().emit_ident(decl.ident));
  return derived().emit_fn_trailing(fn);
}

template <class Derived>
Res EmitterBase<Derived>::emit_ts_enum_decl(const kuv_ast::TsEnumDecl& decl) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(decl.span.lo, false));
  KUV_CODEGEN_TRY(declare_keyword(derived(), decl.declare));
  if (decl.is_const) {
    KUV_CODEGEN_TRY(derived().keyword("const"));
    KUV_CODEGEN_TRY(derived().space());
  }
  KUV_CODEGEN_TRY(derived().keyword("enum"));
  KUV_CODEGEN_TRY(derived().space());
  // The target prints the enum's name and whatever else belongs before the brace.
  KUV_CODEGEN_TRY(derived().emit_enum_head(decl));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("{"));
  KUV_CODEGEN_TRY(derived().emit_ts_enum_members(decl));
  return derived().punct("}");
}

// The comma and the line break after a member are not written here. They belong to the list that
// prints the members.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_enum_member(const kuv_ast::TsEnumMember& member) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(member.span.lo, false));
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&member.id)) {
    KUV_CODEGEN_TRY(derived().emit_ident(*ident));
  } else {
    KUV_CODEGEN_TRY(derived().emit_str_lit(std::get<kuv_ast::Str>(member.id)));
  }
  if (!member.init) return {};
  // No `=` is written here, so emit_enum_member_value has to supply whatever joins the name and
  // the value.
  return derived().emit_enum_member_value(**member.init);
}

// Prints the members only. The braces around them come from emit_ts_enum_decl, so the list format
// asks for none.
template <class Derived>
Res EmitterBase<Derived>::emit_ts_enum_members(const kuv_ast::TsEnumDecl& decl) {
  return derived().emit_list(
      decl.span, decl.members,
      ListFormat::CommaSeparated | ListFormat::MultiLine | ListFormat::IndentItems);
}

}  // namespace kuv_codegen
