/*
 * Checks that OrderedMap and OrderedSet iterate in the order of first insertion and that
 * positions, lookups and iteration agree. A table replays the same steps on both containers, and
 * later tests pin down return values and building from two lists. The last test keeps a plain
 * vector beside the containers as a model and compares all three after each change, across the
 * sizes where the search method switches.
 */
#include "kuv_common/ordered_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using kuv_common::OrderedMap;
using kuv_common::OrderedSet;

namespace ordered_map_test {

// One step on both containers: insert (key, value) or erase key.
struct Step {
  bool erase;
  std::string key;
  int value = 0;
};

// The value matters to the map only. The set replays the same step with the key alone, which lets
// one table serve both.
Step put(std::string key, int value) { return {false, std::move(key), value}; }
Step drop(std::string key) { return {true, std::move(key)}; }

struct OrderCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::pair<std::string, int>> expected;  // in iteration order
};

}  // namespace ordered_map_test

TEST(OrderedMap, OrderIsKeptThroughReplacementAndRemoval) {
  using namespace ordered_map_test;
  const std::vector<OrderCase> cases = {
      {"new keys go to the end",
       {put("c", 1), put("a", 2), put("b", 3)},
       {{"c", 1}, {"a", 2}, {"b", 3}}},
      {"replacing a value keeps its place",
       {put("a", 1), put("b", 2), put("a", 9)},
       {{"a", 9}, {"b", 2}}},
      {"removal keeps the rest in order",
       {put("a", 1), put("b", 2), put("c", 3), put("d", 4), drop("b")},
       {{"a", 1}, {"c", 3}, {"d", 4}}},
      {"removing the first and the last",
       {put("a", 1), put("b", 2), put("c", 3), put("d", 4), drop("a"), drop("d")},
       {{"b", 2}, {"c", 3}}},
      {"a removed key comes back at the end",
       {put("a", 1), put("b", 2), drop("a"), put("a", 5)},
       {{"b", 2}, {"a", 5}}},
      {"removing an absent key changes nothing",
       {put("a", 1), drop("z"), put("b", 2)},
       {{"a", 1}, {"b", 2}}},
      {"replacing after a removal keeps the new place",
       {put("a", 1), put("b", 2), put("c", 3), drop("a"), put("c", 7), put("d", 4)},
       {{"b", 2}, {"c", 7}, {"d", 4}}},
      {"everything removed", {put("a", 1), drop("a")}, {}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrderedMap<std::string, int> map;
    OrderedSet<std::string> set;
    for (const Step& step : c.steps) {
      if (step.erase) {
        map.erase(step.key);
        set.erase(step.key);
      } else {
        map.insert(step.key, step.value);
        set.insert(step.key);
      }
    }
    std::vector<std::pair<std::string, int>> got;
    for (const auto& [key, value] : map) got.emplace_back(key, value);
    EXPECT_EQ(got, c.expected);

    std::vector<std::string> expected_keys;
    // The set must end with the same keys in the same order as the map, so its expectation is
    // taken from the map's.
    for (const auto& entry : c.expected) expected_keys.push_back(entry.first);
    EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), expected_keys);

    // Positions answer the iteration order, for both containers.
    ASSERT_EQ(map.size(), c.expected.size());
    ASSERT_EQ(set.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const auto& [key, value] = c.expected[i];
      // Positions count only the keys still there. After a, b, c, d with b dropped, c is at 1 and
      // d at 2.
      EXPECT_EQ(map.index_of(key), i);
      EXPECT_EQ(set.index_of(key), i);
      EXPECT_EQ(map.key_at(i), key);
      EXPECT_EQ(set[i], key);
      // Stops the test on a missing key, because the next line reads through the pointer.
      ASSERT_NE(map.find(key), nullptr);
      EXPECT_EQ(*map.find(key), value);
    }
  }
}

TEST(OrderedMap, ResultsOfInsertEraseAndEntry) {
  OrderedMap<std::string, std::vector<int>> map;
  // An insert gives back the value it replaced, or nullopt when the key was new. Erase likewise
  // gives back the value it removed.
  EXPECT_EQ(map.insert("x", {1}), std::nullopt);
  EXPECT_EQ(map.insert("x", {2}), std::vector<int>{1});
  EXPECT_EQ(map.erase("x"), std::vector<int>{2});
  EXPECT_EQ(map.erase("x"), std::nullopt);
  EXPECT_EQ(map.find("x"), nullptr);

  // Lists gathered per key, as declarations per name are.
  map.entry("f").push_back(0);
  // An entry for an absent key makes an empty list at the end, while one for a present key gives
  // the list already there. So f collects 0 and 2 and stays ahead of g.
  map.entry("g").push_back(1);
  map.entry("f").push_back(2);
  EXPECT_EQ(map.key_at(0), "f");
  EXPECT_EQ(map.value_at(0), (std::vector<int>{0, 2}));

  // Values are writable through iteration, keys stay in place.
  for (auto [key, value] : map) value.push_back(9);
  EXPECT_EQ(map.value_at(1), (std::vector<int>{1, 9}));

  OrderedSet<int> ids;
  // The pair holds the key's position and whether it was added. A repeated 40 reports its old
  // place 0 and false.
  EXPECT_EQ(ids.insert(40), (std::pair<size_t, bool>{0, true}));
  EXPECT_EQ(ids.insert(41), (std::pair<size_t, bool>{1, true}));
  EXPECT_EQ(ids.insert(40), (std::pair<size_t, bool>{0, false}));
  EXPECT_TRUE(ids.erase(40));
  EXPECT_FALSE(ids.erase(40));
  // Removing 40 from the front moves 41 from position 1 to 0. A position kept from before an erase
  // can therefore be out of date.
  EXPECT_EQ(ids.index_of(41), 0u);
}

