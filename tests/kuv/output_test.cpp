#include "kuv/output.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(OutputPaths, OutputMapAndResultNames) {
  struct Case {
    std::string_view dir, relative, extname, output, map, result;
  } cases[] = {
      {"/w/out", "pages/index.kuv", "kt", "/w/out/pages/index.kt", "/w/out/pages/index.kt.map",
       "pages/index.kt"},
      {"/w/out/", "a.kuv", "kt", "/w/out/a.kt", "/w/out/a.kt.map", "a.kt"},
      // An empty extension drops the source's; the map gets two dots.
      {"/w/out", "index.kuv", "", "/w/out/index", "/w/out/index..map", "index"},
      // An empty directory leaves the path relative to the working directory.
      {"", "a/b.kuv", "kt", "a/b.kt", "a/b.kt.map", "a/b.kt"},
      // What the path functions answer for the paths a request refuses.
      {"/w/out", "../lib/x.kuv", "kt", "/w/out/../lib/x.kt", "/w/out/../lib/x.kt.map",
       "../lib/x.kt"},
      {"/w/out", "", "kt", "/w/out.kt", "/w/out.kt.map", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kuv::output_path(c.dir, c.relative, c.extname), c.output) << c.relative;
    EXPECT_EQ(kuv::map_path(c.dir, c.relative, c.extname), c.map) << c.relative;
    EXPECT_EQ(kuv::result_name(c.relative, c.extname), c.result) << c.relative;
  }
}

TEST(OutputPaths, PathsThatLeaveTheOutputDirectoryAreRefused) {
  // Result names too: an extension holding "/.." climbs out from the name.
  for (std::string_view relative : {"..", "../lib/x.kuv", "../../x.kuv", "", "a./../../x",
                                    "p/a.kt/../../../x", "./.", "a/.."}) {
    auto checked = kuv::check_inside_out_dir(relative);
    ASSERT_FALSE(checked) << relative;
    EXPECT_EQ(checked.error().render(), "output path escapes outDir: " + std::string(relative));
  }
  for (std::string_view relative :
       {"a.kuv", "..a/b.kuv", "a/../b.kuv", "p/x.kuv", "a./../x", "a.kt/b", "a..."}) {
    EXPECT_TRUE(kuv::check_inside_out_dir(relative)) << relative;
  }
}

TEST(KuvResult, JsonIsCompactAndEscaped) {
  EXPECT_EQ((kuv::KuvResult{"pages/index.kt", {}}).to_json(),
            R"({"filename":"pages/index.kt","deps":[]})");
  EXPECT_EQ((kuv::KuvResult{"a\"b\\c\x01\n\xc3\xa9.kt", {"x", "y"}}).to_json(),
            "{\"filename\":\"a\\\"b\\\\c\\u0001\\n\xc3\xa9.kt\",\"deps\":[\"x\",\"y\"]}");
}

TEST(KuvSourceMapConfig, NamesSourcesAndContent) {
  kuv::KuvSourceMapConfig config;
  const auto real = kuv_common::FileName::real("/abs/src/a.kuv");
  EXPECT_EQ(config.file_name_to_source(real), "/abs/src/a.kuv");
  config.source_file_name = "src/a.kuv";
  config.output_path = "/abs";
  EXPECT_EQ(config.file_name_to_source(real), "src/a.kuv");
  EXPECT_FALSE(config.inline_sources_content(real));
  config.inline_sources = true;
  EXPECT_TRUE(config.inline_sources_content(real));
  EXPECT_EQ(config.name_for_bytepos(kuv_common::BytePosition(7)), std::nullopt);
  config.names.insert(kuv_common::BytePosition(7), kuv_common::InternedStr("price"));
  config.names.seal();
  EXPECT_EQ(config.name_for_bytepos(kuv_common::BytePosition(7)), "price");
  EXPECT_EQ(config.name_for_bytepos(kuv_common::BytePosition(8)), std::nullopt);
}

