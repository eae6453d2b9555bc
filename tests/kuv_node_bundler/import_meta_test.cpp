// `import.meta` in bundles: each module's uses replaced by a constant of its
// own, declared once at its head from what the bundler's hook says of the
// module, and a hook's failure failing the bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_ast/build.hpp"
#include "kuv_bundler/bundler/chunk/merge.hpp"
#include "kuv_node_bundler/import_meta_hook.hpp"
#include "record_dump.hpp"

namespace import_meta_test {

using kuv_bundler::test::printed;
// (file, is_entry) per hook call.
using Calls = std::vector<std::pair<std::string, bool>>;
using Files = std::map<std::string, std::string>;

// The bundle requests' own hook (`url`, the file name; `main`, false but for
// the entry, which keeps the host's `import.meta.main`), refusing the files
// listed, with every call recorded.
class RecordingHook final : public kuv_bundler::Hook {
 public:
  // The names are compared with the module's file name as text, so they must be spelled exactly as
  // the files are given to the fixture.
  explicit RecordingHook(std::set<std::string> refused = {}) : refused_(std::move(refused)) {}

  kuv_common::Result<std::vector<kuv_ast::KeyValueProp>> get_import_meta_props(
      kuv_common::SourceSpan span, const kuv_bundler::ModuleRecord& module) const override {
    const std::string& file = module.file_name.text();
    {
      // The lock is held just for the append, as modules may be handled on several threads. The
      // set of refused files is not changed after construction and is read without it. The call is
      // recorded before the refusal, so a refused file shows up in the list too.
      std::lock_guard lock(mutex_);
      calls_.emplace_back(file, module.is_entry);
    }
    if (refused_.contains(file)) return kuv_common::fail("no import.meta for " + file);
    return kuv_node_bundler::ImportMetaHook().get_import_meta_props(span, module);
  }

  // In call order.
  std::vector<std::pair<std::string, bool>> calls() const {
    // Hands out a copy made under the lock, so the caller can sort or compare it while the hook
    // goes on recording.
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::set<std::string> refused_;
  // Mutable, like the list below, because the bundler calls the hook through a const method.
  mutable std::mutex mutex_;
  mutable std::vector<std::pair<std::string, bool>> calls_;
};

// A bundler over files in memory whose hook is a `RecordingHook`.
struct MetaFixture {
  // The scopes and tables stand before the bundler so that they are destroyed after it.
  kuv_common::InternScope interning;
  kuv_common::HygieneGlobals globals;
  std::shared_ptr<kuv_common::SourceRegistry> registry = kuv_common::SourceRegistry::create();
  // This pointer and the next own nothing: the bundler owns both objects, and they are valid as
  // long as it lives.
  kuv_bundler::test::MemoryLoad* loader = nullptr;
  const RecordingHook* hook = nullptr;
  std::unique_ptr<kuv_bundler::Bundler> bundler;

  MetaFixture(std::map<std::string, std::string> files,
              std::map<std::string, std::string> resolutions = {},
              std::set<std::string> refused = {}) {
    auto load = std::make_unique<kuv_bundler::test::MemoryLoad>(registry, std::move(files));
    // The plain pointer has to be taken before the move into the bundler, which leaves the unique
    // pointer null; the same goes for the hook below.
    loader = load.get();
    auto recording = std::make_unique<RecordingHook>(std::move(refused));
    hook = recording.get();
    bundler = std::make_unique<kuv_bundler::Bundler>(
        globals, registry, std::move(load),
        std::make_unique<kuv_bundler::test::TableResolve>(std::move(resolutions)),
        kuv_bundler::Config{}, std::move(recording));
  }

  // The file parsed and resolved as the bundler loads it.
  kuv_ast::Module parsed(const std::string& path) {
    // The fixture's own tables are installed, so the contexts in the parsed module and the mark
    // that `handle` makes later come from the same place.
    kuv_common::HygieneScope installed(globals);
    auto loaded = loader->load(kuv_common::FileName::real(path));
    EXPECT_TRUE(loaded) << loaded.error().render();
    return std::move(loaded->module);
  }

