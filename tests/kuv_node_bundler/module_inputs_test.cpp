/*
 * Checks how resource paths and JSON files become modules for the bundler, both as source text and
 * as syntax trees. The resource tests compare the generated text exactly, then walk the tree built
 * for the same kind of path down to its string literal. The JSON tests go through one helper that
 * runs the parser under a diagnostics capture, so a syntax error comes back as a failed result
 * whose message and causes can be inspected. Each test that builds a tree opens an intern scope
 * first, and the JSON tests also create their own source registry.
 */
#include "kuv_node_bundler/module_inputs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kuv/util/diagnostics.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/source_registry.hpp"

namespace {

using kuv_node_bundler::is_resource_path;
using kuv_node_bundler::json_module;
using kuv_node_bundler::resource_module;
using kuv_node_bundler::resource_module_text;

TEST(ModuleInputs, ResourcePaths) {
  struct Case {
    std::string_view relative;
    bool resource;
  };
  // A path counts once one whole component equals `static`, at any depth and even as the last one:
  // `a/static` matches, while `statics/a.png` and `src/static.kuv` only contain the word.
  for (const Case& c : std::vector<Case>{{"static/img/a.png", true},
                                         {"src/static.kuv", false},
                                         {"../q/static/x", true},
                                         {"a/static", true},
                                         {"statics/a.png", false},
                                         {"", false}}) {
    EXPECT_EQ(is_resource_path(c.relative), c.resource) << c.relative;
  }
}

TEST(ModuleInputs, ResourceTextQuotesThePath) {
  // The comparison is exact, so the newline and the run of spaces after the call are part of the
  // expected text.
  EXPECT_EQ(resource_module_text("static/img/a.png"),
            "import { KUVAndroid } from 'io.brenlo.kuv'\nexport default "
            "KUVAndroid.getResourcePath('static/img/a.png')\n                ");
  // A quote, a backslash or a line break in a path stays inside the literal.
  EXPECT_EQ(resource_module_text("static/it's\\x\n.png"),
            "import { KUVAndroid } from 'io.brenlo.kuv'\nexport default "
            "KUVAndroid.getResourcePath('static/it\\'s\\\\x\\n.png')\n                ");
  // The control byte 0x01 and U+2028 come out as escapes, while the two UTF-8 bytes of é pass
  // through unchanged.
  EXPECT_EQ(kuv_node_bundler::single_quoted("a\x01\r\xe2\x80\xa8\xc3\xa9"),
            "a\\x01\\r\\u2028\xc3\xa9");
}

// The literal argument of the resource module's call.
const kuv_ast::Str& resource_literal(const kuv_ast::Module& module) {
  // Item 0 is the import, item 1 the default export. A tree of another shape makes `at` or
  // `std::get` throw, which fails the calling test. The returned reference points into `module`,
  // which must outlive it.
  const auto& decl = std::get<kuv_ast::ModuleDecl>(module.body.at(1).base());
  const auto& exported = std::get<kuv_ast::ExportDefaultExpr>(decl.base());
  const auto& call = std::get<kuv_ast::CallExpr>(exported.expr->base());
  const auto& lit = std::get<kuv_ast::Lit>(call.args.at(0).expr->base());
  return std::get<kuv_ast::Str>(lit.base());
}

TEST(ModuleInputs, ResourceModuleHoldsThePathAsItIs) {
  kuv_common::InternScope interning;
  for (std::string_view path : {"static/img/a.png", "static/it's\\x.png"}) {
    const kuv_ast::Module module = resource_module(path);
    ASSERT_EQ(module.body.size(), 2u);
    const auto& decl = std::get<kuv_ast::ModuleDecl>(module.body[0].base());
    const auto& import = std::get<kuv_ast::ImportDecl>(decl.base());
    EXPECT_EQ(import.src->value, std::string_view("io.brenlo.kuv"));
    EXPECT_TRUE(import.span.is_dummy());
    // The tree holds the raw path: `it's\x` keeps its single backslash and bare quote, unlike the
    // text form, where both are escaped.
    const kuv_ast::Str& literal = resource_literal(module);
    EXPECT_EQ(literal.value, path);
    EXPECT_TRUE(literal.span.is_dummy());
  }
}

// `json_module` of `file` under a request's diagnostics capture.
kuv_common::Result<kuv_ast::Module> captured_json_module(
    const std::shared_ptr<kuv_common::SourceRegistry>& registry,
    const kuv_common::SourceFileEntry& file, bool handle_require) {
  // Colour is off so that the message starts with plain `error: ` and can be searched without
  // terminal escapes in between.
  return kuv::util::run_with_diagnostics(
      registry, kuv::util::HandlerOpts{.color = kuv::util::ColorChoice::Never},
      [&](kuv_common::DiagnosticHandler& handler) {
        return json_module(file, handle_require, handler);
      });
}

TEST(ModuleInputs, JsonModules) {
  kuv_common::InternScope interning;
  auto registry = kuv_common::SourceRegistry::create();
  auto file = registry->add_file(kuv_common::FileName::real("/p/data.json"), "{\"a\": [1, true]}");
  ASSERT_TRUE(file);
  // Hides the imported function of the same name, so the calls below run under the capture.
  const auto json_module = [&](const kuv_common::SourceFileEntry& entry, bool handle_require) {
    return captured_json_module(registry, entry, handle_require);
  };

  auto exported = json_module(**file, false);
  ASSERT_TRUE(exported) << exported.error().render();
  ASSERT_EQ(exported->body.size(), 1u);
  const auto& decl = std::get<kuv_ast::ModuleDecl>(exported->body[0].base());
  const auto& value = std::get<kuv_ast::ExportDefaultExpr>(decl.base());
  EXPECT_TRUE(std::holds_alternative<kuv_ast::ObjectLit>(value.expr->base()));

  // With `handle_require` set, the value is assigned to `module.exports`, so the item is a plain
  // statement instead of an export declaration.
  auto assigned = json_module(**file, true);
  ASSERT_TRUE(assigned) << assigned.error().render();
  const auto& stmt = std::get<kuv_ast::Stmt>(assigned->body.at(0).base());
  const auto& expr = std::get<kuv_ast::ExprStmt>(stmt.base());
  const auto& assign = std::get<kuv_ast::AssignExpr>(expr.expr->base());
  const auto* target = assign.left.as_expr();
  ASSERT_NE(target, nullptr);
  const auto& member = std::get<kuv_ast::MemberExpr>(target->base());
  EXPECT_EQ(std::get<kuv_ast::Ident>(member.obj->base()).sym, std::string_view("module"));
  EXPECT_EQ(std::get<kuv_ast::Ident>(member.prop.base()).sym, std::string_view("exports"));
  EXPECT_TRUE(std::holds_alternative<kuv_ast::ObjectLit>(assign.right->base()));
}

TEST(ModuleInputs, TextsThatAreNoJsonValue) {
  kuv_common::InternScope interning;
  auto registry = kuv_common::SourceRegistry::create();
  // One broken object, and one text that is valid module source but not a JSON value; both must
  // fail alike.
  for (std::string text : {std::string("{\"a\": }"), resource_module_text("static/d.json")}) {
    auto file = registry->add_file(kuv_common::FileName::real("/p/static/d.json"), text);
    ASSERT_TRUE(file);
    auto module = captured_json_module(registry, **file, false);
    ASSERT_FALSE(module) << text;
    // The syntax error's report, then the loader's chain.
    EXPECT_TRUE(module.error().message().starts_with("error: ")) << module.error().render();
    EXPECT_NE(module.error().message().find(" --> /p/static/d.json:"), std::string::npos)
        << module.error().render();
    // Stops the test here on a wrong count, since both causes are indexed below.
    ASSERT_EQ(module.error().causes().size(), 2u) << module.error().render();
    EXPECT_EQ(module.error().causes()[0], "failed to load json file at /p/static/d.json");
    // `rfind` with position 0 can match only at the start, making this a prefix test; the error's
    // details after it are left open.
    EXPECT_EQ(
        module.error().causes()[1].rfind("failed parse json as javascript object: Error {", 0), 0u)
        << module.error().causes()[1];
  }
}

// The message tells the file's own lines and columns: it reads the same
// wherever in the registry the file landed, that is whatever other requests
// had registered meanwhile.
TEST(ModuleInputs, BrokenJsonIsToldByItsOwnPlace) {
  kuv_common::InternScope interning;
  const std::string broken = "{\"a\": [1, 2,\n";
  std::vector<std::string> renders;
  // Filler 0 registers no other file and gives the baseline; 41 and 4000 put a file of that length
  // in the registry first. A position counted across the registry would differ between the runs.
  for (size_t filler : {0, 41, 4000}) {
    auto registry = kuv_common::SourceRegistry::create();
    if (filler > 0) {
      ASSERT_TRUE(
          registry->add_file(kuv_common::FileName::real("/p/other.kuv"), std::string(filler, ' ')));
    }
    auto file = registry->add_file(kuv_common::FileName::real("/p/data.json"), broken);
    ASSERT_TRUE(file);
    auto module = captured_json_module(registry, **file, false);
    ASSERT_FALSE(module);
    renders.push_back(module.error().render());
  }
  EXPECT_EQ(renders[1], renders[0]);
  EXPECT_EQ(renders[2], renders[0]);
  // The comma the value stops after.
  EXPECT_NE(renders[0].find(" --> /p/data.json:1:12"), std::string::npos) << renders[0];
  // In `{"a": [1, 2,` the last comma is the twelfth character, and the span's end is exclusive,
  // hence 1:12..1:13.
  EXPECT_NE(renders[0].find("failed parse json as javascript object: Error { span: 1:12..1:13, "),
            std::string::npos)
      << renders[0];
}

}  // namespace