// Without a fixed name, a file on disk is named from the base directory when
// there is one; any other source keeps its display name.
TEST(KuvSourceMapConfig, SourcesRelativeToTheBaseDirectory) {
  struct Case {
    std::optional<std::string> base;
    kuv_common::FileName name;
    std::string_view source;
  } cases[] = {
      {"/abs", kuv_common::FileName::real("/abs/src/a.kuv"), "src/a.kuv"},
      {"/abs/src", kuv_common::FileName::real("/abs/lib/b.kuv"), "../lib/b.kuv"},
      {"", kuv_common::FileName::real("rel/c.kuv"), "rel/c.kuv"},
      // No way down from a base that climbs first: the path as given.
      {"../up", kuv_common::FileName::real("/abs/d.kuv"), "/abs/d.kuv"},
      {std::nullopt, kuv_common::FileName::real("/abs/e.kuv"), "/abs/e.kuv"},
      {"/abs", kuv_common::FileName::custom("/abs/f.kuv"), "/abs/f.kuv"},
      {"/abs", kuv_common::FileName::anon(), "<anon>"},
  };
  for (const auto& c : cases) {
    kuv::KuvSourceMapConfig config;
    config.output_path = c.base;
    EXPECT_EQ(config.file_name_to_source(c.name), c.source) << c.name.text();
  }
}

using EmitOutput = kuv_test::ScratchDir;

TEST_F(EmitOutput, CreatesDirectoriesAndWritesCodeAndMap) {
  const std::string code = (dir / "out/pages/index.kt").string();
  const std::string map = (dir / "map/pages/index.kt.map").string();
  kuv::TransformOutput output{"val a = 1\n", "{\"version\":3}", {}};
  auto result = kuv::emit_output("pages/index.kt", output, code, map);
  ASSERT_TRUE(result) << result.error().render();
  EXPECT_EQ(*result, (kuv::KuvResult{"pages/index.kt", {}}));
  EXPECT_EQ(read(code), "val a = 1\n");
  EXPECT_EQ(read(map), "{\"version\":3}");
}

// Folders are made whenever they are missing at write time, whatever an
// earlier write into the same place found: a folder removed between two
// requests is made again.
TEST_F(EmitOutput, MakesMissingFoldersOnEveryWrite) {
  const std::string code = (dir / "out/deep/er/a.kt").string();
  const std::string map = (dir / "map/deep/a.kt.map").string();
  const struct {
    const char* what;
    void (*before)(const fs::path& at);
  } steps[] = {
      {"a first build makes every folder", [](const fs::path&) {}},
      {"a rebuild writes into the folders that exist", [](const fs::path&) {}},
      {"folders removed since are made again",
       [](const fs::path& at) {
         fs::remove_all(at / "out/deep/er");
         fs::remove_all(at / "map");
       }},
      {"a folder removed above the file's is made again too",
       [](const fs::path& at) { fs::remove_all(at / "out"); }},
  };
  int round = 0;
  for (const auto& step : steps) {
    step.before(dir);
    const std::string text = "val a = " + std::to_string(++round) + "\n";
    auto result = kuv::emit_output("deep/er/a.kt", kuv::TransformOutput{text, "{}", {}}, code, map);
    ASSERT_TRUE(result) << step.what << ": " << result.error().render();
    EXPECT_EQ(read(code), text) << step.what;
    EXPECT_EQ(read(map), "{}") << step.what;
  }
}

