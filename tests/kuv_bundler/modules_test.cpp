#include "kuv_bundler/modules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/modules/module_order.hpp"
#include "linked_source.hpp"
#include "stack_thread.hpp"

namespace kuv_bundler::modules_suite {
namespace {

using test::LinkedSources;
using Cycles = std::vector<std::vector<ModuleId>>;

std::vector<uint32_t> numbers(const std::vector<ModuleId>& ids) {
  std::vector<uint32_t> out;
  for (ModuleId id : ids) out.push_back(id.value);
  return out;
}

Cycles cycles_of(const std::vector<std::vector<uint32_t>>& groups) {
  Cycles out;
  for (const auto& group : groups) {
    std::vector<ModuleId>& ids = out.emplace_back();
    for (uint32_t n : group) ids.emplace_back(n);
  }
  return out;
}

// Nodes in the order listed (each edge also adds its ends), then edges.
ModuleGraph graph_of(const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                     const std::vector<uint32_t>& nodes = {}) {
  ModuleGraph graph;
  for (uint32_t n : nodes) graph.add_node(ModuleId(n));
  for (auto [from, to] : edges) graph.add_edge(ModuleId(from), ModuleId(to), DependsOn{});
  return graph;
}

// ---------------------------------------------------------------- module order

std::vector<std::vector<uint32_t>> all_groups(ModuleOrder& order) {
  std::vector<std::vector<uint32_t>> groups;
  for (;;) {
    auto next = order.next();
    EXPECT_TRUE(next.has_value()) << next.error().render();
    if (!next || !*next) return groups;
    groups.push_back(numbers(**next));
  }
}

TEST(ModuleOrder, EmitsEveryModuleAfterWhatItNeeds) {
  struct Case {
    const char* name;
    std::vector<uint32_t> queue;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::vector<std::vector<uint32_t>> cycles;
    std::vector<std::vector<uint32_t>> expected;
  };
  const std::vector<Case> cases = {
      {"no edges: queue order, a repeated id once", {0, 1, 0, 2}, {}, {}, {{0}, {1}, {2}}},
      {"the entry pushed first still waits", {0, 0, 1, 2}, {{0, 1}, {1, 2}}, {}, {{2}, {1}, {0}}},
      {"a diamond", {0, 0, 1, 2, 3}, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {}, {{3}, {1}, {2}, {0}}},
      {"a dependency outside the queue is emitted too", {0}, {{0, 5}}, {}, {{5}, {0}}},
      {"a cycle is one group, in reverse of its search order",
       {0, 0, 1, 2},
       {{0, 1}, {1, 2}, {2, 1}},
       {{1, 2}},
       {{2, 1}, {0}}},
      {"a cycle waits for what it needs outside",
       {0, 0, 1, 2, 3},
       {{0, 1}, {1, 2}, {2, 1}, {2, 3}},
       {{1, 2}},
       {{3}, {2, 1}, {0}}},
      {"a module importing itself is a group of its own",
       {0, 0, 1},
       {{0, 1}, {1, 1}},
       {{1}},
       {{1}, {0}}},
      {"two cycles, one needing the other",
       {0, 0, 1, 2, 3, 4},
       {{0, 1}, {1, 2}, {2, 1}, {0, 3}, {3, 4}, {4, 3}, {2, 4}},
       {{4, 3}, {2, 1}},
       {{3, 4}, {1, 2}, {0}}},
  };
  for (const Case& c : cases) {
    const ModuleGraph graph = graph_of(c.edges);
    const RunOrder run{.ranks = {}, .groups = cycles_of(c.cycles), .never_run = {}};
    std::deque<ModuleId> queue;
    for (uint32_t n : c.queue) queue.emplace_back(n);
    ModuleOrder order(std::move(queue), graph, run);
    EXPECT_EQ(all_groups(order), c.expected) << c.name;
  }
}

// ---------------------------------------------------------------- container

// Items of a module as Kotlin, one container of the linked sources.
class ModulesTest : public ::testing::Test {
 protected:
  Modules module(uint32_t id, std::string_view source, DepNames names = {}) {
    return Modules::from(ModuleId(id), sources.parse(source), sources.link(), std::move(names));
  }
  kuv_ast::ModuleItem item(std::string_view source) {
    kuv_ast::Module parsed = sources.parse(source);
    EXPECT_EQ(parsed.body.size(), 1u) << source;
    return parsed.body.empty() ? kuv_ast::ModuleItem() : std::move(parsed.body.front());
  }
  std::string print(const ItemList& items) { return sources.print(items); }

  std::string walk(const Modules& modules) { return sources.walk(modules); }

