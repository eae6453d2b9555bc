/*
 * Rebuilds each class's member list from front to back, moving getters and setters into
 * properties. Other members are appended as they come, while an accessor is folded into the first
 * property of its key already in the new list, or becomes a new property there. An index from key
 * to position is created at the first accessor and must then follow every append, since lookups
 * rely on it alone.
 */
#include "kuv_transforms/class_prop.hpp"

#include <optional>
#include <utility>

namespace kuv_transforms {
namespace class_prop {
namespace {

// The type a setter gives a property: its single identifier parameter's
// annotation (which may be absent).
std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>> setter_type(const kuv_ast::ClassMethod& setter) {
  const std::vector<kuv_ast::Param>& params = setter.function->params;
  // A destructured parameter has no single identifier to take a type from, so it gives none
  // either.
  if (params.size() != 1) return std::nullopt;
  const auto* ident = std::get_if<kuv_ast::BindingIdent>(&params.front().pat);
  if (ident == nullptr) return std::nullopt;
  return ident->type_ann;
}

// The identifier key of a property member, or null.
const kuv_ast::Ident* property_key(const kuv_ast::ClassMember& member) {
  const auto* prop = std::get_if<kuv_ast::ClassProp>(&member);
  return prop != nullptr ? std::get_if<kuv_ast::Ident>(&prop->key) : nullptr;
}

// The pointer returned points into `members`, so it must be used before anything is appended.
kuv_ast::ClassProp* find_property(std::vector<kuv_ast::ClassMember>& members,
                                  const kuv_ast::Ident& key, const FirstProperties* first) {
  if (first != nullptr) {
    const auto found = first->find(key.sym);
    return found != first->end() ? &std::get<kuv_ast::ClassProp>(members[found->second]) : nullptr;
  }
  for (kuv_ast::ClassMember& member : members) {
    const kuv_ast::Ident* prop_key = property_key(member);
    if (prop_key != nullptr && prop_key->sym == key.sym) return &std::get<kuv_ast::ClassProp>(member);
  }
  return nullptr;
}

// The index of `members`.
FirstProperties first_properties(const std::vector<kuv_ast::ClassMember>& members) {
  FirstProperties first;
  for (size_t i = 0; i < members.size(); ++i) {
    // `try_emplace` keeps the earliest position when a key repeats, which matches what the linear
    // scan finds.
    if (const kuv_ast::Ident* key = property_key(members[i])) first.try_emplace(key->sym, i);
  }
  return first;
}

// Appends `member` to `members`, entering it in `first` when it is the
// first property of its key.
void append(kuv_ast::ClassMember member, std::vector<kuv_ast::ClassMember>& members,
            FirstProperties* first) {
  members.push_back(std::move(member));
  if (first == nullptr) return;
  // The key is read from the stored element, because `member` has been moved from by now.
  if (const kuv_ast::Ident* key = property_key(members.back()))
    first->try_emplace(key->sym, members.size() - 1);
}

}  // namespace

void fold_with_members(bool is_getter, kuv_ast::ClassMethod accessor,
                       std::vector<kuv_ast::ClassMember>& members, FirstProperties* first) {
  kuv_ast::ClassProp* found = nullptr;
  // An accessor whose key is not an identifier matches nothing, so it always gets a property of
  // its own.
  if (const auto* key = std::get_if<kuv_ast::Ident>(&accessor.key)) {
    found = find_property(members, *key, first);
  }
  if (found != nullptr) {
    if (is_getter) {
      found->getter = std::move(accessor);
    } else {
      // An annotation already on the property wins over the setter's. The type is read before the
      // accessor is moved away on the next line.
      if (!found->type_ann) found->type_ann = setter_type(accessor);
      found->setter = std::move(accessor);
    }
    return;
  }
  // Key and type are copied out while `accessor` is still whole; it moves into its slot only
  // afterwards. For example, `get a(): T` followed by `set a(v)` gives one property `a` of type
  // `T` holding both.
  kuv_ast::ClassProp prop{
      .span = {},
      .key = accessor.key,
      .value = std::nullopt,
      .type_ann = is_getter ? accessor.function->return_type : setter_type(accessor),
  };
  if (is_getter) {
    prop.getter = std::move(accessor);
  } else {
    prop.setter = std::move(accessor);
  }
  append(std::move(prop), members, first);
}

}  // namespace class_prop

void ClassProperty::visit_mut_class_members(std::vector<kuv_ast::ClassMember>& members) {
  std::vector<kuv_ast::ClassMember> rebuilt;
  rebuilt.reserve(members.size());
  // Made at the first accessor: most classes have none.
  std::optional<class_prop::FirstProperties> first;
  for (kuv_ast::ClassMember& member : members) {
    auto* method = std::get_if<kuv_ast::ClassMethod>(&member);
    if (method != nullptr && method->kind != kuv_ast::MethodKind::Method) {
      // Covers the members kept so far; from here on `append` keeps the index current.
      if (!first) first = class_prop::first_properties(rebuilt);
      const bool is_getter = method->kind == kuv_ast::MethodKind::Getter;
      class_prop::fold_with_members(is_getter, std::move(*method), rebuilt, &*first);
    } else {
      class_prop::append(std::move(member), rebuilt, first ? &*first : nullptr);
    }
  }
  members = std::move(rebuilt);
  // The walk over the finished list reaches classes nested inside the members.
  kuv_visit::visit_mut_class_members(*this, members);
}

}  // namespace kuv_transforms
