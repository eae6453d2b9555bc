// The golden runner itself: the tree layout of expected JSON, the difference report, how a case
// file splits into files and options, and the outcomes of a case and of a folder, on suites in a
// scratch folder.
#include "golden_runner.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kuv_test::golden {
namespace {

namespace fs = std::filesystem;

// The span object and scalars stay on their parent's line, while the objects that carry a type,
// and an array holding them, start lines of their own. Such a member sits two columns deeper than
// its node and an array element two deeper again, so stmts is at 2, its elements at 4 and their
// expr at 6. Closing brackets stay on the last child's line.
TEST(GoldenTreeLayout, PutsEachChildNodeOnItsOwnLine) {
  const std::string compact =
      R"({"type":"Block","span":{"start":0,"end":9},"stmts":[)"
      R"({"type":"Expr","span":{"start":1,"end":2},"expr":{"type":"Ident","value":"x"}},)"
      R"({"type":"Empty","span":{"start":3,"end":4}},null],)"
      R"("flags":[1,2],"after":false,"empty":[],"last":{"type":"Ident","value":"y"}})";
  // The null takes a line too, because it shares an array with nodes. "flags" starts a fresh line
  // only because the multi-line array before it has ended; "after" and the empty array then join
  // it, as nothing forces a break between scalars.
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

// Laying out and then minifying must give back the same bytes, so the layout may add white space
// only between tokens. A scanner that lost track of strings would break at the bracket in "}]" or
// end a string early at the escaped quote in "[:, ".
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
    // The round trip also relies on minify leaving string contents alone: the blank in "a b\n" has
    // to survive, while the indents and the final line break have to go.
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
  // Both texts hold the same single line, so plus and minus lines would show nothing useful; the
  // lost line break is reported in words instead.
  EXPECT_EQ(describe_difference("a\n", "a"), "the actual output lacks the final line break\n");
}

// A suite that takes several files a case and the options of `options`.
Suite splitting_suite() {
  // Only split_case is called with this suite, so the folder, the kinds and the runner stay empty.
  // The options cover a boolean, a string and a list of strings, and they are declared out of
  // alphabetical order, which makes the sorted list in the unknown-option message visible.
  return Suite{
      .dir = {},
      .kinds = {},
      .run = {},
      .input_ext = ".ts",
      .names = {},
      .negative = {},
      .options = {{"plugin", OptionType::Bool},
                  {"name", OptionType::String},
                  {"imports", OptionType::Strings}},
      .multi_file = true,
  };
}

TEST(GoldenCaseFiles, SplitsAtMarkersLeavingHeaderAndMarkersToNoFile) {
  struct Row {
    const char* what;
    std::string text;
    std::vector<CaseFile> files;
  };
  // A marker is three dashes followed by a path, with blanks around the path trimmed; a longer run
  // of dashes is ordinary text. Blank lines after a marker belong to its file, but blank lines and
  // // lines between the header and the first marker are dropped.
  const Row rows[] = {
      {"no header, no marker: the whole text under the case's own name",
       "let a;\n// ------\n",
       {{.path = "c.ts", .text = "let a;\n// ------\n", .line = 1}}},
      {"a header alone: the file starts on the second line",
       "// OPTIONS: {}\nlet a;\n",
       {{.path = "c.ts", .text = "let a;\n", .line = 2}}},
      {"a header and nothing else: an empty file",
       "// OPTIONS: {}",
       {{.path = "c.ts", .text = "", .line = 2}}},
      {"three files after a header and a blank line; an empty one; the last without a break",
       "// OPTIONS: {\"plugin\": true}\n\n// --- main.ts\nlet a;\n\n// --- lib/empty.ts\n"
       "// ---   lib/b.ts  \n// ------ a comment, not a marker\nlet b;",
       {{.path = "main.ts", .text = "let a;\n\n", .line = 4},
        {.path = "lib/empty.ts", .text = "", .line = 7},
        {.path = "lib/b.ts", .text = "// ------ a comment, not a marker\nlet b;", .line = 8}}},
      {"a note of comment lines before the first marker belongs to no file",
       "// OPTIONS: {}\n// What the case shows,\n\n//   over two lines.\n// --- a.ts\nx\n",
       {{.path = "a.ts", .text = "x\n", .line = 6}}},
      {"line breaks of a file are its own; a marker's CR is not part of its path",
       "// --- a.ts\r\nx\r\n// --- b.ts\r\ny\r\n",
       {{.path = "a.ts", .text = "x\r\n", .line = 2},
        {.path = "b.ts", .text = "y\r\n", .line = 4}}},
  };
  const Suite suite = splitting_suite();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The name passed here is used only when the text has no marker; with markers, each file takes
    // its path from its own marker.
    auto split = split_case(row.text, "c.ts", suite);
    ASSERT_TRUE(split) << split.error();
    // Must stop the test on a mismatch, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(split->files.size(), row.files.size());
    for (size_t i = 0; i < row.files.size(); ++i) {
      EXPECT_EQ(split->files[i].path, row.files[i].path);
      EXPECT_EQ(split->files[i].text, row.files[i].text);
      EXPECT_EQ(split->files[i].line, row.files[i].line);
    }
  }
}

