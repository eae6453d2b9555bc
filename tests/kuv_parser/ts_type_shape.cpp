// The compact S-expression form of types used by the type grammar's tests
// (the notation is described in ts_type_test_util.hpp).
#include <string>
#include <variant>

#include "ts_type_test_util.hpp"

namespace kuv_parser::test {

namespace {

using kuv_ast::TsType;

// Gives an empty string when there is no annotation, so callers append the result without a check.
// The colon belongs to the result: a parameter a of type T ends as a:T.
std::string ann(const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann) {
  return type_ann ? ":" + shape(*(*type_ann)->type_ann) : "";
}

// The three get_if tests leave the object pattern as the remaining case, and std::get throws
// std::bad_variant_access if param holds something else. A new parameter kind therefore needs its
// own branch above that line.
std::string fn_param(const kuv_ast::TsFnParam& param) {
  if (const auto* id = std::get_if<kuv_ast::BindingIdent>(&param)) {
    return std::string(id->id.sym.view()) + (id->id.optional ? "?" : "") + ann(id->type_ann);
  }
  // The argument goes through the Pat overload of shape, not back through fn_param, so a
  // destructured rest argument prints as ...<pat> rather than ...[..].
  if (const auto* rest = std::get_if<kuv_ast::RestPat>(&param))
    return "..." + shape(*rest->arg) + ann(rest->type_ann);
  if (const auto* array = std::get_if<kuv_ast::ArrayPat>(&param))
    return "[..]" + ann(array->type_ann);
  const auto& object = std::get<kuv_ast::ObjectPat>(param);
  return "{..}" + ann(object.type_ann);
}

// Shared by function and constructor types, which both have type_params, params and type_ann. With
// head "fn", type parameter T, parameters a:T and ...r and result R, the pieces join as (fn <T>
// (a:T ...r) R). The parameter brackets stay even when there are no parameters, so the result type
// cannot be mistaken for one.
template <class Node>
std::string fn_like(std::string_view head, const Node& node) {
  std::string out = "(" + std::string(head);
  if (node.type_params) out += " " + shape(**node.type_params);
  out += " (";
  for (size_t i = 0; i < node.params.size(); ++i) out += (i ? " " : "") + fn_param(node.params[i]);
  return out + ") " + shape(*node.type_ann->type_ann) + ")";
}

// Members keep their order and a nested union or intersection keeps its own brackets, so A | (B &
// C) without a paren node reads (| A (& B C)). A single member still shows the operator, as in (|
// A).
std::string list(std::string_view head, const std::vector<kuv_ast::Box<TsType>>& types) {
  std::string out = "(" + std::string(head);
  for (const auto& t : types) out += " " + shape(*t);
  return out + ")";
}

// Prints the raw text where the node has one, not the value, so two spellings of the same number
// stay distinct in a test row.
std::string lit(const kuv_ast::TsLit& lit) {
  switch (lit.kind()) {
    case kuv_ast::TsLit::Kind::Number: {
      const auto& n = std::get<kuv_ast::Number>(lit);
      return n.raw ? std::string(n.raw->view()) : "?";
    }
    case kuv_ast::TsLit::Kind::Str:
      // No quotes are added here: those around "s" in the notation come from the raw text itself.
      return std::string(std::get<kuv_ast::Str>(lit).raw->view());
    case kuv_ast::TsLit::Kind::Bool:
      return std::get<kuv_ast::Bool>(lit).value ? "true" : "false";
    case kuv_ast::TsLit::Kind::BigInt: {
      const auto& b = std::get<kuv_ast::BigInt>(lit);
      return b.raw ? std::string(b.raw->view()) : "?";
    }
    case kuv_ast::TsLit::Kind::Tpl: {
      const auto& tpl = std::get<kuv_ast::TsTplLitType>(lit);
      std::string out = "(tpl";
      // Text pieces and types alternate, starting with a text piece. For pieces a, b and the one
      // type T, i = 0 adds "a" and T, then i = 1 adds "b" and the size check stops a read past the
      // end of types.
      for (size_t i = 0; i < tpl.quasis.size(); ++i) {
        out += " \"" + std::string(tpl.quasis[i].raw.view()) + "\"";
        if (i < tpl.types.size()) out += " " + shape(*tpl.types[i]);
      }
      return out + ")";
    }
  }
  return "?";
}

}  // namespace

// A qualified name nests to the left: a.b.c holds a.b as its left side, so the recursion prints
// that first and then appends .c.
std::string shape(const kuv_ast::TsEntityName& name) {
  if (const auto* id = std::get_if<kuv_ast::Ident>(&name)) return std::string(id->sym.view());
  const auto& q = *std::get<kuv_ast::Box<kuv_ast::TsQualifiedName>>(name);
  return shape(q.left) + "." + std::string(q.right.sym.view());
}

std::string shape(const kuv_ast::TsTypeParamInstantiation& args) {
  std::string out = "<";
  for (size_t i = 0; i < args.params.size(); ++i) out += (i ? "," : "") + shape(*args.params[i]);
  return out + ">";
}

// Modifiers come out in the fixed order const, in, out, taken from flags, so the result does not
// show the order in the source. A full entry reads like <const T extends A = B,U>.
std::string shape(const kuv_ast::TsTypeParamDecl& decl) {
  std::string out = "<";
  for (size_t i = 0; i < decl.params.size(); ++i) {
    const kuv_ast::TsTypeParam& p = decl.params[i];
    if (i) out += ",";
    if (p.is_const) out += "const ";
    if (p.is_in) out += "in ";
    if (p.is_out) out += "out ";
    out += std::string(p.name.sym.view());
    if (p.constraint) out += " extends " + shape(**p.constraint);
    if (p.default_) out += " = " + shape(**p.default_);
  }
  return out + ">";
}

// Serves rest arguments and tuple labels. Patterns other than identifiers and rests collapse to
// <pat>, so a row cannot tell those apart.
std::string shape(const kuv_ast::Pat& pat) {
  switch (pat.kind()) {
    case kuv_ast::Pat::Kind::Ident: {
      const auto& id = std::get<kuv_ast::BindingIdent>(pat);
      return std::string(id.id.sym.view()) + (id.id.optional ? "?" : "") + ann(id.type_ann);
    }
    case kuv_ast::Pat::Kind::Rest: {
      const auto& rest = std::get<kuv_ast::RestPat>(pat);
      return "..." + shape(*rest.arg) + ann(rest.type_ann);
    }
    default:
      return "<pat>";
  }
}

// Recurses through child types, and compound forms bring their own brackets, which is what makes
// the grouping visible. The switch has no default label, so a compiler that warns about unhandled
// enumerators can point out a new kind; at run time such a kind falls through to "?".
std::string shape(const TsType& type) {
  using K = TsType::Kind;
  switch (type.kind()) {
    case K::TsKeywordType:
      return std::string(std::get<kuv_ast::TsKeywordType>(type).kind.as_str());
    case K::TsThisType:
      return "this";
    case K::TsFnOrConstructorType: {
      const auto& f = std::get<kuv_ast::TsFnOrConstructorType>(type);
      if (const auto* fn = std::get_if<kuv_ast::TsFnType>(&f)) return fn_like("fn", *fn);
      const auto& ctor = std::get<kuv_ast::TsConstructorType>(f);
      return fn_like(ctor.is_abstract ? "abstract new" : "new", ctor);
    }
    case K::TsTypeRef: {
      const auto& ref = std::get<kuv_ast::TsTypeRef>(type);
      // Arguments follow the name without a space, as in Foo<A,B>, whereas the typeof and import
      // forms put a space before them.
      return shape(ref.type_name) + (ref.type_params ? shape(**ref.type_params) : "");
    }
    case K::TsTypeQuery: {
      const auto& q = kuv_ast::get_node<kuv_ast::TsTypeQuery>(type);
      std::string out = "(typeof ";
      if (const auto* name = std::get_if<kuv_ast::TsEntityName>(&q.expr_name)) {
        out += shape(*name);
      } else {
        // Wraps a copy of the import node in a temporary TsType so that the TsImportType case
        // below prints it, giving (typeof (import "m" q)).
        out += shape(TsType(kuv_ast::TsImportType(std::get<kuv_ast::TsImportType>(q.expr_name))));
      }
      if (q.type_args) out += " " + shape(**q.type_args);
      return out + ")";
    }
    case K::TsTypeLit:
      return "{..}";
    case K::TsArrayType:
      // The suffix sits outside the element's own brackets, so (keyof T)[] and (keyof T[]) stay
      // different groupings.
      return shape(*std::get<kuv_ast::TsArrayType>(type).elem_type) + "[]";
    case K::TsTupleType: {
      const auto& tuple = std::get<kuv_ast::TsTupleType>(type);
      std::string out = "[";
      for (size_t i = 0; i < tuple.elem_types.size(); ++i) {
        const auto& e = tuple.elem_types[i];
        if (i) out += " ";
        if (e.label) {
          // The label is a pattern and brings its own marks: an optional b gives b?: and a rest r
          // gives ...r: before the element type.
          std::string label = shape(*e.label);
          out += label + ":";
        }
        out += shape(*e.ty);
      }
      return out + "]";
    }
    case K::TsOptionalType:
      return "(opt " + shape(*std::get<kuv_ast::TsOptionalType>(type).type_ann) + ")";
    case K::TsRestType:
      return "(rest " + shape(*std::get<kuv_ast::TsRestType>(type).type_ann) + ")";
    case K::TsUnionOrIntersectionType: {
      const auto& u = std::get<kuv_ast::TsUnionOrIntersectionType>(type);
      if (const auto* un = std::get_if<kuv_ast::TsUnionType>(&u)) return list("|", un->types);
      return list("&", std::get<kuv_ast::TsIntersectionType>(u).types);
    }
    case K::TsConditionalType: {
      const auto& c = std::get<kuv_ast::TsConditionalType>(type);
      return "(? " + shape(*c.check_type) + " " + shape(*c.extends_type) + " " +
             shape(*c.true_type) + " " + shape(*c.false_type) + ")";
    }
    case K::TsInferType: {
      const auto& p = kuv_ast::get_node<kuv_ast::TsInferType>(type).type_param;
      // Builds the text itself instead of using the parameter-list overload, so the constraint
      // follows without the word extends: (infer U C).
      return "(infer " + std::string(p.name.sym.view()) +
             (p.constraint ? " " + shape(**p.constraint) : "") + ")";
    }
    // Parentheses from the source are kept as a node, so a row can tell (A) from plain A.
    case K::TsParenthesizedType:
      return "(paren " + shape(*std::get<kuv_ast::TsParenthesizedType>(type).type_ann) + ")";
    case K::TsTypeOperator: {
      const auto& op = std::get<kuv_ast::TsTypeOperator>(type);
      return "(" + std::string(op.op.as_str()) + " " + shape(*op.type_ann) + ")";
    }
    case K::TsIndexedAccessType: {
      const auto& ia = std::get<kuv_ast::TsIndexedAccessType>(type);
      return "([] " + shape(*ia.obj_type) + " " + shape(*ia.index_type) + ")";
    }
    case K::TsMappedType:
      // The contents are not described, so a test about them has to inspect the node itself.
      return "(mapped)";
    case K::TsLitType:
      return lit(std::get<kuv_ast::TsLitType>(type).lit);
    case K::TsTypePredicate: {
      const auto& p = std::get<kuv_ast::TsTypePredicate>(type);
      std::string name = std::holds_alternative<kuv_ast::TsThisType>(p.param_name)
                             ? "this"
                             : std::string(std::get<kuv_ast::Ident>(p.param_name).sym.view());
      // The type is optional, which separates (asserts x) from (asserts x T); without asserts the
      // form is (is x T).
      std::string out = p.asserts ? "(asserts " + name : "(is " + name;
      if (p.type_ann) out += " " + shape(*(*p.type_ann)->type_ann);
      return out + ")";
    }
    case K::TsImportType: {
      const auto& i = kuv_ast::get_node<kuv_ast::TsImportType>(type);
      std::string out = "(import " + std::string(i.arg.raw ? i.arg.raw->view() : "?");
      if (i.qualifier) out += " " + shape(*i.qualifier);
      if (i.type_args) out += " " + shape(**i.type_args);
      return out + ")";
    }
  }
  return "?";
}

}  // namespace kuv_parser::test