  LinkedSources sources;
};

TEST_F(ModulesTest, PushAllJoinsModulesByIdAndKeepsItsOwnNames) {
  DepNames names;
  names.insert(ModuleId(0), {"/app/kept.kuv"});
  Modules entry = module(0, "e1();", std::move(names));
  entry.append(ModuleId(3), item("late3();"));

  Modules other = Modules::empty(sources.link());
  other.push_all(module(1, "a1();"));
  other.add_dep(module(0, "e2();"));
  other.append(ModuleId(1), item("late1();"));
  other.prepend(ModuleId(1), item("early1();"));
  other.append(ModuleId(3), item("later3();"));
  other.dep_names().insert(ModuleId(1), {"/app/dropped.kuv"});

  entry.push_all(std::move(other));

  ASSERT_EQ(entry.modules().size(), 2u);
  EXPECT_EQ(entry.modules().key_at(0), ModuleId(0));
  EXPECT_EQ(entry.modules().key_at(1), ModuleId(1));
  EXPECT_EQ(walk(entry),
            "1: early1();\n"
            "0: e1();\n"
            "0: e2();\n"
            "1: a1();\n"
            "3: late3();\n"
            "3: later3();\n"
            "1: late1();\n");
  ASSERT_EQ(entry.dep_names().size(), 1u);
  EXPECT_EQ(*entry.dep_names().find(ModuleId(0)), std::vector<std::string>{"/app/kept.kuv"});
}

TEST_F(ModulesTest, IntoModuleKeepsOnlyTheModulesOwnItems) {
  Modules entry = module(0, "e();");
  entry.push_all(module(1, "a();"));
  entry.prepend(ModuleId(0), item("early();"));
  entry.append(ModuleId(1), item("late();"));
  EXPECT_EQ(sources.print(std::move(entry).into_module()), "e();\na();\n");
}

TEST_F(ModulesTest, RetainKeepsAcceptedItemsInOrderInEveryGroup) {
  Modules entry = module(0, "keep0(); drop(); keep1();");
  entry.prepend(ModuleId(0), item("drop();"));
  entry.prepend(ModuleId(0), item("keepEarly();"));
  entry.append(ModuleId(0), item("keepLate();"));
  entry.append(ModuleId(0), item("drop();"));
  entry.retain([&](kuv_ast::ModuleItem& item) { return print({item}) != "drop();\n"; });
  EXPECT_EQ(walk(entry), "0: keepEarly();\n0: keep0();\n0: keep1();\n0: keepLate();\n");
}

struct SortCase {
  const char* name;
  std::vector<std::pair<uint32_t, const char*>> modules;  // entry first
  std::vector<std::pair<uint32_t, const char*>> prepended;
  std::vector<std::pair<uint32_t, const char*>> appended;
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  std::vector<std::vector<uint32_t>> cycles;
  const char* expected;
};

TEST_F(ModulesTest, SortPutsEveryModuleAfterItsDependencies) {
  const std::vector<SortCase> cases = {
      {"a module without dependencies keeps its order; the entry waits for it",
       {{0, "e1(); e2();"}, {1, "a1(); a2();"}},
       {},
       {},
       {{0, 1}},
       {},
       "a1();\na2();\ne1();\ne2();\n"},
      {"modules in a listed cycle follow the list's order: [a, b]",
       {{0, "e();"}, {1, "a();"}, {2, "b();"}},
       {},
       {},
       {{0, 1}, {1, 2}, {2, 1}},
       {{1, 2}},
       "a();\nb();\ne();\n"},
      {"modules in a listed cycle follow the list's order: [b, a]",
       {{0, "e();"}, {1, "a();"}, {2, "b();"}},
       {},
       {},
       {{0, 1}, {1, 2}, {2, 1}},
       {{2, 1}},
       "b();\na();\ne();\n"},
      {"empty statements are dropped; a module of nothing else adds nothing",
       {{0, "e();;"}, {1, ";;"}, {2, "b();"}},
       {},
       {},
       {{0, 1}, {1, 2}},
       {},
       "b();\ne();\n"},
      {"prepended items go behind directives, appended ones last",
       {{0, "e();"}, {1, "'use strict'; a();"}},
       {{1, "p1();"}, {1, "p2();"}},
       {{1, "z();"}, {0, "ez();"}},
       {{0, 1}},
       {},
       "\"use strict\";\np1();\np2();\na();\nz();\ne();\nez();\n"},
      {"items for a module that is not in the list are lost",
       {{0, "e();"}},
       {{7, "lostEarly();"}},
       {{7, "lostLate();"}},
       {{0, 7}},
       {},
       "e();\n"},
  };
  for (const SortCase& c : cases) {
    Modules entry = module(c.modules.front().first, c.modules.front().second);
    for (size_t i = 1; i < c.modules.size(); ++i) {
      entry.add_dep(module(c.modules[i].first, c.modules[i].second));
    }
    for (auto [id, source] : c.prepended) entry.prepend(ModuleId(id), item(source));
    for (auto [id, source] : c.appended) entry.append(ModuleId(id), item(source));
    entry.dep_names().insert(ModuleId(0), {"/app/dep.kuv"});
    const ModuleGraph graph = graph_of(c.edges);
    const RunOrder run{.ranks = {}, .groups = cycles_of(c.cycles), .never_run = {}};

    auto sorted = entry.sort(ModuleId(c.modules.front().first), graph, run);
    ASSERT_TRUE(sorted.has_value()) << c.name << ": " << sorted.error().render();
    ASSERT_EQ(entry.modules().size(), 1u) << c.name;
    EXPECT_EQ(entry.modules().key_at(0), ModuleId(c.modules.front().first)) << c.name;
    EXPECT_TRUE(entry.prepended_items().empty()) << c.name;
    EXPECT_TRUE(entry.appended_items().empty()) << c.name;
    EXPECT_EQ(*entry.dep_names().find(ModuleId(0)), std::vector<std::string>{"/app/dep.kuv"})
        << c.name;
    EXPECT_EQ(print(entry.modules().value_at(0).body), c.expected) << c.name;
  }
}

// Long chains and rings are ordered with the module ids queued, not nested:
// the ordering runs on a stack far smaller than one frame per module needs.
TEST_F(ModulesTest, FiveThousandModulesInAChainOrARingSortOnASmallStack) {
  constexpr uint32_t kModules = 5000;
  std::string source;
  for (uint32_t i = 0; i < kModules; ++i) source += "m" + std::to_string(i) + "();\n";
  const kuv_ast::Module all = sources.parse(source);
  ASSERT_EQ(all.body.size(), kModules);

  std::string forward;
  std::string backward;
  for (uint32_t i = 0; i < kModules; ++i) {
    forward += "m" + std::to_string(i) + "();\n";
    backward = "m" + std::to_string(i) + "();\n" + backward;
  }

  struct Shape {
    const char* name;
    bool ring;
    const std::string& expected;
  };
  const std::vector<Shape> shapes = {{"chain", false, backward}, {"ring", true, forward}};
  for (const Shape& shape : shapes) {
    Modules entry = Modules::empty(sources.link());
    ModuleGraph graph;
    RunOrder run;
    if (shape.ring) run.groups.emplace_back();
    for (uint32_t i = 0; i < kModules; ++i) {
      entry.add_dep(Modules::from(ModuleId(i),
                                  kuv_ast::Module{.span = {}, .body = {all.body[i]}, .package = {}},
                                  sources.link(), {}));
      if (i + 1 < kModules || shape.ring) {
        graph.add_edge(ModuleId(i), ModuleId((i + 1) % kModules), DependsOn{});
      }
      if (shape.ring) run.groups[0].emplace_back(i);
    }
    std::optional<kuv_common::Result<void>> sorted;
    ASSERT_TRUE(kuv_test::run_with_stack(
        size_t{512} << 10, [&] { sorted.emplace(entry.sort(ModuleId(0), graph, run)); }));
    ASSERT_TRUE(sorted && *sorted) << shape.name;
    EXPECT_EQ(print(entry.modules().value_at(0).body), shape.expected) << shape.name;
  }
}

// Renames every call's callee `f` to `f_<list size>`, and counts the lists
// it was given.
class MarkCallees : public kuv_visit::VisitMut<MarkCallees> {
 public:
  explicit MarkCallees(std::atomic<int>& lists) : lists_(lists) {}