// The header is a single line of JSON checked against the suite's declared options. Each option is
// read back through the accessor of its type, and one that was left out still has a defined
// reading.
TEST(GoldenCaseFiles, ReadsTheHeaderAsTheSuiteDeclaresIt) {
  auto split = split_case(
      R"(// OPTIONS: { "plugin" : true, "name": "caf\u00e9 \"\ud83d\ude00\"\n", "imports": ["a.B", "c"] })"
      "\nx\n",
      "c.ts", splitting_suite());
  ASSERT_TRUE(split) << split.error();
  // Refers into split, so its checks have to come before split is assigned the next result.
  const CaseOptions& o = split->options;
  EXPECT_TRUE(o.flag("plugin"));
  EXPECT_EQ(o.string("name"), "caf\xc3\xa9 \"\xf0\x9f\x98\x80\"\n");
  EXPECT_EQ(o.strings("imports"), (std::vector<std::string>{"a.B", "c"}));

  // What the header leaves out reads as false, none, nothing.
  split = split_case("// OPTIONS: {\"plugin\": false}\nx\n", "c.ts", splitting_suite());
  ASSERT_TRUE(split) << split.error();
  EXPECT_FALSE(split->options.flag("plugin"));
  // has() tells an option given as false from one left out; flag() reads false for both.
  EXPECT_TRUE(split->options.has("plugin"));
  EXPECT_EQ(split->options.string("name"), std::nullopt);
  EXPECT_TRUE(split->options.strings("imports").empty());
  split = split_case("x\n", "c.ts", splitting_suite());
  ASSERT_TRUE(split) << split.error();
  EXPECT_TRUE(split->options.empty());
}

