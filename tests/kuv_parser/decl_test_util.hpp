// Test helpers for imports, exports and type declarations: a parsed module's
// items rendered as one short line each, so that table-driven tests compare
// whole shapes (names, renamings, flags, member kinds) at a glance.
//
// Item lines:
//   import [type] [<specifier>, ...] from <src> [assert]
//     specifier: default x | * as x | [type ]x | [type ]<imported> as x
//   export decl <kind> <name> | export default <class|fn|interface> <name|->
//   export default expr | export all from <src> [assert]
//   export [type] [<specifier>, ...] [from <src>] [assert]
//     specifier: default x | * as <name> | [type ]<orig>[ as <exported>]
//   export = | export as namespace x
//   enum [const ]E {A, B = init, "c"}
//   interface I[<n>] [extends n] {<member>; ...}
//   type T[<n>]
//   a statement: stmt, or its declaration (class C, fn f, var, enum ...)
// Names written as string literals appear in double quotes.
#pragma once

#include <string>
#include <variant>

#include "stmt_test_util.hpp"

namespace kuv_parser::decl_test {

using stmt_test::Mode;
using stmt_test::parse;
using stmt_test::Parsed;

// Quotes mark a name written as a string, so the identifier x and the string 'x' give different
// lines. The string's value is printed, not its spelling, so the output has double quotes
// whichever kind the source used.
inline std::string name_text(const kuv_ast::ModuleExportName& name) {
  if (const auto* id = std::get_if<kuv_ast::Ident>(&name.base()))
    return std::string(id->sym.view());
  return "\"" + std::string(std::get<kuv_ast::Str>(name.base()).value.view()) + "\"";
}

// The text begins with a blank, so callers append it directly behind what they have. The path is
// printed without quotes, and of the assertions only the number of properties is shown: one
// property on module m gives " from m assert{1}".
inline std::string source_text(const kuv_ast::Str& src,
                               const std::optional<kuv_ast::Box<kuv_ast::ObjectLit>>& asserts) {
  std::string out = " from " + std::string(src.value.view());
  if (asserts) out += " assert{" + std::to_string((*asserts)->props.size()) + "}";
  return out;
}

// A member key: a name, `#name`, a quoted string, a number's raw text, or
// `[...]` when computed.
inline std::string key_text(const kuv_ast::Expr& key, bool computed) {
  // This test has to come first. The key of [x] is itself an identifier expression and would
  // otherwise be printed as x, just like a plain key.
  if (computed) return "[...]";
  if (const auto* id = std::get_if<kuv_ast::Ident>(&key.base())) return std::string(id->sym.view());
  if (const auto* priv = std::get_if<kuv_ast::PrivateName>(&key.base())) {
    return "#" + std::string(priv->id.sym.view());
  }
  if (const auto* lit = std::get_if<kuv_ast::Lit>(&key.base())) {
    if (const auto* str = std::get_if<kuv_ast::Str>(&lit->base()))
      return "\"" + std::string(str->value.view()) + "\"";
    if (const auto* num = std::get_if<kuv_ast::Number>(&lit->base())) {
      // The raw text keeps spellings such as 1 and 0x1 apart, which the numeric value would not. A
      // number without raw text is shown as num.
      return num->raw ? std::string(num->raw->view()) : std::string("num");
    }
  }
  // A key of any other kind gives a question mark, so a table test fails on the comparison and
  // does not stop on an exception.
  return "?";
}

inline std::string flags(bool readonly, bool optional) {
  std::string out;
  if (readonly) out += "readonly ";
  return out + (optional ? "?" : "");
}

// One type member: kind, flags, key, parameter count and whether a type is
// written (": T").
inline std::string member_text(const kuv_ast::TsTypeElement& member) {
  // The visitor picks its branch by the member's type at compile time. This is needed because the
  // types have different fields, and a branch naming a missing field would not compile. The decay
  // strips const and the reference from the parameter's type, without which no comparison would
  // match.
  return std::visit(
      [](const auto& m) -> std::string {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, kuv_ast::TsCallSignatureDecl>) {
          // The first piece is turned into a std::string because two string literals cannot be
          // joined with +. A signature with one type parameter, two parameters and a return type
          // gives "call<>(2):T".
          return std::string(m.type_params ? "call<>" : "call") + "(" +
                 std::to_string(m.params.size()) + ")" + (m.type_ann ? ":T" : "");
        } else if constexpr (std::is_same_v<T, kuv_ast::TsConstructSignatureDecl>) {
          return std::string(m.type_params ? "new<>" : "new") + "(" +
                 std::to_string(m.params.size()) + ")" + (m.type_ann ? ":T" : "");
        } else if constexpr (std::is_same_v<T, kuv_ast::TsPropertySignature>) {
          // The pieces follow source order, so readonly a?: string gives "prop readonly a?:T". The
          // type itself is not shown, only that one is written.
          return "prop " + std::string(m.readonly ? "readonly " : "") +
                 key_text(*m.key, m.computed) + (m.optional ? "?" : "") + (m.type_ann ? ":T" : "");
        } else if constexpr (std::is_same_v<T, kuv_ast::TsGetterSignature>) {
          return "get " + std::string(m.readonly ? "readonly " : "") +
                 key_text(*m.key, m.computed) + (m.optional ? "?" : "") + (m.type_ann ? ":T" : "");
        } else if constexpr (std::is_same_v<T, kuv_ast::TsSetterSignature>) {
          // A setter is printed with a fixed count of one parameter and no type mark.
          return "set " + std::string(m.readonly ? "readonly " : "") +
                 key_text(*m.key, m.computed) + (m.optional ? "?" : "") + "(1)";
        } else if constexpr (std::is_same_v<T, kuv_ast::TsMethodSignature>) {
          return "method " + key_text(*m.key, m.computed) + (m.optional ? "?" : "") +
                 (m.type_params ? "<>" : "") + "(" + std::to_string(m.params.size()) + ")" +
                 (m.type_ann ? ":T" : "");
        } else {
          // Whatever the branches above did not match is treated as an index signature. For [k:
          // string]: number this gives "index [k:T]:T".
          std::string out = "index ";
          if (m.readonly) out += "readonly ";
          // The pointer is null when there is no parameter or the first one is not a plain
          // binding, and the brackets then hold a question mark. Checking for emptiness first
          // keeps the access to element 0 valid.
          const auto* param =
              m.params.empty() ? nullptr : std::get_if<kuv_ast::BindingIdent>(&m.params[0].base());
          out += "[" +
                 (param ? std::string(param->id.sym.view()) + (param->type_ann ? ":T" : "") : "?") +
                 "]";
          return out + (m.type_ann ? ":T" : "");
        }
      },
      member.base());
}

