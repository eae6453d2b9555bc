// The bundle loader on its own: what each kind of file becomes, where its
// text comes from, the clean-up pipeline, the failures with their rendered
// reports, and loads on several threads at once.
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
#include "kuv_common/parallel.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_node_bundler/loaders.hpp"
#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_visit/visit.hpp"
#include "scratch_dir.hpp"

namespace {

using kuv_common::FileName;
using kuv_common::HygieneContext;

// Every identifier of a module, in walk order, and the string arguments of
// each call.
struct Walked : kuv_visit::Visit<Walked> {
  std::vector<kuv_ast::Ident> idents;
  std::vector<std::vector<std::string>> call_strings;

  void visit_ident(const kuv_ast::Ident& ident) { idents.push_back(ident); }
  void visit_call_expr(const kuv_ast::CallExpr& call) {
    auto& strings = call_strings.emplace_back();
    for (const kuv_ast::ExprOrSpread& arg : call.args) {
      const auto* lit = std::get_if<kuv_ast::Lit>(&arg.expr->base());
      const auto* str = lit ? std::get_if<kuv_ast::Str>(&lit->base()) : nullptr;
      strings.push_back(str ? std::string(str->value.view()) : "<not a string>");
    }
    kuv_visit::visit_call_expr(*this, call);
  }

  std::vector<HygieneContext> contexts_of(std::string_view name) const {
    std::vector<HygieneContext> out;
    for (const auto& ident : idents) {
      if (ident.sym.view() == name) out.push_back(ident.span.ctxt);
    }
    return out;
  }
};

Walked walk(const kuv_ast::Module& module) {
  Walked walked;
  kuv_visit::visit_with(module, walked);
  return walked;
}

// The single top-level item's declaration or statement of the kind asked.
template <class Decl>
const Decl* only_module_decl(const kuv_ast::Module& module) {
  if (module.body.size() != 1) return nullptr;
  const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&module.body[0].base());
  return decl ? std::get_if<Decl>(&decl->base()) : nullptr;
}

const kuv_ast::Expr* only_expr_stmt(const kuv_ast::Module& module) {
  if (module.body.size() != 1) return nullptr;
  const auto* stmt = std::get_if<kuv_ast::Stmt>(&module.body[0].base());
  const auto* expr = stmt ? std::get_if<kuv_ast::ExprStmt>(&stmt->base()) : nullptr;
  return expr ? &*expr->expr : nullptr;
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
  kuv_common::Result<kuv_bundler::LoadedModule> load(const kuv::KotlinOptions& options,
                                                     const FileName& name,
                                                     bool handle_require = false) {
    kuv_common::HygieneScope hygiene(compiler->globals());
    kuv_node_bundler::KuvLoader loader(*compiler, *files, options, handle_require);
    return loader.load(name);
  }
  kuv_common::Result<kuv_bundler::LoadedModule> load(const std::string& path) {
    return load(options_for(path), FileName::real(path));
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
  auto loaded = load(path);
  ASSERT_TRUE(loaded) << loaded.error().render();

  EXPECT_EQ(loaded->file->name(), FileName::real(path));
  EXPECT_EQ(loaded->file->text().substr(0, 10), "let a = 1;");
  ASSERT_NE(loaded->helpers, nullptr);
  EXPECT_FALSE(loaded->helpers->external());
  EXPECT_FALSE(loaded->helpers->any_used());

  // The top-level `a` twice in one context, the parameter twice in
  // another, the unresolved name in a third: the resolver ran with marks of
  // its own.
  const Walked walked = walk(loaded->module);
  const auto a = walked.contexts_of("a");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], a[3]);
  EXPECT_EQ(a[1], a[2]);
  EXPECT_NE(a[0], a[1]);
  const auto undeclared = walked.contexts_of("undeclared");
  ASSERT_EQ(undeclared.size(), 1u);
  const std::set<HygieneContext> distinct{a[0], a[1], undeclared[0], HygieneContext::empty()};
  EXPECT_EQ(distinct.size(), 4u);
  // Comments stay out of the compiler's store: a bundle prints none.
  EXPECT_EQ(compiler->comments().position_count(), comments_before);
}

