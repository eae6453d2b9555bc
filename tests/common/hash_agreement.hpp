// Checks a hash against its type's operator== over a table of values: equal
// values must hash alike, and in these tables values that differ (mostly in
// one member) must hash apart. The hashes are deterministic, so the second
// rule holds for a table's values on every run, and it fails for a hash that
// leaves a member out.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <unordered_set>
#include <vector>

namespace kuv_test {

// The number of distinct values in `values` by operator==; also checks that
// a hash set keyed by the type holds exactly that many.
template <class T>
size_t expect_hash_agrees_with_equality(const std::vector<T>& values) {
  const std::hash<T> hash;
  size_t distinct = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    bool first = true;
    for (size_t j = 0; j < values.size(); ++j) {
      if (values[i] == values[j]) {
        first = first && j >= i;
        EXPECT_EQ(hash(values[i]), hash(values[j])) << "equal values " << i << " and " << j;
      } else {
        EXPECT_NE(hash(values[i]), hash(values[j])) << "different values " << i << " and " << j;
      }
    }
    distinct += first;
  }
  std::unordered_set<T> set;
  for (const T& value : values) set.insert(value);
  EXPECT_EQ(set.size(), distinct);
  return distinct;
}

}  // namespace kuv_test