inline std::string members_text(const std::vector<kuv_ast::TsTypeElement>& members) {
  std::string out = "{";
  // The separator goes before every member but the first, so an empty body gives {} and two
  // members are joined by a single "; ".
  for (size_t i = 0; i < members.size(); ++i) out += (i ? "; " : "") + member_text(members[i]);
  return out + "}";
}

// The const mark is printed behind the word enum, not before it as in the source: const enum E {A,
// B = 1} gives "enum const E {A, B = init}". Initializers are only marked as present, so their
// values are not compared.
inline std::string enum_text(const kuv_ast::TsEnumDecl& decl) {
  std::string out = std::string("enum ") + (decl.is_const ? "const " : "") +
                    std::string(decl.id.sym.view()) + " {";
  for (size_t i = 0; i < decl.members.size(); ++i) {
    const auto& m = decl.members[i];
    if (i) out += ", ";
    if (const auto* id = std::get_if<kuv_ast::Ident>(&m.id.base())) {
      out += std::string(id->sym.view());
    } else {
      const auto& str = std::get<kuv_ast::Str>(m.id.base());
      out += "\"" + std::string(str.value.view()) + "\"";
      // For a string name the raw spelling follows the value when the node has one, so a test can
      // see both the decoded name and how it was written.
      if (str.raw) out += "(raw " + std::string(str.raw->view()) + ")";
    }
    if (m.init) out += " = init";
  }
  return out + "}";
}