TEST_F(LoaderTest, EachLoadHasHelperRecordAndMarksOfItsOwn) {
  const std::string path = write("a.kuv", "let a = 1;\n");
  auto first = load(path);
  auto second = load(path);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->helpers, second->helpers);
  EXPECT_NE(first->helpers->mark().mark(), second->helpers->mark().mark());
  EXPECT_NE(walk(first->module).contexts_of("a"), walk(second->module).contexts_of("a"));
}

// A name that is no path is a module the bundle makes itself: nothing is
// read, and the name is registered with no text.
TEST_F(LoaderTest, ACustomNameIsAnEmptyModule) {
  const size_t registered_before = compiler->source_registry()->file_count();
  for (const std::string& name : std::vector<std::string>{"virtual:x", (dir / "a.kuv").string()}) {
    SCOPED_TRACE(name);
    auto loaded = load(options_for(name, "let given = 1;\n"), FileName::custom(name));
    ASSERT_TRUE(loaded) << loaded.error().render();
    EXPECT_TRUE(loaded->module.body.empty());
    EXPECT_EQ(loaded->file->name(), FileName::custom(name));
    EXPECT_EQ(loaded->file->text(), "");
    ASSERT_NE(loaded->helpers, nullptr);
    EXPECT_FALSE(loaded->helpers->any_used());
  }
  EXPECT_EQ(compiler->source_registry()->file_count(), registered_before + 2);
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
      // Given text is taken as written, even where a resource would stand.
      {(dir / "static" / "given.kuv").string(), (dir / "static" / "given.kuv").string(),
       "fromOption"},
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
    EXPECT_EQ(walk(loaded->module).contexts_of(c.expected_name).size(), 1u);
  }
}

