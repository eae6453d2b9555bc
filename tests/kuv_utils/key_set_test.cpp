// The flat key set against a hash set filled with the same keys.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kuv_ast/ident_key.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_utils/key_set.hpp"

namespace kuv_utils_key_set_test {

// The flat key set answers as a hash set filled with the same keys: keys
// that share a text but not a context, or a context but not a text, stay
// apart; a repeated key is kept once; it grows past its first table and
// past a reservation made too small.
TEST(KeySet, AnswersAsAHashSetOfTheSameKeys) {
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope installed(globals);
  const kuv_common::HygieneContext outer = kuv_common::HygieneContext::empty();
  const kuv_common::HygieneContext inner = outer.apply_mark(kuv_common::HygieneMark::fresh());
  auto key = [](std::string_view text, kuv_common::HygieneContext ctxt) {
    return kuv_ast::IdentKey{kuv_common::InternedStr(text), ctxt};
  };
  std::vector<kuv_ast::IdentKey> many;
  for (int i = 0; i < 1000; ++i) many.push_back(key("n" + std::to_string(i % 700), i % 3 ? outer : inner));
  const struct {
    std::string_view what;
    std::vector<kuv_ast::IdentKey> keys;
    size_t reserved;
  } cases[] = {
      {"none", {}, 0},
      {"one text, two contexts", {key("a", outer), key("a", inner)}, 0},
      {"one context, two texts", {key("a", outer), key("b", outer)}, 2},
      {"a repeated key", {key("a", inner), key("a", inner), key("a", inner)}, 1},
      {"more than the first table holds", many, 0},
      {"more than was reserved", many, 10},
  };
  const std::vector<kuv_ast::IdentKey> asked = {key("a", outer), key("a", inner), key("b", outer),
                                                key("b", inner), key("n5", outer), key("n5", inner),
                                                key("n699", outer), key("n700", outer)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kuv_utils::KeySet set;
    set.reserve(c.reserved);
    std::unordered_set<kuv_ast::IdentKey> reference;
    for (const kuv_ast::IdentKey& k : c.keys) {
      EXPECT_EQ(set.insert(k), reference.insert(k).second);
    }
    EXPECT_EQ(set.size(), reference.size());
    EXPECT_EQ(set.empty(), reference.empty());
    for (const kuv_ast::IdentKey& k : c.keys) EXPECT_TRUE(set.contains(k));
    for (const kuv_ast::IdentKey& k : asked) {
      EXPECT_EQ(set.contains(k), reference.contains(k)) << k.sym.view();
    }
  }
}

}  // namespace kuv_utils_key_set_test
