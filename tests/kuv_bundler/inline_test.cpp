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

// A linked declaration that keeps its statement's positions is a copy
// (`export default x` takes x's value when it runs), as every declaration
// these sources mark is: inlined like an alias while nothing assigns the end
// of its chain, kept where it stands otherwise.
TEST(AliasInliner, ACopyOfABindingThatIsAssignedStays) {
  const std::vector<Case> cases = {
      {"assigned in a function", "let b = 0; /*link*/ const a = b; function g() { b = 1; } f(a);",
       "var b = 0;\nval a = b;\nfun g() {\n    b = 1;\n}\nf(a);\n"},
      {"assigned after it, through a chain of aliases",
       "let b = 0; /*link*/ const c = b; /*link*/ const a = c; f(a); b++;",
       "var b = 0;\nval c = b;\nval a = c;\nf(a);\nb++;\n"},
      {"assigned in a destructuring", "let b = 0; /*link*/ const a = b; f(a); [b] = [1];",
       "var b = 0;\nval a = b;\nf(a);\n[b] = mutableListOf(\n    1\n);\n"},
      {"another binding of the text is another binding",
       "const b = 0; /*link*/ const a = b; f(a); function g(b$1: number) { b$1 = 1; }",
       "val b = 0;\nf(b);\nfun g(b$1: Number) {\n    b$1 = 1;\n}\n"},
  };
  for (const Case& c : cases) {
    LinkedSources sources;
    EXPECT_EQ(inlined(sources, c.source), c.expected) << c.name;
  }
}