  // The handler over `module` with a fresh replacement; whether it replaced
  // anything, and the hook's failure if any.
  struct Handled {
    bool replaced_any;
    std::optional<kuv_common::Error> hook_error;
  };
  // Runs the handler directly on one module, without loading dependencies or merging, and changes
  // the module in place. The replacement's fresh mark gives it a context of its own, so a source
  // identifier that is also spelled `importMeta` would still be a different name.
  Handled handle(kuv_ast::Module& module, const std::string& path, bool is_entry) {
    kuv_common::HygieneScope installed(globals);
    const kuv_common::FileName name = kuv_common::FileName::real(path);
    kuv_bundler::ImportMetaHandler handler(
        name, bundler->hook(), is_entry,
        kuv_ast::build::ident("importMeta", kuv_common::SourceSpan().with_ctxt(
                                                kuv_common::HygieneContext::empty().apply_mark(
                                                    kuv_common::HygieneMark::fresh()))));
    handler.visit_mut_module(module);
    // The walk itself reports no failure: the hook's error stays in the handler until it is taken
    // out here.
    return {handler.replaced_any(), handler.take_hook_error()};
  }
};

// The declaration as the Kotlin printer writes it without the pass chain.
std::string declared(const std::string& name, const std::string& url, const std::string& main) {
  // The url is put between quotes but `main` goes in as code, so callers pass `false` or
  // `import.meta.main` and get a literal or an expression.
  return "val " + name + " = object : KUVJSONObject() {\n    var url = \"" + url +
         "\"\n    var main = " + main + "\n};\n";
}

TEST(ImportMetaHandler, RewritesOneModule) {
  // Shared by the cases that are not the entry. The entry's case builds its own text, as its
  // `main` differs.
  const std::string dep = declared("importMeta", "/w/m.kuv", "false");
  struct Case {
    const char* what;
    const char* source;
    bool is_entry;
    std::string expected;
  } cases[] = {
      {"no import.meta: unchanged", "console.log(1);\n", false, "console.log(1);\n"},
      {"a use of import.meta.url: only the member's object replaced, declared first",
       "const a = 1;\nconsole.log(import.meta.url);\n", false,
       dep + "val a = 1;\nconsole.log(importMeta.url);\n"},
      {"bare import.meta", "log(import.meta);\n", false, dep + "log(importMeta);\n"},
      {"after the directives", "\"use strict\";\n'other';\nlog(import.meta.url);\n", false,
       "\"use strict\";\n\"other\";\n" + dep + "log(importMeta.url);\n"},
      {"a string after another statement is no directive",
       "log(1);\n\"use strict\";\nlog(import.meta.url);\n", false,
       dep + "log(1);\n\"use strict\";\nlog(importMeta.url);\n"},
      {"nested function and method share the one declaration",
       "function f(): string { function g(): string { return import.meta.url; } return g(); }\n"
       "class C { m(): string { return import.meta.url; } }\n",
       false,
       dep + "fun f(): String {\n    fun g(): String {\n        return importMeta.url;\n    }\n"
             "    return g();\n}\n"
             "open class C {\n    open fun m(): String {\n        return importMeta.url;\n    "
             "}\n}\n"},
      {"new.target untouched", "function F() { log(new.target); }\n", false,
       "fun F() {\n    log(new.target);\n}\n"},
      {"the entry keeps the host's import.meta.main", "log(import.meta.main);\n", true,
       declared("importMeta", "/w/m.kuv", "import.meta.main") + "log(importMeta.main);\n"},
  };
  for (const Case& c : cases) {
    // Each case has a fixture of its own, so the recorded calls start empty.
    MetaFixture f(Files{{"/w/m.kuv", c.source}});
    kuv_ast::Module module = f.parsed("/w/m.kuv");
    const MetaFixture::Handled handled = f.handle(module, "/w/m.kuv", c.is_entry);
    EXPECT_FALSE(handled.hook_error) << c.what;
    EXPECT_EQ(printed(*f.bundler, module), c.expected) << c.what;
    // The expected text itself says whether a replacement is due: `importMeta` without the dot
    // appears in it just where the handler has worked. `import.meta` and `new.target` do not
    // match.
    const bool uses = c.expected.find("importMeta") != std::string::npos;
    EXPECT_EQ(handled.replaced_any, uses) << c.what;
    // The hook is asked only about a module that uses `import.meta`.
    const Calls asked = uses ? Calls{{"/w/m.kuv", c.is_entry}} : Calls{};
    EXPECT_EQ(f.hook->calls(), asked) << c.what;
  }
}

TEST(ImportMetaHandler, AFailingHookDeclaresNothingAndKeepsItsError) {
  // The third argument makes the hook refuse the very file that is handled.
  MetaFixture f(Files{{"/w/m.kuv", "log(import.meta.url);\n"}}, {}, {"/w/m.kuv"});
  kuv_ast::Module module = f.parsed("/w/m.kuv");
  MetaFixture::Handled handled = f.handle(module, "/w/m.kuv", false);
  // The use is already rewritten when the hook's failure is known, so this flag alone does not
  // mean success; the error has to be looked at as well.
  EXPECT_TRUE(handled.replaced_any);
  ASSERT_TRUE(handled.hook_error);
  EXPECT_EQ(handled.hook_error->render(), "no import.meta for /w/m.kuv");
  // What is left names `importMeta` without declaring it. A caller must therefore give up on the
  // module once there is an error.
  EXPECT_EQ(printed(*f.bundler, module), "log(importMeta.url);\n");
}

// Identifiers named `importMeta` in the module, each as its context value.
std::vector<uint32_t> import_meta_contexts(const kuv_ast::Module& module) {
  // Collects the declared name as well as its uses, so a module with one declaration and two uses
  // yields three values. Printed text could not tell two such names apart, as both are spelled
  // alike until renaming.
  struct Finder : kuv_visit::Visit<Finder> {
    std::vector<uint32_t> found;
    void visit_ident(const kuv_ast::Ident& ident) {
      if (ident.sym.view() == "importMeta") found.push_back(ident.span.ctxt.value);
    }
  };
  Finder finder;
  finder.visit_module(module);
  return finder.found;
}

// The dependency uses `import.meta` twice, once inside a function and once at the top level; the
// entry uses it once.
const Files kTwoModules = {
    {"/w/main.kuv", "import { dep } from './dep';\nconsole.log(import.meta.url, dep());\n"},
    {"/w/dep.kuv",
     "export function dep(): string { return import.meta.url; }\nconsole.log(import.meta.main);\n"},
};
// A key is the importing file, a bar and the specifier as written; the value is the file it leads
// to.
const Files kTwoModulesResolved = {{"/w/main.kuv|./dep", "/w/dep.kuv"}};

TEST(ImportMetaBundle, EachModuleGetsItsOwnDeclaration) {
  MetaFixture f(kTwoModules, kTwoModulesResolved);
  // Loading, chunking and finalizing are called one by one here, so that the merged module can be
  // looked at before any name is changed.
  auto entry = f.bundler->load_transformed(kuv_common::FileName::real("/w/main.kuv"), true);
  ASSERT_TRUE(entry) << entry.error().render();
  auto bundles = f.bundler->chunk({{"main", **entry}});
  ASSERT_TRUE(bundles) << bundles.error().render();
  ASSERT_EQ(bundles->size(), 1u);
  const kuv_ast::Module& merged = (*bundles)[0].module;
  // The dependency's code comes before the entry's, and each declaration stands at the head of its
  // own module's part, not at the head of the bundle. The import statement is gone.
  EXPECT_EQ(printed(*f.bundler, merged),
            declared("importMeta", "/w/dep.kuv", "false") +
                "fun dep(): String {\n    return importMeta.url;\n}\n"
                "console.log(importMeta.main);\n" +
                declared("importMeta", "/w/main.kuv", "import.meta.main") +
                "console.log(importMeta.url, dep());\n");
  // Two names apart: the dependency's three uses and the entry's two.
  const std::vector<uint32_t> contexts = import_meta_contexts(merged);
  // The check also guards the indexing below. In walk order 0 is the dependency's declaration, 1
  // the use inside `dep` and 2 the one in its log call; 3 is the entry's declaration and 4 its
  // use.
  ASSERT_EQ(contexts.size(), 5u);
  EXPECT_EQ(contexts[0], contexts[1]);
  EXPECT_EQ(contexts[0], contexts[2]);
  EXPECT_EQ(contexts[3], contexts[4]);
  EXPECT_NE(contexts[0], contexts[3]);
  // Each module asked about once, the entry as the entry.
  auto calls = f.hook->calls();
  // Sorted because the order in which modules are handled is not part of what is tested.
  std::ranges::sort(calls);
  EXPECT_EQ(calls, (Calls{{"/w/dep.kuv", false}, {"/w/main.kuv", true}}));

  // Renaming keeps the two apart.
  kuv_common::HygieneScope installed(f.globals);
  // Moves the bundles away, so `merged`, a reference into them, must not be used from here on.
  auto finalized = f.bundler->finalize(std::move(*bundles));
  ASSERT_TRUE(finalized) << finalized.error().render();
  // The first name keeps its spelling and the second becomes `importMeta1`, at its declaration and
  // its use alike. Without this the two declarations would clash in the printed text, where
  // contexts do not show.
  EXPECT_EQ(printed(*f.bundler, (*finalized)[0].module),
            declared("importMeta", "/w/dep.kuv", "false") +
                "fun dep(): String {\n    return importMeta.url;\n}\n"
                "console.log(importMeta.main);\n" +
                declared("importMeta1", "/w/main.kuv", "import.meta.main") +
                "console.log(importMeta1.url, dep());\n");
}

TEST(ImportMetaBundle, AFailingHookFailsTheBundleWithItsError) {
  struct Case {
    const char* what;
    std::set<std::string> refused;
    const char* expected;
  } cases[] = {
      {"the entry refused", {"/w/main.kuv"}, "no import.meta for /w/main.kuv"},
      {"a dependency refused", {"/w/dep.kuv"}, "no import.meta for /w/dep.kuv"},
      // Planning reaches the entry first, whichever job fails first.
      {"both refused: the entry's",
       {"/w/main.kuv", "/w/dep.kuv"},
       "no import.meta for /w/main.kuv"},
  };
  for (const Case& c : cases) {
    // The first function makes one bundle and returns its outcome as text; the second compares an
    // outcome with the first one, so a message that depended on the pool's setting would fail
    // here.
    const std::string failure = kuv_bundler::test::under_every_pool_setting(
        [&] {
          // Built inside the run, so no run sees the modules or recorded calls of another.
          MetaFixture f(kTwoModules, kTwoModulesResolved, c.refused);
          auto bundles = f.bundler->bundle(
              {kuv_bundler::Entry{"main", kuv_common::FileName::real("/w/main.kuv")}});
          // A bundle that succeeds gives a text that equals none of the expected messages, so a
          // lost error fails the case.
          return bundles ? std::string("(bundled)") : bundles.error().render();
        },
        [&](const std::string& got, const std::string& first, const std::string& how) {
          EXPECT_EQ(got, first) << c.what << ", " << how;
        });
    // The whole rendered error is compared: the hook's message must arrive without anything added
    // around it.
    EXPECT_EQ(failure, c.expected) << c.what;
  }
}

TEST(ImportMetaBundle, ARefusedModuleWithoutImportMetaIsNeverAsked) {
  // The dependency is on the refused list but never mentions `import.meta`. If the hook were asked
  // about it, the bundle would fail.
  MetaFixture f(Files{{"/w/main.kuv", "import { v } from './dep';\nlog(import.meta.url, v);\n"},
                      {"/w/dep.kuv", "export const v = 1;\n"}},
                {{"/w/main.kuv|./dep", "/w/dep.kuv"}}, {"/w/dep.kuv"});
  auto bundles =
      f.bundler->bundle({kuv_bundler::Entry{"main", kuv_common::FileName::real("/w/main.kuv")}});
  ASSERT_TRUE(bundles) << bundles.error().render();
  // The entry's call must be the only one; success alone would not show whom the hook was asked
  // about.
  EXPECT_EQ(f.hook->calls(), (Calls{{"/w/main.kuv", true}}));
}

}  // namespace import_meta_test
