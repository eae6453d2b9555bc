// JSX, written back in its own syntax with the target's expressions inside.
#pragma once

#include <type_traits>
#include <variant>
#include <vector>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

// Writes JSX trees back out as JSX. An element prints its opening tag, its children through the
// shared list printer, and its closing tag if there is one; children and attribute values can be
// elements again, so the printers recurse through one another. Expressions in braces go to the
// target's emit_expr, and the steps are called through derived(), so a target can replace them.
// Nothing is stored between calls: nesting lives in the call stack.
template <class Derived>
Res EmitterBase<Derived>::emit_jsx_element(const kuv_ast::JSXElement& node) {
  KUV_CODEGEN_TRY(derived().emit_jsx_opening_element(node.opening));
  // The format asks for no separator and no comments, so the children come out touching. Anything
  // put between them, even a blank, could be read back as text of the element.
  KUV_CODEGEN_TRY(derived().emit_list(node.span, node.children, ListFormat::NoCommentsBetween));
  // The printer does not compare this with self_closing of the opening tag, so the tree must keep
  // the two in step: with neither, `<a>` stays open; with both, the result is `<a/></a>`.
  if (node.closing) KUV_CODEGEN_TRY(derived().emit_jsx_closing_element(*node.closing));
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_fragment(const kuv_ast::JSXFragment& node) {
  KUV_CODEGEN_TRY(derived().punct("<>"));
  KUV_CODEGEN_TRY(derived().emit_list(node.span, node.children, ListFormat::NoCommentsBetween));
  return derived().punct("</>");
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_opening_element(const kuv_ast::JSXOpeningElement& node) {
  KUV_CODEGEN_TRY(derived().punct("<"));
  KUV_CODEGEN_TRY(derived().emit_jsx_element_name(node.name));
  if (!node.attrs.empty()) {
    // Without this blank `<a b>` would read as `<ab>`. A tag with no attributes gets none.
    KUV_CODEGEN_TRY(derived().space());
    bool first = true;
    for (const auto& attr : node.attrs) {
      if (!first) KUV_CODEGEN_TRY(derived().formatting_space());
      first = false;
      KUV_CODEGEN_TRY(derived().emit_jsx_attr_or_spread(attr));
    }
  }
  if (node.self_closing) KUV_CODEGEN_TRY(derived().punct("/"));
  return derived().punct(">");
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_closing_element(const kuv_ast::JSXClosingElement& node) {
  KUV_CODEGEN_TRY(derived().punct("</"));
  KUV_CODEGEN_TRY(derived().emit_jsx_element_name(node.name));
  return derived().punct(">");
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_element_name(const kuv_ast::JSXElementName& node) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&node))
    return derived().emit_jsx_ident(*ident);
  if (const auto* member = std::get_if<kuv_ast::JSXMemberExpr>(&node)) {
    return derived().emit_jsx_member_expr(*member);
  }
  return derived().emit_jsx_namespaced_name(std::get<kuv_ast::JSXNamespacedName>(node));
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_member_expr(const kuv_ast::JSXMemberExpr& node) {
  // The object is a name or a member name itself; nested member names are
  // walked down to the innermost name, then printed outward.
  std::vector<const kuv_ast::JSXMemberExpr*> chain{&node};
  while (const auto* inner =
             std::get_if<kuv_ast::Box<kuv_ast::JSXMemberExpr>>(&chain.back()->obj)) {
    chain.push_back(&**inner);
  }
  // The loop stops at the first object that is not a boxed member, which leaves a plain
  // identifier.
  KUV_CODEGEN_TRY(derived().emit_jsx_ident(std::get<kuv_ast::Ident>(chain.back()->obj)));
  // Goes from the innermost link to the outermost. For `a.b.c` the chain holds the nodes with
  // props c and b; `a` is already out, index 1 adds `.b` and index 0 adds `.c`.
  for (size_t i = chain.size(); i-- > 0;) {
    KUV_CODEGEN_TRY(derived().punct("."));
    KUV_CODEGEN_TRY(derived().emit_jsx_ident(chain[i]->prop));
  }
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_namespaced_name(const kuv_ast::JSXNamespacedName& node) {
  KUV_CODEGEN_TRY(derived().emit_jsx_ident(node.ns));
  KUV_CODEGEN_TRY(derived().punct(":"));
  return derived().emit_jsx_ident(node.name);
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_attr_or_spread(const kuv_ast::JSXAttrOrSpread& node) {
  if (const auto* attr = std::get_if<kuv_ast::JSXAttr>(&node))
    return derived().emit_jsx_attr(*attr);
  // Only the braces are written here, as emit_spread_element brings the three dots itself.
  // emit_jsx_spread_child holds a bare expression and writes its own dots.
  KUV_CODEGEN_TRY(derived().punct("{"));
  KUV_CODEGEN_TRY(derived().emit_spread_element(std::get<kuv_ast::SpreadElement>(node)));
  return derived().punct("}");
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_attr(const kuv_ast::JSXAttr& node) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&node.name)) {
    KUV_CODEGEN_TRY(derived().emit_jsx_ident(*ident));
  } else {
    KUV_CODEGEN_TRY(
        derived().emit_jsx_namespaced_name(std::get<kuv_ast::JSXNamespacedName>(node.name)));
  }
  // An attribute with no value, as in `<input disabled>`, ends after its name, with no `=`.
  if (!node.value) return {};
  KUV_CODEGEN_TRY(derived().punct("="));
  return derived().emit_jsx_attr_value(*node.value);
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_attr_value(const kuv_ast::JSXAttrValue& node) {
  return std::visit(
      [&](const auto& v) -> Res {
        using T = std::decay_t<decltype(v)>;
        // With a plain if, each call would have to compile for each kind of value; if constexpr
        // keeps just the branch that fits T.
        if constexpr (std::is_same_v<T, kuv_ast::Lit>) {
          return derived().emit_lit(v);
        } else if constexpr (std::is_same_v<T, kuv_ast::JSXExprContainer>) {
          return derived().emit_jsx_expr_container(v);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::JSXElement>>) {
          return derived().emit_jsx_element(*v);
        } else {
          return derived().emit_jsx_fragment(v);
        }
      },
      node.base());
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_element_child(const kuv_ast::JSXElementChild& node) {
  return std::visit(
      [&](const auto& v) -> Res {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, kuv_ast::JSXText>) {
          return derived().emit_jsx_text(v);
        } else if constexpr (std::is_same_v<T, kuv_ast::JSXExprContainer>) {
          return derived().emit_jsx_expr_container(v);
        } else if constexpr (std::is_same_v<T, kuv_ast::JSXSpreadChild>) {
          return derived().emit_jsx_spread_child(v);
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::JSXElement>>) {
          return derived().emit_jsx_element(*v);
        } else {
          return derived().emit_jsx_fragment(v);
        }
      },
      node.base());
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_expr_container(const kuv_ast::JSXExprContainer& node) {
  KUV_CODEGEN_TRY(derived().punct("{"));
  // The empty expression is not printed through emit_jsx_empty_expr; it just leaves the braces as
  // `{}`.
  if (const auto* expr = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&node.expr)) {
    KUV_CODEGEN_TRY(derived().emit_expr(**expr));
  }
  return derived().punct("}");
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_empty_expr(const kuv_ast::JSXEmptyExpr& /*node*/) {
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::emit_jsx_spread_child(const kuv_ast::JSXSpreadChild& node) {
  KUV_CODEGEN_TRY(derived().punct("{"));
  KUV_CODEGEN_TRY(derived().punct("..."));
  KUV_CODEGEN_TRY(derived().emit_expr(*node.expr));
  return derived().punct("}");
}

// Passes the text on as value holds it, with no quotes or escapes added at this step.
template <class Derived>
Res EmitterBase<Derived>::emit_jsx_text(const kuv_ast::JSXText& text) {
  return derived().writer->write_str_lit(text.span, text.value.view());
}

}  // namespace kuv_codegen
