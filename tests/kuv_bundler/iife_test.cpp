// Bundles wrapped in a function: the module's statements become the body of
// a function expression that is called at once and returns an object of
// what the module exported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_bundler/bundler/bundler.hpp"

namespace iife_test {

using kuv_bundler::Config;
using kuv_bundler::test::Fixture;

Config wrapping() {
  Config config;
  config.module_type = kuv_bundler::ModuleType::Iife;
  // Only the wrapping is looked at: nothing else may drop or rename what it
  // returns.
  config.skip_const_propagation = config.skip_dce = config.skip_hygiene = true;
  return config;
}

// The entry /w/a.kuv bundled on its own and printed, or the failure's
// message.
std::string wrapped(const std::string& source) {
  Fixture f({{"/w/a.kuv", source}}, wrapping());
  auto bundles = f.bundle("/w/a.kuv");
  if (!bundles) return "error: " + bundles.error().message();
  EXPECT_EQ(bundles->size(), 1u);
  EXPECT_EQ(bundles->front().module.body.size(), 1u) << "one statement calls the function";
  return f.print(bundles->front().module);
}

TEST(BundleIife, StatementsAreKeptAndExportsReturnedInOrder) {
  struct Case {
    const char* source;
    // Pieces of the printed text that must appear in this order.
    std::vector<std::string> in_order;
  };
  const Case cases[] = {
      // An import of an outside module leaves nothing; each exported
      // declarator is returned under its own name, an exported expression
      // under `default`.
      {"import x from 'io.brenlo.kuv';\nexport const a = 1, b = 2;\nexport default 3;\n",
       {"val a = 1", "b = 2", "val default = 3", "return", "a", "b", "default"}},
      {"export default function () {}\n", {"fun default()", "return", "var default = default"}},
      // A binding exported under another name takes it.
      {"const a = 1;\nconst x = 2;\nexport { a as b, x as default };\n",
       {"val b = 1", "val x = 2", "return", "var b = b", "var default = x"}},
      {"export function f() {}\nexport class C {}\nlog(f);\n",
       {"fun f()", "class C", "log(f)", "return", "f", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string printed = wrapped(c.source);
    size_t at = 0;
    for (const std::string& piece : c.in_order) {
      const size_t found = printed.find(piece, at);
      ASSERT_NE(found, std::string::npos) << "'" << piece << "' after " << at << " in\n" << printed;
      at = found + piece.size();
    }
  }
}

TEST(BundleIife, OnlyATopLevelAwaitMakesTheFunctionAsync) {
  const std::string top = wrapped("await log(1);\nexport const a = 1;\n");
  const std::string nested = wrapped("async function f() { await log(1); }\nexport const a = f;\n");
  EXPECT_TRUE(top.starts_with("(suspend fun() =")) << top;
  EXPECT_TRUE(nested.starts_with("(fun() {")) << nested;
  EXPECT_NE(nested.find("suspend fun f()"), std::string::npos) << nested;
}

TEST(BundleIife, ReExportsAndNamespaceExportsAddNothing) {
  const std::string printed =
      wrapped("export * from 'io.brenlo.kuv';\nexport { q } from 'io.brenlo.kuv';\n"
              "export const a = 1;\n");
  EXPECT_EQ(printed.find("io.brenlo.kuv"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("q"), std::string::npos) << printed;
  EXPECT_NE(printed.find("val a = 1"), std::string::npos) << printed;
}

// `source` parsed and wrapped as it stands, without loading (which names
// anonymous defaults and lists exported types apart), and printed.
std::string wrapped_as_parsed(const std::string& source) {
  Fixture f({}, wrapping());
  auto file = f.registry->add_file(kuv_common::FileName::anon(), source);
  EXPECT_TRUE(file.has_value());
  std::vector<kuv_parser::Error> recovered;
  auto module = kuv_parser::parse_file_as_module(
      **file, kuv_parser::Syntax::type_script(kuv_parser::TypeScriptFlags{}),
      kuv_ast::EsVersion::latest(), nullptr, recovered);
  EXPECT_TRUE(module.has_value() && recovered.empty()) << source;
  kuv_common::HygieneScope installed(f.globals);
  auto done = f.bundler->may_wrap_with_iife(std::move(*module));
  if (!done) return "error: " + done.error().message();
  return f.print(*done);
}

TEST(BundleIife, AnAnonymousDefaultIsReturnedUnderANameOfItsOwn) {
  const std::string printed = wrapped_as_parsed("export default function () {}\n");
  EXPECT_NE(printed.find("fun _default_decl()"), std::string::npos) << printed;
  EXPECT_NE(printed.find("var default = _default_decl"), std::string::npos) << printed;
}

TEST(BundleIife, WhatCannotBeReturnedFails) {
  EXPECT_EQ(wrapped_as_parsed("export interface I { a: number }\n"),
            "error: a bundle wrapped in a function cannot export an interface");
  EXPECT_EQ(wrapped_as_parsed("export enum E { A }\n"),
            "error: a bundle wrapped in a function cannot export an enum");
  EXPECT_EQ(wrapped_as_parsed("const a = 1;\nexport { a as 'not a name' };\n"),
            "error: not implemented: module string names unimplemented");
}

}  // namespace iife_test
