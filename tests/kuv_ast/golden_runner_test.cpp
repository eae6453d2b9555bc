// The golden runner itself: the tree layout of expected JSON, the difference report, and the
// outcomes of a case and of a folder, on suites in a scratch folder.
#include "golden_runner.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace kuv_test::golden {
namespace {

namespace fs = std::filesystem;

TEST(GoldenTreeLayout, PutsEachChildNodeOnItsOwnLine) {
  const std::string compact =
      R"({"type":"Block","span":{"start":0,"end":9},"stmts":[)"
      R"({"type":"Expr","span":{"start":1,"end":2},"expr":{"type":"Ident","value":"x"}},)"
      R"({"type":"Empty","span":{"start":3,"end":4}},null],)"
      R"("flags":[1,2],"after":false,"empty":[],"last":{"type":"Ident","value":"y"}})";
  EXPECT_EQ(json_tree_layout(compact),
            "{\"type\":\"Block\",\"span\":{\"start\":0,\"end\":9},\n"
            "  \"stmts\":[\n"
            "    {\"type\":\"Expr\",\"span\":{\"start\":1,\"end\":2},\n"
            "      \"expr\":{\"type\":\"Ident\",\"value\":\"x\"}},\n"
            "    {\"type\":\"Empty\",\"span\":{\"start\":3,\"end\":4}},\n"
            "    null],\n"
            "  \"flags\":[1,2],\"after\":false,\"empty\":[],\n"
            "  \"last\":{\"type\":\"Ident\",\"value\":\"y\"}}\n");
  // A leaf stays on one line.
  EXPECT_EQ(json_tree_layout(R"({"type":"Ident","span":{"start":0,"end":1},"value":"x"})"),
            "{\"type\":\"Ident\",\"span\":{\"start\":0,\"end\":1},\"value\":\"x\"}\n");
}

TEST(GoldenTreeLayout, LosesNothing) {
  // Brackets, quotes, commas, colons and white space inside strings are text, not structure.
  const char* const cases[] = {
      R"({"a":{"b":[{"c":"}],{\"[:, "}]},"d":[[],[{"e":{"f":1}}]],"g":"\\"})",
      R"([{"x":{"y":{"z":null}}},[1,[2,[3]]],"a b\n"])",
      R"("just a string")",
      R"(-1.5e3)",
  };
  for (const char* compact : cases) {
    const std::string laid_out = json_tree_layout(compact);
    EXPECT_EQ(minify(laid_out), compact) << laid_out;
    EXPECT_TRUE(laid_out.ends_with("\n"));
  }
  // Text that is not JSON is left for the comparison to show.
  EXPECT_EQ(json_tree_layout(R"({"a":)"), R"({"a":)");
}

TEST(GoldenDifference, ShowsChangedLinesWithContextAndLineNumber) {
  const std::string expected = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  const std::string actual = "1\n2\n3\nfour\n5\n6\n7\n8\n9\n10\nextra\n";
  EXPECT_EQ(describe_difference(expected, actual),
            "@@ line 2 @@\n"
            " 2\n"
            " 3\n"
            "-4\n"
            "+four\n"
            " 5\n"
            " 6\n"
            "@@ line 9 @@\n"
            " 9\n"
            " 10\n"
            "+extra\n");
  EXPECT_EQ(describe_difference(expected, expected), "");
  EXPECT_EQ(describe_difference("a\n", "a"), "the actual output lacks the final line break\n");
}

// A suite in a scratch folder whose cases produce what `outputs` says.
class GoldenRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kuv_golden_runner_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    suite_ = Suite{
        .dir = dir_,
        .kinds = {json_tree_kind(), text_kind(".err")},
        .run = [this](const Case& c) { return outputs_[c.name]; },
        .input_ext = ".ts",
        .names = {},
        .negative = negative_with(".err"),
    };
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& file, const std::string& text) {
    write_or_remove(dir_ / file, text);
  }
  std::string read(const std::string& file) { return read_file(dir_ / file).value_or("<none>"); }

  fs::path dir_;
  Suite suite_;
  std::map<std::string, Outputs> outputs_;
};

