// The bundle loader on its own: where a file's text comes from, what a load
// answers, its failures with their rendered reports, and loads on several
// threads at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kuv/compiler.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_node_bundler/loaders.hpp"
#include "kuv_node_bundler/resolver.hpp"
#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_visit/visit.hpp"
#include "scratch_dir.hpp"

namespace {

using kuv_common::FileName;
using kuv_common::HygieneContext;

// Every identifier of a module, in walk order.
struct Idents : kuv_visit::Visit<Idents> {
  std::vector<kuv_ast::Ident> all;
  void visit_ident(const kuv_ast::Ident& ident) { all.push_back(ident); }

  std::vector<HygieneContext> contexts_of(std::string_view name) const {
    std::vector<HygieneContext> out;
    for (const auto& ident : all) {
      if (ident.sym.view() == name) out.push_back(ident.span.ctxt);
    }
    return out;
  }
};

Idents idents_of(const kuv_ast::Module& module) {
  Idents idents;
  kuv_visit::visit_with(module, idents);
  return idents;
}

class LoaderTest : public kuv_test::ScratchDir {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    auto path = dir / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
  }

  kuv::KotlinOptions options_for(const std::string& filename,
                                 std::optional<std::string> content = std::nullopt) {
    kuv::KotlinOptions options;
    options.input.root = dir.string();
    options.input.filename = filename;
    options.input.file_content = std::move(content);
    return options;
  }

  // A load as the bundler makes it: on a thread with the compiler's globals
  // installed.
  kuv::Result<kuv_bundler::LoadedModule> load(const kuv::KotlinOptions& options,
                                              const FileName& name) {
    kuv_common::HygieneScope hygiene(compiler->globals());
    kuv_node_bundler::KuvLoader loader(*compiler, *files, options);
    return loader.load(name);
  }

  kuv_common::InternScope interning;
  std::shared_ptr<kuv::Compiler> compiler = kuv::make_compiler("APP-ANDROID");
  std::optional<kuv::RequestFiles> files{std::in_place, *compiler};
};

TEST_F(LoaderTest, ParsesAFileAndResolvesItsScopes) {
  const std::string path = write("a.kuv",
                                 "let a = 1;\n"
                                 "function f(a: number): number { return a; }\n"
                                 "a;\n"
                                 "undeclared;\n"
                                 "// a comment\n");
  const size_t comments_before = compiler->comments().position_count();
  auto loaded = load(options_for(path), FileName::real(path));
  ASSERT_TRUE(loaded) << loaded.error().render();

  EXPECT_EQ(loaded->file->name(), FileName::real(path));
  EXPECT_EQ(loaded->file->text().substr(0, 10), "let a = 1;");
  ASSERT_NE(loaded->helpers, nullptr);
  EXPECT_FALSE(loaded->helpers->external());
  EXPECT_FALSE(loaded->helpers->any_used());

  // The top-level `a` twice in one context, the parameter twice in
  // another, the unresolved name in a third: the resolver ran with marks of
  // its own.
  const Idents idents = idents_of(loaded->module);
  const auto a = idents.contexts_of("a");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], a[3]);
  EXPECT_EQ(a[1], a[2]);
  EXPECT_NE(a[0], a[1]);
  const auto undeclared = idents.contexts_of("undeclared");
  ASSERT_EQ(undeclared.size(), 1u);
  const std::set<HygieneContext> distinct{a[0], a[1], undeclared[0], HygieneContext::empty()};
  EXPECT_EQ(distinct.size(), 4u);
  // Comments stay out of the compiler's store: a bundle prints none.
  EXPECT_EQ(compiler->comments().position_count(), comments_before);
}

TEST_F(LoaderTest, EachLoadHasHelperRecordAndMarksOfItsOwn) {
  const std::string path = write("a.kuv", "let a = 1;\n");
  auto first = load(options_for(path), FileName::real(path));
  auto second = load(options_for(path), FileName::real(path));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->helpers, second->helpers);
  EXPECT_NE(first->helpers->mark().mark(), second->helpers->mark().mark());
  EXPECT_NE(idents_of(first->module).contexts_of("a"), idents_of(second->module).contexts_of("a"));
}

