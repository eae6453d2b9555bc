/*
 * Exercises the bundler from its small parts up to whole runs, comparing ids, contexts, error
 * chains and printed text with exact expected values. Most end-to-end tests build a Fixture from
 * three maps' worth of input: file texts by path, a Config, and resolutions keyed
 * "importer|specifier". They then either load one module, or bundle an entry and print the result.
 * The finalizer tests go in one level lower, taking a loaded module, wrapping it in a Bundle by
 * hand and running the step pipeline over it. Marks come from hygiene globals, so code that makes
 * marks, applies them or finalizes directly must first have a HygieneScope installed, while the
 * Fixture's own load and bundle calls are made without one.
 */
#include "kuv_bundler/bundler/bundler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bundler_fixture.hpp"
#include "record_dump.hpp"
#include "hash_agreement.hpp"
#include "helpers_seam.hpp"
#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/bundler/finalize.hpp"
#include "kuv_bundler/bundler/load.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_transforms_base/helpers/catalogue.hpp"
#include "kuv_utils/collectors.hpp"

namespace {

using kuv_bundler::Bundle;
using kuv_bundler::Bundler;
using kuv_bundler::BundleNamed;
using kuv_bundler::Config;
using kuv_bundler::Id;
using kuv_bundler::ModuleId;
using kuv_bundler::ModuleIdGenerator;
using kuv_bundler::Scope;
using kuv_bundler::TransformedModule;
using kuv_bundler::test::Fixture;
using kuv_bundler::test::PoolSettings;
using kuv_common::FileName;
using kuv_common::HygieneContext;

// ---------------------------------------------------------------- names

TEST(BundlerNames, ExternalSpecifiersAreBareNames) {
  // The rows fit one rule: a specifier is external unless it contains a slash or is exactly "." or
  // "..". So "..." and ".x" are external although they start with a dot, the empty specifier is
  // external too, and "@scope/pkg" is not, because of its slash.
  struct Case {
    std::string_view specifier;
    bool external;
  };
  for (const Case& c : std::vector<Case>{{"react", true},
                                         {"io.brenlo.kuv", true},
                                         {"", true},
                                         {".", false},
                                         {"..", false},
                                         {"...", true},
                                         {".x", true},
                                         {"./x", false},
                                         {"../x", false},
                                         {"/abs/x", false},
                                         {"@scope/pkg", false},
                                         {"pkg/sub", false}}) {
    EXPECT_EQ(Bundler::is_external(c.specifier), c.external) << c.specifier;
  }
}

// The debug texts are compared in full because they reach users: the planning failure further down
// quotes the Named form inside its message. A ModuleId has a second, bare form, display(), which
// gives just the number.
TEST(BundlerNames, DebugForms) {
  EXPECT_EQ(ModuleId(3).debug(), "ModuleId(3)");
  EXPECT_EQ(ModuleId(3).display(), "3");
  EXPECT_EQ(kuv_bundler::debug(BundleNamed{"pages/index.kuv"}),
            "Named { name: \"pages/index.kuv\" }");
  EXPECT_EQ(kuv_bundler::debug(kuv_bundler::BundleDynamic{}), "Dynamic");
  EXPECT_EQ(kuv_bundler::debug(kuv_bundler::BundleLib{"a"}), "Lib { name: \"a\" }");
  kuv_common::InternScope interning;
  EXPECT_EQ(Id(kuv_common::InternedStr("x"), HygieneContext(4)).debug(), "x#4");
}

// An Id is a symbol plus a hygiene context, and nothing else of an identifier's position. Turning
// it into an identifier therefore gives a span from 0 to 0 that carries context 7, and turning
// that back gives an equal Id.
TEST(BundlerNames, IdsRoundTripThroughIdentifiers) {
  kuv_common::InternScope interning;
  const Id id(kuv_common::InternedStr("x"), HygieneContext(7));
  kuv_ast::Ident ident = id.into_ident();
  EXPECT_EQ(ident.sym, std::string_view("x"));
  EXPECT_EQ(ident.span.lo.value, 0u);
  EXPECT_EQ(ident.span.hi.value, 0u);
  EXPECT_EQ(ident.span.ctxt, HygieneContext(7));
  EXPECT_EQ(Id(ident), id);
  EXPECT_TRUE(id == ident);
  EXPECT_EQ(kuv_utils::ident::from_ident<Id>(ident), id);
  // The text is still "x", but context 8 is not context 7, so the identifier now names a different
  // binding and must stop comparing equal.
  ident.span.ctxt = HygieneContext(8);
  EXPECT_FALSE(id == ident);
}

TEST(BundlerNames, HashesAgreeWithEquality) {
  kuv_common::InternScope interning;
  const kuv_common::InternedStr x("x");
  const kuv_common::InternedStr y("y");
  // The first and last Ids are equal, and the others differ from them in just the context or just
  // the symbol. The helper therefore sees equal pairs as well as pairs that a comparison of one
  // part alone would wrongly join.
  kuv_test::expect_hash_agrees_with_equality(std::vector<Id>{
      Id(x, HygieneContext(1)), Id(x, HygieneContext(2)), Id(y, HygieneContext(1)),
      Id(x, HygieneContext(1))});
  kuv_test::expect_hash_agrees_with_equality(
      std::vector<ModuleId>{ModuleId(0), ModuleId(1), ModuleId(0), ModuleId(4)});

  // File names as module keys: paths by their components, other names by
  // their text.
  using kuv_bundler::ModuleKey;
  // Inside an absolute path a "." component, a doubled slash and a trailing slash make no
  // difference. A ".." is not folded, so /w/../a and /a stay two modules, and a leading "./"
  // counts, so ./a and a differ as well. A custom name is not equal to a real path with the same
  // text.
  const std::vector<ModuleKey> keys = {
      ModuleKey::of(FileName::real("/w/a/b.kuv")),  ModuleKey::of(FileName::real("/w/a/./b.kuv")),
      ModuleKey::of(FileName::real("/w/a//b.kuv")), ModuleKey::of(FileName::real("/w/a/b.kuv/")),
      ModuleKey::of(FileName::real("./a")),         ModuleKey::of(FileName::real("a")),
      ModuleKey::of(FileName::custom("a")),         ModuleKey::of(FileName::custom("./a")),
      ModuleKey::of(FileName::real("/w/../a")),     ModuleKey::of(FileName::real("/a"))};
  // Counts a key when no earlier key equals it, which gives the number of groups of equal keys.
  // Ten keys, of which four are one module, leave 10 - 3 = 7.
  size_t distinct = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    bool first = true;
    for (size_t j = 0; j < i; ++j) first = first && !(keys[i] == keys[j]);
    distinct += first;
    // Runs over the whole list again, so equality is tried in both directions, and equal keys must
    // hash alike or a hash map would file one module under two entries.
    for (size_t j = 0; j < keys.size(); ++j) {
      if (keys[i] == keys[j]) {
        EXPECT_EQ(kuv_bundler::ModuleKeyHash{}(keys[i]), kuv_bundler::ModuleKeyHash{}(keys[j]));
      }
    }
  }
  // The four spellings of /w/a/b.kuv are one module; the rest stay apart.
  EXPECT_EQ(distinct, keys.size() - 3);
}

// ---------------------------------------------------------------- the scope

