// A compact source-like rendering of the expressions the tests build, so
// that expected results read as code: "f()", "a = 1", "[...h]".
#pragma once

#include <string>

#include "build_util.hpp"

namespace kuv_utils_test {

// Turns an expression tree into one line of text for comparison with expected strings. The
// functions call one another: an expression prints its arguments and object keys, and a computed
// key prints an expression again, which is why this declaration stands ahead of the definitions.
// The text is deliberately lossy. Function bodies, class members and template contents are
// dropped, and shapes without a spelling of their own become placeholders such as <expr> or
// <prop>, so equal text does not prove equal trees.
inline std::string render(const Expr& e);

// String keys keep their quotes, so {"a": 1} and {a: 1} render differently. The quoted text is not
// escaped.
inline std::string render_key(const PropName& k) {
  if (const auto* id = std::get_if<Ident>(&k.base())) return id->sym.str();
  if (const auto* s = std::get_if<Str>(&k.base())) return "\"" + s->value.str() + "\"";
  if (const auto* n = std::get_if<Number>(&k.base())) return n->display();
  if (const auto* c = std::get_if<ComputedPropName>(&k.base())) return "[" + render(*c->expr) + "]";
  return "<key>";
}

inline std::string render_args(const std::vector<ExprOrSpread>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    if (args[i].spread) out += "...";
    out += render(*args[i].expr);
  }
  return out;
}

