// The compact S-expression form of expression trees used by the expression
// grammar's tests (see expr_test_util.hpp for the notation).
#include <variant>

#include "expr_test_util.hpp"

namespace kuv_parser::test {

namespace {

using kuv_ast::Expr;

// Turns an expression tree into one line of text that tests can compare. shape() switches on the
// node's kind, takes the matching node out of the variant and prints it, mostly as an operator
// followed by its operands. The helpers cover literals, callees, members, patterns and argument
// lists, and several call back into shape() for nested expressions. The recursion goes as deep as
// the tree, so very deep trees must not be printed whole. Types, object contents, and functions
// and classes are not spelled out, so trees that differ just there give the same text.
std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Puts a space before each argument, so callers can append the result right after the callee:
// `f(x, ...y)` becomes `(call f x ...y)`, and an empty list adds nothing.
std::string args_text(const std::vector<kuv_ast::ExprOrSpread>& args) {
  std::string out;
  for (const auto& arg : args) {
    out += " ";
    if (arg.spread) out += "...";
    out += shape(*arg.expr);
  }
  return out;
}

std::string lit_text(const kuv_ast::Lit& lit) {
  return std::visit(
      [](const auto& node) -> std::string {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, kuv_ast::Str>) {
          // The source text is preferred to the value, so the quotes survive: `'x'` prints with
          // them. The marker stands for nodes that carry no source text.
          return node.raw ? std::string(node.raw->view()) : "<str>";
        } else if constexpr (std::is_same_v<T, kuv_ast::Bool>) {
          return node.value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, kuv_ast::Null>) {
          return "null";
        } else if constexpr (std::is_same_v<T, kuv_ast::Number> ||
                             std::is_same_v<T, kuv_ast::BigInt>) {
          return node.raw ? std::string(node.raw->view()) : "<num>";
        } else if constexpr (std::is_same_v<T, kuv_ast::Regex>) {
          return "/" + std::string(node.exp.view()) + "/" + std::string(node.flags.view());
        } else {
          return "<jsx text>";
        }
      },
      static_cast<const kuv_ast::Lit::Base&>(lit));
}

std::string callee_text(const kuv_ast::Callee& callee) {
  if (std::holds_alternative<kuv_ast::Super>(callee)) return "super";
  if (std::holds_alternative<kuv_ast::Import>(callee)) return "import";
  // std::get throws std::bad_variant_access if the callee holds an alternative not handled above,
  // so a new one cannot be printed wrongly without notice.
  return shape(*std::get<kuv_ast::Box<Expr>>(callee));
}

// `a.b` gives `(. a b)`, `a.#b` gives `(. a #b)` and `a[0]` gives `([] a 0)`, so the three kinds
// of key stay apart.
std::string member_text(const kuv_ast::MemberExpr& m) {
  if (const auto* id = std::get_if<kuv_ast::Ident>(&m.prop)) {
    return "(. " + shape(*m.obj) + " " + std::string(id->sym.view()) + ")";
  }
  if (const auto* pn = std::get_if<kuv_ast::PrivateName>(&m.prop)) {
    return "(. " + shape(*m.obj) + " #" + std::string(pn->id.sym.view()) + ")";
  }
  return "([] " + shape(*m.obj) + " " + shape(*std::get<kuv_ast::ComputedPropName>(m.prop).expr) +
         ")";
}

// Patterns other than a plain name or a wrapped expression all become `<pat>`; a test that depends
// on their contents has to look at the tree itself.
std::string pat_text(const kuv_ast::Pat& pat) {
  if (const auto* id = std::get_if<kuv_ast::BindingIdent>(&pat))
    return std::string(id->id.sym.view());
  if (const auto* e = std::get_if<kuv_ast::Box<Expr>>(&pat)) return shape(**e);
  return "<pat>";
}

}  // namespace

