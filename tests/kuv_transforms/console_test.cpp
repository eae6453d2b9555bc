// The console pass: " at <file>:<line>" appended to console calls, lines
// looked up in the module's file of a shared registry.
#include "kuv_transforms/console.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_parser/parse.hpp"
#include "kuv_visit/combinators.hpp"
#include "print_util.hpp"

namespace kuv_transforms_test {
namespace {

using kuv_kotlin_codegen::test::Parsed;

// Modules parsed from files of one registry, as the bundle loader has them.
class Sources {
 public:
  // Registers and parses a file; the test stops on a parse failure.
  Parsed& add(const std::string& path, std::string_view text) {
    auto file = registry_->add_file(kuv_common::FileName::real(path), text);
    EXPECT_TRUE(file) << path;
    // The entry is created before parsing because the parser writes the comments into this entry's
    // own store.
    Parsed& parsed = parsed_.emplace_back();
    parsed.registry = registry_;
    if (!file) return parsed;
    files_.push_back(*file);
    parsed.file_start = (*file)->start_pos();
    std::vector<kuv_parser::Error> recovered;
    auto module = kuv_parser::parse_file_as_module(**file, kuv_parser::Syntax::type_script({}),
                                                   kuv_ast::EsVersion::latest(),
                                                   parsed.comments.get(), recovered);
    // Errors the parser recovered from count as failures too, so a typo in a test source cannot
    // pass as a slightly different tree.
    EXPECT_TRUE(module && recovered.empty()) << path;
    // After a failed parse the module stays empty, which run() reports as "no module" instead of
    // dereferencing it.
    if (module) parsed.module = std::move(*module);
    return parsed;
  }

  // Files and modules are numbered from 0 in the order they were added; at() throws for an index
  // that was never added.
  const kuv_common::SourceFile& file(size_t i) const { return files_.at(i); }
  Parsed& module(size_t i) { return parsed_.at(i); }

  // Runs the pass over module `i` as the loader would for file `i`, and
  // prints the module.
  std::string run(size_t i, const std::string& file_name) {
    Parsed& parsed = parsed_.at(i);
    if (!parsed.module) return "no module";
    // The name and the file are independent inputs: file_name is only the text put into the
    // message, while the lines come from the registered file. The tests register "/root/src/a.kuv"
    // but expect "src/a.kuv" in the output. The module is rewritten in place, so another run for
    // the same index would start from calls that already carry their suffix.
    kuv_transforms::Console pass = kuv_transforms::console(file_name, files_.at(i), registry_);
    EXPECT_TRUE(kuv_visit::run_mut(pass, *parsed.module));
    kuv_kotlin_codegen::test::PrintOptions options;
    // With comments off, the expected texts hold code alone.
    options.comments = false;
    auto printed = kuv_kotlin_codegen::test::print_parsed(parsed, options);
    return printed.err.empty() ? printed.kt : "print error: " + printed.err;
  }