TEST(BundlerScope, NumbersAndMarksFollowFirstRequest) {
  // The globals have to be installed before the first gen call, because a new name draws its two
  // marks from them.
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope installed(globals);
  ModuleIdGenerator gen;
  const auto a = gen.gen(FileName::real("/w/a.kuv"));
  const auto b = gen.gen(FileName::real("/w/b.kuv"));
  // The same file spelled differently is the same key, so the generator answers with the stored
  // number and marks rather than making new ones.
  const auto again = gen.gen(FileName::real("/w/./a.kuv"));
  EXPECT_EQ(a.id, ModuleId(0));
  EXPECT_EQ(b.id, ModuleId(1));
  EXPECT_EQ(again.id, a.id);
  EXPECT_EQ(again.local_mark, a.local_mark);
  EXPECT_EQ(again.export_mark, a.export_mark);
  EXPECT_NE(a.local_mark, a.export_mark);
  EXPECT_NE(a.local_mark, b.local_mark);
  // The repeated request for a.kuv used up no number, so the third distinct name gets 2 and not 3.
  EXPECT_EQ(gen.gen(FileName::custom("virtual")).id, ModuleId(2));
}

TEST(BundlerScope, ThreadsAskingForOneNewNameShareOneNumber) {
  kuv_common::HygieneGlobals globals;
  ModuleIdGenerator gen;
  constexpr int kThreads = 16;
  std::vector<kuv_bundler::ModuleMarks> seen(kThreads);
  // Holds the threads until the last one has arrived, so that the gen calls for the new name
  // overlap as closely as possible.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Each thread installs the shared globals for itself, which lets marks made on different
      // threads come from one source and be compared afterwards.
      kuv_common::HygieneScope installed(globals);
      start.arrive_and_wait();
      // Each thread writes just its own element of a vector that was sized beforehand, so no lock
      // is needed. The results are read after the joins.
      seen[i] = gen.gen(FileName::real("/w/shared.kuv"));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& marks : seen) {
    EXPECT_EQ(marks.id, ModuleId(0));
    EXPECT_EQ(marks.local_mark, seen[0].local_mark);
    EXPECT_EQ(marks.export_mark, seen[0].export_mark);
  }
  kuv_common::HygieneScope installed(globals);
  // A thread that lost the race must not have used up a number: with 16 requests for one name, the
  // next new name still gets 1.
  EXPECT_EQ(gen.gen(FileName::real("/w/next.kuv")).id, ModuleId(1));
}