// A temporary's name carries the id of the process that writes it, also in
// a child made by fork after the parent wrote: two processes never race
// for one name.
TEST_F(EmitOutput, TemporaryNamesCarryTheWritingProcesssId) {
  const auto named_by = [](const kuv::StagedFile& staged, pid_t pid) {
    const std::string part = "." + std::to_string(pid) + ".";
    return staged.temporary().find(part) != std::string::npos;
  };
  auto parents = kuv::StagedFile::write((dir / "a.kt").string(), "x");
  ASSERT_TRUE(parents) << parents.error().render();
  EXPECT_TRUE(named_by(*parents, ::getpid())) << parents->temporary();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto childs = kuv::StagedFile::write((dir / "b.kt").string(), "y");
    ::_exit(childs && named_by(*childs, ::getpid()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's temporary name";
}

TEST_F(EmitOutput, OverwritesAnExistingFileAndWritesNoMapWithoutAPath) {
  const std::string code = (dir / "a.kt").string();
  std::ofstream(code) << "an older and longer text\n";
  auto result =
      kuv::emit_output("a.kt", kuv::TransformOutput{"new\n", std::nullopt, {}}, code, std::nullopt);
  ASSERT_TRUE(result);
  EXPECT_EQ(read(code), "new\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(EmitOutput, FileSystemFailuresCarryTheSystemsDescription) {
  std::ofstream(dir / "file") << "x";
  // The parent is a file: the directory cannot be made.
  auto blocked = kuv::emit_output("a.kt", kuv::TransformOutput{"x", std::nullopt, {}},
                                  (dir / "file/sub/a.kt").string(), std::nullopt);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().render(), "Not a directory (os error 20)");

  // The code file is complete, then the map's directory fails: neither is
  // put in place, and the code's temporary file is gone.
  const std::string code = (dir / "ok.kt").string();
  auto half = kuv::emit_output("ok.kt", kuv::TransformOutput{"x", "{}", {}}, code,
                               (dir / "file/ok.kt.map").string());
  ASSERT_FALSE(half);
  EXPECT_EQ(half.error().render(), "Not a directory (os error 20)");
  EXPECT_FALSE(fs::exists(code));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(EmitOutput, APathWithoutAParentIsAnOrdinaryError) {
  for (std::string_view path : {"", "/"}) {
    auto result =
        kuv::emit_output("", kuv::TransformOutput{"x", std::nullopt, {}}, path, std::nullopt);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().render(), "Parent should be available");
  }
}

// Every entry under `dir`, relative to it, sorted: files, links and folders.
std::vector<std::string> entries_under(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    out.push_back(fs::relative(entry.path(), dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

mode_t mode_of(const fs::path& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(EmitOutput, ALinkAtTheDestinationIsReplacedAndItsTargetUntouched) {
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "elsewhere");
  std::ofstream(dir / "elsewhere/target.kt") << "not ours\n";
  fs::create_symlink(dir / "elsewhere/target.kt", dir / "out/a.kt");
  // A link to nothing: following it would make a file outside the folder.
  fs::create_symlink(dir / "elsewhere/none.kt.map", dir / "out/a.kt.map");
  auto result = kuv::emit_output("a.kt", kuv::TransformOutput{"val a = 1\n", "{}", {}},
                                 (dir / "out/a.kt").string(), (dir / "out/a.kt.map").string());
  ASSERT_TRUE(result) << result.error().render();
  EXPECT_EQ(read(dir / "elsewhere/target.kt"), "not ours\n");
  EXPECT_FALSE(fs::exists(dir / "elsewhere/none.kt.map"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out/a.kt")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out/a.kt.map")));
  EXPECT_EQ(read(dir / "out/a.kt"), "val a = 1\n");
  EXPECT_EQ(read(dir / "out/a.kt.map"), "{}");
}

// The folders a request names are its own, links and all; below them the
// path comes from the source, and a link there must not carry the write
// (or its temporary) out of the folder.
TEST_F(EmitOutput, ALinkBelowTheFolderThatLeadsOutOfItRefusesTheWrite) {
  fs::create_directories(dir / "out/inside");
  fs::create_directories(dir / "map");
  fs::create_directories(dir / "elsewhere/deeper");
  fs::create_symlink("../elsewhere", dir / "out/up");          // relative, out
  fs::create_symlink(dir / "elsewhere", dir / "out/absolute");  // absolute
  fs::create_symlink("inside", dir / "out/stays");              // stays inside
  fs::create_symlink("../elsewhere", dir / "map/up");
  const kuv::TransformOutput output{"val a = 1\n", "{}", {}};
  struct Case {
    std::string code_below, map_below, message;
  } refused[] = {
      {"up/a.kt", "a.kt.map", "output path escapes outDir: up/a.kt"},
      {"up/deeper/a.kt", "a.kt.map", "output path escapes outDir: up/deeper/a.kt"},
      {"up/new/a.kt", "a.kt.map", "output path escapes outDir: up/new/a.kt"},
      {"absolute/a.kt", "a.kt.map", "output path escapes outDir: absolute/a.kt"},
      // The map's folder is checked before anything of the code is made.
      {"new/a.kt", "up/a.kt.map", "output path escapes outDir: up/a.kt.map"},
  };
  for (const Case& c : refused) {
    auto result = kuv::emit_output("a.kt", output, kuv::Destination((dir / "out").string(), c.code_below),
                                   kuv::Destination((dir / "map").string(), c.map_below));
    ASSERT_FALSE(result) << c.code_below;
    EXPECT_EQ(result.error().render(), c.message);
  }
  EXPECT_EQ(entries_under(dir / "elsewhere"), std::vector<std::string>{"deeper"});
  std::vector<std::string> out;  // the names in out/, links not followed
  for (const auto& entry : fs::directory_iterator(dir / "out")) {
    out.push_back(entry.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{"absolute", "inside", "stays", "up"}));
  EXPECT_TRUE(fs::is_empty(dir / "out/inside"));

  // A link that stays inside is followed, and missing folders are made.
  ASSERT_TRUE(kuv::emit_output("a.kt", output, kuv::Destination((dir / "out").string(), "stays/a.kt"),
                               kuv::Destination((dir / "map").string(), "x/y/a.kt.map")));
  EXPECT_EQ(read(dir / "out/inside/a.kt"), "val a = 1\n");
  EXPECT_EQ(read(dir / "map/x/y/a.kt.map"), "{}");
}

TEST_F(EmitOutput, AnExistingFileKeepsItsModeAndANewFileGetsTheUmasks) {
  const mode_t umask = ::umask(022);
  ::umask(umask);
  std::ofstream(dir / "kept.kt") << "old";
  fs::permissions(dir / "kept.kt", static_cast<fs::perms>(0751));
  for (const char* name : {"kept.kt", "new.kt"}) {
    auto result = kuv::emit_output(name, kuv::TransformOutput{"new", std::nullopt, {}},
                                   (dir / name).string(), std::nullopt);
    ASSERT_TRUE(result) << name << ": " << result.error().render();
    EXPECT_EQ(read(dir / name), "new") << name;
  }
  EXPECT_EQ(mode_of(dir / "kept.kt"), 0751u);
  EXPECT_EQ(mode_of(dir / "new.kt"), 0666u & ~umask);
}

// The gate's view when it is asked: whether the destinations still held
// their old texts and how many temporary files stood beside them.
fs::path g_gate_dir;
bool g_gate_answer = true;
std::vector<std::string> g_gate_saw;

bool recording_gate() {
  g_gate_saw = {kuv_test::read_text(g_gate_dir / "out/a.kt"),
                kuv_test::read_text(g_gate_dir / "map/a.kt.map")};
  for (const char* sub : {"out", "map"}) {
    for (const auto& entry : fs::directory_iterator(g_gate_dir / sub)) {
      if (entry.path().extension() == ".tmp") g_gate_saw.push_back(sub);
    }
  }
  return g_gate_answer;
}

TEST_F(EmitOutput, FailuresAndARefusingGateLeaveBothDestinationsAndNoTemporaries) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> arrange;
    std::string code_path, map_path;  // under the case's folder
    std::string message;
  } cases[] = {
      {"the map's folder cannot be made", [](const fs::path&) {}, "out/a.kt", "file/a.kt.map",
       "Not a directory (os error 20)"},
      {"the map's destination is a folder",
       [](const fs::path& at) { fs::create_directories(at / "map/b.kt.map"); }, "out/a.kt",
       "map/b.kt.map", "Is a directory (os error 21)"},
      {"the code's destination is a folder",
       [](const fs::path& at) { fs::create_directories(at / "out/b.kt"); }, "out/b.kt",
       "map/a.kt.map", "Is a directory (os error 21)"},
      {"the gate says no", [](const fs::path&) { g_gate_answer = false; }, "out/a.kt",
       "map/a.kt.map", "cancelled before the outputs were replaced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path at = dir / c.name;
    fs::create_directories(at / "out");
    fs::create_directories(at / "map");
    std::ofstream(at / "out/a.kt") << "old code";
    std::ofstream(at / "map/a.kt.map") << "old map";
    std::ofstream(at / "file") << "x";
    g_gate_dir = at;
    g_gate_answer = true;
    c.arrange(at);
    const auto before = entries_under(at);
    auto result =
        kuv::emit_output("a.kt", kuv::TransformOutput{"new code", "new map", {}},
                         (at / c.code_path).string(), (at / c.map_path).string(), recording_gate);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().render(), c.message);
    EXPECT_EQ(read(at / "out/a.kt"), "old code");
    EXPECT_EQ(read(at / "map/a.kt.map"), "old map");
    EXPECT_EQ(entries_under(at), before);
  }
}

TEST_F(EmitOutput, AWriteFailureLeavesTheDestinationAndNoTemporary) {
  std::ofstream(dir / "a.kt") << "old";
  // Files may grow to 4 bytes: the write past them fails with EFBIG (the
  // signal that would end the process is ignored meanwhile).
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = kuv::emit_output("a.kt", kuv::TransformOutput{"0123456789", std::nullopt, {}},
                                 (dir / "a.kt").string(), std::nullopt);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().render(), "File too large (os error 27)");
  EXPECT_EQ(read(dir / "a.kt"), "old");
  EXPECT_EQ(entries_under(dir), std::vector<std::string>{"a.kt"});
}

TEST_F(EmitOutput, TheGateIsAskedWithBothFilesCompleteAndNeitherReplaced) {
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "map");
  std::ofstream(dir / "out/a.kt") << "old code";
  std::ofstream(dir / "map/a.kt.map") << "old map";
  g_gate_dir = dir;
  g_gate_answer = true;
  auto result = kuv::emit_output("a.kt", kuv::TransformOutput{"new code", "new map", {}},
                                 (dir / "out/a.kt").string(), (dir / "map/a.kt.map").string(),
                                 recording_gate);
  ASSERT_TRUE(result) << result.error().render();
  EXPECT_EQ(g_gate_saw, (std::vector<std::string>{"old code", "old map", "out", "map"}));
  EXPECT_EQ(read(dir / "out/a.kt"), "new code");
  EXPECT_EQ(read(dir / "map/a.kt.map"), "new map");
  EXPECT_EQ(entries_under(dir),
            (std::vector<std::string>{"map", "map/a.kt.map", "out", "out/a.kt"}));
}

