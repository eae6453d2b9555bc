// Linking: the plan's walk, the re-exporters recorded for `export *`, which
// contexts count as the entry's exports, the order dependencies are merged
// in, and programs long enough that nothing may recurse once per module.
#include <gtest/gtest.h>

#include <initializer_list>
#include <algorithm>
#include <map>
#include <set>
#include <optional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_bundler/bundler/chunk/ctx.hpp"
#include "kuv_bundler/bundler/chunk/merge.hpp"
#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_visit/skip.hpp"
#include "kuv_visit/visit.hpp"
#include "record_dump.hpp"

namespace link_test {

namespace par = kuv_common::parallel;
using kuv_bundler::Bundle;
using kuv_bundler::Ctx;
using kuv_bundler::ModuleGraph;
using kuv_bundler::ModuleId;
using kuv_bundler::test::Fixture;
using kuv_bundler::test::PoolSettings;
using kuv_common::HygieneContext;

// Files in /w, each importing the ones listed (by name, without
// extension); `body` follows the imports.
struct Program {
  // Path and text of each file, in the order fixture() hands them to the loader.
  std::vector<std::pair<std::string, std::string>> files;
  // Keyed by importing path, a bar and the specifier as written, so "/w/a.kuv|./b" maps to
  // "/w/b.kuv". An import with no entry here has nothing to resolve to.
  std::map<std::string, std::string> resolutions;
  // Linking alone, unless a test asks for the whole of finalizing.
  kuv_bundler::Config config = kuv_bundler::test::linking_only();

  // Each dependency must export `v`, because the generated import asks for that name. It is bound
  // as `<dep>_v`, which is the name `body` has to use: module("a", {"b"}, ...) starts with `import
  // { v as b_v } from './b';`.
  void module(const std::string& name, const std::vector<std::string>& imports,
              const std::string& body) {
    std::string text;
    for (const std::string& dep : imports) {
      text += "import { v as " + dep + "_v } from './" + dep + "';\n";
      resolutions["/w/" + name + ".kuv|./" + dep] = "/w/" + dep + ".kuv";
    }
    files.emplace_back("/w/" + name + ".kuv", text + body);
  }

  // A module written out whole; `deps` are the modules its text imports
  // or re-exports from.
  void raw(const std::string& name, const std::vector<std::string>& deps, std::string text) {
    // The text is not scanned for specifiers, so a module it names but `deps` omits gets no
    // resolution.
    for (const std::string& dep : deps) resolutions["/w/" + name + ".kuv|./" + dep] = "/w/" + dep + ".kuv";
    files.emplace_back("/w/" + name + ".kuv", std::move(text));
  }