TEST_F(GoldenRunner, PassesWhenTheFilesMatch) {
  write("ok.ts", "x");
  write("ok.json", "{\"type\":\"Ident\"}\n");
  outputs_["ok"] = {{".json", "{\"type\":\"Ident\"}"}};
  write("fail_bad.ts", "?");
  write("fail_bad.err", "fatal: oops\n");
  outputs_["fail_bad"] = {{".err", "fatal: oops\n"}};
  check_case(suite_, "ok", false);
  check_case(suite_, "fail_bad", false);
  check_folder(suite_);
  EXPECT_EQ(case_names(suite_), (std::vector<std::string>{"fail_bad", "ok"}));
}

TEST_F(GoldenRunner, ReportsEachKindOfMismatch) {
  write("a.ts", "x");
  write("a.json", "{\"type\":\"Ident\",\"value\":\"x\"}\n");
  outputs_["a"] = {{".json", R"({"type":"Ident","value":"y"})"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "a", false), "+{\"type\":\"Ident\",\"value\":\"y\"}");

  outputs_["a"] = {{".json", R"({"type":"Ident", "value":"x"})"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "a", false), "is not compact JSON");

  write("b.ts", "x");
  outputs_["b"] = {{".json", "{}"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "b", false), "b.json is missing");

  write("b.json", "{}\n");
  write("b.err", "recorded: stale\n");
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "b", false),
                          "b.err exists, but the case produces no .err output");

  outputs_["a"] = {{".json", R"({"type":"Ident","value":"x"})"}, {".kt", "x"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "a", false), "undeclared kind .kt");
}

TEST_F(GoldenRunner, ChecksTheFailPrefix) {
  write("fail_parses.ts", "x");
  write("fail_parses.json", "{}\n");
  outputs_["fail_parses"] = {{".json", "{}"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "fail_parses", false),
                          "fail_parses is named fail_* but passes");

  write("broken.ts", "?");
  write("broken.err", "fatal: oops\n");
  outputs_["broken"] = {{".err", "fatal: oops\n"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "broken", false),
                          "broken fails but is not named fail_*");
}

TEST_F(GoldenRunner, UpdateRewritesInTheLayoutAndRemovesWhatIsNoLongerProduced) {
  write("c.ts", "x");
  write("c.json", "old");
  write("c.err", "recorded: old\n");
  outputs_["c"] = {{".json", R"({"type":"A","body":[{"type":"B"}]})"}, {".err", ""}};
  check_case(suite_, "c", true);
  EXPECT_EQ(read("c.json"), "{\"type\":\"A\",\n  \"body\":[\n    {\"type\":\"B\"}]}\n");
  EXPECT_FALSE(fs::exists(dir_ / "c.err"));
  check_case(suite_, "c", false);
}

TEST_F(GoldenRunner, FailsOnFilesNoCaseUses) {
  write("a.ts", "x");
  write("a.json", "{}\n");
  write("a.err", "e\n");
  write("gone.json", "{}\n");  // its case was deleted
  write("a.kt", "x");          // not a kind of this suite
  write("notes.txt", "x");
  fs::create_directories(dir_ / "sub");  // another suite's folder
  write("sub/x.json", "{}\n");
  EXPECT_EQ(unused_files(suite_), (std::vector<std::string>{"a.kt", "gone.json", "notes.txt"}));
  fs::remove(dir_ / "a.kt");
  fs::remove(dir_ / "notes.txt");
  EXPECT_NONFATAL_FAILURE(check_folder(suite_), "gone.json is used by no case");
}

TEST_F(GoldenRunner, CasesBuiltInCodeHaveNoInputFiles) {
  suite_.input_ext = "";
  suite_.names = {"built"};
  suite_.negative = {};
  outputs_["built"] = {{".json", "[]"}};
  write("built.json", "[]\n");
  write("built.ts", "stray input");
  check_case(suite_, "built", false);
  EXPECT_EQ(unused_files(suite_), (std::vector<std::string>{"built.ts"}));

  suite_.names = {};
  fs::remove(dir_ / "built.json");
  fs::remove(dir_ / "built.ts");
  EXPECT_NONFATAL_FAILURE(check_folder(suite_), "no golden cases");
}

}  // namespace
}  // namespace kuv_test::golden
