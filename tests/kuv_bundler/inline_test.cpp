#include "kuv_bundler/inline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "linked_source.hpp"

namespace kuv_bundler::inline_suite {
namespace {

using test::LinkedSources;

// The items of one module after inlining, as Kotlin with contexts spelt
// out, or the error.
std::string inlined(LinkedSources& sources, std::string_view source) {
  Modules modules = Modules::from(ModuleId(0), sources.parse(source), sources.link(), {});
  auto done = inline_::inline_(sources.link(), modules);
  if (!done) return "error: " + done.error().render();
  return sources.print(std::move(modules).into_module());
}

struct Case {
  const char* name;
  const char* source;
  const char* expected;
};

// What the aliases of one module become, checked on the printed module.
TEST(AliasInliner, RewritesUsesOfLinkedAliases) {
  const std::vector<Case> cases = {
      {"a use of an alias becomes its target; the declaration goes", "/*link*/ const a = b; f(a);",
       "f(b);\n"},
      {"a chain ends at its last target", "/*link*/ const a = b; /*link*/ const c = a; use(c);",
       "use(b);\n"},
      {"a chain declared from its far end", "/*link*/ const c = a; /*link*/ const a = b; use(c);",
       "use(b);\n"},
      {"names are told apart by context", "/*link*/ const a$1 = b$2; f(a$1); f(a); f(a$2);",
       "f(b$2);\nf(a);\nf(a$2);\n"},
      {"not an alias: let", "/*link*/ let a = b; f(a);", "var a = b;\nf(a);\n"},
      {"not an alias: another context", "const a = b; f(a);", "val a = b;\nf(a);\n"},
      {"not an alias: the initializer is not a name", "/*link*/ const a = b.c; f(a);",
       "val a = b.c;\nf(a);\n"},
      {"the other declarators stay", "/*link*/ const a = b, d = f(); g(a, d);",
       "val d = f();\ng(b, d);\n"},
      {"not seen inside a block", "{ /*link*/ const a = b; f(a); }",
       "{\n    val a = b;\n    f(a);\n}\n"},
      {"not seen inside a function", "function g() { /*link*/ const a = b; f(a); } f(a);",
       "fun g() {\n    val a = b;\n    f(a);\n}\nf(a);\n"},
      {"seen in a case without braces, used anywhere, left empty there",
       "switch (x) { case 1: /*link*/ const a = b; } f(a); function g() { f(a); }",
       "when (x) {\n    1 -> \n        ;\n}\nf(b);\nfun g() {\n    f(b);\n}\n"},
      {"property names written as names stay",
       "/*link*/ const a = b; o.a; o[a]; ({ a: 1 }); class C { a() {} }; const { a: x } = o;",
       "o.a;\no[b];\n(object : KUVJSONObject() {\n    var a = 1\n});\nopen class C {\n"
       "    open fun a() {}\n}\nval { a: x  } = o;\n"},
      {"a shorthand property gets its key written out", "/*link*/ const a = b; ({ a });",
       "(object : KUVJSONObject() {\n    var a = b\n});\n"},
      {"a shorthand property whose name stays is kept short",
       "/*link*/ const a$1 = a$2; ({ a$1 });", "(object : KUVJSONObject() {\n    a$2\n});\n"},
      {"an exported alias keeps its exported name",
       "/*link*/ const a = b; export { a }; export { a as x };", "{ b as a };\n{ b as x };\n"},
      {"empty statements of the lists are dropped", ";f();;", "f();\n"},
  };
  for (const Case& c : cases) {
    LinkedSources sources;
    EXPECT_EQ(inlined(sources, c.source), c.expected) << c.name;
  }
}

TEST(AliasInliner, ARewrittenNameHasAnEmptySpanInItsTargetsContext) {
  LinkedSources sources;
  Modules modules = Modules::from(ModuleId(0), sources.parse("/*link*/ const a$1 = b$2;\nf(a$1);"),
                                  sources.link(), {});
  ASSERT_TRUE(inline_::inline_(sources.link(), modules).has_value());

  struct Names : kuv_visit::Visit<Names> {
    std::vector<kuv_ast::Ident> found;
    void visit_ident(const kuv_ast::Ident& ident) { found.push_back(ident); }
  } names;
  const kuv_ast::Module& module = modules.modules().value_at(0);
  ASSERT_EQ(module.body.size(), 1u);
  names.visit_module(module);
  ASSERT_EQ(names.found.size(), 2u);
  const kuv_ast::Ident& callee = names.found[0];
  EXPECT_NE(callee.span.lo.value, 0u);  // `f` is untouched
  const kuv_ast::Ident& arg = names.found[1];
  EXPECT_EQ(arg.sym.str(), "b");
  EXPECT_EQ(arg.span.lo.value, 0u);
  EXPECT_EQ(arg.span.hi.value, 0u);
  EXPECT_EQ(arg.span.ctxt, sources.context(2));
}

TEST(AliasInliner, FailsOnBrokenAliasesBeforeRewritingAnything) {
  LinkedSources sources;
  const std::string a = inline_::debug_key({kuv_common::InternedStr("a"), sources.context(1)});
  const std::string b = inline_::debug_key({kuv_common::InternedStr("b"), sources.context(2)});
  const std::string c = inline_::debug_key({kuv_common::InternedStr("c"), sources.context(2)});
  ASSERT_EQ(a, "(\n    \"a\",\n    #" + std::to_string(sources.context(1).value) + ",\n)");

  const std::vector<Case> cases = {
      {"an alias declared twice", "/*link*/ const a$1 = b$2; f(a$1); /*link*/ const a$1 = c$2;",
       ""},
      // Merging never links an alias back to itself; one made by hand must
      // not keep the rewrite going round.
      {"aliases in a circle",
       "/*link*/ const a = b; /*link*/ const b = c; /*link*/ const c = a; f(a);", ""},
  };
  const std::vector<std::string> expected = {
      "failed to handle: Multiple identifiers equivalent up to span hygiene found: " + a +
          "\nFirst = " + b + "\nSecond = " + c,
      "failed to handle: alias chain does not end at a",
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Modules modules =
        Modules::from(ModuleId(0), sources.parse(cases[i].source), sources.link(), {});
    const std::string before = sources.print(modules.modules().value_at(0));
    auto done = inline_::inline_(sources.link(), modules);
    ASSERT_FALSE(done.has_value()) << cases[i].name;
    EXPECT_EQ(done.error().render(), expected[i]) << cases[i].name;
    EXPECT_EQ(sources.print(modules.modules().value_at(0)), before) << cases[i].name;
  }
}

// Aliases that the linker appends to one module and uses in the others, in
// all three groups of a container, on one thread and on many.
TEST(AliasInliner, RewritesEveryGroupAlikeOnAnyNumberOfThreads) {
  const std::string text = test::same_on_every_run([] {
    LinkedSources sources;
    Modules entry =
        Modules::from(ModuleId(0), sources.parse("use(x0$1, x29$1);"), sources.link(), {});
    for (uint32_t id = 1; id < 30; ++id) {
      const std::string n = std::to_string(id);
      entry.add_dep(Modules::from(ModuleId(id),
                                  sources.parse("export const v" + n + " = f(x" + n + "$1);"),
                                  sources.link(), {}));
      entry.prepend(ModuleId(id), sources.parse("early(x" + n + "$1);").body.front());
      // x<n> stands for the value of module n-1; x0 for module 29's.
      const std::string from = std::to_string(id - 1);
      entry.append(ModuleId(id),
                   sources.parse("/*link*/ const x" + n + "$1 = v" + from + ";").body.front());
    }
    entry.append(ModuleId(0), sources.parse("/*link*/ const x0$1 = v29;").body.front());

    auto done = inline_::inline_(sources.link(), entry);
    EXPECT_TRUE(done.has_value()) << done.error().render();
    // The alias declarations are gone; their lists stay, empty.
    EXPECT_EQ(entry.appended_items().size(), 30u);
    for (const ItemList& items : entry.appended_items().values()) EXPECT_TRUE(items.empty());
    return sources.walk(entry);
  });
  EXPECT_NE(text.find("3: early(v2);\n"), std::string::npos) << text;
  EXPECT_NE(text.find("3: val v3 = f(v2);\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0: use(v29, v28);\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("$1"), std::string::npos) << text;
}

}  // namespace
}  // namespace kuv_bundler::inline_suite