// Each row breaks one rule, and the whole message is compared, so a change in wording or in
// position shows up here. The line is counted in the case file, even where the fault lies in a
// later file of the case.
TEST(GoldenCaseFiles, AMalformedCaseNamesItsLine) {
  struct Row {
    std::string text;
    std::string error;
  };
  // Columns are 1-based and count the whole line, including the 12 characters before the JSON. In
  // the first row the brace is column 13, the quoted name takes 14 to 21, and the bad word starts
  // at 24. A lone surrogate is reported just after its escape, where the second half would have to
  // begin, and an empty header just past the end of the line.
  const Row rows[] = {
      {"// OPTIONS: {\"plugin\": tru}\n",
       "line 1: the options header is not JSON (column 24: expected a value)"},
      {"// OPTIONS: {\"plugin\": true,}\n",
       "line 1: the options header is not JSON (column 29: expected a string)"},
      {"// OPTIONS: {\"plugin\": true} x\n",
       "line 1: the options header is not JSON (column 30: text after the value)"},
      {"// OPTIONS: {\"name\": \"a\\qb\"}\n",
       "line 1: the options header is not JSON (column 25: an unknown escape)"},
      {"// OPTIONS: {\"name\": \"\\ud800\"}\n",
       "line 1: the options header is not JSON (column 29: a lone surrogate)"},
      {"// OPTIONS: {\"name\": 01}\n",
       "line 1: the options header is not JSON (column 23: expected ',' or '}')"},
      {"// OPTIONS:\n", "line 1: the options header is not JSON (column 12: expected a value)"},
      {"// OPTIONS: [\"plugin\"]\n", "line 1: the options header must be a JSON object"},
      {"// OPTIONS: {\"plugn\": true}\n",
       "line 1: option \"plugn\" is not one this suite takes (it takes imports, name, plugin)"},
      {"// OPTIONS: {\"plugin\": true, \"plugin\": false}\n",
       "line 1: option \"plugin\" is given twice"},
      {"// OPTIONS: {\"plugin\": \"yes\"}\n", "line 1: option \"plugin\" must be true or false"},
      {"// OPTIONS: {\"name\": null}\n", "line 1: option \"name\" must be a string"},
      {"// OPTIONS: {\"imports\": [\"a\", 1]}\n",
       "line 1: option \"imports\" must be a list of strings"},
      {"let a;\n// OPTIONS: {}\n", "line 2: the options header must be the case's first line"},
      {"// OPTIONS: {}\n// OPTIONS: {}\n",
       "line 2: the options header must be the case's first line"},
      {"// --- a.ts\nx\n// ---\ny\n", "line 3: a file marker needs a path: \"// --- <path>\""},
      {"// --- a.ts\nx\n// ---   \n", "line 3: a file marker needs a path: \"// --- <path>\""},
      {"// --- a.ts\n\n// --- b.ts\n// --- a.ts\n",
       "line 4: the file a.ts is given twice (first on line 1)"},
      {"// --- ../a.ts\n",
       "line 1: the file path \"../a.ts\" must be relative, without \".\", \"..\" or empty parts"},
      {"// --- /a.ts\n",
       "line 1: the file path \"/a.ts\" must be relative, without \".\", \"..\" or empty parts"},
      {"// --- lib//a.ts\n",
       "line 1: the file path \"lib//a.ts\" must be relative, without \".\", \"..\" or empty "
       "parts"},
      {"// OPTIONS: {}\n\nlet a;\n// --- a.ts\n",
       "line 3: text before the first file marker belongs to no file"},
      {"// a note\n/* not one */\n// --- a.ts\n",
       "line 2: text before the first file marker belongs to no file"},
      {"// --- a.ts\n// OPTIONS: {}\n", "line 2: the options header must be the case's first line"},
  };
  const Suite suite = splitting_suite();
  for (const Row& row : rows) {
    auto split = split_case(row.text, "c.ts", suite);
    // Stops the test if a row is accepted after all, since error() may be read only when there is
    // no value.
    ASSERT_FALSE(split) << row.text;
    EXPECT_EQ(split.error(), row.error) << row.text;
  }

  // A suite of single files takes no marker, and a suite without options no header.
  Suite single = suite;
  // Both restrictions are set on a copy, so each check below meets just one of them: a marker in a
  // single-file suite, then an option where none is declared.
  single.multi_file = false;
  single.options.clear();
  EXPECT_EQ(split_case("x\n// --- a.ts\n", "c.ts", single).error(),
            "line 2: this suite takes one file a case, but a file marker splits it");
  EXPECT_EQ(split_case("// OPTIONS: {\"plugin\": true}\n", "c.ts", single).error(),
            "line 1: option \"plugin\" is not one this suite takes (it takes none)");
  // An empty object names no option, so even a suite without options accepts it.
  EXPECT_TRUE(split_case("// OPTIONS: {}\nx\n", "c.ts", single));
}

// A suite in a scratch folder whose cases produce what `outputs` says.
class GoldenRunner : public ::testing::Test {
 protected:
  // Process id and test name together keep tests running side by side out of each other's folders.
  // Clearing the folder first removes what a run that ended before TearDown left behind under the
  // same name.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kuv_golden_runner_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The runner looks up outputs_ at the time of the call, so a test can change a case's outputs
    // between two checks without rebuilding the suite. A name with no entry yields empty outputs.
    // Capturing this is sound because suite_ lives inside the same fixture.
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
  // Maps a case name to its outputs, each keyed by the extension of the file it is compared with.
  // Set the entry before checking the case.
  std::map<std::string, Outputs> outputs_;
};

// The JSON output has no final line break but its file does: JSON is put into the tree layout
// before comparing, and that adds the break. The .err text is compared as it stands. fail_bad
// passes because its name announces the failure.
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

