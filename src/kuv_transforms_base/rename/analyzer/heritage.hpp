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
#pragma once

#include <unordered_map>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_transforms_base/rename/analyzer/scope.hpp"

namespace kuv_transforms_base::rename::analyzer {

class Heritage {
 public:
  // The module stays borrowed, unchanged, while the heritage is asked.
  explicit Heritage(const kuv_ast::Module& module) : module_(module) {}

  // Appends the member texts `c` inherits to `out`, those of its nearest
  // superclass first, each marked with the class that declares it. The
  // module is indexed on the first call for a class that extends anything,
  // so a module without one is never walked.
  void add_inherited(const kuv_ast::Class& c, std::vector<scope::MemberText>& out);

 private:
  // What a binding names: a class (with the text it is known by) or, for
  // an alias, the binding it copies.
  struct Named {
    const kuv_ast::Class* cls = nullptr;
    kuv_common::InternedStr name;
    kuv_ast::IdentKey alias;
  };

  const kuv_ast::Module& module_;
  bool indexed_ = false;
  std::unordered_map<kuv_ast::IdentKey, std::vector<Named>> named_;
};

}  // namespace kuv_transforms_base::rename::analyzer
