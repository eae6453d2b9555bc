/*
 * Moves the static methods and properties of a class from its body to its `companion` list,
 * keeping the source order in both.
 */
#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

namespace {

bool is_static_member(const kuv_ast::ClassMember& member) {
  return std::visit(
      [](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, kuv_ast::ClassMethod> ||
                      std::is_same_v<T, kuv_ast::PrivateMethod> ||
                      std::is_same_v<T, kuv_ast::ClassProp> ||
                      std::is_same_v<T, kuv_ast::PrivateProp>) {
          return m.is_static;
        } else {
          // Other member kinds, constructors among them, stay in the body.
          return false;
        }
      },
      member.base());
}

}  // namespace

void Companion::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void Companion::visit_mut_class(kuv_ast::Class& c) {
  std::vector<kuv_ast::ClassMember>& body = c.body;
  size_t kept = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (is_static_member(body[i])) {
      c.companion.push_back(std::move(body[i]));
      continue;
    }
    // Closes the gaps in place: with only member 1 of three static, member 2 moves to slot 1 and
    // the last slot is erased. The test avoids moving a member onto itself.
    if (kept != i) body[kept] = std::move(body[i]);
    ++kept;
  }
  body.erase(body.begin() + static_cast<std::ptrdiff_t>(kept), body.end());
  // Walking on only now keeps the walk away from moved-from members.
  kuv_visit::visit_mut_class(*this, c);
}

}  // namespace kuv_kotlin_transforms
