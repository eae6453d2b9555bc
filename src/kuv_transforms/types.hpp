// Types: renames type references by a table, so that a dialect type prints
// under the target's name for it (the Kotlin chain maps "Array" to
// "MutableList"). Only type references whose name is a plain identifier
// change; expressions (`new Array()`), qualified names (`a.Array`) and
// heritage clauses keep their text.
#pragma once

#include <map>
#include <string>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms {

class Types : public kuv_visit::VisitMut<Types> {
 public:
  // From a type name to its replacement, compared by exact text.
  explicit Types(const std::map<std::string, std::string>& type_names);

  void visit_mut_module(kuv_ast::Module& module);
  void visit_mut_ts_type_ref(kuv_ast::TsTypeRef& ref);

 private:
  std::map<std::string, kuv_common::InternedStr, std::less<>> type_names_;
};

}  // namespace kuv_transforms
