// Pass combinators: chain, optional pass, repeat until unchanged (with its
// cap), and the Folder adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kuv_visit/combinators.hpp"
#include "tree_builder.hpp"

namespace kuv_visit_test {
namespace {

using Names = std::vector<std::string>;

// Logs "<tag>:<name>" for every identifier into a shared log.
struct Tagger : kuv_visit::VisitMut<Tagger> {
  std::string tag;
  Names* log;
  void visit_mut_ident(Ident& i) { log->push_back(tag + ":" + i.sym.str()); }
};
// Appends a suffix to every identifier.
struct Suffix : kuv_visit::VisitMut<Suffix> {
  std::string suffix;
  void visit_mut_ident(Ident& i) { i.sym = InternedStr(i.sym.str() + suffix); }
};
struct SuffixFold : kuv_visit::Fold<SuffixFold> {
  std::string suffix;
  Ident fold_ident(Ident i) {
    i.sym = InternedStr(i.sym.str() + suffix);
    return i;
  }
};
// Records the identifiers it sees.
struct Collect : kuv_visit::Visit<Collect> {
  Names names;
  void visit_ident(const Ident& i) { names.push_back(i.sym.str()); }
};
Names names_of(const Module& m) {
  Collect c;
  kuv_visit::visit_with(m, c);
  return c.names;
}

Module two_idents(TreeBuilder& b) {
  return b.module_of_stmts(list(b.expr_stmt(b.bin(b.id("a"), b.id("b")))));
}

TEST(Chain, RunsEachPassOverTheWholeModuleInOrder) {
  TreeBuilder b;
  Module m = two_idents(b);
  Names log;
  auto pipeline =
      kuv_visit::chain_mut(Tagger{{}, "P1", &log}, Tagger{{}, "P2", &log}, Tagger{{}, "P3", &log});
  ASSERT_TRUE(kuv_visit::run_mut(pipeline, m).has_value());
  EXPECT_EQ(log, (Names{"P1:a", "P1:b", "P2:a", "P2:b", "P3:a", "P3:b"}));
}

TEST(Chain, SecondPassSeesTheTreeAsTheFirstLeftIt) {
  TreeBuilder b;
  Module m = two_idents(b);
  Names log;
  auto pipeline = kuv_visit::chain_mut(Suffix{{}, "1"}, Tagger{{}, "T", &log});
  kuv_visit::visit_mut_with(m, pipeline);
  EXPECT_EQ(log, (Names{"T:a1", "T:b1"}));

  // The same through folders, with an in-place pass adapted by Folder.
  Module f = two_idents(b);
  auto folds = kuv_visit::chain(kuv_visit::folder(Suffix{{}, "x"}), SuffixFold{{}, "y"});
  auto out = kuv_visit::run_fold(folds, std::move(f));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(names_of(*out), (Names{"axy", "bxy"}));
}

TEST(OptionalPass, OffLeavesTheTreeExactlyAsItWasAndOnRunsThePass) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    TreeBuilder b;
    Module m = two_idents(b);
    const Module original = m;
    Names log;
    auto pass = kuv_visit::chain_mut(kuv_visit::optional_pass_mut(on, Suffix{{}, "!"}),
                                     kuv_visit::optional_pass_mut(on, Tagger{{}, "T", &log}));
    kuv_visit::visit_mut_with(m, pass);
    if (on) {
      EXPECT_EQ(names_of(m), (Names{"a!", "b!"}));
      EXPECT_EQ(log.size(), 2u);
    } else {
      EXPECT_TRUE(m == original);
      EXPECT_TRUE(log.empty());
    }

    auto folding = kuv_visit::optional_pass(on, SuffixFold{{}, "?"});
    Module folded = kuv_visit::fold_with(Module(original), folding);
    EXPECT_EQ(names_of(folded), on ? (Names{"a?", "b?"}) : (Names{"a", "b"}));
  }
}

// Counts every positive number literal down by one per run; reports a change
// while it decremented something.
struct CountDown : kuv_visit::VisitMut<CountDown> {
  bool did = false;
  int* resets;
  void reset() {
    did = false;
    ++*resets;
  }
  bool changed() const { return did; }
  void visit_mut_number(Number& n) {
    if (n.value > 0) {
      n.value -= 1;
      did = true;
    }
  }
};

double first_number(const Module& m) {
  const auto& s = std::get<ExprStmt>(std::get<Stmt>(m.body[0].base()).base());
  return std::get<Number>(std::get<Lit>(s.expr->base()).base()).value;
}

