// The pipeline of named steps: catalogue names, word gating and the words a
// step creates, cutting down, and how a run ends.
#include "kuv_visit/pipeline.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_visit/visit.hpp"

namespace kuv_visit_pipeline_test {

using Log = std::vector<std::string>;

// Logs its tag when it walks a module.
struct Tag : kuv_visit::VisitMut<Tag> {
  std::string tag;
  Log* log;
  void visit_mut_module(kuv_ast::Module&) { log->push_back(tag); }
};
struct Other : Tag {};
// Records an error on every walk.
struct Refuse : kuv_visit::VisitMut<Refuse> {
  Log* log;
  std::optional<kuv_visit::PassError> error_;
  void visit_mut_module(kuv_ast::Module&) {
    log->push_back("refuse");
    error_ = kuv_visit::PassError{"no"};
  }
  const kuv_visit::PassError* error() const { return error_ ? &*error_ : nullptr; }
};

}  // namespace kuv_visit_pipeline_test

KUV_PASS_INFO(kuv_visit_pipeline_test::Tag, "tag", "first")
KUV_PASS_INFO(kuv_visit_pipeline_test::Other, "other", "second")
KUV_PASS_INFO(kuv_visit_pipeline_test::Refuse, "refuse", "anywhere")

namespace kuv_visit_pipeline_test {
namespace {

using kuv_visit::Pipeline;
using kuv_visit::SourceWord;
using kuv_visit::SourceWords;
using Names = std::vector<std::string_view>;

Tag tag(Log& log, std::string name) {
  Tag pass;
  pass.tag = std::move(name);
  pass.log = &log;
  return pass;
}
Other other(Log& log) {
  Other pass;
  pass.tag = "other";
  pass.log = &log;
  return pass;
}

TEST(Pipeline, GatedPassesKeepTheirPlaceAndNameTheirWords) {
  Log log;
  const SourceWords words = SourceWords::of(
      "switch (a) {}", {}, std::vector{SourceWord::Switch, SourceWord::Tilde, SourceWord::Null});
  Pipeline<> chain(words);
  chain.add_when(SourceWord::Switch, tag(log, "switch"))
      .add_when(SourceWord::Tilde, other(log))
      .add_when({SourceWord::Switch, SourceWord::Null}, tag(log, "both"))
      .step("plain", [&log](kuv_ast::Module&) -> kuv_common::Result<void> {
        log.push_back("plain");
        return {};
      });
  EXPECT_EQ(chain.names(), (Names{"tag", "other", "tag", "plain"}));
  EXPECT_EQ(chain.words(),
            (std::vector<SourceWord>{SourceWord::Tilde, SourceWord::Switch, SourceWord::Null}));
  kuv_ast::Module module;
  ASSERT_TRUE(chain.run(module));
  EXPECT_EQ(log, (Log{"switch", "plain"}));
}

TEST(Pipeline, WithoutAScanEveryGatedPassRuns) {
  Log log;
  Pipeline<> chain;
  chain.add_when(SourceWord::Tilde, tag(log, "tilde"));
  kuv_ast::Module module;
  ASSERT_TRUE(chain.run(module));
  EXPECT_EQ(log, (Log{"tilde"}));
}

TEST(Pipeline, EveryWordHeldScansNothing) {
  const std::vector<SourceWord> wanted{SourceWord::Tilde};
  EXPECT_FALSE(SourceWords::of("a", {}, wanted).may_hold(SourceWord::Tilde));
  kuv_visit::EveryWordHeld all;
  EXPECT_TRUE(SourceWords::of("a", {}, wanted).may_hold(SourceWord::Tilde));
}

TEST(Pipeline, CreatesIsTheUnionOfTheStepsThatRun) {
  Log log;
  Pipeline<> none;
  none.add(tag(log, "a"));
  EXPECT_FALSE(none.creates().may_hold(SourceWord::For));

  Pipeline<> some;
  some.add(tag(log, "a")).creates({SourceWord::For}).add_if(false, other(log)).creates_any();
  EXPECT_TRUE(some.creates().may_hold(SourceWord::For));
  EXPECT_FALSE(some.creates().may_hold(SourceWord::Switch)) << "the step that may make any is off";

  Pipeline<> any;
  any.step("anything", [](kuv_ast::Module&) -> kuv_common::Result<void> { return {}; })
      .creates_any();
  EXPECT_TRUE(any.creates().may_hold(SourceWord::Switch));
}

TEST(Pipeline, OnlyKeepsPipelineOrderAndRefusesUnknownNames) {
  Log log;
  Pipeline<> chain;
  chain.add(tag(log, "tag")).add(other(log));
  auto cut = std::move(chain).only({"other", "tag"});
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->names(), (Names{"tag", "other"}));

  Pipeline<> again;
  again.add(tag(log, "tag"));
  auto refused = std::move(again).only({"nope"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "unknown pass \"nope\"; the chain's passes are: tag");
}

TEST(Pipeline, APlainFailureEndsTheRunAPassErrorAfterEveryStep) {
  Log log;
  Pipeline<> chain;
  Refuse refuse;
  refuse.log = &log;
  chain.add(std::move(refuse)).add(tag(log, "after"));
  kuv_ast::Module module;
  auto ran = chain.run(module);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message(), "failed to handle: no");
  EXPECT_EQ(log, (Log{"refuse", "after"}));

  log.clear();
  Pipeline<> stops;
  stops
      .step(
          "stop",
          [&log](kuv_ast::Module&) -> kuv_common::Result<void> { return kuv_common::fail("stop"); })
      .add(tag(log, "never"));
  auto stopped = stops.run(module);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(), "stop");
  EXPECT_TRUE(log.empty());
}

// Every kind of step an option switches keeps its place and name, and
// stays switched off when a test replaces its work.
TEST(Pipeline, SwitchedOffStepsKeepTheirPlaceAndName) {
  Log log;
  const auto plain = [&log](std::string name) {
    return [&log, name](kuv_ast::Module&) -> kuv_common::Result<void> {
      log.push_back(name);
      return {};
    };
  };
  Pipeline<> chain;
  chain.add_if(false, tag(log, "pass"))
      .add_made_if(false, [&log](kuv_ast::Module&) { return other(log); })
      .step_if(false, "off", plain("off"))
      .step_if(true, "on", plain("on"))
      .add_made_if(true, [&log](kuv_ast::Module&) { return tag(log, "made"); });
  EXPECT_EQ(chain.names(), (Names{"tag", "other", "off", "on", "tag"}));
  chain.replace("off", plain("replaced"));
  kuv_ast::Module module;
  ASSERT_TRUE(chain.run(module));
  EXPECT_EQ(log, (Log{"on", "made"}));
}

TEST(Pipeline, ReplaceAndSwapKeepNames) {
  Log log;
  Pipeline<> chain;
  chain.add(tag(log, "tag")).add(other(log));
  chain.swap("tag", "other").replace("tag", [&log](kuv_ast::Module&) -> kuv_common::Result<void> {
    log.push_back("replaced");
    return {};
  });
  EXPECT_EQ(chain.names(), (Names{"other", "tag"}));
  kuv_ast::Module module;
  ASSERT_TRUE(chain.run(module));
  EXPECT_EQ(log, (Log{"other", "replaced"}));
}

}  // namespace
}  // namespace kuv_visit_pipeline_test