// Many names asked for by many threads at once, each in its own order and
// spelling: one number and one pair of marks per module, the numbers dense.
TEST(BundlerScope, ThreadsAskingForManyNamesGetOneNumberEach) {
  kuv_common::HygieneGlobals globals;
  ModuleIdGenerator gen;
  constexpr size_t kThreads = 8, kNames = 300;
  std::vector<std::vector<kuv_bundler::ModuleMarks>> seen(
      kThreads, std::vector<kuv_bundler::ModuleMarks>(kNames));
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      kuv_common::HygieneScope installed(globals);
      start.arrive_and_wait();
      for (size_t k = 0; k < kNames; ++k) {
        // The threads start at different names: thread 0 begins at 0 and goes on to 7, thread 1
        // begins at 41 and goes on to 48. First requests for a name are thereby spread over the
        // threads instead of falling to one leader.
        const size_t n = (k * 7 + t * 41) % kNames;  // 7 is prime to kNames: every name once
        // Odd threads use the "/w/./" spelling, so the match between threads also depends on keys
        // being compared by path components.
        const std::string dir = t % 2 == 0 ? "/w/" : "/w/./";
        seen[t][n] = gen.gen(FileName::real(dir + "m" + std::to_string(n) + ".kuv"));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<uint32_t> ids;
  for (size_t n = 0; n < kNames; ++n) {
    for (size_t t = 1; t < kThreads; ++t) {
      EXPECT_EQ(seen[t][n].id, seen[0][n].id) << n;
      EXPECT_EQ(seen[t][n].local_mark, seen[0][n].local_mark) << n;
      EXPECT_EQ(seen[t][n].export_mark, seen[0][n].export_mark) << n;
    }
    ids.push_back(seen[0][n].id.value);
  }
  // Which name got which number depends on the race, so the ids are sorted first. After sorting,
  // the id at position i must be i, which rules out both gaps and duplicates from 0 to 299.
  std::sort(ids.begin(), ids.end());
  for (size_t i = 0; i < kNames; ++i) EXPECT_EQ(ids[i], i);
  // Two marks for each of 300 names and one more make 601. A higher count would mean that a thread
  // drew marks for a name another thread had already registered.
  EXPECT_EQ(globals.mark_count(), 1 + 2 * kNames);
}

// Makes the smallest record the scope can store: an id, an empty module and, where a test needs
// it, the context from which the wrapped module's name is built. The remaining fields keep their
// defaults, among them is_es6, which starts out true.
TransformedModule record_of(ModuleId id, HygieneContext export_ctxt = {}) {
  TransformedModule module;
  module.id = id;
  module.module = std::make_shared<kuv_ast::Module>();
  module.export_ctxt_ = export_ctxt;
  return module;
}

TEST(BundlerScope, StoresAndFlags) {
  kuv_common::InternScope interning;
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope installed(globals);
  Scope scope;

  // Asking for an unseen path must not register it. The gen call that follows still gets number 0,
  // which it could not if the lookup had taken one.
  EXPECT_FALSE(scope.get_module_by_path(FileName::real("/w/unseen.kuv")));
  EXPECT_EQ(scope.id_generator().gen(FileName::real("/w/unseen.kuv")).id, ModuleId(0));
  EXPECT_EQ(scope.id_generator().gen(FileName::real("/w/next.kuv")).id, ModuleId(1));

  TransformedModule first = record_of(ModuleId(0));
  // Sets the flag away from its default so the two records with id 0 can be told apart. The second
  // store replaces the first, and is_es6 reads true again.
  first.is_es6 = false;
  scope.store_module(first);
  scope.store_module(record_of(ModuleId(0)));
  ASSERT_TRUE(scope.get_module(ModuleId(0)));
  EXPECT_TRUE(scope.get_module(ModuleId(0))->is_es6);
  // The lookup by path goes from the path to its number and from there to the stored record, so it
  // succeeds now although nothing was stored under the path itself.
  EXPECT_TRUE(scope.get_module_by_path(FileName::real("/w/unseen.kuv")));

  // An id the scope has not heard of gets plain negative answers, so callers may ask about a
  // module before it is stored.
  const ModuleId never(9);
  EXPECT_FALSE(scope.is_cjs(never));
  EXPECT_FALSE(scope.should_be_wrapped_with_a_fn(never));
  EXPECT_FALSE(scope.wrapped_esm_id(never));

  // Marking is idempotent, and the CommonJS flag is separate from the wrapping flag: setting one
  // leaves the other clear.
  scope.mark_as_cjs(ModuleId(1));
  scope.mark_as_cjs(ModuleId(1));
  EXPECT_TRUE(scope.is_cjs(ModuleId(1)));
  EXPECT_FALSE(scope.should_be_wrapped_with_a_fn(ModuleId(1)));

  const ModuleId wrapped(2);
  scope.mark_as_wrapping_required(wrapped);
  EXPECT_TRUE(scope.should_be_wrapped_with_a_fn(wrapped));
  // Needing a wrapper is not enough to have a name for it. The name takes its context from the
  // stored record's export context, so there is none until the record is stored.
  EXPECT_FALSE(scope.wrapped_esm_id(wrapped)) << "not stored yet";
  scope.store_module(record_of(wrapped, HygieneContext(5)));
  const auto name = scope.wrapped_esm_id(wrapped);
  ASSERT_TRUE(name);
  // The text is "mod" for a wrapped module, and just the context, here 5, ties it to its module.
  // Two wrapped modules therefore share a text until hygiene renames one of them. Asking again
  // must give the same Id, or references to the object would not meet its declaration.
  EXPECT_EQ(*name, Id(kuv_common::InternedStr("mod"), HygieneContext(5)));
  EXPECT_EQ(scope.wrapped_esm_id(wrapped), name);
}

TEST(BundlerHelpers, RequireOnlySpreadsFromASetRecord) {
  kuv_bundler::Helpers clear;
  kuv_bundler::Helpers target;
  // extend works like a logical or: a clear source leaves the target as it was, a set source sets
  // it, and a later clear source does not undo that.
  target.extend(clear);
  EXPECT_FALSE(target.require());
  // Two default items stand in for a module body. The size is what matters here: a clear record
  // has to leave the body at 2.
  std::vector<kuv_ast::ModuleItem> items(2);
  EXPECT_TRUE(target.add_to(items).has_value());
  EXPECT_EQ(items.size(), 2u) << "a clear record adds nothing";

  kuv_bundler::Helpers set;
  set.set_require();
  target.extend(set);
  EXPECT_TRUE(target.require());
  target.extend(clear);
  EXPECT_TRUE(target.require()) << "never cleared";
}

// ---------------------------------------------------------------- the bundler

TEST(Bundler, EachBundlerHasItsOwnMarks) {
  // The globals come from the fixture and are shared, so the second bundler's marks are drawn
  // after the first one's from the same source. The contexts could not be compared usefully if
  // each bundler had globals of its own.
  Fixture one({});
  // Two bundlers on one instance's globals.
  Bundler other(one.globals, one.registry,
                std::make_unique<kuv_bundler::test::MemoryLoad>(one.registry,
                                                                std::map<std::string, std::string>{}),
                std::make_unique<kuv_bundler::test::TableResolve>(std::map<std::string, std::string>{}),
                Config{}, std::make_unique<kuv_bundler::test::NoHook>());
  const Bundler& first = *one.bundler;
  // Merged code may mix names from these contexts, so the wrap, link and unresolved ones must
  // differ between bundlers. Within one bundler the wrap and link contexts must differ too, and
  // the wrap context must not be the empty one that unmarked names carry.
  EXPECT_NE(first.esm_wrap_ctxt(), other.esm_wrap_ctxt());
  EXPECT_NE(first.link_ctxt(), other.link_ctxt());
  EXPECT_NE(first.unresolved_mark(), other.unresolved_mark());
  EXPECT_NE(first.esm_wrap_ctxt(), first.link_ctxt());
  EXPECT_NE(first.esm_wrap_ctxt(), HygieneContext::empty());
}

// The flag passed to load says whether the module is an entry. The first load fixes the outcome:
// the later request as an entry returns the same module pointer, with one file load in total, and
// the callback types that entries get are missing from it.
TEST(BundlerLoad, AStoredModuleIsAnsweredWithoutLoadingAgain) {
  Fixture f({{"/w/a.kuv", "export function f(cb: () => void) {}\n"}});
  auto first = f.load("/w/a.kuv", false);
  ASSERT_TRUE(first) << first.error().render();
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ((*first)->id, ModuleId(0));
  // Named as an entry later, it is not transformed again.
  auto again = f.load("/w/a.kuv", true);
  ASSERT_TRUE(again && again->has_value());
  EXPECT_EQ(f.loader->loads(), 1);
  EXPECT_EQ((*again)->module, (*first)->module);
  EXPECT_EQ(f.print(*(*again)->module).find("KUVCallback"), std::string::npos);
}

// The counterpart of the test above: the same source, loaded as an entry from the start, does get
// the callback type.
TEST(BundlerLoad, EntriesGetCallbackTypes) {
  Fixture f({{"/w/a.kuv", "export function f(cb: () => void) {}\n"}});
  auto loaded = f.load("/w/a.kuv", true);
  ASSERT_TRUE(loaded) << loaded.error().render();
  EXPECT_NE(f.print(*(*loaded)->module).find("KUVCallback"), std::string::npos);
}

// The path decides whether a module is treated as a component, letter case included, and the text
// decides which kind. A slot tag, here in a leading comment so that the script still parses, gives
// KUVContainer, and the same script without it gives KUVComponent.
TEST(BundlerLoad, ComponentFiles) {
  const std::string script = "export default { name: 'w', data() { return { a: 1 } } }\n";
  struct Case {
    std::string path;
    std::string text;
    std::string expect;  // empty: not a component
  };
  for (const Case& c : std::vector<Case>{
           {"/w/Widget.vue", "// <slot></slot>\n" + script, "KUVContainer"},
           {"/w/Widget.vue", script, "KUVComponent"},
           {"/w/widget.VUE", script, ""},
       }) {
    Config config;
    config.plugin_id = "Plugin";
    Fixture f({{c.path, c.text}}, config);
    auto loaded = f.load(c.path, false);
    ASSERT_TRUE(loaded) << loaded.error().render();
    const std::string printed = f.print(*(*loaded)->module);
    if (c.expect.empty()) {
      EXPECT_EQ(printed.find("KUVComponent"), std::string::npos) << printed;
    } else {
      EXPECT_NE(printed.find(c.expect), std::string::npos) << c.path << "\n" << printed;
    }
  }
}

// The contexts of the identifiers named `name`, in tree order.
std::vector<HygieneContext> contexts_of(const kuv_ast::Module& module, std::string_view name) {
  // The visitor is a local struct and cannot capture the function's parameters, so the wanted name
  // is handed over as a field before the walk. It is a view, and the text behind it has to outlive
  // the walk.
  struct Finder : kuv_visit::Visit<Finder> {
    std::string_view name;
    std::vector<HygieneContext> found;
    void visit_ident(const kuv_ast::Ident& ident) {
      if (ident.sym == name) found.push_back(ident.span.ctxt);
    }
  } finder;
  finder.name = name;
  finder.visit_module(module);
  return finder.found;
}

TEST(BundlerLoad, TopLevelNamesTakeTheModulesLocalContext) {
  Fixture f({{"/w/a.kuv", "const a = 1;\nfunction g(): number { const a = 2; return a; }\nlog(a);\n"}});
  auto loaded = f.load("/w/a.kuv", false);
  ASSERT_TRUE(loaded) << loaded.error().render();
  const TransformedModule& module = **loaded;
  // The four hits, in tree order, are the top-level declaration, the declaration inside g, the
  // read in g's return and the argument of log. The first and last belong to the module's scope.
  // The middle two share a context of their own, which keeps the inner a apart from the outer one.
  const auto a = contexts_of(*module.module, "a");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], module.local_ctxt());
  EXPECT_EQ(a[3], module.local_ctxt());
  EXPECT_NE(a[1], module.local_ctxt());
  EXPECT_EQ(a[1], a[2]);
  // The load above needed no installed scope, but apply_mark here is called directly by the test
  // and does.
  kuv_common::HygieneScope installed(f.globals);
  // gen is used as a lookup: the path was registered during the load, so this returns the existing
  // local mark. The module's local context must be exactly the empty context with that one mark
  // applied.
  EXPECT_EQ(module.local_ctxt(), HygieneContext::empty().apply_mark(
                                     f.bundler->scope().id_generator().gen(
                                         FileName::real("/w/a.kuv")).local_mark));
  const auto log = contexts_of(*module.module, "log");
  ASSERT_EQ(log.size(), 1u);
  // log is declared nowhere in the module, so it takes the bundler's unresolved mark in place of
  // the module's local one. That is how a global stays distinct from a module's own name with the
  // same text.
  EXPECT_EQ(log[0],
            HygieneContext::empty().apply_mark(f.bundler->unresolved_mark()));
}