  // Builds a new Fixture on each call and leaves the program unchanged, so one Program can be
  // bundled again and again under different thread settings without sharing loaded modules.
  std::unique_ptr<Fixture> fixture() const {
    auto f = std::make_unique<Fixture>(
        std::initializer_list<std::pair<const std::string, std::string>>{}, config,
        resolutions);
    // The fixture is constructed with no files, so they have to reach the loader here, before the
    // caller loads an entry.
    for (const auto& [path, text] : files) f->loader->add_file(path, text);
    return f;
  }
};

// Turns ids into paths, keeping their order. Tests compare paths because a module's number depends
// on the order the load jobs ran in. Each id must already be stored in the fixture's scope, since
// the lookup is dereferenced directly.
std::vector<std::string> files_of(Fixture& f, const std::vector<ModuleId>& ids) {
  std::vector<std::string> out;
  for (ModuleId id : ids) out.push_back(f.bundler->scope().get_module(id)->source_file->name().text());
  return out;
}

TEST(LinkPlan, ATwoModuleCycleIsOneGroup) {
  Program program;
  program.module("a", {"b"}, "export const v = 1;\n");
  program.module("b", {"a"}, "export const v = 2;\n");
  auto f = program.fixture();
  auto a = f->load("/w/a.kuv", true);
  ASSERT_TRUE(a) << a.error().render();
  auto plan = kuv_bundler::plan(f->bundler->scope(), {{"a", **a}});
  ASSERT_TRUE(plan) << plan.error().render();
  // Reached modules are compared unsorted: the entry comes first, then what it imports.
  EXPECT_EQ(files_of(*f, plan->reached_modules), (std::vector<std::string>{"/w/a.kuv", "/w/b.kuv"}));
  ASSERT_EQ(plan->run.groups.size(), 1u);
  auto members = files_of(*f, plan->run.groups[0]);
  // The order inside a group is not part of what this test fixes, so the members are sorted before
  // comparing.
  std::ranges::sort(members);
  EXPECT_EQ(members, (std::vector<std::string>{"/w/a.kuv", "/w/b.kuv"}));
  const ModuleId ida = plan->reached_modules[0], idb = plan->reached_modules[1];
  EXPECT_TRUE(plan->graph.contains_edge(ida, idb));
  EXPECT_TRUE(plan->graph.contains_edge(idb, ida));
  // One edge for each direction of the cycle and no more.
  EXPECT_EQ(plan->graph.edge_count(), 2u);
}

// Two rings that share a module, a module that imports itself and a module
// on no ring: the rings are one group, the self-import another.
TEST(LinkPlan, ModulesThatDependOnEachOtherFormOneGroup) {
  Program program;
  // The rings are a -> b -> c -> a and a -> d -> a. Both pass through a, so each of the four can
  // reach the others. The edge a -> e does not draw e into that group, because e leads only to
  // itself.
  program.module("a", {"b", "d", "e"}, "export const v = 1;\n");
  program.module("b", {"c"}, "export const v = 2;\n");
  program.module("c", {"a"}, "export const v = 3;\n");
  program.module("d", {"a"}, "export const v = 4;\n");
  program.module("e", {"e"}, "export const v = 5;\n");
  auto f = program.fixture();
  auto a = f->load("/w/a.kuv", true);
  ASSERT_TRUE(a) << a.error().render();
  auto plan = kuv_bundler::plan(f->bundler->scope(), {{"a", **a}});
  ASSERT_TRUE(plan) << plan.error().render();
  std::vector<std::vector<std::string>> groups;
  for (const std::vector<ModuleId>& cycle : plan->run.groups) {
    groups.push_back(files_of(*f, cycle));
    std::ranges::sort(groups.back());
  }
  // Sorting the members and then the groups leaves only the membership to compare.
  std::ranges::sort(groups);
  EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{
                        {"/w/a.kuv", "/w/b.kuv", "/w/c.kuv", "/w/d.kuv"}, {"/w/e.kuv"}}));
}

TEST(LinkPlan, AModuleImportedAndReExportedGetsOneEdge) {
  // The import and the re-export name the same specifier in two separate statements, so a plan
  // that added an edge per statement would count two.
  Fixture f({{"/w/a.kuv", "import { x } from './x';\nexport { y } from './x';\nlog(x);\n"},
             {"/w/x.kuv", "export const x = 1, y = 2;\n"}},
            {}, {{"/w/a.kuv|./x", "/w/x.kuv"}});
  auto a = f.load("/w/a.kuv", true);
  ASSERT_TRUE(a) << a.error().render();
  auto plan = kuv_bundler::plan(f.bundler->scope(), {{"a", **a}});
  ASSERT_TRUE(plan) << plan.error().render();
  EXPECT_EQ(plan->graph.edge_count(), 1u);
  EXPECT_EQ(plan->reached_modules.size(), 2u);
  // Two modules with an edge in one direction form no cycle, and a module on no cycle is not
  // listed as a group of one.
  EXPECT_TRUE(plan->run.groups.empty());
}

// Graph nodes 0..n-1 with the edges given, in that order.
ModuleGraph graph_of(std::initializer_list<std::pair<uint32_t, uint32_t>> edges) {
  ModuleGraph graph;
  for (auto [from, to] : edges) {
    // A node shared by several edges is added once per mention, as 0 is in the diamond {0, 1}, {0,
    // 2}, so adding an existing node has to be harmless.
    graph.add_node(ModuleId(from));
    graph.add_node(ModuleId(to));
    graph.add_edge(ModuleId(from), ModuleId(to), kuv_bundler::DependsOn{});
  }
  return graph;
}

