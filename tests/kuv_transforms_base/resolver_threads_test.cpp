// The resolver under load and at depth: many modules resolved at once on
// several threads sharing one hygiene table give the same binding structure
// as one by one, and the deepest input the parser accepts resolves on a
// stack the size of a request's.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kuv_transforms_base/rename/analyzer/analyzer.hpp"
#include "resolve_util.hpp"

namespace kuv_transforms_base_test {
namespace {

// The binding structure of a whole module: per identifier in source order,
// the index of the first identifier with the same context, or -1 when it is
// unresolved and -2 when it kept the empty context. Free of the context
// numbers, which depend on what else the table has seen.
std::vector<int> structure(const kuv_ast::Module& m, HygieneContext unresolved) {
  IdentLog log;
  kuv_visit::visit_with(m, log);
  log.sort();
  std::vector<int> out;
  std::unordered_map<uint32_t, int> first;
  for (size_t i = 0; i < log.entries.size(); ++i) {
    const auto& e = log.entries[i];
    if (e.ctxt == HygieneContext::empty()) {
      out.push_back(-2);
    } else if (e.ctxt == unresolved) {
      out.push_back(-1);
    } else {
      out.push_back(first.try_emplace(e.ctxt.value, static_cast<int>(i)).first->second);
    }
  }
  return out;
}

// A module of shadowing-heavy code; names come from a small pool so that
// scopes meet often.
std::string make_module(unsigned seed) {
  std::mt19937 rng(seed);
  const char* names[] = {"a", "b", "c", "d", "e"};
  auto name = [&] { return std::string(names[rng() % 5]); };
  std::string out;
  int items = 20 + static_cast<int>(rng() % 20);
  for (int i = 0; i < items; ++i) {
    std::string n = name(), m = name(), k = name();
    switch (rng() % 9) {
      case 0:
        out += "let " + n + std::to_string(i) + " = " + m + ";\n";
        break;
      case 1:
        out += "var " + n + " = " + m + " + " + k + ";\n";
        break;
      case 2:
        out += "function f" + std::to_string(i) + "(" + n + ": number, ...r): number { let " + m +
               " = " + n + "; { const " + n + " = " + k + "; " + m + " = " + n + "; } return " + m +
               "; }\n";
        break;
      case 3:
        out += "{ let " + n + " = 1; { let " + m + " = " + n + "; " + k + "; } }\n";
        break;
      case 4:
        out += "try { " + n + "(); } catch (" + m + ") { var " + k + " = " + m + "; }\n";
        break;
      case 5:
        out += "for (let " + n + " = 0; " + n + " < " + m + "; " + n + "++) { let " + k + " = " +
               n + "; }\n";
        break;
      case 6:
        out += "class K" + std::to_string(i) + " { m(" + n + "): void { " + m + "(" + n +
               "); } static { let " + k + " = 1; } }\n";
        break;
      case 7:
        out += "const g" + std::to_string(i) + " = (" + n + ") => " + n + " + " + m + ";\n";
        break;
      default:
        out += "if (" + n + ") { function h" + std::to_string(i) + "(): void { " + m + "; } }\n";
        break;
    }
  }
  return out;
}

TEST(ResolverThreads, ConcurrentModulesMatchTheirSequentialResults) {
  constexpr int kModules = 200;
  constexpr int kThreads = 8;
  kuv_common::HygieneGlobals globals;
  std::vector<std::string> sources;
  for (int i = 0; i < kModules; ++i) sources.push_back(make_module(1000u + i));

  auto resolve = [&](const std::string& text) {
    HygieneMark unresolved = HygieneMark::fresh();
    HygieneMark top = HygieneMark::fresh();
    auto m = parse_module(text);
    if (!m) return std::vector<int>{};
    auto pass = kuv_transforms_base::resolver::resolver(unresolved, top, false);
    pass.visit_mut_module(*m);
    return structure(*m, HygieneContext::empty().apply_mark(unresolved));
  };

  std::vector<std::vector<int>> sequential(kModules);
  {
    kuv_common::HygieneScope guard(globals);
    for (int i = 0; i < kModules; ++i) sequential[i] = resolve(sources[i]);
  }

  std::vector<std::vector<int>> concurrent(kModules);
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      kuv_common::HygieneScope guard(globals);
      for (int i = next++; i < kModules; i = next++) concurrent[i] = resolve(sources[i]);
    });
  }
  for (auto& t : threads) t.join();

  for (int i = 0; i < kModules; ++i) {
    ASSERT_FALSE(sequential[i].empty()) << sources[i];
    EXPECT_EQ(concurrent[i], sequential[i]) << "module " << i << ":\n" << sources[i];
  }
  // Each module's scopes took fresh marks from the one shared table.
  EXPECT_GT(globals.mark_count(), static_cast<size_t>(kModules * 2 * 2));
}

using kuv_transforms_base::rename::analyzer::Analyzer;
using kuv_transforms_base::rename::analyzer::Scope;

size_t scope_depth(const Scope& s) {
  size_t deepest = 0;
  for (const Scope& child : s.children) deepest = std::max(deepest, scope_depth(child));
  return deepest + 1;
}

TEST(ResolverDepth, DeepestAcceptedNestingResolves) {
  struct Shape {
    const char* what;
    // Whether each level opens a scope of the rename analysis.
    bool scoped;
    std::function<std::string(int)> make;
  };
  const Shape shapes[] = {
      {"blocks", true,
       [](int n) { return "let x = 1; " + repeat("{ ", n) + "x;" + repeat(" }", n); }},
      {"functions", true,
       [](int n) {
         return "let x = 1; " + repeat("function f(): void { ", n) + "x;" + repeat(" }", n);
       }},
      {"arrows", true, [](int n) { return "let x = 1; const g = " + repeat("() => ", n) + "x;"; }},
      {"arrays", false,
       [](int n) { return "let x = 1; const g = " + repeat("[", n) + "x" + repeat("]", n) + ";"; }},
      {"objects", false,
       [](int n) {
         return "let x = 1; const g = " + repeat("{ p: ", n) + "x" + repeat(" }", n) + ";";
       }},
      {"catch clauses", true,
       [](int n) {
         return "let x = 1; " + repeat("try {} catch (e) { ", n) + "x;" + repeat(" }", n);
       }},
  };
  for (const Shape& shape : shapes) {
    int lo = 1;
    std::string sig;
    size_t scopes = 0;
    on_request_sized_stack([&] {
      lo = deepest_accepted(shape.make);
      Resolved r(shape.make(lo));
      if (!r.ok()) return;
      sig = r.sig("x");
      // The rename analysis walks the same depth.
      Analyzer a(false, r.top_level_mark(), false);
      a.visit_module(r.module());
      Scope root = std::move(a.scope);
      root.prepare_renaming();
      scopes = scope_depth(root);
    });
    // The innermost reference reaches the declaration at the top.
    EXPECT_EQ(sig, "aa") << shape.what << " nested " << lo << " deep";
    EXPECT_GE(scopes, shape.scoped ? static_cast<size_t>(lo) : 1u) << shape.what;
  }
}

}  // namespace
}  // namespace kuv_transforms_base_test