inline std::string decl_text(const kuv_ast::Decl& decl) {
  // Each case must ask the variant for the type that belongs to its kind, otherwise std::get
  // throws. Enums, interfaces and type aliases are stored in a box and need one more dereference
  // than classes and functions.
  switch (decl.kind()) {
    case kuv_ast::Decl::Kind::Class: {
      const auto& cls = std::get<kuv_ast::ClassDecl>(decl.base());
      return std::string(cls.class_->is_abstract ? "abstract class " : "class ") +
             std::string(cls.ident.sym.view());
    }
    case kuv_ast::Decl::Kind::Fn:
      return "fn " + std::string(std::get<kuv_ast::FnDecl>(decl.base()).ident.sym.view());
    case kuv_ast::Decl::Kind::Var:
      return "var";
    case kuv_ast::Decl::Kind::TsEnum:
      return enum_text(*std::get<kuv_ast::Box<kuv_ast::TsEnumDecl>>(decl.base()));
    case kuv_ast::Decl::Kind::TsInterface: {
      const auto& i = *std::get<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(decl.base());
      std::string out = "interface " + std::string(i.id.sym.view());
      if (i.type_params) out += "<" + std::to_string((*i.type_params)->params.size()) + ">";
      if (!i.extends.empty()) out += " extends " + std::to_string(i.extends.size());
      return out + " " + members_text(i.body.body);
    }
    case kuv_ast::Decl::Kind::TsTypeAlias: {
      const auto& t = *std::get<kuv_ast::Box<kuv_ast::TsTypeAliasDecl>>(decl.base());
      std::string out = "type " + std::string(t.id.sym.view());
      if (t.type_params) out += "<" + std::to_string((*t.type_params)->params.size()) + ">";
      return out;
    }
    // Every kind without a case of its own ends here. A newly added declaration kind would be
    // printed as module until it gets its own case.
    default:
      return "module";
  }
}

// Specifiers are printed in source order inside one pair of brackets. For example, import a, {type
// b as c} from "m" gives "import [default a, type b as c] from m". An import without specifiers
// gives empty brackets.
inline std::string import_text(const kuv_ast::ImportDecl& decl) {
  std::string out = decl.type_only ? "import type [" : "import [";
  for (size_t i = 0; i < decl.specifiers.size(); ++i) {
    if (i) out += ", ";
    const auto& specifier = decl.specifiers[i];
    if (const auto* d = std::get_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
      out += "default " + std::string(d->local.sym.view());
    } else if (const auto* ns = std::get_if<kuv_ast::ImportStarAsSpecifier>(&specifier.base())) {
      out += "* as " + std::string(ns->local.sym.view());
    } else {
      const auto& named = std::get<kuv_ast::ImportNamedSpecifier>(specifier.base());
      if (named.is_type_only) out += "type ";
      // The imported name is optional. When it is absent only the local name is printed, so a
      // plain {x} appears as x.
      if (named.imported) out += name_text(*named.imported) + " as ";
      out += std::string(named.local.sym.view());
    }
  }
  return out + "]" + source_text(*decl.src, decl.asserts);
}

inline std::string export_specifiers_text(const std::vector<kuv_ast::ExportSpecifier>& specifiers) {
  std::string out = "[";
  for (size_t i = 0; i < specifiers.size(); ++i) {
    if (i) out += ", ";
    const auto& specifier = specifiers[i];
    if (const auto* d = std::get_if<kuv_ast::ExportDefaultSpecifier>(&specifier.base())) {
      out += "default " + std::string(d->exported.sym.view());
    } else if (const auto* ns = std::get_if<kuv_ast::ExportNamespaceSpecifier>(&specifier.base())) {
      out += "* as " + name_text(ns->name);
    } else {
      const auto& named = std::get<kuv_ast::ExportNamedSpecifier>(specifier.base());
      if (named.is_type_only) out += "type ";
      // The original name is always present and the exported one only if the node holds it. Both
      // go through name_text, so a rename to a string keeps its quotes: [a as "b c"].
      out += name_text(named.orig);
      if (named.exported) out += " as " + name_text(*named.exported);
    }
  }
  return out + "]";
}