TEST(BundlerLoad, ClearMarkClearsTypeSyntaxToo) {
  Fixture f({{"/w/a.kuv", "type T = number;\nconst x: T = 1;\n"}});
  // The text is parsed and resolved by hand here instead of through load, because the test needs a
  // tree whose contexts are set and have not yet been cleared.
  auto file = f.registry->add_file(FileName::real("/w/t.kuv"), "type T = number;\nconst x: T = 1;\n");
  ASSERT_TRUE(file);
  kuv_common::HygieneScope installed(f.globals);
  std::vector<kuv_parser::Error> recovered;
  auto module = kuv_parser::parse_file_as_module(**file, kuv_parser::Syntax::type_script({}),
                                                 kuv_ast::EsVersion::latest(), nullptr, recovered);
  ASSERT_TRUE(module);
  kuv_transforms_base::resolver::resolver(kuv_common::HygieneMark::fresh(),
                                          kuv_common::HygieneMark::fresh(), true)
      .visit_mut_module(*module);
  // T occurs twice, once in its declaration and once in the annotation of x. The assertions make
  // sure that resolving really marked the annotation and the value x. Without them, a resolver
  // that skipped types would let the check after clearing pass with nothing to clear.
  const auto before = contexts_of(*module, "T");
  ASSERT_EQ(before.size(), 2u);
  ASSERT_NE(before[1], HygieneContext::empty());
  ASSERT_NE(contexts_of(*module, "x")[0], HygieneContext::empty());
  kuv_bundler::ClearMark clear;
  for (kuv_ast::ModuleItem& item : module->body) clear.visit_mut_module_item(item);
  // The bundler's own resolution decides types afresh, as it does values.
  EXPECT_EQ(contexts_of(*module, "T"),
            (std::vector<HygieneContext>{HygieneContext::empty(), HygieneContext::empty()}));
  EXPECT_EQ(contexts_of(*module, "x")[0], HygieneContext::empty());
}

TEST(BundlerLoad, WhatCountsAsAnEsModule) {
  struct Case {
    std::string text;
    bool handle_require;
    bool es6;
  };
  // With handle_require off, a module counts as ES whatever it contains. With it on, one import
  // declaration is enough to keep it ES even beside a require call. A module without such syntax
  // is CommonJS when it calls require or assigns to module.exports, and "export = 1" does not save
  // it. A plain script and an empty file count as ES.
  for (const Case& c : std::vector<Case>{
           {"module.exports = 1;\n", false, true},
           {"import 'io.brenlo.kuv';\nconst a = require('x');\n", true, true},
           {"const a = require('x');\n", true, false},
           {"export = 1;\nmodule.exports.a = 2;\n", true, false},
           {"const a = 1;\n", true, true},
           {"", true, true},
       }) {
    Config config;
    config.handle_require = c.handle_require;
    Fixture f({{"/w/a.kuv", c.text}}, config);
    auto loaded = f.load("/w/a.kuv", false);
    ASSERT_TRUE(loaded) << loaded.error().render();
    EXPECT_EQ((*loaded)->is_es6, c.es6) << c.text;
  }
}

TEST(BundlerLoad, FailuresCarryTheirContexts) {
  struct Case {
    std::string text;
    std::map<std::string, std::string> resolutions;
    std::vector<std::string> chain;
  };
  // Chains run from the outermost context to the root cause. In the first row the resolution table
  // is empty, so the module itself fails during analysis. In the second, ./x resolves but no file
  // has that path, and the chain starts afresh at the dependency's own load without mentioning
  // /w/a.kuv.
  for (const Case& c : std::vector<Case>{
           {"import { x } from './x';\n",
            {},
            {"failed to analyze module", "failed to resolve ./x from /w/a.kuv", "no such module"}},
           // A dependency's failure comes as its own chain.
           {"export * from './x';\n",
            {{"/w/a.kuv|./x", "/w/x.kuv"}},
            {"Bundler.load() failed", "Bundler.loader.load(/w/x.kuv) failed",
             "No such file or directory (os error 2)"}},
       }) {
    Fixture f({{"/w/a.kuv", c.text}}, {}, c.resolutions);
    auto loaded = f.load("/w/a.kuv", true);
    ASSERT_FALSE(loaded) << c.text;
    EXPECT_EQ(loaded.error().chain(), std::vector<std::string_view>(c.chain.begin(), c.chain.end()));
  }
  Fixture missing({});
  auto loaded = missing.load("/w/none.kuv", true);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().chain(),
            (std::vector<std::string_view>{"Bundler.load() failed",
                                           "Bundler.loader.load(/w/none.kuv) failed",
                                           "No such file or directory (os error 2)"}));
}

// ---------------------------------------------------------------- the operation

TEST(BundlerOperation, OneEntryIsOneNamedBundle) {
  // The external import is left in place and adds no dependency, so deps is empty. C and main are
  // read nowhere in the file, yet they stay in the output because the entry exports them, while
  // unexported functions and classes without a reader are dropped in the shaker tests below.
  Fixture f({{"/w/src/main.kuv",
              "import { KUVAndroid } from 'io.brenlo.kuv';\nexport function f(a: number): number {\n"
              "  return a;\n}\nexport class C {}\nexport default function main(): void {}\n"
              "KUVAndroid.log(f(1));\n"}});
  auto bundles = f.bundle("/w/src/main.kuv", "main.kuv");
  ASSERT_TRUE(bundles) << bundles.error().render();
  ASSERT_EQ(bundles->size(), 1u);
  const Bundle& bundle = (*bundles)[0];
  EXPECT_EQ(kuv_bundler::debug(bundle.kind), "Named { name: \"main.kuv\" }");
  EXPECT_EQ(bundle.id, ModuleId(0));
  EXPECT_TRUE(bundle.deps.empty());
  // The outside import stays; exported declarations become plain ones, and
  // what the entry exports is listed after its statements (the print chain
  // drops the lists).
  EXPECT_EQ(f.print(bundle.module),
            "import io.brenlo.kuv.KUVAndroid;\nfun f(a: Number): Number {\n    return a;\n}\n"
            "open class C {\n}\nfun main(): Unit {}\nKUVAndroid.log(f(1));\n{ f as f };\n"
            "{ C as C };\n{ main as default };\n");
}

