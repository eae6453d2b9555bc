// Import: puts the import lines that generated code needs at the head of a
// module, unless the module imports them already. Each configured entry is
// the full text of one import ("kotlinx.coroutines.async"); the printers
// print an import without specifiers as an import of its source text.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class Import : public kuv_visit::VisitMutSkipAllTypes<Import> {
 public:
  explicit Import(std::vector<kuv_common::InternedStr> imports) : imports_(std::move(imports)) {}

  // The whole pass: nothing below the item list changes, so the items are
  // not walked.
  void visit_mut_module(kuv_ast::Module& module);

  const std::vector<kuv_common::InternedStr>& imports() const { return imports_; }

 private:
  std::vector<kuv_common::InternedStr> imports_;
};

namespace imports {

// What the module's own top-level imports already import, as texts that the
// configured entries are compared with: the source of `import 'a.b'` and of
// `import X from 'a.b.X'`, otherwise source "." name per named specifier.
std::unordered_set<std::string> import_keys(const std::vector<kuv_ast::ModuleItem>& items);

// `import '<text>'`: no specifiers, empty spans.
kuv_ast::ModuleItem create_bare_import(kuv_common::InternedStr text);

}  // namespace imports
}  // namespace kuv_transforms