// A kept copy leaves the link context, whose statements the ordering of a
// module's statements moves freely: it runs where its statement stood.
TEST(AliasInliner, AKeptCopyLeavesTheLinkContext) {
  LinkedSources sources;
  Modules modules =
      Modules::from(ModuleId(0), sources.parse("let b = 0; /*link*/ const a = b; b = 1; f(a);"),
                    sources.link(), {});
  ASSERT_TRUE(inline_::inline_(sources.link(), modules).has_value());
  const kuv_ast::Module& module = modules.modules().value_at(0);
  ASSERT_EQ(module.body.size(), 4u);
  EXPECT_EQ(module.body[1].span().ctxt, kuv_common::HygieneContext::empty());
  EXPECT_NE(module.body[1].span().lo.value, 0u);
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

// A module whose top-level aliases are held beside its items instead of
// written, as preparation holds them: each `/*link*/ const a = b;` of one
// declarator is taken out and held where it stood.
Modules holding_aliases(LinkedSources& sources, ModuleId id, std::string_view source) {
  kuv_ast::Module module = sources.parse(source);
  std::vector<HeldAlias> held;
  ItemList kept;
  for (kuv_ast::ModuleItem& item : module.body) {
    const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
    const auto* decl = stmt ? kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
    const auto* var = decl ? kuv_ast::get_node_if<kuv_ast::VarDecl>(&decl->base()) : nullptr;
    if (var != nullptr && var->span.ctxt == sources.link() &&
        var->kind == kuv_ast::VarDeclKind::Const && var->decls.size() == 1 &&
        var->decls.front().init) {
      const auto* name =
          kuv_ast::get_node_if<kuv_ast::BindingIdent>(&var->decls.front().name.base());
      const auto* value = kuv_ast::get_node_if<kuv_ast::Ident>(&(*var->decls.front().init)->base());
      if (name != nullptr && value != nullptr) {
        held.push_back(HeldAlias{.before = kept.size(), .value = *value, .target = Id(name->id)});
        continue;
      }
    }
    kept.push_back(std::move(item));
  }
  module.body = std::move(kept);
  Modules modules = Modules::from(id, std::move(module), sources.link(), {});
  modules.hold_aliases(id, std::move(held));
  return modules;
}

struct MergeCase {
  const char* name;
  // The modules merged, in order; an id may come twice.
  std::vector<std::pair<uint32_t, const char*>> modules;
  // A statement appended to the entry's module, written in both runs.
  const char* appended;
  const char* expected;
};

// The entry a case merges, its aliases held or written, with every
// `debugger;` statement dropped afterwards, as merging drops the imports it
// replaced.
Modules merged(LinkedSources& sources, const MergeCase& c, bool held) {
  auto one = [&](uint32_t id, const char* source) {
    return held ? holding_aliases(sources, ModuleId(id), source)
                : Modules::from(ModuleId(id), sources.parse(source), sources.link(), {});
  };
  Modules entry = one(c.modules.front().first, c.modules.front().second);
  for (size_t i = 1; i < c.modules.size(); ++i) {
    entry.add_dep(one(c.modules[i].first, c.modules[i].second));
  }
  if (c.appended != nullptr) entry.append(ModuleId(0), sources.parse(c.appended).body.front());
  entry.retain([](kuv_ast::ModuleItem& item) {
    const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
    return stmt == nullptr || kuv_ast::get_node_if<kuv_ast::DebuggerStmt>(&stmt->base()) == nullptr;
  });
  return entry;
}

const std::vector<MergeCase>& merge_cases() {
  static const std::vector<MergeCase> cases = {
      {"a chain a = b, b = c across modules",
       {{0, "/*link*/ const a = b; use(a);"},
        {1, "debugger; /*link*/ const b = c; f(b); debugger;"}},
       nullptr,
       "0: use(c);\n1: f(c);\n"},
      {"a chain declared from its far end",
       {{0, "/*link*/ const b = c; use(a);"}, {1, "/*link*/ const a = b; f(b);"}},
       nullptr,
       "0: use(c);\n1: f(c);\n"},
      {"an alias declared twice: the first met is named first",
       {{0, "/*link*/ const a$1 = b$2; f(a$1);"}, {1, "debugger; /*link*/ const a$1 = c$2;"}},
       nullptr,
       "failed to handle: Multiple identifiers equivalent up to span hygiene found: a$1\n"
       "First = b$2\nSecond = c$2"},
      {"a held alias is met before a statement appended to an earlier module",
       {{0, "f(a$1);"}, {1, "/*link*/ const a$1 = c$2;"}},
       "/*link*/ const a$1 = b$2;",
       "failed to handle: Multiple identifiers equivalent up to span hygiene found: a$1\n"
       "First = c$2\nSecond = b$2"},
      {"a circle is named from the alias met first",
       {{0, "/*link*/ const b = c; g();"},
        {1, "debugger; /*link*/ const c = a; /*link*/ const a = b;"}},
       nullptr,
       "failed to handle: alias chain does not end at b"},
      {"a module given twice: the second part's places follow the first part",
       {{1, "x(); debugger; /*link*/ const p = q; debugger;"},
        {2, "/*link*/ const s = p;"},
        {1, "debugger; y(); /*link*/ const r = p; debugger; use(r, s);"}},
       nullptr,
       "1: x();\n1: y();\n1: use(q, q);\n"},
      {"an alias inside a block is no alias",
       {{0, "{ /*link*/ const a = b; } f(a); /*link*/ const d = e; f(d);"}},
       nullptr,
       "0: {\n    val a = b;\n}\n0: f(a);\n0: f(e);\n"},
  };
  return cases;
}

// The contexts of an error message's names spelt as in a source.
std::string spelt(LinkedSources& sources, std::string text) {
  for (uint32_t n = 1; n <= 2; ++n) {
    const std::string key = "\n    #" + std::to_string(sources.context(n).value) + ",\n)";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
      text.replace(at, key.size(), "$" + std::to_string(n));
    }
  }
  for (size_t at = text.find("(\n    \""); at != std::string::npos; at = text.find("(\n    \"")) {
    const size_t end = text.find('"', at + 7);
    text.erase(end, 2);
    text.erase(at, 7);
  }
  return text;
}

// Held aliases merge into the same module as the statements they stand
// for, and fail with the same message, whatever the number of threads.
TEST(HeldAliases, InlineLikeTheStatementsTheyStandFor) {
  for (const MergeCase& c : merge_cases()) {
    std::string outcome[2];
    for (bool held : {false, true}) {
      outcome[held] = test::same_on_every_run([&] {
        LinkedSources sources;
        Modules entry = merged(sources, c, held);
        EXPECT_EQ(entry.holds_aliases(), held) << c.name;
        auto done = inline_::inline_(sources.link(), entry);
        if (!done) return spelt(sources, done.error().render());
        EXPECT_FALSE(entry.holds_aliases()) << c.name;
        return sources.walk(entry);
      });
    }
    EXPECT_EQ(outcome[0], c.expected) << c.name;
    EXPECT_EQ(outcome[1], outcome[0]) << c.name;
  }
}

// Written out, held aliases are the statements preparation would have made,
// each where it would have stood.
TEST(HeldAliases, AreWrittenWhereTheirStatementsStood) {
  for (const MergeCase& c : merge_cases()) {
    LinkedSources sources;
    Modules written = merged(sources, c, false);
    Modules held = merged(sources, c, true);
    held.write_held_aliases();
    EXPECT_FALSE(held.holds_aliases()) << c.name;
    EXPECT_EQ(sources.walk(held), sources.walk(written)) << c.name;
  }
}

}  // namespace
}  // namespace kuv_bundler::inline_suite