// A successful operation leaves the scope empty behind it. That is why module 0 cannot be found
// after the first bundle, and why the second entry is number 0 again instead of 1.
TEST(BundlerOperation, EachOperationStartsWithAnEmptyScope) {
  Fixture f({{"/w/a.kuv", "log(1);\n"}, {"/w/b.kuv", "log(2);\n"}});
  ASSERT_TRUE(f.bundle("/w/a.kuv"));
  EXPECT_FALSE(f.bundler->scope().get_module(ModuleId(0)));
  auto second = f.bundle("/w/b.kuv");
  ASSERT_TRUE(second) << second.error().render();
  EXPECT_EQ((*second)[0].id, ModuleId(0)) << "numbers count from 0 again";
  EXPECT_EQ(f.loader->loads(), 2);
}

// bundle puts "load_transformed failed" in front of the chain that load returns. The second call
// runs on the same bundler after the first one failed, and it must report its own cause with
// nothing left over from the earlier failure.
TEST(BundlerOperation, FailuresKeepTheScopeAndSayWhere) {
  Fixture f({{"/w/a.kuv", "import { x } from './x';\n"}});
  auto missing = f.bundle("/w/none.kuv");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().chain().front(), "load_transformed failed");
  EXPECT_EQ(missing.error().chain().back(), "No such file or directory (os error 2)");

  auto unresolved = f.bundle("/w/a.kuv");
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error().chain(),
            (std::vector<std::string_view>{"load_transformed failed", "failed to analyze module",
                                           "failed to resolve ./x from /w/a.kuv",
                                           "no such module"}));
}

TEST(BundlerOperation, DependenciesAreMergedIntoTheEntry) {
  // The dependency's statements come before those of the entry, and even before the entry's
  // external import. The linking_only configuration leaves "val x = 1" standing and read by name,
  // which makes the effect of merging visible; the constant propagation step would fold such a
  // value into the call.
  Fixture f({{"/w/a.kuv", "import { KUVAndroid } from 'io.brenlo.kuv';\nimport { x } from './x';\n"
                          "log(x, KUVAndroid);\n"},
             {"/w/x.kuv", "export const x = 1;\n"}},
            kuv_bundler::test::linking_only(), {{"/w/a.kuv|./x", "/w/x.kuv"}});
  auto bundles = f.bundle("/w/a.kuv");
  ASSERT_TRUE(bundles) << bundles.error().render();
  ASSERT_EQ(bundles->size(), 1u);
  EXPECT_EQ((*bundles)[0].deps, std::vector<std::string>{"/w/x.kuv"});
  EXPECT_EQ(f.print((*bundles)[0].module),
            "val x = 1;\nimport io.brenlo.kuv.KUVAndroid;\nlog(x, KUVAndroid);\n");
  // Two loads, for the entry and x.kuv. The external import goes through resolution as a bare name
  // and is not loaded.
  EXPECT_EQ(f.loader->loads(), 2);
}

// An entry importing more sources than a module's lists are searched for:
// each declaration finds its own source among them, a second declaration
// of one source joins the first, a namespace used whole is built as an
// object and one read by member becomes the names read, and with `require`
// handled a CommonJS module's default is read off its loader.
TEST(BundlerOperation, AnEntryImportingManySourcesBindsEachToItsOwn) {
  // The input and the expected text are built side by side in one loop, so the position of a piece
  // in `expected` follows the order of the imports. Four sources are special: 3 is a namespace
  // used whole, 7 has a second import declaration, 11 is a namespace read by member, and after 16
  // a CommonJS module is added when require is handled.
  constexpr int kSources = 24;
  for (const bool commonjs : {false, true}) {
    SCOPED_TRACE(commonjs ? "with require handled" : "without");
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> resolutions;
    std::string imports;
    std::string reads;
    std::string expected;
    for (int i = 0; i < kSources; ++i) {
      const std::string n = std::to_string(i);
      const std::string source = "./m" + n;
      files["/w/m" + n + ".kuv"] =
          "export const x" + n + " = " + n + ";\n" + (i == 7 ? "export const y7 = 70;\n" : "");
      resolutions["/w/main.kuv|" + source] = "/w/m" + n + ".kuv";
      expected += "val x" + n + " = " + n + ";\n";
      // The namespace object is declared straight after the statements of the module it describes,
      // so it lands between x3 and x4.
      if (i == 3) {
        expected +=
            "val mod = (fun() {\n    return object : KUVJSONObject() {\n"
            "        var x3 = x3\n    };\n}\n)();\n";
      }
      // The second import of ./m7 is the last import of the entry, yet y7 is expected right behind
      // x7. The module is merged once, at the place where it was first imported.
      if (i == 7) expected += "val y7 = 70;\n";
      if (i == 3 || i == 11) {
        imports += "import * as n" + n + " from '" + source + "';\n";
        reads += i == 3 ? "n3, " : "n11.x11, ";
      } else {
        imports += "import { x" + n + " } from '" + source + "';\n";
        reads += "x" + n + ", ";
      }
      // The loader for the CommonJS module stands where its import stands, between x16 and x17.
      // The entry gets no direct value for d at that point, just the `load` function.
      if (i == 16 && commonjs) {
        files["/w/legacy.kuv"] = "module.exports = { a: 1 };\n";
        resolutions["/w/main.kuv|./legacy"] = "/w/legacy.kuv";
        imports += "import d from './legacy';\n";
        reads += "d, ";
        expected +=
            "var load = __tarvexpack_require__.bind(void 0, fun(module, exports) {\n"
            "    module.exports = object : KUVJSONObject() {\n        var a = 1\n    };\n}\n);\n";
      }
    }
    files["/w/main.kuv"] = imports + "import { y7 } from './m7';\nlog(" + reads + "y7);\n";
    // The names a kept import bound are read at the module's end.
    if (commonjs) expected += "var { default: d  } = load();\n";
    // `reads` is spelled as in the source, so two names in the expected call have to be rewritten.
    // For n3 the position is the start of the arguments plus the offset inside `reads`: "x0, x1,
    // x2, " is 12 characters, so the replacement starts 12 past the opening parenthesis. The first
    // "log(" in the text must therefore be this call.
    expected += "log(" + reads + "y7);\n";
    // Only the n3 left whole names an object; n11.x11 reads x11.
    expected.replace(expected.find("log(") + 4 + reads.find("n3"), 2, "mod");
    // Searched for afresh, since putting "mod" in place of "n3" has moved the rest of the call one
    // character to the right.
    expected.replace(expected.find("n11.x11"), 7, "x11");
    Config config = kuv_bundler::test::linking_only();
    config.handle_require = commonjs;
    Fixture f(files, config, resolutions);
    auto bundles = f.bundle("/w/main.kuv");
    ASSERT_TRUE(bundles) << bundles.error().render();
    ASSERT_EQ(bundles->size(), 1u);
    // The require helper, when asked for, leads.
    const std::string printed = f.print((*bundles)[0].module);
    // Checked before the subtraction below, because the sizes are unsigned and a shorter output
    // would wrap around to a huge offset.
    ASSERT_GE(printed.size(), expected.size()) << printed;
    // Whatever precedes the expected tail is the helper's text. Its length is not fixed here: it
    // must be zero without require handling and more than zero with it.
    const size_t helper = printed.size() - expected.size();
    EXPECT_EQ(printed.substr(helper), expected) << printed;
    EXPECT_EQ(helper > 0, commonjs) << printed;
    EXPECT_EQ(printed.starts_with("fun __tarvexpack_require__("), commonjs) << printed;
  }
}