TEST(Repeat, RunsFromAResetUntilThePassReportsNoChange) {
  const struct {
    double start;
    size_t runs;  // changing runs, then the one that changes nothing
  } cases[] = {{0, 1}, {1, 2}, {5, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    TreeBuilder b;
    Module m = b.module_of_stmts(list(b.expr_stmt(b.num(c.start))));
    int resets = 0;
    auto rep = kuv_visit::repeat_mut(CountDown{{}, false, &resets});
    ASSERT_TRUE(kuv_visit::run_mut(rep, m).has_value());
    EXPECT_EQ(rep.runs(), c.runs);
    EXPECT_EQ(resets, static_cast<int>(c.runs));  // reset before every run, the first included
    EXPECT_EQ(first_number(m), 0.0);
    EXPECT_EQ(rep.changed(), c.start > 0);

    // By value, through the Folder adapter.
    Module f = b.module_of_stmts(list(b.expr_stmt(b.num(c.start))));
    int fold_resets = 0;
    auto frep = kuv_visit::repeat(kuv_visit::folder(CountDown{{}, false, &fold_resets}));
    auto out = kuv_visit::run_fold(frep, std::move(f));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(frep.runs(), c.runs);
    EXPECT_EQ(first_number(*out), 0.0);
  }
}

// Always claims to have changed the tree.
struct Restless : kuv_visit::VisitMut<Restless> {
  int* runs;
  void reset() {}
  bool changed() const { return true; }
  void visit_mut_module(Module&) { ++*runs; }
};
struct NamedRestless : Restless {
  std::string_view name() const { return "constant_folding"; }
};

TEST(Repeat, APassThatNeverSettlesStopsAtTheCapWithAnErrorNamingIt) {
  TreeBuilder b;
  Module m = b.module_of_stmts({});
  int runs = 0;
  auto rep = kuv_visit::repeat_mut(Restless{{}, &runs});
  auto result = kuv_visit::run_mut(rep, m);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(runs, static_cast<int>(kuv_visit::kDefaultRepeatLimit));
  // Without a name of its own, a pass is named by its type.
  const std::string& message = result.error().message;
  EXPECT_EQ(message.rfind("internal error: pass ", 0), 0u) << message;
  EXPECT_NE(message.find("Restless still reported changes after 1000 runs"), std::string::npos)
      << message;

  int named_runs = 0;
  auto named = kuv_visit::repeat_mut(NamedRestless{{{}, &named_runs}}, 5);
  auto r2 = kuv_visit::run_mut(named, m);
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(named_runs, 5);
  EXPECT_EQ(r2.error().message,
            "internal error: pass constant_folding still reported changes after 5 runs");

  // Inside a chain and a fold, the error still reaches the caller.
  int chained_runs = 0;
  Names log;
  auto pipeline =
      kuv_visit::chain(kuv_visit::folder(Tagger{{}, "before", &log}),
                       kuv_visit::repeat(kuv_visit::folder(NamedRestless{{{}, &chained_runs}}), 3));
  auto r3 = kuv_visit::run_fold(pipeline, b.module_of_stmts(list(b.expr_stmt(b.id("z")))));
  ASSERT_FALSE(r3.has_value());
  EXPECT_EQ(chained_runs, 3);
  EXPECT_EQ(r3.error().message,
            "internal error: pass constant_folding still reported changes after 3 runs");
  EXPECT_EQ(log, (Names{"before:z"}));
}

// A chain answers the repeat driver for both of its passes: the repeat
// stops only when neither changed anything.
TEST(Repeat, OverAChainStopsWhenNoPassOfItChanges) {
  TreeBuilder b;
  Module m = b.module_of_stmts(list(b.expr_stmt(b.num(2)), b.expr_stmt(b.num(4))));
  int r1 = 0, r2 = 0;
  Names log;
  auto rep = kuv_visit::repeat_mut(
      kuv_visit::chain_mut(CountDown{{}, false, &r1},
                           kuv_visit::chain_mut(Tagger{{}, "t", &log}, CountDown{{}, false, &r2})));
  ASSERT_TRUE(kuv_visit::run_mut(rep, m).has_value());
  // Each run takes two off each number (once per counting pass): 4 needs two
  // changing runs, then one quiet run.
  EXPECT_EQ(rep.runs(), 3u);
  EXPECT_EQ(r1, 3);
  EXPECT_EQ(r2, 3);
  EXPECT_TRUE(log.empty());  // no identifiers in this module
}

TEST(Folder, FoldingAModuleEqualsRunningTheVisitorInPlace) {
  TreeBuilder b;
  Module in_place = full_module(b);
  Module by_value = in_place;
  Suffix pass{{}, "_r"};
  kuv_visit::visit_mut_with(in_place, pass);
  auto f = kuv_visit::folder(Suffix{{}, "_r"});
  Module folded = kuv_visit::fold_with(std::move(by_value), f);
  EXPECT_TRUE(folded == in_place);
}

}  // namespace
}  // namespace kuv_visit_test