inline std::string module_decl_text(const kuv_ast::ModuleDecl& decl) {
  return std::visit(
      [](const auto& d) -> std::string {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, kuv_ast::ImportDecl>) {
          return import_text(d);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportDecl>) {
          return "export decl " + decl_text(d.decl);
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportDefaultDecl>) {
          // A default export holds a class, a function or an interface. Classes and functions may
          // lack a name, which is shown as "-", whereas an interface has one that is printed
          // directly.
          if (const auto* cls = std::get_if<kuv_ast::ClassExpr>(&d.decl.base())) {
            return std::string("export default ") +
                   (cls->class_->is_abstract ? "abstract class " : "class ") +
                   (cls->ident ? std::string(cls->ident->sym.view()) : "-");
          }
          if (const auto* fn = std::get_if<kuv_ast::FnExpr>(&d.decl.base())) {
            return std::string("export default ") + (fn->function->is_async ? "async fn " : "fn ") +
                   (fn->ident ? std::string(fn->ident->sym.view()) : "-");
          }
          const auto& iface = *std::get<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(d.decl.base());
          return "export default interface " + std::string(iface.id.sym.view());
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportDefaultExpr>) {
          // When the exported expression is a bare identifier its name is added, so export default
          // foo gives "export default expr foo". Other expressions are not described further.
          if (const auto* id = std::get_if<kuv_ast::Ident>(&d.expr->base())) {
            return "export default expr " + std::string(id->sym.view());
          }
          return "export default expr";
        } else if constexpr (std::is_same_v<T, kuv_ast::NamedExport>) {
          std::string out = std::string(d.type_only ? "export type " : "export ") +
                            export_specifiers_text(d.specifiers);
          // The source is optional because a list such as export {a} names local bindings. Two
          // dereferences are needed, one for the optional and one for the box inside it.
          if (d.src) out += source_text(**d.src, d.asserts);
          return out;
        } else if constexpr (std::is_same_v<T, kuv_ast::ExportAll>) {
          return "export all" + source_text(*d.src, d.asserts);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsExportAssignment>) {
          return "export =";
        } else if constexpr (std::is_same_v<T, kuv_ast::TsNamespaceExportDecl>) {
          return "export as namespace " + std::string(d.id.sym.view());
        } else {
          // Any module declaration not matched above is printed this way, without a name or
          // further detail.
          return "import =";
        }
      },
      decl.base());
}

inline std::string item_text(const kuv_ast::ModuleItem& item) {
  if (const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base()))
    return module_decl_text(*decl);
  const auto& stmt = std::get<kuv_ast::Stmt>(item.base());
  // A declaration without export is wrapped in a statement, so it is unwrapped here and printed
  // without the "export decl" prefix. Other statements are reduced to the single word stmt.
  if (const auto* d = std::get_if<kuv_ast::Decl>(&stmt.base())) return decl_text(*d);
  return "stmt";
}

// Every item on a line of its own, then the errors as `Parsed::errors`
// renders them ("fatal: ..." first).
inline std::string outcome(std::string_view source, Syntax syntax = stmt_test::ts()) {
  Parsed parsed = parse(source, Mode::Module, syntax);
  std::string out;
  // After a fatal error there is no module and the result consists of the errors alone. With
  // recorded errors the items come first and the errors follow. Each item line ends in a newline,
  // the last one included, so an expected text must end in one as well.
  if (parsed.module) {
    for (const auto& item : parsed.module->body) out += item_text(item) + "\n";
  }
  return out + parsed.errors();
}

// One row of a table-driven test. The expected text uses the line format described at the top and
// is meant to be compared as a whole.
struct Case {
  const char* name;
  const char* source;
  const char* expected;
};

// The name is passed through unchanged. If it is used to name a gtest parameter, it must already
// consist of letters, digits and underscores, and be unique within its table.
inline std::string case_name(const char* name) { return name; }

}  // namespace kuv_parser::decl_test