// Each module used as a namespace object builds its own, after its
// statements, whichever is prepared first.
TEST(BundlerOperation, NamespaceObjectsAreBuiltInTheOrderTheModulesAreReached) {
  // The thread count and the job order set below are not tied to this test's own objects, so the
  // settings guard is held for the whole test.
  PoolSettings restore;
  // Running the jobs in reverse, with one thread and with eight, changes which module is prepared
  // first. The printed text must be the same in both cases, so naming and placement may not depend
  // on the order in which jobs finish.
  for (size_t threads : {1, 8}) {
    kuv_common::parallel::set_thread_count(threads);
    kuv_common::parallel::set_job_order(kuv_common::parallel::JobOrder::Reverse);
    Fixture f({{"/w/a.kuv", "import * as nx from './x';\nimport * as ny from './y';\nlog(nx, ny);\n"},
               {"/w/x.kuv", "export const x = 1;\n"},
               {"/w/y.kuv", "export const y = 1;\n"}},
              kuv_bundler::test::linking_only(),
              {{"/w/a.kuv|./x", "/w/x.kuv"}, {"/w/a.kuv|./y", "/w/y.kuv"}});
    auto bundles = f.bundle("/w/a.kuv");
    ASSERT_TRUE(bundles) << bundles.error().render();
    ASSERT_EQ(bundles->size(), 1u);
    EXPECT_EQ((*bundles)[0].deps, (std::vector<std::string>{"/w/x.kuv", "/w/y.kuv"}));
    // Both objects start out with the text "mod", each in its own module's context. x is reached
    // first and keeps the name, and the object of y becomes mod1, in its declaration as well as in
    // the call.
    EXPECT_EQ(f.print((*bundles)[0].module),
              "val x = 1;\n"
              "val mod = (fun() {\n    return object : KUVJSONObject() {\n        var x = x\n    };\n}\n)();\n"
              "val y = 1;\n"
              "val mod1 = (fun() {\n    return object : KUVJSONObject() {\n        var y = y\n    };\n}\n)();\n"
              "log(mod, mod1);\n")
        << threads;
  }
}

// A namespace object of a module lists what the module exports and nothing
// else: the object of a module its `export *` chain passes on is not one of
// those names, though it is declared where they are.
TEST(BundlerOperation, ANamespaceObjectOverAStarChainHoldsOnlyTheExports) {
  struct Case {
    const char* d;
    const char* object;
  };
  // In both rows x reaches d through b, which passes on a. In the first row d also builds an
  // object of a for its own log call, and that object must not show up among d's exports. In the
  // second row d exports the same object under the name sub, so it is listed, as "var sub = mod".
  const Case cases[] = {
      {"import * as na from './a';\nlog(na);\nexport * from './b';\n",
       "return object : KUVJSONObject() {\n        x\n    };"},
      {"export * as sub from './a';\nexport * from './b';\n",
       "return object : KUVJSONObject() {\n        var sub = mod\n        x\n    };"},
  };
  for (const Case& c : cases) {
    Fixture f({{"/w/main.kuv", "import * as nd from './d';\nlog(nd);\n"},
               {"/w/d.kuv", c.d},
               {"/w/b.kuv", "export * from './a';\n"},
               {"/w/a.kuv", "export const x = 1;\n"}},
              kuv_bundler::test::linking_only(),
              {{"/w/main.kuv|./d", "/w/d.kuv"},
               {"/w/d.kuv|./a", "/w/a.kuv"},
               {"/w/d.kuv|./b", "/w/b.kuv"},
               {"/w/b.kuv|./a", "/w/a.kuv"}});
    auto bundles = f.bundle("/w/main.kuv");
    ASSERT_TRUE(bundles) << bundles.error().render();
    ASSERT_EQ(bundles->size(), 1u);
    const std::string printed = f.print((*bundles)[0].module);
    // The last object built is the entry's namespace of d.
    const size_t last = printed.rfind("return object");
    ASSERT_NE(last, std::string::npos) << printed;
    // Cuts out the text from the last "return object" through the two characters of the first "};"
    // after it. This leaves the object literal alone and keeps the comparison free of the other
    // objects printed before it.
    EXPECT_EQ(printed.substr(last, printed.find("};", last) + 2 - last), c.object)
        << c.d << printed;
  }
}

TEST(BundlerOperation, TwoNamesForOneFileFailToPlan) {
  // The two paths differ in spelling but are the same key, so both entries get one module id and
  // planning cannot give it two bundles. The failure comes from planning, after loading has gone
  // through, and it names the entry called first.
  Fixture f({{"/w/a.kuv", "log(1);\n"}});
  auto bundles = f.bundler->bundle({{"first", FileName::real("/w/a.kuv")},
                                    {"second", FileName::real("/w/./a.kuv")}});
  ASSERT_FALSE(bundles);
  EXPECT_EQ(bundles.error().chain(),
            (std::vector<std::string_view>{
                "failed to plan",
                "Multiple entries with same input path detected: Named { name: \"first\" }"}));
  EXPECT_EQ(f.loader->loads(), 1) << "the second entry is answered from the scope";
}

// ---------------------------------------------------------------- finalizing

// The finalizer's steps that run over one bundle, each replaced by a note
// of its name: a step the configuration switches off keeps its place and
// name but does not run.
std::vector<std::string> steps_run(Bundler& bundler) {
  kuv_bundler::Finalizer finalizer(bundler);
  std::vector<std::string> seen;
  // The step's name is copied into the callback, which runs later, when the view from the loop is
  // gone. `seen` can be captured by reference because the finalizer is run before this function
  // returns.
  for (std::string_view step : finalizer.pipeline().names()) {
    finalizer.pipeline().replace(
        step, [&seen, name = std::string(step)](Bundle&) -> kuv_common::Result<void> {
          seen.push_back(name);
          return {};
        });
  }
  std::vector<Bundle> bundles;
  bundles.push_back(Bundle{BundleNamed{"a"}, ModuleId(0), {}, {}, {}});
  // The bundle names module 0 although nothing was loaded. The notes do not look at the bundle, so
  // this does no harm here, while the real steps need a module the scope holds.
  EXPECT_TRUE(finalizer.run(std::move(bundles)));
  return seen;
}

TEST(BundlerFinalize, StepsFollowTheConfiguration) {
  // Each configuration differs from the default in a few switches, so a step missing from the
  // expected list can be traced to one of them. iife is the exception: it adds a step, placed
  // between hygiene and fixer.
  Config kotlin;
  Config swift;
  swift.skip_const_propagation = true;
  Config bare;
  bare.skip_const_propagation = bare.skip_dce = bare.skip_hygiene = bare.skip_fixer = true;
  Config iife;
  iife.module_type = kuv_bundler::ModuleType::Iife;
  using Names = std::vector<std::string>;
  // The temporary Fixture lives until the end of the whole statement, long enough for steps_run,
  // and what comes back is a vector of copied strings that does not depend on it.
  EXPECT_EQ(steps_run(*Fixture({}, kotlin).bundler),
            (Names{"constant_propagation", "tree_shaker", "exported_names", "hygiene", "fixer",
                   "runtime_helpers", "bundle_kind"}));
  EXPECT_EQ(steps_run(*Fixture({}, swift).bundler),
            (Names{"tree_shaker", "exported_names", "hygiene", "fixer", "runtime_helpers",
                   "bundle_kind"}));
  // The names the bundle exports are given whatever else is switched off.
  EXPECT_EQ(steps_run(*Fixture({}, bare).bundler),
            (Names{"exported_names", "runtime_helpers", "bundle_kind"}));
  EXPECT_EQ(steps_run(*Fixture({}, iife).bundler),
            (Names{"constant_propagation", "tree_shaker", "exported_names", "hygiene", "iife",
                   "fixer", "runtime_helpers", "bundle_kind"}));
  // Every configuration lists the same steps: a switched-off one stays listed.
  const auto listed = [](Fixture fixture) {
    kuv_bundler::Finalizer finalizer(*fixture.bundler);
    std::vector<std::string> names;
    for (std::string_view name : finalizer.pipeline().names()) names.emplace_back(name);
    return names;
  };
  EXPECT_EQ(listed(Fixture({}, bare)), listed(Fixture({}, iife)));
}

