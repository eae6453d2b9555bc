// For one name choice: which identifiers have received each name so far, in
// the order they received it.
#pragma once

#include <unordered_map>
#include <vector>

#include "kuv_ast/ident_key.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_transforms_base::rename::analyzer::reverse_map {

class ReverseMap {
 public:
  void push_entry(kuv_common::InternedStr name, const kuv_ast::IdentKey& id) {
    map_[name].push_back(id);
  }
  // The identifiers that received `name`, or null when none has.
  const std::vector<kuv_ast::IdentKey>* get(kuv_common::InternedStr name) const {
    auto it = map_.find(name);
    return it == map_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<kuv_common::InternedStr, std::vector<kuv_ast::IdentKey>> map_;
};

}  // namespace kuv_transforms_base::rename::analyzer::reverse_map