std::string shape(const Expr& expr) {
  using K = Expr::Kind;
  const auto& base = expr.base();
  switch (expr.kind()) {
    case K::This:
      return "this";
    case K::Ident:
      return std::string(std::get<kuv_ast::Ident>(base).sym.view());
    case K::Lit:
      return lit_text(std::get<kuv_ast::Lit>(base));
    case K::PrivateName:
      return "#" + std::string(std::get<kuv_ast::PrivateName>(base).id.sym.view());
    case K::Invalid:
      return "<invalid>";
    case K::Array: {
      std::string out = "[";
      bool first = true;
      for (const auto& elem : std::get<kuv_ast::ArrayLit>(base).elems) {
        if (!first) out += " ";
        first = false;
        // An empty element is a hole and must stay visible: `[1, , 2]` prints `[1 _ 2]`.
        if (!elem) {
          out += "_";
        } else {
          out += (elem->spread ? "..." : "") + shape(*elem->expr);
        }
      }
      return out + "]";
    }
    case K::Bin: {
      const auto& b = std::get<kuv_ast::BinExpr>(base);
      return "(" + std::string(b.op.as_str()) + " " + shape(*b.left) + " " + shape(*b.right) + ")";
    }
    case K::Unary: {
      const auto& u = std::get<kuv_ast::UnaryExpr>(base);
      return "(" + std::string(u.op.as_str()) + " " + shape(*u.arg) + ")";
    }
    case K::Update: {
      const auto& u = std::get<kuv_ast::UpdateExpr>(base);
      const std::string op(u.op.as_str());
      // The `x` is a fixed letter that marks the side of the operand, not its name: `y++` prints
      // `(x++ y)` and `++y` prints `(++x y)`.
      return "(" + (u.prefix ? op + "x" : "x" + op) + " " + shape(*u.arg) + ")";
    }
    case K::Assign: {
      const auto& a = std::get<kuv_ast::AssignExpr>(base);
      std::string left;
      // The left side holds either an expression or a pattern. Since pat_text() unwraps names and
      // expressions, a target such as `a.b` prints the same whichever form the node has.
      if (const auto* e = std::get_if<kuv_ast::Box<Expr>>(&a.left)) {
        left = shape(**e);
      } else {
        left = pat_text(*std::get<kuv_ast::Box<kuv_ast::Pat>>(a.left));
      }
      return "(" + std::string(a.op.as_str()) + " " + left + " " + shape(*a.right) + ")";
    }
    case K::Cond: {
      const auto& c = std::get<kuv_ast::CondExpr>(base);
      return "(? " + shape(*c.test) + " " + shape(*c.cons) + " " + shape(*c.alt) + ")";
    }
    case K::Seq: {
      std::string out = "(,";
      for (const auto& e : std::get<kuv_ast::SeqExpr>(base).exprs) out += " " + shape(*e);
      return out + ")";
    }
    case K::Member:
      return member_text(std::get<kuv_ast::MemberExpr>(base));
    case K::SuperProp: {
      const auto& s = std::get<kuv_ast::SuperPropExpr>(base);
      if (const auto* id = std::get_if<kuv_ast::Ident>(&s.prop))
        return "(. super " + std::string(id->sym.view()) + ")";
      return "([] super " + shape(*std::get<kuv_ast::ComputedPropName>(s.prop).expr) + ")";
    }
    case K::Call: {
      const auto& c = std::get<kuv_ast::CallExpr>(base);
      return std::string(c.type_args ? "(call<> " : "(call ") + callee_text(c.callee) +
             args_text(c.args) + ")";
    }
    case K::New: {
      const auto& n = std::get<kuv_ast::NewExpr>(base);
      std::string out = std::string(n.type_args ? "(new<> " : "(new ") + shape(*n.callee);
      // Missing arguments and an empty list differ: `new C` prints `(new C)`, `new C()` prints
      // `(new C ())`. The empty list is handled apart because substr(1), which drops the leading
      // space from args_text(), would throw on an empty string.
      if (n.args)
        out += " (" + (n.args->empty() ? std::string() : args_text(*n.args).substr(1)) + ")";
      return out + ")";
    }
    case K::OptChain: {
      const auto& o = kuv_ast::get_node<kuv_ast::OptChainExpr>(base);
      // The chain wraps the member or call it holds: `a?.b` prints `(?. (. a b))`. The call form
      // opens two parentheses at once and so closes two at its end.
      if (const auto* m = std::get_if<kuv_ast::MemberExpr>(&o.base))
        return "(?. " + member_text(*m) + ")";
      const auto& call = std::get<kuv_ast::OptCall>(o.base);
      return std::string(call.type_args ? "(?. (call<> " : "(?. (call ") + shape(*call.callee) +
             args_text(call.args) + "))";
    }
    case K::TsNonNull:
      return "(! " + shape(*std::get<kuv_ast::TsNonNullExpr>(base).expr) + ")";
    case K::TsInstantiation:
      return "(inst " + shape(*std::get<kuv_ast::TsInstantiation>(base).expr) + ")";
    case K::TsAs:
      return "(as " + shape(*std::get<kuv_ast::TsAsExpr>(base).expr) + ")";
    case K::TsConstAssertion:
      return "(as-const " + shape(*std::get<kuv_ast::TsConstAssertion>(base).expr) + ")";
    case K::TsSatisfies:
      return "(satisfies " + shape(*std::get<kuv_ast::TsSatisfiesExpr>(base).expr) + ")";
    case K::TsTypeAssertion:
      return "(<> " + shape(*std::get<kuv_ast::TsTypeAssertion>(base).expr) + ")";
    case K::Tpl: {
      const auto& t = std::get<kuv_ast::Tpl>(base);
      std::string out = "(tpl";
      // Strings and expressions alternate and the last string has no expression after it, hence
      // the bound check. A template with the strings `x` and `y` around `a` prints `(tpl "x" a
      // "y")`.
      for (size_t i = 0; i < t.quasis.size(); ++i) {
        out += " " + quoted(t.quasis[i].raw.view());
        if (i < t.exprs.size()) out += " " + shape(*t.exprs[i]);
      }
      return out + ")";
    }
    case K::TaggedTpl: {
      const auto& t = kuv_ast::get_node<kuv_ast::TaggedTpl>(base);
      // The template is wrapped in a temporary Expr so that the Tpl case above prints it.
      return "(tagged " + shape(*t.tag) + " " + shape(Expr(t.tpl)) + ")";
    }
    case K::Yield: {
      const auto& y = std::get<kuv_ast::YieldExpr>(base);
      std::string out = y.delegate ? "(yield*" : "(yield";
      if (y.arg) out += " " + shape(**y.arg);
      return out + ")";
    }
    case K::Await:
      return "(await " + shape(*std::get<kuv_ast::AwaitExpr>(base).arg) + ")";
    case K::MetaProp:
      return std::string(std::get<kuv_ast::MetaPropExpr>(base).kind.as_str());
    case K::Paren:
      return "(paren " + shape(*std::get<kuv_ast::ParenExpr>(base).expr) + ")";
    case K::Arrow: {
      const auto& a = kuv_ast::get_node<kuv_ast::ArrowExpr>(base);
      std::string out = a.is_async ? "(async=>" : "(=>";
      for (const auto& p : a.params) out += " " + pat_text(p);
      // A block body adds nothing, so the text of such an arrow ends after its parameters.
      if (const auto* body = std::get_if<kuv_ast::Box<Expr>>(&a.body)) out += " " + shape(**body);
      return out + ")";
    }
    case K::Object:
      return "{obj}";
    case K::Fn:
      return "<fn>";
    case K::Class:
      return "<class>";
    default:
      return "<other>";
  }
}

}  // namespace kuv_parser::test