// Recurses once per nesting level, so a very deep tree has to be reduced before it is rendered.
inline std::string render(const Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Ident:
      return std::get<Ident>(e.base()).sym.str();
    case Expr::Kind::This:
      return "this";
    case Expr::Kind::Lit: {
      const Lit& l = std::get<Lit>(e.base());
      if (const auto* s = std::get_if<Str>(&l.base())) return "\"" + s->value.str() + "\"";
      if (const auto* n = std::get_if<Number>(&l.base())) return n->display();
      if (const auto* b = std::get_if<Bool>(&l.base())) return b->value ? "true" : "false";
      if (l.kind() == Lit::Kind::Null) return "null";
      return "<lit>";
    }
    case Expr::Kind::Unary: {
      const auto& u = std::get<UnaryExpr>(e.base());
      std::string op(u.op.as_str());
      // Word operators need a space before the operand: "typeof x" and "delete x.y", but "-f()".
      if (op.size() > 1) op += " ";
      return op + render(*u.arg);
    }
    case Expr::Kind::Update:
      return "++" + render(*std::get<UpdateExpr>(e.base()).arg);
    case Expr::Kind::Bin: {
      const auto& b = std::get<BinExpr>(e.base());
      // No parentheses are added for nested operands. A product whose left side is the sum a + b
      // prints as "a + b * c" unless the tree holds a Paren node.
      return render(*b.left) + " " + std::string(b.op.as_str()) + " " + render(*b.right);
    }
    case Expr::Kind::Assign: {
      const auto& a = std::get<AssignExpr>(e.base());
      const Expr* t = a.left.as_expr();
      std::string target = t ? render(*t) : "<pat>";
      // A plain name may be stored as a binding pattern instead of an expression; it then replaces
      // the <pat> placeholder, which remains for other patterns.
      if (const auto* p = std::get_if<Box<Pat>>(&a.left.base())) {
        if (const auto* id = std::get_if<BindingIdent>(&(*p)->base())) target = id->id.sym.str();
      }
      return target + " " + std::string(a.op.as_str()) + " " + render(*a.right);
    }
    case Expr::Kind::Paren:
      return "(" + render(*std::get<ParenExpr>(e.base()).expr) + ")";
    case Expr::Kind::Cond: {
      const auto& c = std::get<CondExpr>(e.base());
      return render(*c.test) + " ? " + render(*c.cons) + " : " + render(*c.alt);
    }
    case Expr::Kind::Seq: {
      // A sequence brings its own parentheses, so an empty one prints as "()".
      std::string out = "(";
      const auto& xs = std::get<SeqExpr>(e.base()).exprs;
      for (size_t i = 0; i < xs.size(); ++i) out += (i ? ", " : "") + render(*xs[i]);
      return out + ")";
    }
    case Expr::Kind::Call: {
      const auto& c = std::get<CallExpr>(e.base());
      // Super and import callees are sorted out first, because std::get would throw if the callee
      // held no expression.
      std::string callee = c.callee.kind() == Callee::Kind::Super ? "super"
                           : c.callee.kind() == Callee::Kind::Import
                               ? "import"
                               : render(*std::get<Box<Expr>>(c.callee.base()));
      return callee + "(" + render_args(c.args) + ")";
    }
    case Expr::Kind::New: {
      const auto& n = std::get<NewExpr>(e.base());
      // A missing argument list and an empty one both print as "()", so "new Date()" stands for
      // either.
      return "new " + render(*n.callee) + "(" + (n.args ? render_args(*n.args) : "") + ")";
    }
    case Expr::Kind::Member: {
      const auto& m = std::get<MemberExpr>(e.base());
      if (const auto* id = std::get_if<Ident>(&m.prop.base()))
        return render(*m.obj) + "." + id->sym.str();
      if (const auto* c = std::get_if<ComputedPropName>(&m.prop.base())) {
        return render(*m.obj) + "[" + render(*c->expr) + "]";
      }
      return render(*m.obj) + ".#";
    }
    case Expr::Kind::OptChain: {
      const auto& o = kuv_ast::get_node<OptChainExpr>(e.base());
      if (const auto* c = std::get_if<OptCall>(&o.base.base()))
        return render(*c->callee) + "?.(" + render_args(c->args) + ")";
      // An optional chain that is not a call must be a member with a plain name; std::get throws
      // for a computed property.
      const auto& m = std::get<MemberExpr>(o.base.base());
      return render(*m.obj) + "?." + std::get<Ident>(m.prop.base()).sym.str();
    }
    case Expr::Kind::Array: {
      std::string out = "[";
      const auto& elems = std::get<ArrayLit>(e.base()).elems;
      for (size_t i = 0; i < elems.size(); ++i) {
        if (i) out += ", ";
        // The comma is already written when a hole is skipped, which gives "[1, , x]" for a hole
        // in the middle.
        if (!elems[i]) continue;
        if (elems[i]->spread) out += "...";
        out += render(*elems[i]->expr);
      }
      return out + "]";
    }
    case Expr::Kind::Object: {
      std::string out = "{";
      const auto& props = std::get<ObjectLit>(e.base()).props;
      for (size_t i = 0; i < props.size(); ++i) {
        if (i) out += ", ";
        if (const auto* s = std::get_if<SpreadElement>(&props[i].base())) {
          out += "..." + render(*s->expr);
          continue;
        }
        const Prop& p = *std::get<Box<Prop>>(props[i].base());
        if (const auto* kvp = std::get_if<KeyValueProp>(&p.base())) {
          out += render_key(kvp->key) + ": " + render(*kvp->value);
        } else if (const auto* id = std::get_if<Ident>(&p.base())) {
          out += id->sym.str();
        } else if (const auto* m = std::get_if<MethodProp>(&p.base())) {
          out += render_key(m->key) + "() {}";
        } else {
          // Getters and shorthand with a default value, among others, end up here.
          out += "<prop>";
        }
      }
      return out + "}";
    }
    case Expr::Kind::Tpl:
      return "`...`";
    case Expr::Kind::TaggedTpl:
      return render(*kuv_ast::get_node<TaggedTpl>(e.base()).tag) + "`...`";
    case Expr::Kind::Fn:
      return "function() {}";
    case Expr::Kind::Arrow:
      return "() => {}";
    case Expr::Kind::Class:
      return "class {}";
    case Expr::Kind::Invalid:
      return "<invalid>";
    case Expr::Kind::Await:
      return "await " + render(*std::get<AwaitExpr>(e.base()).arg);
    case Expr::Kind::TsConstAssertion:
      return render(*std::get<TsConstAssertion>(e.base()).expr) + " as const";
    default:
      return "<expr>";
  }
}

// Keeps the order of the list, so a comparison also checks evaluation order. The boxes must not be
// null.
inline std::vector<std::string> render_all(const std::vector<Box<Expr>>& xs) {
  std::vector<std::string> out;
  for (const auto& x : xs) out.push_back(render(*x));
  return out;
}

}  // namespace kuv_utils_test
