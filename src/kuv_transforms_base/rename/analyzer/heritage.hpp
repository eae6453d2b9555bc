// The members a class inherits from the classes it extends, where the
// module declares those classes.
//
// Kotlin and Swift look a bare name read in a class body up among every
// member the class has, its superclasses' included, before the bindings
// outside it. A superclass is followed where the `extends` clause names a
// binding the module declares: a class declaration, a named class
// expression, a variable initialized with a class expression, or a variable
// initialized with another such name (an alias, which is how a bundle may
// leave an import under another name); parentheses around either are looked
// through. A superclass the module does not declare (one from a package)
// contributes nothing. Bindings are compared by text and hygiene context: in
// a module whose contexts are all empty, the classes of one text are taken
// together, which gives a superset.
//
// The classes a class inherits from are met breadth first, nearest first;
// a class or a binding met again (a cycle, or two ways to one class) is
// passed over, and so is the class asked about.
//
// Nothing is copied per class: a chain of n classes each extending the one
// before would hold n^2 inherited members. Where each `extends` clause names
// one class (the common case, however deep), the classes form a forest: a
// class's superclasses are its ancestors there, so the first one declaring a
// text is its nearest ancestor among those declaring it, found by a search in
// that text's list. Only a class that reaches a name standing for several
// classes, or a cycle, has its inherited members listed as they are met.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_transforms_base/rename/analyzer/scope.hpp"

namespace kuv_transforms_base::rename::analyzer {

class Heritage {
 public:
  // The module stays borrowed, unchanged, while the heritage is asked.
  explicit Heritage(const kuv_ast::Module& module) : module_(module) {}

  // The first member holding `text` that `c` inherits, marked with the name
  // of the class that declares it. The module is indexed on the first call
  // for a class that extends anything, so a module without one is never
  // walked.
  std::optional<scope::MemberText> inherited(const kuv_ast::Class& c, kuv_common::InternedStr text);

 private:
  // What a binding names: a class (with the text it is known by) or, for
  // an alias, the binding it copies.
  struct Named {
    const kuv_ast::Class* cls = nullptr;
    kuv_common::InternedStr name;
    kuv_ast::IdentKey alias;
  };
  // The class an `extends` clause names, where it names one alone.
  struct Superclass {
    enum class Kind { None, One, Several } kind = Kind::None;
    const kuv_ast::Class* cls = nullptr;
    kuv_common::InternedStr name;
  };
  static constexpr uint32_t kNone = UINT32_MAX;
  // A class of the module in the forest. `parent` is the class it extends
  // and `via` the name it reaches that class by; `pre` and `end` number its
  // subtree in pre-order, [pre, end), and are kNone for a class outside
  // the forest (under a name of several classes, or on a cycle).
  struct Node {
    const kuv_ast::Class* cls = nullptr;
    uint32_t parent = kNone;
    kuv_common::InternedStr via;
    uint32_t pre = kNone;
    uint32_t end = kNone;
  };
  // The classes of the forest that declare a member of one text, in
  // pre-order; once asked, the innermost of their subtrees around each
  // pre-order number, as (first number, node or kNone) from which it holds.
  struct Declaring {
    std::vector<uint32_t> nodes;
    std::vector<std::pair<uint32_t, uint32_t>> innermost;
  };
  // Where the inherited members of a class are found: the node of the
  // class it extends and the name it reaches it by, or a list of them.
  struct Start {
    uint32_t parent = kNone;
    kuv_common::InternedStr via;
    const std::unordered_map<kuv_common::InternedStr, scope::MemberText>* listed = nullptr;
  };

  void index();
  Superclass superclass(const kuv_ast::Class& c) const;
  Start start(const kuv_ast::Class& c);
  const std::unordered_map<kuv_common::InternedStr, scope::MemberText>& listed(
      const kuv_ast::Class& c);
  // The nearest of `d`'s nodes that is `node` or an ancestor of it.
  uint32_t nearest(Declaring& d, uint32_t node);

  const kuv_ast::Module& module_;
  bool indexed_ = false;
  std::unordered_map<kuv_ast::IdentKey, std::vector<Named>> named_;
  std::vector<Node> nodes_;
  std::unordered_map<const kuv_ast::Class*, uint32_t> node_of_;
  // Per node, its children in pre-order: children_[child_starts_[i] ..
  // child_starts_[i + 1]).
  std::vector<uint32_t> child_starts_;
  std::vector<uint32_t> children_;
  std::unordered_map<kuv_common::InternedStr, Declaring> declaring_;
  // Classes outside the module's index (unnamed class expressions), by the
  // class they extend.
  std::unordered_map<const kuv_ast::Class*, Superclass> superclasses_;
  // Classes outside the forest, with their inherited members by text.
  std::unordered_map<const kuv_ast::Class*,
                     std::unordered_map<kuv_common::InternedStr, scope::MemberText>>
      listed_;
};

}  // namespace kuv_transforms_base::rename::analyzer