TEST_F(EmitOutput, ThreadsWritingOnePathLeaveOneWholeOutput) {
  // Texts long enough to take several writes each.
  std::vector<std::string> texts;
  for (char c = 'a'; c < 'a' + 8; ++c) texts.emplace_back(1 << 20, c);
  const std::string path = (dir / "a.kt").string();
  std::ofstream(path) << texts[0];
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (const auto& text : texts) {
    threads.emplace_back([&, text] {
      for (int i = 0; i < 20; ++i) {
        if (!kuv::emit_output("a.kt", kuv::TransformOutput{text, std::nullopt, {}}, path,
                              std::nullopt)) {
          ++failures;
        }
      }
    });
  }
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(read(path));
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  seen.insert(read(path));
  for (const auto& text : seen) {
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), text) != texts.end())
        << text.size() << " bytes, not one output";
  }
  EXPECT_EQ(entries_under(dir), std::vector<std::string>{"a.kt"});
}


// The files of this process's open descriptors that lie under `dir`, a
// replaced one read as its former path with " (deleted)".
std::vector<std::string> open_files_under(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec && target.string().starts_with(dir.string() + "/")) out.push_back(target.string());
  }
  return out;
}

// What a request replaces is let go of in the background; once that has
// settled, no output the request touched is held open, whichever way it
// ended: replacing a file or a link, writing a new file, or failing
// before its renames.
TEST_F(EmitOutput, NothingStaysOpenOnceReplacedOutputsSettle) {
  struct Case {
    const char* name;
    void (*arrange)(const fs::path& at);
    bool (*gate)();
    bool succeeds;
  } cases[] = {
      {"files replaced",
       [](const fs::path& at) {
         std::ofstream(at / "out/a.kt") << "old code";
         std::ofstream(at / "map/a.kt.map") << "old map";
       },
       nullptr, true},
      {"a link replaced",
       [](const fs::path& at) { fs::create_symlink(at / "none", at / "out/a.kt"); }, nullptr,
       true},
      {"new files", [](const fs::path&) {}, nullptr, true},
      {"the gate says no",
       [](const fs::path& at) { std::ofstream(at / "out/a.kt") << "old code"; },
       [] { return false; }, false},
      {"the map's destination is a folder",
       [](const fs::path& at) {
         std::ofstream(at / "out/a.kt") << "old code";
         fs::create_directories(at / "map/a.kt.map");
       },
       nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path at = dir / c.name;
    fs::create_directories(at / "out");
    fs::create_directories(at / "map");
    c.arrange(at);
    // Several rounds: from the second on, every destination exists.
    for (int round = 0; round < 3; ++round) {
      auto result = kuv::emit_output("a.kt", kuv::TransformOutput{"new code", "new map", {}},
                                     (at / "out/a.kt").string(), (at / "map/a.kt.map").string(),
                                     c.gate);
      ASSERT_EQ(bool(result), c.succeeds) << round;
    }
    kuv::settle_replaced_outputs();
    EXPECT_EQ(open_files_under(at), std::vector<std::string>{});
    EXPECT_EQ(read(at / "out/a.kt"), c.succeeds ? "new code" : "old code");
  }
}

// Many replacements in a row, from several threads, end the same way, and
// the space of every replaced file is given back.
TEST_F(EmitOutput, ABurstOfReplacementsLetsGoOfEveryReplacedFile) {
  const std::string text(64 << 10, 'x');
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const std::string path = (dir / ("t" + std::to_string(t) + ".kt")).string();
      for (int i = 0; i < 100; ++i) {
        if (!kuv::emit_output("a.kt", kuv::TransformOutput{text, std::nullopt, {}}, path,
                              std::nullopt)) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  kuv::settle_replaced_outputs();
  EXPECT_EQ(open_files_under(dir), std::vector<std::string>{});
}

// A child made by fork while replaced files wait in the parent replaces
// files of its own, and settles, without waiting on the parent's threads.
TEST_F(EmitOutput, AForkedChildReplacesAndSettlesOnItsOwn) {
  const std::string path = (dir / "a.kt").string();
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(kuv::emit_output("a.kt", kuv::TransformOutput{"parent", std::nullopt, {}}, path,
                                 std::nullopt));
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A hang ends the child by the alarm's signal instead of the test's.
    ::alarm(20);
    bool ok = true;
    for (int i = 0; i < 50 && ok; ++i) {
      ok = bool(kuv::emit_output("a.kt", kuv::TransformOutput{"child", std::nullopt, {}}, path,
                                 std::nullopt));
    }
    kuv::settle_replaced_outputs();
    ::_exit(ok && read(path) == "child" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  kuv::settle_replaced_outputs();
  EXPECT_EQ(open_files_under(dir), std::vector<std::string>{});
}

}  // namespace

namespace {

// A killed request leaves its temporary beside the destination; the next
// write into that folder removes it, and leaves the temporaries of live
// processes and every file that only looks like one.
TEST_F(EmitOutput, TheTemporariesOfAGoneProcessAreRemovedByTheNextWrite) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);  // its id now names no process
  const std::string gone = std::to_string(child);
  const std::string live = std::to_string(::getppid());
  const std::vector<std::string> kept = {
      ".a.kt." + live + ".3.0badf00d.tmp",    // a live process's
      ".a.kt." + gone + ".3.0badf00d.tmp~",   // not a temporary's name
      "a.kt." + gone + ".3.0badf00d.tmp",     // no leading dot
      ".a.kt." + gone + ".x.0badf00d.tmp",    // a counter that is no number
      ".a.kt." + gone + ".3.0badf00.tmp",     // a nonce of seven digits
  };
  const std::vector<std::string> removed = {
      ".a.kt." + gone + ".0.0123abcd.tmp",
      ".other.kt.map." + gone + ".17.ffffffff.tmp",  // beside another output
  };
  for (const auto& name : kept) std::ofstream(dir / name) << "x";
  for (const auto& name : removed) std::ofstream(dir / name) << "x";
  ASSERT_TRUE(kuv::emit_output("a.kt", kuv::TransformOutput{"new", std::nullopt, {}},
                               (dir / "a.kt").string(), std::nullopt));
  std::vector<std::string> expected = kept;
  expected.push_back("a.kt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries_under(dir), expected);
}

// Requests of one process writing one destination at once: whichever pair
// is put in place last is there whole, never the code of one beside the
// map of another.
TEST_F(EmitOutput, ConcurrentWritersOfOneDestinationLeaveOneWholePair) {
  const std::string code = (dir / "a.kt").string();
  const std::string map = (dir / "a.kt.map").string();
  constexpr int kWriters = 8;
  for (int round = 0; round < 150; ++round) {
    std::atomic<int> ready{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        ready.fetch_add(1);
        while (ready.load() < kWriters) {
        }
        const std::string tag = std::to_string(round) + "/" + std::to_string(w);
        EXPECT_TRUE(kuv::emit_output("a.kt", kuv::TransformOutput{"code " + tag, "map " + tag, {}},
                                     code, map));
      });
    }
    for (auto& t : writers) t.join();
    const std::string code_text = read(code);
    ASSERT_EQ("map " + code_text.substr(5), read(map)) << "round " << round;
  }
}

}  // namespace