// In the diamond the walk takes 1, goes down to 3, then returns for 2, where 3 has already been
// met: {1, 3, 2}. The starting module is left out unless an edge leads back to it, which is why
// the cycle gives {1, 0} and the self edge {0}. In the last case node 0 is not in the graph at
// all, and the result is empty.
TEST(LinkMerge, DependenciesAreCollectedDepthFirstInFirstMetOrder) {
  struct Case {
    const char* what;
    ModuleGraph graph;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"chain entry -> 1 -> 2", graph_of({{0, 1}, {1, 2}}), {1, 2}},
      {"diamond entry -> 1, entry -> 2, 1 -> 3, 2 -> 3", graph_of({{0, 1}, {0, 2}, {1, 3}, {2, 3}}),
       {1, 3, 2}},
      {"cycle entry -> 1 -> entry", graph_of({{0, 1}, {1, 0}}), {1, 0}},
      {"self edge", graph_of({{0, 0}}), {0}},
      {"no dependencies", graph_of({{1, 2}}), {}},
  };
  for (Case& c : cases) {
    // The cases reuse the same small ids, so each one needs a visited set of its own.
    std::unordered_set<ModuleId> visited;
    std::vector<uint32_t> got;
    for (ModuleId id : kuv_bundler::collect_all_deps(c.graph, ModuleId(0), visited)) {
      got.push_back(id.value);
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(LinkMerge, ADeepChainIsCollectedWithoutRecursion) {
  ModuleGraph graph;
  constexpr uint32_t kModules = 200000;
  // Makes 199,999 edges, 0 -> 1 up to 199,998 -> 199,999. No nodes are added beforehand, so
  // add_edge has to create its endpoints.
  for (uint32_t i = 0; i + 1 < kModules; ++i) {
    graph.add_edge(ModuleId(i), ModuleId(i + 1), kuv_bundler::DependsOn{});
  }
  std::unordered_set<ModuleId> visited;
  auto deps = kuv_bundler::collect_all_deps(graph, ModuleId(0), visited);
  // The entry is not its own dependency here, hence one fewer than the modules. The last index is
  // then 199,998, and it holds module 199,999.
  ASSERT_EQ(deps.size(), kModules - 1);
  EXPECT_EQ(deps[kModules - 2], ModuleId(kModules - 1));
}

TEST(LinkExports, EveryReExporterOfOneModuleIsKeptAndFollowed) {
  // base is re-exported by left and right; left by the entry.
  Fixture f({{"/w/main.kuv", "export * from './left';\n"},
             {"/w/left.kuv", "export * from './base';\nexport const l = 1;\n"},
             {"/w/right.kuv", "export * from './base';\n"},
             {"/w/base.kuv", "export const b = 1;\n"}},
            {}, {{"/w/main.kuv|./left", "/w/left.kuv"}, {"/w/left.kuv|./base", "/w/base.kuv"},
                 {"/w/right.kuv|./base", "/w/base.kuv"}});
  // Nothing reachable from main imports right, so right is loaded as a second entry to bring it
  // into the same scope.
  for (const char* path : {"/w/main.kuv", "/w/right.kuv"}) {
    auto loaded = f.load(path, true);
    ASSERT_TRUE(loaded) << loaded.error().render();
  }
  kuv_bundler::test::ContextNames names(*f.bundler, {"/w/main.kuv", "/w/left.kuv",
                                                     "/w/right.kuv", "/w/base.kuv"});
  const auto& ids = names.ids;
  auto export_ctxt = [&](ModuleId id) { return f.bundler->scope().get_module(id)->export_ctxt(); };
  Ctx ctx;
  // The modules are passed as main, left, right, base, and the expected remap follows that order:
  // main records itself under left, left records itself under base, then right is appended to
  // base's list.
  kuv_bundler::record_star_reexports(f.bundler->scope(), {ids[0], ids[1], ids[2], ids[3]}, ctx);
  std::vector<std::string> remap;
  // Each entry runs from a re-exported module's export context to the contexts of the modules that
  // re-export it, so following it leads from a dependency up towards the entry.
  for (const auto& [from, to] : ctx.context_remap) {
    std::string line = names(from) + " ->";
    for (HygieneContext target : to) line += " " + names(target);
    remap.push_back(line);
  }
  EXPECT_EQ(remap, (std::vector<std::string>{"/w/left.kuv.export -> /w/main.kuv.export",
                                             "/w/base.kuv.export -> /w/left.kuv.export "
                                             "/w/right.kuv.export"}));

  const HygieneContext entry = export_ctxt(ids[0]);
  // The entry counts as reaching itself although the remap has no key for it.
  EXPECT_TRUE(ctx.contexts_reaching(entry).contains(entry));
  EXPECT_TRUE(ctx.contexts_reaching(entry).contains(export_ctxt(ids[1])));
  EXPECT_TRUE(ctx.contexts_reaching(entry).contains(export_ctxt(ids[3]))) << "through left";
  EXPECT_FALSE(ctx.contexts_reaching(entry).contains(export_ctxt(ids[2]))) << "right reaches no entry";
  EXPECT_FALSE(ctx.contexts_reaching(entry).contains(HygieneContext::empty()));
}

TEST(LinkExports, LoopsOfReExportersEnd) {
  Ctx ctx;
  // Contexts built from bare numbers are enough, since the lookup only has to tell them apart.
  const HygieneContext a(101), b(102), c(103), entry(104);
  // The remap now holds two loops, a -> b -> a and c -> c, and no path to the entry. A search that
  // did not remember where it had been would not finish.
  ctx.context_remap.insert(a, {b});
  ctx.context_remap.insert(b, {a, c});
  ctx.context_remap.insert(c, {c});
  EXPECT_FALSE(ctx.contexts_reaching(entry).contains(a));
  EXPECT_FALSE(ctx.contexts_reaching(entry).contains(c)) << "a context mapped to itself";
  // Extends c's list in place to {c, entry}. The next query has to see the change, so an answer
  // kept from the earlier queries would fail it.
  ctx.context_remap.find(c)->push_back(entry);
  EXPECT_TRUE(ctx.contexts_reaching(entry).contains(a)) << "a -> b -> c -> entry";
}

// ThreadSanitizer's build runs many times slower and records every hand-off
// between threads: it bundles shorter programs, the others the whole ones.
#if defined(__SANITIZE_THREAD__)
constexpr int kLongChain = 400;
// Has to stay well above the 40 utility modules of the large program. At this length only some of
// its star modules are reached, so that test computes the expected dependency count instead of
// fixing it.
constexpr int kProgramModules = 200;
#else
constexpr int kLongChain = 5000;
constexpr int kProgramModules = 1000;
#endif

// `export { ... } from` a CommonJS module reads each name off what its
// loader returns, in one declaration; a bundle that holds one declares that
// loader, and an entry's import of it reads the loader's result.
TEST(LinkExports, ReExportsOfACommonJsModuleReadItsLoadersResult) {
  kuv_bundler::Config config;
  // With this set, the `module.exports` file is loaded as a CommonJS module; the is_es6 assertions
  // below check that before anything is rewritten.
  config.handle_require = true;
  Fixture f({{"/w/main.kuv", "import { b } from './reexp';\nlog(b);\n"},
             {"/w/reexp.kuv",
              "export { a as b, default as d, c } from './legacy';\nexport * as ns from './legacy';\n"},
             {"/w/legacy.kuv", "module.exports = { a: 1, c: 2 };\n"}},
            config, {{"/w/main.kuv|./reexp", "/w/reexp.kuv"}, {"/w/reexp.kuv|./legacy", "/w/legacy.kuv"}});
  auto loaded = f.load("/w/main.kuv", true);
  ASSERT_TRUE(loaded) << loaded.error().render();
  kuv_bundler::test::ContextNames names(*f.bundler, {"/w/main.kuv", "/w/reexp.kuv", "/w/legacy.kuv"});
  const auto reexp = f.bundler->scope().get_module(names.ids[1]);
  ASSERT_TRUE(reexp && reexp->is_es6);
  ASSERT_FALSE(f.bundler->scope().get_module(names.ids[2])->is_es6);

  std::vector<kuv_ast::ModuleItem> extra;
  // Declared outside the block because the result is used after the hygiene scope has ended.
  kuv_common::Result<std::vector<kuv_ast::ModuleItem>> rewritten =
      std::vector<kuv_ast::ModuleItem>{};
  {
    // The rewrite makes a new context for each `_cjs_module_`, so the bundler's own hygiene
    // globals must be installed while it runs.
    kuv_common::HygieneScope installed(f.bundler->globals());
    rewritten = f.bundler->handle_imports_and_exports(*reexp, reexp->module->body, extra);
  }
  ASSERT_TRUE(rewritten) << rewritten.error().render();
  EXPECT_TRUE(extra.empty());
  kuv_ast::Module module;
  module.body = std::move(*rewritten);
  // One declaration each (the printer gives each declarator a line).
  ASSERT_EQ(module.body.size(), 2u);
  // The three named re-exports share one call of load(), and the namespace re-export makes a
  // second one. `default as d` becomes an ordinary read of the property `default`, while `ns` is
  // bound to the whole result.
  EXPECT_EQ(f.print(module),
            "val _cjs_module_ = load();\nval b = _cjs_module_.a;\nval d = _cjs_module_.default;\n"
            "val c = _cjs_module_.c;\nval _cjs_module_ = load();\nval ns = _cjs_module_;\n");
  // `load` is the legacy module's; each `_cjs_module_` a name of its own.
  EXPECT_EQ(names.idents(module),
            " _cjs_module_@other0 load@/w/legacy.kuv.export b@/w/reexp.kuv.export "
            "_cjs_module_@other0 a@empty d@/w/reexp.kuv.export _cjs_module_@other0 "
            "default@empty c@/w/reexp.kuv.export _cjs_module_@other0 c@empty "
            "_cjs_module_@other1 load@/w/legacy.kuv.export ns@/w/reexp.kuv.export "
            "_cjs_module_@other1");

  // The second half bundles completely, with the entry importing the CommonJS module directly and
  // no re-exporter between them.
  Fixture plain({{"/w/main.kuv", "import { a } from './legacy';\nlog(a);\n"},
                 {"/w/legacy.kuv", "module.exports = { a: 1 };\n"}},
                config, {{"/w/main.kuv|./legacy", "/w/legacy.kuv"}});
  auto bundles = plain.bundle("/w/main.kuv");
  ASSERT_TRUE(bundles) << bundles.error().render();
  const std::string printed = plain.print(bundles->front().module);
  // The entry's own code comes last, after the loader it calls, so it is matched at the end of the
  // text and the loader's declaration is searched for separately.
  EXPECT_TRUE(printed.ends_with("var { a: a  } = load();\nlog(a);\n")) << printed;
  EXPECT_NE(printed.find("var load = __tarvexpack_require__.bind(void 0, fun(module, exports) {\n"
                         "    module.exports = object : KUVJSONObject() {\n        var a = 1\n"
                         "    };\n}\n);\n"),
            std::string::npos)
      << printed;
}

// A chain m0 -> m1 -> ... and the same closed into a ring: planned, merged
// and ordered on the request's own stack, every module merged once.
TEST(LinkMerge, LongChainsAndRingsAreBundled) {
  // Held for the whole test, because the loop below changes the pool's thread count.
  PoolSettings restore;
  constexpr int kModules = kLongChain;
  for (bool ring : {false, true}) {
    Program program;
    for (int i = 0; i < kModules; ++i) {
      std::vector<std::string> imports;
      // The last module of the chain imports nothing; in the ring it imports m0, which closes the
      // cycle.
      if (i + 1 < kModules) imports.push_back("m" + std::to_string(i + 1));
      if (ring && i + 1 == kModules) imports.push_back("m0");
      std::string body = "export const v = " + std::to_string(i) + ";\n";
      // Each import is read, so every link is a real use of the next module's constant.
      if (!imports.empty()) body += "log(" + imports.front() + "_v);\n";
      program.module("m" + std::to_string(i), imports, body);
    }
    for (size_t threads : {1, 8}) {
      SCOPED_TRACE(std::string(ring ? "ring" : "chain") + " on " + std::to_string(threads));
      par::set_thread_count(threads);
      auto f = program.fixture();
      auto bundles = f->bundle("/w/m0.kuv");
      ASSERT_TRUE(bundles) << bundles.error().render();
      ASSERT_EQ(bundles->size(), 1u);
      const Bundle& bundle = (*bundles)[0];
      // In the ring the entry is reached again from the last module and counts as a dependency:
      // 5,000 against 4,999 for the chain at full length.
      ASSERT_EQ(bundle.deps.size(), ring ? kModules : kModules - 1);
      EXPECT_EQ(bundle.deps.front(), "/w/m1.kuv");
      // Index i holds m(i+1) in both shapes, so index kModules - 2 is the last module; only the
      // ring has one more element, m0.
      EXPECT_EQ(bundle.deps[kModules - 2], "/w/m" + std::to_string(kModules - 1) + ".kuv");
      if (ring) {
        EXPECT_EQ(bundle.deps.back(), "/w/m0.kuv");
      }
      // Every module's constant, each once.
      size_t consts = 0;
      for (const kuv_ast::ModuleItem& item : bundle.module.body) {
        // Only variable declarations standing directly in the bundle's body count. The `log` calls
        // are statements of another kind and add nothing.
        const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
        const auto* decl = stmt ? std::get_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
        consts += decl && std::holds_alternative<kuv_ast::Box<kuv_ast::VarDecl>>(decl->base());
      }
      EXPECT_EQ(consts, static_cast<size_t>(kModules));
    }
  }
}

// Every name the bundle reads in an expression or a shorthand property that
// no declaration of the bundle binds, other than `log`, the one global the
// generated programs call.
class UndeclaredReads : public kuv_visit::VisitSkipAllTypes<UndeclaredReads> {
 public:
  // Works in two passes: all declarations are collected before any read is checked, because a name
  // may be read earlier in the text than it is declared.
  explicit UndeclaredReads(const kuv_ast::Module& module) {
    kuv_utils::DeclaredIdCollector<kuv_ast::IdentKey> declared;
    kuv_visit::visit_with(module, declared);
    declared_ = std::move(declared.found);
    this->visit_module(module);
  }

  // One element per offending read, repeats included. An empty list means that every read is
  // bound.
  std::vector<std::string> names;

  void visit_expr(const kuv_ast::Expr& e) {
    if (const auto* id = kuv_ast::get_node_if<kuv_ast::Ident>(&e.base())) read(*id);
    kuv_visit::visit_expr(*this, e);
  }
  // A shorthand property holds its identifier directly and not as an expression, so visit_expr
  // alone would miss the read.
  void visit_prop(const kuv_ast::Prop& p) {
    if (const auto* id = kuv_ast::get_node_if<kuv_ast::Ident>(&p.base())) read(*id);
    kuv_visit::visit_prop(*this, p);
  }

 private:
  void read(const kuv_ast::Ident& id) {
    // A declaration matches only if both text and hygiene context agree; a same-named declaration
    // from another module does not hide an unbound read. `log` is accepted by text alone.
    if (id.sym.view() == "log" || declared_.contains({id.sym, id.span.ctxt})) return;
    names.emplace_back(id.sym.view());
  }
  std::unordered_set<kuv_ast::IdentKey> declared_;
};

// A program of 1,000 modules from a fixed seed: shared utilities, chains,
// diamonds and a few cycles, one top-level name repeated in every module;
// beside them modules whose names reach their users only through `export *`
// (each star-re-exported by two modules), pairs of modules re-exporting each
// other, and namespace objects used as values, of plain modules and of
// re-exporters.
// Bundled on every pool setting, the text and the dependency list are the
// same: module numbers and marks follow the order jobs ran in, the bundle
// must not.
TEST(LinkMerge, AThousandModulesBundleTheSameOnAnyThreadsAndJobOrder) {
  PoolSettings restore;
  constexpr int kModules = kProgramModules, kUtilities = 40, kStars = 30, kPairs = 10;
  // Names imported by the module being generated; they become its resolutions at the end of the
  // loop body and are then cleared.
  std::vector<std::string> raw_deps;
  // The modules outside the numbered ones that the program reaches.
  std::set<std::string> reached_raw;
  // Records the import and also what it pulls in: r29 brings x29 and, wrapping round, x0; pa3
  // brings pb3. This has to mirror the re-exports written by the raw modules further down, or the
  // expected dependency count is wrong.
  auto add_raw = [&](const std::string& dep) {
    raw_deps.push_back(dep);
    reached_raw.insert(dep);
    if (dep[0] == 'r') {
      const int n = std::stoi(dep.substr(1));
      reached_raw.insert("x" + std::to_string(n));
      reached_raw.insert("x" + std::to_string((n + 1) % kStars));
    } else if (dep.starts_with("pa")) {
      reached_raw.insert("pb" + dep.substr(2));
    }
  };
  uint64_t seed = 12345;
  // Returns 0 to n - 1. The unsigned arithmetic wraps by definition, and the shift drops the low
  // bits, which are the least random in such a generator. Each call advances the seed, so adding,
  // removing or reordering calls produces a different program.
  auto below = [&](int n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((seed >> 33) % static_cast<uint64_t>(n));
  };
  Program program;
  // The whole of finalizing: what the optimizer removes must not depend on
  // timing either.
  program.config = kuv_bundler::Config{};
  program.module("main", {"m" + std::to_string(kUtilities)},
                 "log(m" + std::to_string(kUtilities) + "_v(1));\n");
  for (int m = 0; m < kModules; ++m) {
    std::vector<std::string> imports;
    auto add = [&](int dep) {
      const std::string name = "m" + std::to_string(dep);
      // Skips self-imports and repeats. Two utility draws may pick the same module, and importing
      // it twice would bind the same name twice.
      if (dep != m && std::ranges::find(imports, name) == imports.end()) imports.push_back(name);
    };
    if (m < kUtilities) {
      if (m + 1 < kUtilities && below(2) == 0) add(m + 1);
    } else {
      add(below(kUtilities));
      add(below(kUtilities));
      // This link carries reachability from m40, the only module main imports, through to the last
      // one.
      if (m + 1 < kModules) add(m + 1);
      // Together with the step-by-step chain, the jump to m + 7 gives two paths to the same
      // module.
      if (m + 7 < kModules && below(3) == 0) add(m + 7);
      // A backward edge: m149 imports m49, which already leads to m149 through the chain, so the
      // whole stretch becomes a cycle.
      if (m % 150 == 149) add(m - 100);
    }
    std::string body;
    if (m >= kUtilities) {
      // These change once per 25 modules. For m = 50, k is 2, next is 3 and j is 2, so the module
      // imports x2 and x3 from r2.
      const int k = (m / 25) % kStars, next = (k + 1) % kStars, j = (m / 25) % kPairs;
      const std::string x = "x" + std::to_string(k), y = "x" + std::to_string(next);
      // Registers the dependency as well as returning the tail of the import statement, so no
      // import can be written without its resolution.
      auto from = [&](const std::string& dep) {
        add_raw(dep);
        return " from './" + dep + "';\n";
      };
      switch (m % 25) {
        case 0:
          body += "import { " + x + ", " + y + " }" + from("r" + std::to_string(k));
          body += "log(" + x + "(1) + " + y + "(2));\n";
          break;
        case 5:
          // Both values are asked of pa, so the pb one arrives only through the pair's circular
          // `export *`.
          body += "import { pa" + std::to_string(j) + "_val, pb" + std::to_string(j) + "_val }" +
                  from("pa" + std::to_string(j));
          body += "log(pa" + std::to_string(j) + "_val + pb" + std::to_string(j) + "_val);\n";
          break;
        case 12:
          body += "import * as ns" + from(x);
          body += "log(ns);\n";
          break;
        case 18:
          // Here the namespace object has to be built from names that r itself only re-exports.
          body += "import * as ns" + from("r" + std::to_string(k));
          body += "log(ns);\n";
          break;
        default:
          break;
      }
    }
    body += "let base = " + std::to_string(m) + ";\nexport function v(x: number): number {\n";
    for (const std::string& dep : imports) body += "  if (x > base) return " + dep + "_v(x - 1);\n";
    body += "  return x + base;\n}\n";
    program.module("m" + std::to_string(m), imports, body);
    for (const std::string& dep : raw_deps) {
      program.resolutions["/w/m" + std::to_string(m) + ".kuv|./" + dep] = "/w/" + dep + ".kuv";
    }
    // Without this the next module would inherit resolutions for files it does not import.
    raw_deps.clear();
  }
  // All the star modules are added, reached or not. Since r(k) re-exports x(k) and the next one,
  // x5 is re-exported by r4 and r5, and x0 by r29 and r0.
  for (int k = 0; k < kStars; ++k) {
    const std::string x = "x" + std::to_string(k), next = "x" + std::to_string((k + 1) % kStars);
    program.raw(x, {}, "export function " + x + "(n: number): number { return n + " +
                           std::to_string(k) + "; }\nexport const " + x + "_base = " + std::to_string(k) + ";\n");
    program.raw("r" + std::to_string(k), {x, next},
                "export * from './" + x + "';\nexport * from './" + next + "';\n");
  }
  for (int j = 0; j < kPairs; ++j) {
    const std::string a = "pa" + std::to_string(j), b = "pb" + std::to_string(j);
    program.raw(a, {b}, "export * from './" + b + "';\nexport const " + a + "_val = " + std::to_string(j) + ";\n");
    program.raw(b, {a}, "export * from './" + a + "';\nexport const " + b + "_val = " + std::to_string(j) + ";\n");
  }
  std::optional<std::pair<std::string, std::vector<std::string>>> first;
  for (const kuv_bundler::test::LoadRun& run : kuv_bundler::test::load_runs()) {
    SCOPED_TRACE(kuv_bundler::test::describe(run));
    // The setting has to be in force before the fixture is built and the program loaded.
    kuv_bundler::test::apply(run);
    auto f = program.fixture();
    auto bundles = f->bundle("/w/main.kuv");
    ASSERT_TRUE(bundles) << bundles.error().render();
    const Bundle& bundle = bundles->front();
    // Nothing imports main, so it is not counted. Every numbered module is, which requires the
    // seeded draws to reach all the utilities.
    ASSERT_EQ(bundle.deps.size(), static_cast<size_t>(kModules) + reached_raw.size());
    EXPECT_EQ(kuv_bundler::test::linked_imports_left(bundle.module), std::vector<std::string>{});
    EXPECT_EQ(UndeclaredReads(bundle.module).names, std::vector<std::string>{});
    auto seen = std::pair(f->print(bundle.module), bundle.deps);
    if (!first) {
      first = std::move(seen);
      // Each module kept its own top-level name under a text of its own.
      size_t bases = 0;
      // Matches by prefix, so a `base` that was renamed by adding to its end is still counted.
      for (size_t at = first->first.find("var base"); at != std::string::npos;
           at = first->first.find("var base", at + 1)) {
        ++bases;
      }
      EXPECT_EQ(bases, static_cast<size_t>(kModules));
      continue;
    }
    // Compared as a plain condition, so a mismatch reports one line and not two whole bundles.
    EXPECT_TRUE(seen.first == first->first) << "the bundle's text differs";
    EXPECT_EQ(seen.second, first->second);
  }
}

}  // namespace link_test