TEST(BundlerFinalize, StepsRunInOrderForEachBundleAndStopAtAFailure) {
  Fixture f({});
  kuv_bundler::Finalizer finalizer(*f.bundler);
  std::vector<std::string> seen;
  for (std::string_view step : finalizer.pipeline().names()) {
    finalizer.pipeline().replace(
        step, [&seen, name = std::string(step)](Bundle& bundle) -> kuv_common::Result<void> {
          // The note is taken before the failure is raised, so the failing step appears in the
          // list as its last element.
          seen.push_back(name + "@" + bundle.id.display());
          if (name == "fixer" && bundle.id == ModuleId(1)) return kuv_common::fail("stop");
          return {};
        });
  }
  std::vector<Bundle> bundles;
  bundles.push_back(Bundle{BundleNamed{"a"}, ModuleId(0), {}, {}, {}});
  bundles.push_back(Bundle{BundleNamed{"b"}, ModuleId(1), {}, {}, {}});
  bundles.push_back(Bundle{BundleNamed{"c"}, ModuleId(2), {}, {}, {}});
  auto done = finalizer.run(std::move(bundles));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "stop");
  // The order is bundle by bundle, not step by step: bundle 0 passes its seven steps before bundle
  // 1 starts. Bundle 1 stops at its fifth step, and bundle 2 is not begun, which makes 12 notes.
  // The caller gets the error and not the bundle that was already finished.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "constant_propagation@0", "tree_shaker@0", "exported_names@0", "hygiene@0",
                      "fixer@0", "runtime_helpers@0", "bundle_kind@0", "constant_propagation@1",
                      "tree_shaker@1", "exported_names@1", "hygiene@1", "fixer@1"}));
}

// Constant propagation leaves the declaration unread for dead-code
// elimination to drop; the other way round it stays. Hygiene then sees only
// what is left: the clash with the dropped name is gone.
TEST(BundlerFinalize, EachStepLeavesWhatTheNextOneNeeds) {
  auto finalized = [](bool swap) {
    Fixture f({{"/w/a.kuv", "const a = 1;\nlog(a);\n"}});
    auto loaded = f.load("/w/a.kuv", true);
    // The module has to be loaded through this fixture's bundler, since finalizing needs the scope
    // to hold a record for the bundle's id.
    EXPECT_TRUE(loaded) << loaded.error().render();
    kuv_common::HygieneScope installed(f.globals);
    kuv_bundler::Finalizer finalizer(*f.bundler);
    auto& steps = finalizer.pipeline();
    // The positions are pinned so that the swap below is known to reverse the real order of these
    // two steps.
    EXPECT_EQ(steps.names()[0], "constant_propagation");
    EXPECT_EQ(steps.names()[1], "tree_shaker");
    if (swap) steps.swap("constant_propagation", "tree_shaker");
    std::vector<Bundle> bundles;
    // Moves the tree out of the loaded record, which leaves the record in the scope with an
    // emptied module. The id and the record stay valid, and the tree must not be printed or walked
    // through `loaded` after this.
    bundles.push_back(Bundle{BundleNamed{"a"}, (*loaded)->id, std::move(*(*loaded)->module), {}, {}});
    auto done = finalizer.run(std::move(bundles));
    EXPECT_TRUE(done) << done.error().render();
    return f.print((*done)[0].module);
  };
  // In the normal order log(a) becomes log(1), nothing reads a any more, and the shaker drops it.
  // When swapped, the shaker runs while log still reads a and keeps the declaration, and the
  // propagation that follows leaves it behind unread.
  EXPECT_EQ(finalized(false), "log(1);\n");
  EXPECT_EQ(finalized(true), "val a = 1;\nlog(1);\n");
}

// Every `b` of `item` becomes `a` in a fresh context, as merging leaves a
// clashing name of another module: the same text in that module's context.
// Needs the bundler's hygiene globals installed.
void clash_with_a(kuv_ast::ModuleItem& item) {
  // Both parts of the name change together. With just the text replaced, the identifier would keep
  // the module's own context and be the same binding as the existing a, not one that clashes with
  // it.
  struct Rename : kuv_visit::VisitMut<Rename> {
    HygieneContext ctxt;
    void visit_mut_ident(kuv_ast::Ident& ident) {
      if (ident.sym != std::string_view("b")) return;
      ident.sym = kuv_common::InternedStr("a");
      ident.span.ctxt = ctxt;
    }
  } rename;
  rename.ctxt = HygieneContext::empty().apply_mark(kuv_common::HygieneMark::fresh());
  // One item is walked, so a read of b in another item would keep its old name and lose its
  // declaration. The callers pass declarations whose b is read nowhere else.
  rename.visit_mut_module_item(item);
}

// Hygiene after dead-code elimination renames only what is left: an unused
// binding of the same text, removed first, does not push the used one to
// `a1`.
TEST(BundlerFinalize, HygieneRenamesOnlyWhatIsLeft) {
  auto finalized = [](bool hygiene_first) {
    // The bindings use let, and the output shows that the 5 is not folded into the call, so the
    // used name stays visible for hygiene to rename or leave alone.
    Fixture f({{"/w/a.kuv", "let b = 1;\nlet a = 5;\nlog(a);\n"}});
    auto loaded = f.load("/w/a.kuv", true);
    EXPECT_TRUE(loaded) << loaded.error().render();
    kuv_common::HygieneScope installed(f.globals);
    // The unused binding as merging would leave another module's clashing
    // name: the same text in that module's context.
    kuv_ast::Module module = std::move(*(*loaded)->module);
    clash_with_a(module.body[0]);
    kuv_bundler::Finalizer finalizer(*f.bundler);
    auto& steps = finalizer.pipeline();
    // The swap exchanges places 1 and 3, and exported_names stays between them at place 2.
    EXPECT_EQ(steps.names()[1], "tree_shaker");
    EXPECT_EQ(steps.names()[3], "hygiene");
    if (hygiene_first) steps.swap("tree_shaker", "hygiene");
    std::vector<Bundle> bundles;
    bundles.push_back(Bundle{BundleNamed{"a"}, (*loaded)->id, std::move(module), {}, {}});
    auto done = finalizer.run(std::move(bundles));
    EXPECT_TRUE(done) << done.error().render();
    return f.print((*done)[0].module);
  };
  // In the normal order the unused a is gone before hygiene looks, and the used one keeps its
  // text. With hygiene first, the unused declaration stands earlier and keeps "a", the used one is
  // renamed to a1, and dropping the other afterwards does not bring the name back.
  EXPECT_EQ(finalized(false), "var a = 5;\nlog(a);\n");
  EXPECT_EQ(finalized(true), "var a1 = 5;\nlog(a1);\n");
}