// EXPECT_NONFATAL_FAILURE wants exactly one failure containing the given text, so each step is
// arranged to have a single thing wrong. The files written in earlier steps stay in the folder and
// are used again.
TEST_F(GoldenRunner, ReportsEachKindOfMismatch) {
  write("a.ts", "x");
  write("a.json", "{\"type\":\"Ident\",\"value\":\"x\"}\n");
  outputs_["a"] = {{".json", R"({"type":"Ident","value":"y"})"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "a", false), "+{\"type\":\"Ident\",\"value\":\"y\"}");

  // The value now agrees with a.json, but the blank after the comma makes the output non-compact,
  // and that alone fails the case.
  outputs_["a"] = {{".json", R"({"type":"Ident", "value":"x"})"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "a", false), "is not compact JSON");

  write("b.ts", "x");
  outputs_["b"] = {{".json", "{}"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "b", false), "b.json is missing");

  // Supplying b.json settles the previous complaint, which leaves the stale b.err as the only
  // failure.
  write("b.json", "{}\n");
  write("b.err", "recorded: stale\n");
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "b", false),
                          "b.err exists, but the case produces no .err output");

  // The JSON matches a.json again, so the undeclared .kt output is the only thing left to report.
  outputs_["a"] = {{".json", R"({"type":"Ident","value":"x"})"}, {".kt", "x"}};
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "a", false), "undeclared kind .kt");
}

// The suite counts a case as failing when it has .err output, and the fail_ prefix must agree with
// that in both directions. The recorded files match the outputs here, so only the name can be at
// fault.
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
  // Compares without updating, to prove that what an update writes is accepted by the next plain
  // check.
  check_case(suite_, "c", false);
}

// A file counts as used when its name is that of a case and its extension is the input's or a
// declared kind's. a.err therefore passes although no output was set for the case, a.kt does not,
// and subfolders are not searched.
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
  // Removes two of the three unused files so that check_folder raises the single failure the macro
  // below allows.
  fs::remove(dir_ / "a.kt");
  fs::remove(dir_ / "notes.txt");
  EXPECT_NONFATAL_FAILURE(check_folder(suite_), "gone.json is used by no case");
}

// Follows one case file from its text to the Case the runner receives: options read, files split,
// and the case run once.
TEST_F(GoldenRunner, GivesTheSuiteTheFilesAndOptionsAndNamesAMalformedCase) {
  suite_.options = {{"plugin", OptionType::Bool}};
  suite_.multi_file = true;
  std::vector<Case> seen;
  // Replaces the fixture's runner with one that also records each case. It holds seen by
  // reference, so the suite must not run cases after this test body ends.
  suite_.run = [&](const Case& c) {
    seen.push_back(c);
    return outputs_[c.name];
  };
  write("pair.ts", "// OPTIONS: {\"plugin\": true}\n// --- a.ts\nx\n// --- b/c.ts\ny\n");
  outputs_["pair"] = {{".json", "{}"}};
  write("pair.json", "{}\n");
  check_case(suite_, "pair", false);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].options.flag("plugin"));
  ASSERT_EQ(seen[0].files.size(), 2u);
  EXPECT_EQ(seen[0].files[1].path, "b/c.ts");
  EXPECT_EQ(seen[0].files[1].text, "y\n");
  // The first file's text is the case's input, for suites that read one text.
  EXPECT_EQ(seen[0].input, "x\n");
  check_folder(suite_);

  // A malformed case fails without running, naming itself and the line.
  write("broken.ts", "// --- a.ts\n// --- a.ts\n");
  EXPECT_NONFATAL_FAILURE(check_case(suite_, "broken", false),
                          "case broken, line 2: the file a.ts is given twice (first on line 1)");
  // Still one entry, from the earlier case: the malformed one was rejected before the runner was
  // called.
  EXPECT_EQ(seen.size(), 1u);
}

// The cases come from names and not from input files, so built.ts belongs to nothing and is listed
// as unused, while built.json is still compared as usual.
TEST_F(GoldenRunner, CasesBuiltInCodeHaveNoInputFiles) {
  suite_.input_ext = "";
  suite_.names = {"built"};
  suite_.negative = {};
  outputs_["built"] = {{".json", "[]"}};
  write("built.json", "[]\n");
  write("built.ts", "stray input");
  check_case(suite_, "built", false);
  EXPECT_EQ(unused_files(suite_), (std::vector<std::string>{"built.ts"}));

  // A folder without cases must fail, or a suite that lost them all would pass unnoticed. Both
  // files are removed first, because an unused file would add a second failure.
  suite_.names = {};
  fs::remove(dir_ / "built.json");
  fs::remove(dir_ / "built.ts");
  EXPECT_NONFATAL_FAILURE(check_folder(suite_), "no golden cases");
}

}  // namespace
}  // namespace kuv_test::golden
