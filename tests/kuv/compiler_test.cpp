#include "kuv/compiler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kuv/util/diagnostics.hpp"
#include "scratch_dir.hpp"

namespace {

using kuv_common::DiagnosticHandler;
using kuv_common::FileName;
using kuv_common::HygieneGlobals;

struct Parsed {
  kuv_common::Result<kuv_ast::Module> module;
  std::string reports;  // "" when nothing was emitted
};

class CompilerParse : public ::testing::Test {
 protected:
  kuv::Compiler compiler{kuv_common::SourceRegistry::create()};

  kuv_common::SourceFile add(std::string_view text) {
    return *compiler.source_registry()->add_file(FileName::anon(), text);
  }

  // Parses under a plain capture; `reports` holds what was rendered.
  Parsed parse(const kuv_common::SourceFile& file, kuv_common::CommentStore* comments = nullptr,
               kuv_parser::TypeScriptFlags flags = {}) {
    std::optional<kuv_common::Result<kuv_ast::Module>> direct;
    auto captured = kuv::util::run_with_diagnostics(
        compiler.source_registry(), kuv::util::HandlerOpts{kuv::util::ColorChoice::Never, false},
        [&](DiagnosticHandler& handler) -> kuv_common::Result<int> {
          direct = compiler.parse(*file, handler, comments, flags);
          return 0;
        });
    return {std::move(*direct), captured ? "" : captured.error().message()};
  }
};

TEST_F(CompilerParse, ValidSourceGivesTheModule) {
  HygieneGlobals* before = HygieneGlobals::installed();
  auto file = add("const a: number = 1;\nlet b = a;");
  auto parsed = parse(file);
  ASSERT_TRUE(parsed.module) << parsed.reports;
  EXPECT_EQ(parsed.reports, "");
  EXPECT_EQ(parsed.module->body.size(), 2u);
  EXPECT_FALSE(parsed.module->package.has_value());
  EXPECT_EQ(HygieneGlobals::installed(), before);
}

TEST_F(CompilerParse, ErrorChains) {
  struct Case {
    std::string_view source;
    std::vector<std::string_view> chain;  // after the rendered reports
    size_t reports;
  } cases[] = {
      {"f(a", {"Syntax Error"}, 1},
      {"const r = /a/gg;",
       {"error was recoverable, but proceeding would result in wrong codegen", "Syntax Error"},
       1},
      {"const r = /a/gg;\nconst s = /b/yy;",
       {"error was recoverable, but proceeding would result in wrong codegen", "Syntax Error"},
       2},
      // Recoverable errors are emitted before the fatal one, which decides
      // the chain.
      {"const r = /a/gg;\nf(a", {"Syntax Error"}, 2},
  };
  HygieneGlobals* before = HygieneGlobals::installed();
  for (const auto& c : cases) {
    auto parsed = parse(add(c.source));
    ASSERT_FALSE(parsed.module) << c.source;
    auto chain = parsed.module.error().chain();
    EXPECT_EQ(std::vector<std::string_view>(chain.begin(), chain.end()), c.chain) << c.source;
    size_t count = 0;
    for (size_t pos = 0; (pos = parsed.reports.find("error: ", pos)) != std::string::npos; ++pos)
      ++count;
    EXPECT_EQ(count, c.reports) << parsed.reports;
    EXPECT_EQ(HygieneGlobals::installed(), before) << c.source;
  }
  // The reports come in the order the errors were found.
  auto mixed = parse(add("const r = /a/gg;\nf(a"));
  EXPECT_LT(mixed.reports.find("<anon>:1:"), mixed.reports.find("<anon>:2:")) << mixed.reports;
}

TEST_F(CompilerParse, CommentsGoToTheSinkOnlyWhenAsked) {
  auto without = add("// note\nlet a = 1;");
  ASSERT_TRUE(parse(without).module);
  EXPECT_FALSE(compiler.comments().has_leading(without->pos_at(8)));

  auto with = add("// note\nlet a = 1;");
  ASSERT_TRUE(parse(with, &compiler.comments()).module);
  auto comments = compiler.comments().get_leading(with->pos_at(8));
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].text.view(), " note");
}

