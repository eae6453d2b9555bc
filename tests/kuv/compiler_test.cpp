#include "kuv/compiler.hpp"

#include <gtest/gtest.h>

#include "kuv/util/diagnostics.hpp"

namespace {

using kuv_common::DiagnosticHandler;
using kuv_common::FileName;
using kuv_common::HygieneGlobals;

struct Parsed {
  kuv::Result<kuv_ast::Module> module;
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
    std::optional<kuv::Result<kuv_ast::Module>> direct;
    auto captured = kuv::util::run_with_diagnostics(
        compiler.source_registry(), kuv::util::HandlerOpts{kuv::util::ColorChoice::Never, false},
        [&](DiagnosticHandler& handler) -> kuv::Result<int> {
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

}  // namespace