// What each switch leaves out shows in the printed bundle.
TEST(BundlerFinalize, EachSwitchLeavesItsStepOut) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*configure)(Config&);
    std::vector<std::string> has, lacks;
  };
  // With both steps running, a is folded to 1 and then dropped along with the unused function.
  // Without propagation, log still reads a, so its declaration survives while the function goes.
  // Without dead-code elimination the call is folded to log(1), yet both declarations remain.
  const Case cases[] = {
      {"every step", [](Config&) {}, {"log(1)"}, {"val a", "unused"}},
      {"no constant propagation", [](Config& c) { c.skip_const_propagation = true; },
       {"val a = 1", "log(a)"}, {"unused"}},
      {"no dead-code elimination", [](Config& c) { c.skip_dce = true; },
       {"val a = 1", "log(1)", "fun unused()"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Config config;
    // The switches are set before the fixture is built, because the fixture takes the
    // configuration at construction.
    c.configure(config);
    Fixture f({{"/w/a.kuv", "const a = 1;\nfunction unused(): void {}\nlog(a);\n"}}, config);
    auto bundles = f.bundle("/w/a.kuv");
    ASSERT_TRUE(bundles) << bundles.error().render();
    const std::string printed = f.print((*bundles)[0].module);
    for (const std::string& text : c.has) EXPECT_NE(printed.find(text), std::string::npos) << text << " in\n" << printed;
    for (const std::string& text : c.lacks) EXPECT_EQ(printed.find(text), std::string::npos) << text << " in\n" << printed;
  }
}

// The runs the shaker took are counted for measurements: a chain of unused
// functions goes in one run and one more finds nothing left, a class that
// only an unused class extends waits for the run after; without the step
// nothing is counted.
TEST(BundlerFinalize, ShakerRunsAreCounted) {
  struct Case {
    const char* source;
    bool skip_dce;
    size_t runs;
  };
  // The last run is the one that finds nothing, so even a source with nothing to drop counts 1.
  // For the two classes, the first run drops C, the second drops B, which had been held by C, and
  // the third finds nothing: 3 runs. With skip_dce the count stays at 0 although there is a
  // function to drop.
  const Case cases[] = {
      {"log(1);\n", false, 1},
      {"function a(): void {}\nlog(1);\n", false, 2},
      {"function a(): void { b(); }\nfunction b(): void { c(); }\nfunction c(): void {}\nlog(1);\n",
       false, 2},
      {"class B {}\nclass C extends B {}\nlog(1);\n", false, 3},
      {"function a(): void {}\nlog(1);\n", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Config config;
    config.skip_dce = c.skip_dce;
    Fixture f({{"/w/a.kuv", c.source}}, config);
    EXPECT_EQ(f.bundler->shaker_runs(), 0u);
    auto bundles = f.bundle("/w/a.kuv");
    ASSERT_TRUE(bundles) << bundles.error().render();
    EXPECT_EQ(f.bundler->shaker_runs(), c.runs);
  }
}

TEST(BundlerFinalize, EmptyListAndMissingModules) {
  Fixture f({});
  // An empty list succeeds with an empty result, and does so before hygiene globals are installed
  // in this test.
  auto none = f.bundler->finalize({});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  std::vector<Bundle> orphan;
  orphan.push_back(Bundle{BundleNamed{"a"}, ModuleId(3), {}, {}, {}});
  kuv_common::HygieneScope installed(f.globals);
  // A bundle of a module the scope does not hold is a broken invariant.
  const unsigned long long reported = kuv_common::internal_failures_reported();
  auto failed = f.bundler->finalize(std::move(orphan));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "failed to handle: module should exist at this point");
  EXPECT_EQ(kuv_common::internal_failures_reported(), reported + 1);
}

TEST(BundlerFinalize, HelpersOfTheEntryAreDeclaredFirst) {
  Fixture f({{"/w/a.kuv", "class A { #x = 1; }\nlog(new A());\n"}});
  // Installed up front in this test, because finalize is called directly on the bundler further
  // down.
  kuv_common::HygieneScope installed(f.globals);
  auto loaded = f.load("/w/a.kuv", true);
  ASSERT_TRUE(loaded) << loaded.error().render();
  // What a pass over the entry would have asked for.
  const auto index = kuv_transforms_base::helpers::helper_index("_class_call_check");
  ASSERT_TRUE(index);
  // The record is reached through a pointer in the loaded module, so what is marked here is what
  // finalizing later finds for the entry.
  kuv_transforms_base::helpers::Helpers& record = *(*loaded)->runtime_helpers;
  {
    // Marked the way passes mark: through an extension from a record that
    // uses the helper.
    kuv_transforms_base::helpers::Helpers asking(false);
    kuv_transforms_base::helpers::HelpersTestAccess::mark_used(asking, *index);
    record.extend_from(asking);
  }
  std::vector<Bundle> bundles;
  bundles.push_back(Bundle{BundleNamed{"a"}, (*loaded)->id, std::move(*(*loaded)->module), {}, {}});
  auto done = f.bundler->finalize(std::move(bundles));
  ASSERT_TRUE(done) << done.error().render();
  const std::string printed = f.print((*done)[0].module);
  // The helper is recognised by the message in its body, which does not depend on the name it is
  // printed under. It has to come before the class, since the code that uses a helper expects it
  // to be declared already.
  const size_t helper = printed.find("Cannot call a class as a function");
  ASSERT_NE(helper, std::string::npos) << printed;
  EXPECT_LT(helper, printed.find("class A")) << printed;
}

TEST(BundlerFinalize, HygieneGivesClashingNamesTheirOwnTexts) {
  // Neither constant is read, so the full set of steps would remove both. With linking_only the
  // declarations stay and there are two names left to clash.
  Fixture f({{"/w/a.kuv", "const a = 1;\nconst b = 2;\n"}}, kuv_bundler::test::linking_only());
  auto loaded = f.load("/w/a.kuv", true);
  ASSERT_TRUE(loaded) << loaded.error().render();
  kuv_common::HygieneScope installed(f.globals);
  // The second declaration's name as merging would leave a clashing name of
  // another module: the same text in that module's context.
  kuv_ast::Module module = std::move(*(*loaded)->module);
  clash_with_a(module.body[1]);
  std::vector<Bundle> bundles;
  bundles.push_back(Bundle{BundleNamed{"a"}, (*loaded)->id, std::move(module), {}, {}});
  auto done = f.bundler->finalize(std::move(bundles));
  ASSERT_TRUE(done) << done.error().render();
  const std::string printed = f.print((*done)[0].module);
  // The first declaration keeps its text and the second, from the other context, becomes a1. The
  // middle check is not covered by the last one: it would catch a second "a = 2" left beside the
  // renamed declaration.
  EXPECT_NE(printed.find("a = 1"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("a = 2"), std::string::npos) << printed;
  EXPECT_NE(printed.find("a1 = 2"), std::string::npos) << printed;
  // Once the texts are distinct the contexts have done their work, and hygiene clears them. The
  // renamed identifier occurs once and carries the empty context.
  EXPECT_TRUE(contexts_of((*done)[0].module, "a1").size() == 1 &&
              contexts_of((*done)[0].module, "a1")[0] == HygieneContext::empty());
}

}  // namespace