 private:
  std::shared_ptr<kuv_common::SourceRegistry> registry_ = kuv_common::SourceRegistry::create();
  std::vector<kuv_common::SourceFile> files_;
  std::deque<Parsed> parsed_;  // references stay valid as files are added
};

// Registers the source under "/root/" but hands the pass the bare name, so an expected text
// containing "/root/" would point to the wrong one being used.
std::string run_one(std::string_view source, const std::string& file_name = "src/a.kuv") {
  Sources sources;
  sources.add("/root/" + file_name, source);
  return sources.run(0, file_name);
}

TEST(Console, CallsGetTheLineOfTheirConsole) {
  const std::string source =
      "console.log('a');\n"
      "\n"
      "function f(e: Error): void {\n"
      "  console.error(e);\n"
      "}\n"
      "class C {\n"
      "  m(): void { console.warn(); }\n"
      "}\n"
      "console.log(console.log(1),\n"
      "  2);\n"
      "console\n"
      "  .info(\n"
      "    'x');\n"
      "const g = (): void => {\n  console.debug(1);\n};\n";
  EXPECT_EQ(run_one(source),
            "console.log(\"a\", \" at src/a.kuv:1\");\n"
            "fun f(e: Error): Unit {\n"
            "    console.error(e, \" at src/a.kuv:4\");\n"
            "}\n"
            "open class C {\n"
            "    open fun m(): Unit {\n"
            "        console.warn(\" at src/a.kuv:7\");\n"
            "    }\n"
            "}\n"
            "console.log(console.log(1, \" at src/a.kuv:9\"), 2, \" at src/a.kuv:9\");\n"
            "console.info(\"x\", \" at src/a.kuv:11\");\n"
            "val g = fun(): Unit {\n"
            "    console.debug(1, \" at src/a.kuv:15\");\n"
            "}\n"
            ";\n");
}

TEST(Console, LinesEndAtEveryLineBreak) {
  EXPECT_EQ(run_one("a();\r\nb();\rconsole.log(1);\u2028console.log(2);\n"),
            "a();\nb();\nconsole.log(1, \" at src/a.kuv:3\");\n"
            "console.log(2, \" at src/a.kuv:4\");\n");
}

TEST(Console, OtherCallsAreLeftAlone) {
  // Each line misses the plain `console.<name>(...)` shape in one way: another object, a computed
  // member, an optional chain, `console` as a member itself, `console` as the callee, a bare
  // function, a member that is not called, and `new`.
  const std::string source =
      "logger.log(x);\n"
      "console['log'](x);\n"
      "console?.log(x);\n"
      "window.console.log(x);\n"
      "console(x);\n"
      "log(x);\n"
      "const l = console.log;\n"
      "new console.Thing(x);\n";
  Sources sources;
  Parsed& parsed = sources.add("/root/src/a.kuv", source);
  ASSERT_TRUE(parsed.module);
  // The copy has to be taken before the pass runs, since the pass works in place. Comparing trees
  // also catches changes that would print the same.
  const kuv_ast::Module before = *parsed.module;
  kuv_transforms::Console pass =
      kuv_transforms::console("src/a.kuv", sources.file(0), parsed.registry);
  ASSERT_TRUE(kuv_visit::run_mut(pass, *parsed.module));
  EXPECT_EQ(*parsed.module, before);
}

TEST(Console, EachFileOfTheRegistryHasItsOwnLines) {
  Sources sources;
  sources.add("/root/src/a.kuv", "console.log(1);\nconsole.log(2);\n");
  sources.add("/root/src/lib/b.kuv", "\n\n\nconsole.warn('b');\n");
  sources.add("/root/c.kuv", "x();\nconsole.log(3);\n");
  // Run in another order than registered: each pass looks up its own file.
  EXPECT_EQ(sources.run(2, "c.kuv"), "x();\nconsole.log(3, \" at c.kuv:2\");\n");
  EXPECT_EQ(sources.run(0, "src/a.kuv"),
            "console.log(1, \" at src/a.kuv:1\");\nconsole.log(2, \" at src/a.kuv:2\");\n");
  EXPECT_EQ(sources.run(1, "src/lib/b.kuv"), "console.warn(\"b\", \" at src/lib/b.kuv:4\");\n");
}

TEST(Console, CallsFromAnotherFileAreLeftAlone) {
  Sources sources;
  sources.add("/root/a.kuv", "console.log(1);\n");
  Parsed& other = sources.add("/root/b.kuv", "\n\nconsole.log(2);\n");
  // Both modules must exist, because the next statement dereferences each of them.
  ASSERT_TRUE(other.module && sources.module(0).module);
  // A statement of b.kuv moved into a.kuv's module: its line is not one of
  // a.kuv's.
  sources.module(0).module->body.push_back(std::move(other.module->body.front()));
  EXPECT_EQ(sources.run(0, "a.kuv"), "console.log(1, \" at a.kuv:1\");\nconsole.log(2);\n");
}

// A call made by a pass, without source positions, has no line to report.
TEST(Console, CallsWithoutPositionAreLeftAlone) {
  Sources sources;
  Parsed& parsed = sources.add("/root/a.kuv", "console.log(1);\n");
  ASSERT_TRUE(parsed.module);
  auto ident = [](const char* name) { return kuv_ast::Ident::new_(name, {}); };
  // Builds `console.log()` by hand in the shape the pass matches, so the empty spans are the only
  // reason left for skipping it.
  parsed.module->body.push_back(kuv_ast::Stmt(kuv_ast::ExprStmt{
      .span = {},
      .expr = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Expr(kuv_ast::CallExpr{
          .span = {},
          .callee = kuv_ast::Callee(kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Expr(kuv_ast::MemberExpr{
              .span = {},
              .obj = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Expr(ident("console"))),
              .prop = kuv_ast::MemberProp(ident("log")),
          }))),
          .args = {},
          .type_args = std::nullopt,
      })),
  }));
  // The parsed call in the same module still gets its line, which shows that the pass did run and
  // skipped just the call without a position.
  EXPECT_EQ(sources.run(0, "a.kuv"), "console.log(1, \" at a.kuv:1\");\nconsole.log();\n");
}

}  // namespace
}  // namespace kuv_transforms_test