TEST_F(CompilerParse, ARequestReleasesItsFilesAndCommentsWhenItEnds) {
  const auto& registry = compiler.source_registry();
  auto outside = add("let kept = 1;");
  kuv_common::BytePosition start;
  {
    kuv::RequestFiles files(compiler);
    auto file =
        files.add_file(FileName::real("a.kuv"), kuv_common::SharedStr("// note\nlet a = 1;"));
    ASSERT_TRUE(file.has_value());
    start = (*file)->start_pos();
    ASSERT_TRUE(parse(*file, &compiler.comments()).module);
    EXPECT_TRUE(compiler.comments().has_leading((*file)->pos_at(8)));
    EXPECT_EQ(registry->lookup_file((*file)->pos_at(3)), *file);
    // A failed registration is not held.
    EXPECT_FALSE(files.load_file("/nonexistent/file.kuv").has_value());
  }
  EXPECT_EQ(compiler.comments().position_count(), 0u);
  EXPECT_EQ(registry->files(), (std::vector<kuv_common::SourceFile>{outside}));
  // The next request gets the same positions, and none of the comments.
  kuv::RequestFiles next(compiler);
  auto again = next.add_file(FileName::real("b.kuv"), kuv_common::SharedStr("let b = 2;"));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->start_pos(), start);
  EXPECT_FALSE(compiler.comments().has_leading((*again)->pos_at(8)));
}

TEST_F(CompilerParse, ConcurrentParsesOnOneInstance) {
  std::vector<std::thread> threads;
  std::vector<std::string> reports(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k) {
        auto parsed = parse(add("let v" + std::to_string(i) + " = 1 2;"));
        if (!parsed.module) reports[i] += parsed.reports;
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    size_t own = 0, pos = 0;
    while ((pos = reports[i].find("let v", pos)) != std::string::npos) {
      EXPECT_EQ(reports[i].compare(pos, 6, "let v" + std::to_string(i)), 0);
      ++own;
      ++pos;
    }
    EXPECT_EQ(own, 20u);
  }
}

// What a bundle loader asks of the compiler for each module: the module
// `parse` gives with the flags of a Kotlin request, or the one it already has.
TEST_F(CompilerParse, InputModulesParseAsAKotlinRequestParses) {
  kuv_parser::TypeScriptFlags kotlin_flags;
  kotlin_flags.decorators = true;
  auto run = [&](const kuv_common::SourceFile& file, std::optional<kuv_ast::Module> given) {
    std::optional<kuv_common::Result<kuv_ast::Module>> direct;
    auto captured = kuv::util::run_with_diagnostics(
        compiler.source_registry(), kuv::util::HandlerOpts{kuv::util::ColorChoice::Never, false},
        [&](DiagnosticHandler& handler) -> kuv_common::Result<int> {
          direct = compiler.parse_kuv_as_input(*file, std::move(given), handler, nullptr);
          return 0;
        });
    return Parsed{std::move(*direct), captured ? "" : captured.error().message()};
  };
  HygieneGlobals* before = HygieneGlobals::installed();

  // One file parsed both ways gives the same tree, spans included. The
  // decorated source needs the Kotlin flags: plain flags refuse it.
  const std::string_view decorated =
      "@Component class A { @Prop x: number = 1 }\nexport const b = A;";
  EXPECT_FALSE(parse(add(decorated)).module);
  for (std::string_view source : {decorated, std::string_view("import {} from 'a';\nlet c = 1;")}) {
    auto file = add(source);
    auto expected = parse(file, nullptr, kotlin_flags);
    ASSERT_TRUE(expected.module) << expected.reports;
    auto got = run(file, std::nullopt);
    ASSERT_TRUE(got.module) << got.reports;
    EXPECT_EQ(got.reports, "");
    EXPECT_TRUE(*got.module == *expected.module) << source;
    EXPECT_EQ(kuv_ast::to_json(*got.module), kuv_ast::to_json(*expected.module));
    EXPECT_EQ(HygieneGlobals::installed(), before);
  }

  // A module given is handed back as it is: the file is not read (its text
  // would not even parse), and nothing is reported.
  auto broken = add("let = ;");
  auto other = parse(add("const kept = 1;"));
  ASSERT_TRUE(other.module);
  const std::string json = kuv_ast::to_json(*other.module);
  auto passed = run(broken, std::move(*other.module));
  ASSERT_TRUE(passed.module);
  EXPECT_EQ(passed.reports, "");
  EXPECT_EQ(kuv_ast::to_json(*passed.module), json);

  // Without one, syntax errors are emitted and fail as `parse` fails them.
  auto failed = run(broken, std::nullopt);
  ASSERT_FALSE(failed.module);
  EXPECT_EQ(failed.module.error().message(), "Syntax Error");
  EXPECT_NE(failed.reports.find("error: "), std::string::npos) << failed.reports;
  EXPECT_EQ(failed.reports, parse(broken, nullptr, kotlin_flags).reports);
  auto recoverable = run(add("const r = /a/gg;"), std::nullopt);
  ASSERT_FALSE(recoverable.module);
  EXPECT_EQ(recoverable.module.error().message(),
            "error was recoverable, but proceeding would result in wrong codegen");
  EXPECT_EQ(HygieneGlobals::installed(), before);
}