TEST(OrderedMap, ZipGivesWhatInsertingEachPairGivesAndKeepsTheValuesStorage) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<int>>> cases = {
      {{}, {}},
      {{"c", "a", "b"}, {1, 2, 3}},
      // A repeated key keeps its first place and takes the later value.
      {{"a", "b", "a", "c"}, {1, 2, 3, 4}},
  };
  for (const auto& [keys, values] : cases) {
    OrderedMap<std::string, int> inserted;
    // Inserting pair by pair is the reference: for a, b, a, c with values 1 to 4 it gives a=3,
    // b=2, c=4.
    for (size_t i = 0; i < keys.size(); ++i) inserted.insert(keys[i], values[i]);
    const auto zipped = OrderedMap<std::string, int>::zip(keys, values);
    std::vector<std::pair<std::string, int>> want, got;
    for (auto [k, v] : inserted) want.emplace_back(k, v);
    for (auto [k, v] : zipped) got.emplace_back(k, v);
    EXPECT_EQ(got, want) << keys.size() << " keys";
    // The order can be right while the lookup is wrong, so positions are compared too, for the
    // repeated key as well.
    for (const std::string& key : keys) EXPECT_EQ(zipped.index_of(key), inserted.index_of(key));
  }

  std::vector<int> values = {7, 8, 9};
  // Taken before the move, to compare with the map's own storage afterwards. Equal addresses show
  // that the vector was taken over and its elements were not copied. The keys have no duplicate
  // here, so no value has to be dropped.
  const int* storage = values.data();
  const std::vector<std::string> keys = {"x", "y", "z"};
  const auto zipped = OrderedMap<std::string, int>::zip(keys, std::move(values));
  EXPECT_EQ(zipped.values().data(), storage);
}

// Small sets are searched by reading their list and larger ones through an
// index: a set that grows past the switch, shrinks below it and grows again
// answers every key's place as a plain list of its keys does, after every
// step (keys whose hashes differ only in their high bits included).
TEST(OrderedMap, PositionsHoldAcrossTheSwitchToAnIndex) {
  struct Case {
    const char* name;
    // Key n is stored as n * stride. With a stride of 2^40 the low 40 bits of each key are zero,
    // which would crowd the keys together in a table that looked only at low bits.
    uint64_t stride;
  };
  for (const Case& c : {Case{"consecutive keys", 1}, Case{"keys apart in high bits", 1ull << 40}}) {
    SCOPED_TRACE(c.name);
    OrderedSet<uint64_t> set;
    OrderedMap<uint64_t, int> map;
    std::vector<uint64_t> model;
    // A failed ASSERT inside a lambda leaves only the lambda, so the steps after it still run.
    auto check = [&] {
      ASSERT_EQ(set.size(), model.size());
      ASSERT_EQ(map.size(), model.size());
      for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(set.index_of(model[i]), i);
        ASSERT_EQ(map.index_of(model[i]), i);
        ASSERT_EQ(*map.find(model[i]), static_cast<int>(model[i] / c.stride));
      }
      // The puts below use n under 60, so 1000 and 1001 are never present. They test that a search
      // for an absent key ends and finds nothing.
      for (uint64_t absent : {uint64_t{1000} * c.stride, uint64_t{1001} * c.stride}) {
        ASSERT_FALSE(set.contains(absent));
        ASSERT_EQ(map.find(absent), nullptr);
      }
    };
    auto put = [&](uint64_t n) {
      const uint64_t key = n * c.stride;
      // Worked out before the model changes, since afterwards the key would be found in either
      // case.
      const bool fresh = std::find(model.begin(), model.end(), key) == model.end();
      if (fresh) model.push_back(key);
      EXPECT_EQ(set.insert(key).second, fresh);
      map.insert(key, static_cast<int>(n));
      check();
    };
    auto drop = [&](uint64_t n) {
      const uint64_t key = n * c.stride;
      // std::erase keeps the remaining keys in order, so the model's indexes shift down just as
      // the containers' positions must.
      std::erase(model, key);
      set.erase(key);
      map.erase(key);
      check();
    };
    for (uint64_t n = 0; n < 40; ++n) put(n);
    for (uint64_t n = 0; n < 40; n += 3) put(n);  // present: places kept
    for (uint64_t n = 0; n < 40; n += 2) drop(n);
    // Of the 40 keys the loop above leaves the 20 odd ones. This one drops 1, 5, 9 and so on to
    // 37, which leaves 10: 3, 7, up to 39.
    for (uint64_t n = 1; n < 40; n += 4) drop(n);  // below the switch
    for (uint64_t n = 0; n < 60; n += 5) put(n);   // past it again
    // Clearing must empty the index along with the list, or a key put afterwards could be found at
    // a place from before.
    set.clear();
    map.clear();
    model.clear();
    check();
    for (uint64_t n = 0; n < 20; ++n) put(n);
    // Room made ahead, from a set small enough to be read, then filled.
    set.clear();
    map.clear();
    model.clear();
    // Key 7 goes in first, so it holds place 0 when the loop below reaches it again. Reserving
    // room must neither lose it nor move it, and the loop ends with 30 keys.
    put(7);
    set.reserve(100);
    map.reserve(100);
    for (uint64_t n = 0; n < 30; ++n) put(n);
  }
}