// A file under a "static" folder, seen from the root, is never read: it is
// registered as a module whose default export asks the runtime for its path.
TEST_F(LoaderTest, ResourcesBecomeAModuleExportingTheirPath) {
  const std::string root = (dir / "p").string();
  // Ordinary paths give the registered text byte for byte, sixteen trailing
  // spaces included; a quote or backslash stays inside the literal.
  struct Case {
    std::string file;
    std::string relative;
    std::string literal;  // as written in the registered text
  } cases[] = {
      {root + "/static/img/a.png", "static/img/a.png", "static/img/a.png"},
      {(dir / "q" / "static" / "x").string(), "../q/static/x", "../q/static/x"},
      {root + "/static/it's\\x.png", "static/it's\\x.png", "static/it\\'s\\\\x.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    kuv::KotlinOptions options = options_for(root + "/main.kuv");
    options.input.root = root;
    auto loaded = load(options, FileName::real(c.file));
    ASSERT_TRUE(loaded) << loaded.error().render();
    EXPECT_EQ(loaded->file->text(),
              "import { KUVAndroid } from 'io.brenlo.kuv'\n"
              "export default KUVAndroid.getResourcePath('" +
                  c.literal + "')\n                ");

    const kuv_ast::Module& module = loaded->module;
    ASSERT_EQ(module.body.size(), 2u);
    const Walked walked = walk(module);
    ASSERT_EQ(walked.call_strings.size(), 1u);
    EXPECT_EQ(walked.call_strings[0], std::vector<std::string>{c.relative});
    // The pipeline ran: the import and its use share the module's top-level
    // context.
    const auto runtime = walked.contexts_of("KUVAndroid");
    ASSERT_EQ(runtime.size(), 2u);
    EXPECT_EQ(runtime[0], runtime[1]);
    EXPECT_NE(runtime[0], HygieneContext::empty());
  }

  // A component named "static" is not a folder of that name.
  const std::string source = write("p/src/static.kuv", "let notResource = 1;\n");
  kuv::KotlinOptions options = options_for(source);
  options.input.root = root;
  auto loaded = load(options, FileName::real(source));
  ASSERT_TRUE(loaded) << loaded.error().render();
  EXPECT_EQ(walk(loaded->module).contexts_of("notResource").size(), 1u);
}

TEST_F(LoaderTest, JsonFilesBecomeTheirValue) {
  const std::string value = "[1, {\"a\": true}]\n";
  const std::string lower = write("data.json", value);
  // Read as dialect source, a statement of a literal value would be removed
  // as dead code: the spread keeps the array.
  const std::string upper = write("data.JSON", "[1, ...rest]\n");

  // Without the require handling the value is the default export.
  auto exported = load(options_for(lower), FileName::real(lower), false);
  ASSERT_TRUE(exported) << exported.error().render();
  const auto* by_default = only_module_decl<kuv_ast::ExportDefaultExpr>(exported->module);
  ASSERT_NE(by_default, nullptr);
  EXPECT_TRUE(std::holds_alternative<kuv_ast::ArrayLit>(by_default->expr->base()));
  ASSERT_NE(exported->helpers, nullptr);

  // With it, the value is assigned to `module.exports`; no pass runs after,
  // so `module` keeps the empty context.
  auto assigned = load(options_for(lower), FileName::real(lower), true);
  ASSERT_TRUE(assigned) << assigned.error().render();
  const kuv_ast::Expr* expr = only_expr_stmt(assigned->module);
  ASSERT_NE(expr, nullptr);
  const auto* assign = std::get_if<kuv_ast::AssignExpr>(&expr->base());
  ASSERT_NE(assign, nullptr);
  EXPECT_TRUE(std::holds_alternative<kuv_ast::ArrayLit>(assign->right->base()));
  const Walked walked = walk(assigned->module);
  EXPECT_EQ(walked.contexts_of("module"), std::vector{HygieneContext::empty()});
  EXPECT_EQ(walked.contexts_of("exports"), std::vector{HygieneContext::empty()});

  // Only the exact lower-case extension names JSON: this is dialect source.
  auto dialect = load(options_for(upper), FileName::real(upper), true);
  ASSERT_TRUE(dialect) << dialect.error().render();
  const kuv_ast::Expr* statement = only_expr_stmt(dialect->module);
  ASSERT_NE(statement, nullptr);
  EXPECT_TRUE(std::holds_alternative<kuv_ast::ArrayLit>(statement->base()));
}

TEST_F(LoaderTest, TextsThatAreNoJsonValueFailNamingTheFile) {
  const std::string invalid = write("bad.json", "{\"a\": }\n");
  // Under "static" the registered text is the resource module, no value.
  const std::string resource = write("static/d.json", "{\"a\": 1}\n");
  for (const std::string& path : {invalid, resource}) {
    for (bool handle_require : {false, true}) {
      SCOPED_TRACE(path);
      auto loaded = load(options_for(path), FileName::real(path), handle_require);
      ASSERT_FALSE(loaded);
      // The syntax error's report, with the file's own place, above the
      // loader's chain.
      EXPECT_TRUE(loaded.error().message().starts_with("error: ")) << loaded.error().render();
      EXPECT_NE(loaded.error().message().find(" --> " + path + ":1:"), std::string::npos)
          << loaded.error().render();
      ASSERT_EQ(loaded.error().causes().size(), 2u) << loaded.error().render();
      EXPECT_EQ(loaded.error().causes()[0], "failed to load json file at " + path);
      EXPECT_TRUE(
          loaded.error().causes()[1].starts_with("failed parse json as javascript object: "))
          << loaded.error().causes()[1];
    }
  }
}

// The registry reads a component as its script block: every other line
// blank, but for template lines with a slot, kept as comments.
TEST_F(LoaderTest, AComponentIsItsScriptBlock) {
  const std::string path = write("card.vue",
                                 "<template>\n"
                                 "  <view>\n"
                                 "    <slot name=\"head\"></slot>\n"
                                 "  </view>\n"
                                 "</template>\n"
                                 "<script lang=\"uts\">\n"
                                 "export default { data() { return { count: 1 }; } };\n"
                                 "</script>\n"
                                 "<style>.a { color: red; }</style>\n");
  auto loaded = load(path);
  ASSERT_TRUE(loaded) << loaded.error().render();
  EXPECT_EQ(loaded->file->text(),
            "\n"
            "\n"
            "//     <slot name=\"head\"></slot>\n"
            "\n"
            "\n"
            "\n"
            "export default { data() { return { count: 1 }; } };\n"
            "\n"
            "\n");
  EXPECT_NE(only_module_decl<kuv_ast::ExportDefaultExpr>(loaded->module), nullptr);
}

// With `output.logFilename` every console call gains its place, named by
// the file's path relative to the root; without it calls stay as written.
TEST_F(LoaderTest, ConsoleCallsNameTheirPlaceOnlyWhenAsked) {
  const std::string path = write("src/pages/a.kuv",
                                 "let x = 1;\n"
                                 "console.log(x);\n"
                                 "function f(): void {\n"
                                 "  console.warn();\n"
                                 "}\n"
                                 "logger.log(x);\n");
  struct Case {
    bool log_filename;
    std::vector<std::vector<std::string>> calls;
  } cases[] = {
      {false, {{"<not a string>"}, {}, {"<not a string>"}}},
      {true,
       {{"<not a string>", " at src/pages/a.kuv:2"}, {" at src/pages/a.kuv:4"}, {"<not a string>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log_filename);
    kuv::KotlinOptions options = options_for(path);
    options.output.log_filename = c.log_filename;
    kuv_node_bundler::KuvLoader loader(*compiler, *files, options, false);
    // The step is listed either way; the option switches it on its line.
    EXPECT_EQ(loader.pipeline().names(),
              (std::vector<std::string_view>{"inline_globals", "marks", "console",
                                             "scope_resolution", "load_requests",
                                             "expr_simplifier", "dead_branch_remover"}));

    kuv_common::HygieneScope hygiene(compiler->globals());
    auto loaded = loader.load(FileName::real(path));
    ASSERT_TRUE(loaded) << loaded.error().render();
    EXPECT_EQ(walk(loaded->module).call_strings, c.calls);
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
  auto loaded = load(path);
  ASSERT_FALSE(loaded);
  const std::string& report = loaded.error().message();
  EXPECT_NE(report.find("Expression expected"), std::string::npos) << report;
  EXPECT_NE(report.find(path + ":2:12"), std::string::npos) << report;
  EXPECT_EQ(loaded.error().causes(), std::vector<std::string>{"Syntax Error"});
}

// Where a load runs decides where its module is built: a load in a pool job
// (a dependency's) builds it in memory of the load's own and copies the tree
// out, and what the copy keeps must not point into that memory; a load on
// the caller's own thread (the entry's) builds it in the thread's memory.
// Either way texts too long for a node slot, big integers (which keep their
// digits apart) and the names the resolver gave survive another load on the
// same thread, which reuses the memory the first gave back.
TEST_F(LoaderTest, TheTreeOutlivesTheMemoryItWasBuiltIn) {
  const std::string long_text(3000, 'x');
  struct Case {
    std::string source;
    std::vector<std::vector<std::string>> call_strings;
  } cases[] = {
      {"f('" + long_text + "', 'short');\n", {{long_text, "short"}}},
      {"let big = 123456789012345678901234567890n;\nf('after ' + 'big', big);\n",
       {{"after big", "<not a string>"}}},
      {"function g(a: number): number { return a; }\nf(`t${g(1)}`, 'x' + 'y');\n",
       {{"<not a string>", "xy"}, {"<not a string>"}}},
  };
  // Both loads of a case in one place: here, or in one job of the pool.
  using Loads = std::pair<kuv_bundler::LoadedModule, kuv_bundler::LoadedModule>;
  auto load_both = [&](const std::string& path,
                       const std::string& other) -> kuv_common::Result<Loads> {
    auto loaded = load(path);
    if (!loaded) return kuv_common::fail(std::move(loaded).error());
    auto filler = load(other);
    if (!filler) return kuv_common::fail(std::move(filler).error());
    return Loads(std::move(*loaded), std::move(*filler));
  };
  for (const bool in_pool_job : {false, true}) {
    SCOPED_TRACE(in_pool_job ? "in a pool job" : "on the caller's thread");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.source);
      const std::string path = write("a.kuv", c.source);
      const std::string other = write("b.kuv", "let z = 'filler filler filler';\nz;\n" + c.source);
      kuv_common::Result<Loads> loads = kuv_common::fail("not loaded");
      if (in_pool_job) {
        auto mapped = kuv_common::parallel::parallel_map(std::vector<int>{0}, [&](int) {
          EXPECT_TRUE(kuv_common::parallel::in_pool_job());
          return load_both(path, other);
        });
        if (mapped) {
          loads = std::move(mapped->front());
        } else {
          loads = kuv_common::fail(std::move(mapped).error());
        }
      } else {
        EXPECT_FALSE(kuv_common::parallel::in_pool_job());
        loads = load_both(path, other);
      }
      ASSERT_TRUE(loads) << loads.error().render();
      EXPECT_EQ(walk(loads->first.module).call_strings, c.call_strings);
    }
  }
}

// Eight threads load at once through one loader, every kind of file mixed;
// each gets its own module, and the request gives every registered file back
// when it ends.
TEST_F(LoaderTest, ConcurrentLoadsOfEveryKind) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 6;
  std::vector<FileName> names;
  std::vector<std::string> expected;  // a name each module mentions
  for (int i = 0; i < kThreads * 2; ++i) {
    const std::string n = std::to_string(i);
    names.push_back(FileName::real(write("m" + n + ".kuv", "let v" + n + " = " + n + ";\n")));
    expected.push_back("v" + n);
  }
  names.push_back(FileName::real(write("data.json", "[1, 2]\n")));
  expected.push_back("");
  names.push_back(FileName::real((dir / "static" / "a.png").string()));
  expected.push_back("KUVAndroid");
  names.push_back(FileName::custom("virtual:x"));
  expected.push_back("");

  const size_t registered_before = compiler->source_registry()->file_count();
  const kuv::KotlinOptions options = options_for(names[0].text());
  kuv_node_bundler::KuvLoader loader(*compiler, *files, options, false);
  std::vector<std::vector<std::optional<kuv_common::Result<kuv_bundler::LoadedModule>>>> results(
      kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        kuv_common::HygieneScope hygiene(compiler->globals());
        for (int r = 0; r < kRounds; ++r) {
          for (size_t i = 0; i < names.size(); ++i) {
            results[t].push_back(loader.load(names[(i + t) % names.size()]));
          }
        }
      });
    }
  }
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[t].size(), names.size() * kRounds);
    for (size_t k = 0; k < results[t].size(); ++k) {
      const size_t i = (k % names.size() + t) % names.size();
      const auto& result = *results[t][k];
      ASSERT_TRUE(result) << names[i].text() << ": " << result.error().render();
      EXPECT_EQ(result->file->name(), names[i]);
      if (!expected[i].empty()) {
        EXPECT_FALSE(walk(result->module).contexts_of(expected[i]).empty()) << names[i].text();
      }
    }
  }
  EXPECT_EQ(compiler->source_registry()->file_count(),
            registered_before + names.size() * kRounds * kThreads);
  results.clear();
  files.reset();
  EXPECT_EQ(compiler->source_registry()->file_count(), registered_before);
}

}  // namespace