class RequestFilesTest : public kuv_test::ScratchDir {
 protected:
  kuv::Compiler compiler{kuv_common::SourceRegistry::create()};
};

// A bundle loads its modules on several threads into one request. Every
// file registered is kept once and released once when the request ends:
// the registry holds only what was there before, no comment filed in the
// request's ranges remains, and a later file starts where the request's
// first one did.
TEST_F(RequestFilesTest, ConcurrentLoadsAreAllKeptAndReleased) {
  constexpr int kThreads = 8, kPerThread = 60;
  const auto& registry = compiler.source_registry();
  auto outside = *registry->add_file(FileName::anon(), "let kept = 1;");
  const kuv_common::BytePosition first_free = registry->next_start();
  // Half the files come from disk, half are texts in memory.
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; i += 2) {
      std::ofstream(dir / ("m" + std::to_string(t) + "_" + std::to_string(i) + ".kuv"))
          << "// file " << t << " " << i << "\nexport const v = " << i << ";";
    }
  }
  std::vector<std::vector<kuv_common::SourceFile>> loaded(kThreads);
  std::vector<std::string> failures(kThreads);
  {
    kuv::RequestFiles files(compiler);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) {
          const std::string stem = "m" + std::to_string(t) + "_" + std::to_string(i);
          auto file =
              i % 2 == 0
                  ? files.load_file((dir / (stem + ".kuv")).string())
                  : files.add_file(
                        FileName::real(stem + ".kuv"),
                        kuv_common::SharedStr("// text\nlet x = " + std::to_string(i) + ";"));
          if (!file) {
            failures[t] += stem + ": " + file.error().message() + "\n";
            continue;
          }
          // A comment at the file's first position, as a parse with comments
          // would file it.
          compiler.comments().add_leading(
              (*file)->start_pos(), kuv_common::SourceComment{.kind = kuv_common::CommentKind::Line,
                                                              .span = {},
                                                              .text = kuv_common::SharedStr("c")});
          loaded[t].push_back(*file);
        }
        // A failed load is not kept.
        if (files.load_file((dir / "missing.kuv").string())) failures[t] += "missing loaded\n";
      });
    }
    for (auto& th : threads) th.join();
    for (const auto& f : failures) EXPECT_EQ(f, "");

    std::vector<kuv_common::SourceFile> all;
    for (const auto& v : loaded) all.insert(all.end(), v.begin(), v.end());
    ASSERT_EQ(all.size(), size_t{kThreads * kPerThread});
    EXPECT_EQ(registry->file_count(), all.size() + 1);
    // Each file owns its own range, and its positions find it.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a->start_pos() < b->start_pos(); });
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(registry->lookup_file(all[i]->start_pos()), all[i]);
      if (i > 0) {
        EXPECT_LT(all[i - 1]->end_pos(), all[i]->start_pos());
      }
    }
    EXPECT_EQ(compiler.comments().position_count(), all.size());
  }
  EXPECT_EQ(registry->files(), (std::vector<kuv_common::SourceFile>{outside}));
  EXPECT_EQ(compiler.comments().position_count(), 0u);
  EXPECT_EQ(registry->next_start(), first_free);
  for (const auto& v : loaded) {
    for (const auto& file : v) EXPECT_EQ(registry->lookup_file(file->start_pos()), nullptr);
  }
}

}  // namespace