  void visit_mut_module_items(ItemList& items) {
    ++lists_;
    size_ = items.size();
    kuv_visit::visit_mut_module_items(*this, items);
  }
  void visit_mut_ident(kuv_ast::Ident& ident) {
    ident.sym = kuv_common::InternedStr(ident.sym.str() + "_" + std::to_string(size_));
  }

 private:
  std::atomic<int>& lists_;
  size_t size_ = 0;
};

TEST_F(ModulesTest, ParallelRewriteVisitsEveryListOnceWithAVisitorOfItsOwn) {
  auto build = [&] {
    Modules entry = module(0, "e();");
    for (uint32_t id = 1; id < 40; ++id) {
      std::string body;
      for (uint32_t i = 0; i < id % 4 + 1; ++i) body += "m" + std::to_string(id) + "();";
      entry.add_dep(module(id, body));
      if (id % 3 == 0) entry.prepend(ModuleId(id), item("p" + std::to_string(id) + "();"));
      if (id % 5 == 0) {
        entry.append(ModuleId(id), item("z" + std::to_string(id) + "();"));
        entry.append(ModuleId(id), item("zz" + std::to_string(id) + "();"));
      }
    }
    return entry;
  };
  const std::string text = test::same_on_every_run([&] {
    Modules entry = build();
    std::atomic<int> lists{0};
    auto rewritten = entry.par_visit_mut_with(MarkCallees(lists));
    EXPECT_TRUE(rewritten.has_value()) << rewritten.error().render();
    EXPECT_EQ(lists.load(), 40 + 13 + 7);
    return walk(entry);
  });
  // Each list's items carry its own size: no visitor was shared.
  EXPECT_NE(text.find("3: m3_4();\n"), std::string::npos) << text;
  EXPECT_NE(text.find("5: z5_2();\n5: zz5_2();\n"), std::string::npos) << text;
  EXPECT_NE(text.find("6: p6_1();\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace kuv_bundler::modules_suite