// The entry's text comes from the options when its name is the option's
// text exactly; any other spelling of the path is read from disk.
TEST_F(LoaderTest, GivenContentStandsForTheFileOfExactlyThatName) {
  const std::string path = write("a.kuv", "let fromDisk = 1;\n");
  const std::string missing = (dir / "missing.kuv").string();
  const std::string dotted = (dir / "." / "a.kuv").string();
  struct Case {
    std::string filename_option;
    std::string loaded;
    const char* expected_name;  // the declared name; null: the load fails
  } cases[] = {
      {path, path, "fromOption"},
      {missing, missing, "fromOption"},
      {dotted, path, "fromDisk"},
      {path, dotted, "fromDisk"},
      {missing, (dir / "missing.kuv/").string(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filename_option + " / " + c.loaded);
    auto loaded =
        load(options_for(c.filename_option, "let fromOption = 2;\n"), FileName::real(c.loaded));
    if (!c.expected_name) {
      EXPECT_FALSE(loaded);
      continue;
    }
    ASSERT_TRUE(loaded) << loaded.error().render();
    EXPECT_EQ(idents_of(loaded->module).contexts_of(c.expected_name).size(), 1u);
  }
}

TEST_F(LoaderTest, FailuresSayWhatCouldNotBeLoaded) {
  const std::string missing = (dir / "missing.kuv").string();
  const std::string folder = (dir / "folder.kuv").string();
  std::filesystem::create_directories(folder);
  struct Case {
    FileName name;
    std::string message;
    bool has_cause;
  } cases[] = {
      {FileName::custom("virtual:x"), "kuv-loader only accepts path. Got `virtual:x`", false},
      {FileName::anon(), "kuv-loader only accepts path. Got `<anon>`", false},
      {FileName::real(missing), "failed to load file `" + missing + "`", true},
      {FileName::real(folder), "failed to load file `" + folder + "`", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.text());
    auto loaded = load(options_for(missing), c.name);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), c.message);
    EXPECT_EQ(loaded.error().causes().empty(), !c.has_cause) << loaded.error().render();
  }
}

TEST_F(LoaderTest, SyntaxErrorsBecomeTheRenderedReportAboveTheParseFailure) {
  const std::string path = write("bad.kuv", "let ok = 1;\nlet a = 1 +;\n");
  auto loaded = load(options_for(path), FileName::real(path));
  ASSERT_FALSE(loaded);
  const std::string& report = loaded.error().message();
  EXPECT_NE(report.find("Expression expected"), std::string::npos) << report;
  EXPECT_NE(report.find(path + ":2:12"), std::string::npos) << report;
  EXPECT_EQ(loaded.error().causes(), std::vector<std::string>{"Syntax Error"});
}

// Loads on several threads at once register their files through the one
// request, which gives every one back when it ends.
TEST_F(LoaderTest, ConcurrentLoadsRegisterThroughTheRequest) {
  constexpr int kFiles = 32;
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(write("m" + std::to_string(i) + ".kuv",
                          "let v" + std::to_string(i) + " = " + std::to_string(i) + ";\n"));
  }
  const size_t registered_before = compiler->source_registry()->file_count();
  const kuv::KotlinOptions options = options_for(paths[0]);
  kuv_node_bundler::KuvLoader loader(*compiler, *files, options);
  std::vector<std::optional<kuv::Result<kuv_bundler::LoadedModule>>> results(kFiles);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        kuv_common::HygieneScope hygiene(compiler->globals());
        for (int i = t; i < kFiles; i += 4) results[i] = loader.load(FileName::real(paths[i]));
      });
    }
  }
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(results[i] && *results[i]) << i;
    EXPECT_EQ(idents_of((*results[i])->module).contexts_of("v" + std::to_string(i)).size(), 1u);
  }
  EXPECT_EQ(compiler->source_registry()->file_count(), registered_before + kFiles);
  results.clear();
  files.reset();
  EXPECT_EQ(compiler->source_registry()->file_count(), registered_before);
}

TEST(UnimplementedResolverTest, RefusesEverySpecifierNamingItsBase) {
  const kuv_node_bundler::UnimplementedResolver resolver;
  for (const auto& [base, specifier] :
       {std::pair{"/w/src/a.kuv", "./x"}, std::pair{"rel/b.vue", "../lib/util"},
        std::pair{"/w/c.kuv", ""}}) {
    auto resolved = resolver.resolve(FileName::real(base), specifier);
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error().message(),
              std::string("not implemented: resolving ") + specifier + " from " + base);
  }
}

}  // namespace
