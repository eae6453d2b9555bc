// CommonJS modules in bundles: a module that fills `module.exports` becomes
// the declaration of its loader, `require` of a path and an entry's imports
// of such a module call that loader, and a bundle that calls one gets the
// require helper once, at its head.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <latch>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_ast/build.hpp"
#include "kuv_ast/deep.hpp"
#include "kuv_bundler/bundler/chunk/cjs.hpp"
#include "kuv_bundler/bundler/helpers.hpp"
#include "parsed_source.hpp"
#include "record_dump.hpp"

namespace cjs_test {

using kuv_bundler::test::ContextNames;
using kuv_bundler::test::Fixture;
using kuv_common::HygieneContext;

// Files as (path, text) and resolutions as "base|specifier" -> path.
using Files = std::initializer_list<std::pair<const std::string, std::string>>;
using Resolutions = std::map<std::string, std::string>;

// Linking only, with `require` handled. Hygiene stays off so that every
// name keeps its context: the trees compare by text, and the contexts of
// loaders are checked on their own.
kuv_bundler::Config commonjs_config() {
  kuv_bundler::Config config = kuv_bundler::test::linking_only();
  config.handle_require = true;
  config.skip_hygiene = true;
  return config;
}

// What a comparison of trees leaves out: raw texts of literals (a made
// literal has none) and grouping parentheses.
struct Normalize : kuv_visit::VisitMut<Normalize> {
  void visit_mut_str(kuv_ast::Str& s) { s.raw.reset(); }
  void visit_mut_number(kuv_ast::Number& n) { n.raw.reset(); }
  void visit_mut_expr(kuv_ast::Expr& e) {
    while (auto* p = std::get_if<kuv_ast::ParenExpr>(&e.base())) {
      kuv_ast::Box<kuv_ast::Expr> inner = std::move(p->expr);
      e = std::move(*inner);
    }
    kuv_visit::visit_mut_expr(*this, e);
  }
};

kuv_ast::Module parsed(const std::string& source) {
  kuv_test::Parsed p = kuv_test::parse_source(source);
  EXPECT_TRUE(p.module) << p.err << source;
  return p.module ? std::move(*p.module) : kuv_ast::Module{};
}

// Whether the two item lists are the same trees, names compared by text.
bool same_items(std::vector<kuv_ast::ModuleItem> actual, std::vector<kuv_ast::ModuleItem> wanted) {
  kuv_ast::Module a;
  a.body = std::move(actual);
  kuv_ast::Module w;
  w.body = std::move(wanted);
  Normalize normalize;
  normalize.visit_mut_module(a);
  normalize.visit_mut_module(w);
  kuv_ast::EqIgnoreCtxtScope by_text;
  return a.eq_ignore_span(w);
}

bool is_helper_decl(const kuv_ast::ModuleItem& item) {
  const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
  const auto* decl = stmt ? kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
  const auto* fn = decl ? kuv_ast::get_node_if<kuv_ast::FnDecl>(&decl->base()) : nullptr;
  return fn != nullptr && fn->ident.sym == kuv_bundler::kRequireHelperName;
}

size_t helper_copies(const kuv_ast::Module& module) {
  size_t copies = 0;
  for (const kuv_ast::ModuleItem& item : module.body) copies += is_helper_decl(item);
  return copies;
}

// The contexts of the loaders a module declares (`var load = ...`) and of
// those it calls (`load()`).
struct Loaders : kuv_visit::Visit<Loaders> {
  std::set<uint32_t> declared;
  std::set<uint32_t> called;
  void visit_var_declarator(const kuv_ast::VarDeclarator& decl) {
    const auto* name = kuv_ast::get_node_if<kuv_ast::BindingIdent>(&decl.name.base());
    if (name != nullptr && name->id.sym.view() == "load") declared.insert(name->id.span.ctxt.value);
    kuv_visit::visit_var_declarator(*this, decl);
  }
  void visit_call_expr(const kuv_ast::CallExpr& call) {
    const auto* callee = kuv_ast::get_node_if<kuv_ast::Box<kuv_ast::Expr>>(&call.callee.base());
    const auto* name = callee ? kuv_ast::get_node_if<kuv_ast::Ident>(&(*callee)->base()) : nullptr;
    if (name != nullptr && name->sym.view() == "load") called.insert(name->span.ctxt.value);
    kuv_visit::visit_call_expr(*this, call);
  }
};

// ------------------------------------------------------------ whole bundles

struct BundleCase {
  const char* name;
  Files files;  // the first is the entry
  Resolutions resolutions;
  bool helper;           // the bundle starts with the require helper
  std::string expected;  // the bundle after the helper
};

// `var load = ...` of a module whose statements are `body`.
std::string loader_of(const std::string& body) {
  return "var load = __tarvexpack_require__.bind(void 0, function (module, exports) {\n" + body +
         "});\n";
}

// A module every case may import, filling its exports the CommonJS way.
constexpr const char* kLegacy = "module.exports = { a: 1, b: 2 };\n";
const std::string kLegacyBody = "  module.exports = { a: 1, b: 2 };\n";
// What wrapping as a namespace object adds to a module used whole.
const std::string kNamespaceObject = "  const mod = function () {\n    return {};\n  }();\n";

// `also(names, bundle)` checks more of the bundle, when given; `names`
// spells the contexts of the case's files.
void check_bundle(const BundleCase& c,
                  const std::function<void(ContextNames&, const kuv_ast::Module&)>& also = {}) {
  SCOPED_TRACE(c.name);
  Fixture f(c.files, commonjs_config(), c.resolutions);
  std::vector<std::string> paths;
  for (const auto& [path, text] : c.files) paths.push_back(path);
  // Before bundling: the operation leaves an empty scope behind.
  ContextNames names(*f.bundler, paths);
  auto bundles = f.bundle(c.files.begin()->first);
  ASSERT_TRUE(bundles) << bundles.error().render();
  ASSERT_EQ(bundles->size(), 1u);
  const kuv_ast::Module& module = bundles->front().module;
  const std::string printed = f.print(module);

  std::vector<kuv_ast::ModuleItem> items = module.body;
  EXPECT_EQ(helper_copies(module), c.helper ? 1u : 0u) << printed;
  if (c.helper) {
    const std::vector<kuv_ast::ModuleItem>& helper = kuv_bundler::require_helper_items();
    ASSERT_GE(items.size(), helper.size()) << printed;
    std::vector<kuv_ast::ModuleItem> head(items.begin(),
                                          items.begin() + static_cast<std::ptrdiff_t>(helper.size()));
    EXPECT_TRUE(same_items(std::move(head), helper)) << "the helper leads\n" << printed;
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(helper.size()));
  }
  kuv_ast::Module rest;
  rest.body = items;
  EXPECT_TRUE(same_items(std::move(items), parsed(c.expected).body))
      << "got (after the helper):\n" << f.print(rest) << "wanted:\n" << c.expected;

  // Every loader called is one the bundle declares, in the context the
  // imported module's export context gives it.
  Loaders loaders;
  loaders.visit_module(module);
  for (uint32_t called : loaders.called) {
    EXPECT_TRUE(loaders.declared.contains(called)) << "a call of an undeclared loader\n" << printed;
  }
  if (also) also(names, module);
}

TEST(CommonJsBundle, RequireOfAPathCallsTheRequiredModulesLoader) {
  const BundleCase cases[] = {
      {"a package name stays a require",
       {{"/w/main.kuv", "const l = require('lodash');\nlog(l);\n"}},
       {},
       false,
       "const l = require('lodash');\nlog(l);\n"},
      // The CommonJS entry itself is not wrapped; the dependency is one
      // declaration of its loader, before it.
      {"a relative path",
       {{"/w/main.kuv", "const u = require('./util');\nlog(u);\n"},
        {"/w/util.kuv", "module.exports = 1;\n"}},
       {{"/w/main.kuv|./util", "/w/util.kuv"}},
       true,
       loader_of("  module.exports = 1;\n") +
       "const u = load();\nlog(u);\n"},
      {"a scoped package path",
       {{"/w/main.kuv", "const p = require('@scope/pkg/sub');\nlog(p);\n"},
        {"/w/node_modules/@scope/pkg/sub.kuv", "exports.a = 1;\n"}},
       {{"/w/main.kuv|@scope/pkg/sub", "/w/node_modules/@scope/pkg/sub.kuv"}},
       true,
       loader_of("  exports.a = 1;\n") +
       "const p = load();\nlog(p);\n"},
      {"two arguments",
       {{"/w/main.kuv", "const u = require('./util', 2);\nlog(u);\n"}},
       {},
       false,
       "const u = require('./util', 2);\nlog(u);\n"},
      {"an argument that is no string",
       {{"/w/main.kuv", "const name = './util';\nconst u = require(name);\nlog(u);\n"}},
       {},
       false,
       "const name = './util';\nconst u = require(name);\nlog(u);\n"},
      // Inside a wrapped module too, and the bundle still gets one helper.
      {"a require inside a wrapped module",
       {{"/w/main.kuv", "log(require('./util'));\n"},
        {"/w/util.kuv", "module.exports = require('./legacy').a;\n"},
        {"/w/legacy.kuv", kLegacy}},
       {{"/w/main.kuv|./util", "/w/util.kuv"}, {"/w/util.kuv|./legacy", "/w/legacy.kuv"}},
       true,
       loader_of(kLegacyBody) +
       loader_of("  module.exports = load().a;\n") +
       "log(load());\n"},
      // A local `module` keeps its own binding.
      {"a local module binding",
       {{"/w/main.kuv", "log(require('./util'));\n"},
        {"/w/util.kuv",
         "exports.f = function (module: number): number {\n  return module;\n};\n"}},
       {{"/w/main.kuv|./util", "/w/util.kuv"}},
       true,
       loader_of("  exports.f = function (module: number): number {\n    return module;\n  };\n") +
       "log(load());\n"},
  };
  for (const BundleCase& c : cases) check_bundle(c);
}

TEST(CommonJsBundle, AnEntrysImportsOfACommonJsModuleReadItsLoader) {
  const Resolutions legacy{{"/w/main.kuv|./legacy", "/w/legacy.kuv"}};
  const BundleCase cases[] = {
      {"for its side effects",
       {{"/w/main.kuv", "import './legacy';\nlog(1);\n"}, {"/w/legacy.kuv", kLegacy}},
       legacy,
       true,
       loader_of(kLegacyBody) +
       "load();\nlog(1);\n"},
      // Used whole, the module is also wrapped as a namespace object (whose
      // declaration ends up inside the loader, unused): the loader's result
      // is what the namespace reads.
      {"as a namespace",
       {{"/w/main.kuv", "import * as ns from './legacy';\nlog(ns);\n"}, {"/w/legacy.kuv", kLegacy}},
       legacy,
       true,
       loader_of(kLegacyBody + kNamespaceObject) +
       "var ns = load();\nlog(ns);\n"},
      {"a default and named imports",
       {{"/w/main.kuv", "import d, { a, b as c } from './legacy';\nlog(d, a, c);\n"},
        {"/w/legacy.kuv", kLegacy}},
       legacy,
       true,
       loader_of(kLegacyBody) +
       "var { default: d, a: a, b: c } = load();\nlog(d, a, c);\n"},
      // The namespace is bound first; the default is read off it.
      {"a default beside a namespace",
       {{"/w/main.kuv", "import d, * as ns from './legacy';\nlog(d, ns);\n"},
        {"/w/legacy.kuv", kLegacy}},
       legacy,
       true,
       loader_of(kLegacyBody + kNamespaceObject) +
       "var ns = load(), { default: d } = ns;\nlog(d, ns);\n"},
      {"a JSON module",
       {{"/w/main.kuv", "import data from './data.json';\nlog(data);\n"},
        {"/w/data.json", "module.exports = { \"a\": 1 };\n"}},
       {{"/w/main.kuv|./data.json", "/w/data.json"}},
       true,
       loader_of("  module.exports = { \"a\": 1 };\n") +
       "var { default: data } = load();\nlog(data);\n"},
      // An ES module is linked as always: no loader, no helper.
      {"an ES module",
       {{"/w/main.kuv", "import { v } from './es';\nlog(v);\n"},
        {"/w/es.kuv", "export const v = 1;\n"}},
       {{"/w/main.kuv|./es", "/w/es.kuv"}},
       false,
       "const v = 1;\nlog(v);\n"},
      // Names passed on from a package stay the package's: nothing is
      // loaded.
      {"re-exports of a package",
       {{"/w/main.kuv", "export { a } from 'pkg';\nexport * from 'pkg';\n"}},
       {},
       false,
       "import { a as a } from 'pkg';\nexport { a as a } from 'pkg';\nexport * from 'pkg';\n"},
  };
  for (const BundleCase& c : cases) check_bundle(c);
}

// `export { ... } from` a CommonJS module reads each name off its loader's
// result, one declaration per re-export, each with a `_cjs_module_` of its
// own.
TEST(CommonJsBundle, ReExportsOfACommonJsModuleReadItsLoadersResult) {
  check_bundle({"re-exports",
                {{"/w/main.kuv", "import { b, d, ns } from './reexp';\nlog(b, d, ns);\n"},
                 {"/w/reexp.kuv",
                  "export { a as b, default as d } from './legacy';\n"
                  "export * as ns from './legacy';\n"},
                 {"/w/legacy.kuv", kLegacy}},
                {{"/w/main.kuv|./reexp", "/w/reexp.kuv"},
                 {"/w/reexp.kuv|./legacy", "/w/legacy.kuv"}},
                false,
                loader_of(kLegacyBody + kNamespaceObject) +
                "const _cjs_module_ = load(), b = _cjs_module_.a, d = _cjs_module_.default;\n"
                "const _cjs_module_ = load(), ns = _cjs_module_;\n"
                "log(b, d, ns);\n"},
               [](ContextNames& names, const kuv_ast::Module& module) {
                 const std::string idents = names.idents(module);
                 // Both `load()` calls are the legacy module's loader.
                 EXPECT_NE(idents.find(" load@/w/legacy.kuv.export __tarvexpack_require__@empty"),
                           std::string::npos)
                     << idents;
                 EXPECT_NE(idents.find(" _cjs_module_@other0 load@/w/legacy.kuv.export b@"),
                           std::string::npos)
                     << idents;
                 EXPECT_NE(idents.find(" _cjs_module_@other1 load@/w/legacy.kuv.export ns@"),
                           std::string::npos)
                     << "a fresh name for the second declaration: " << idents;
               });
}

}  // namespace cjs_test

namespace cjs_test {

// ------------------------------------------------------------ failures

TEST(CommonJsBundle, WhatCannotBeWrappedOrRewrittenFails) {
  struct Case {
    const char* name;
    Files files;
    Resolutions resolutions;
    const char* message;  // how the rendered failure starts
  };
  const Case cases[] = {
      // Required, the module is wrapped as CommonJS, but its export is a
      // module declaration, which a function body cannot hold.
      {"an ES module that is required",
       {{"/w/main.kuv", "log(require('./es'));\n"},
        {"/w/es.kuv", "export const v = 1;\nexports.w = 2;\n"}},
       {{"/w/main.kuv|./es", "/w/es.kuv"}},
       "module item found but is_es6 is false: {\"type\":\"ExportNamedDeclaration\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.files, commonjs_config(), c.resolutions);
    auto bundles = f.bundle(c.files.begin()->first);
    ASSERT_FALSE(bundles);
    EXPECT_TRUE(bundles.error().render().starts_with(c.message)) << bundles.error().render();
  }
}

// ------------------------------------------------------------ the pieces

// A module loaded as the bundler loads it, for the pieces to work on: its
// record, and the contexts of the fixture's files spelt.
struct Loaded {
  Fixture f;
  ContextNames names;
  kuv_bundler::TransformedModule record;

  Loaded(Files files, Resolutions resolutions = {})
      : f(files, commonjs_config(), std::move(resolutions)),
        names(*f.bundler, paths_of(files)),
        record(load(f, files.begin()->first)) {}

  static std::vector<std::string> paths_of(Files files) {
    std::vector<std::string> paths;
    for (const auto& [path, text] : files) paths.push_back(path);
    return paths;
  }
  static kuv_bundler::TransformedModule load(Fixture& f, const std::string& path) {
    auto loaded = f.load(path, true);
    EXPECT_TRUE(loaded && *loaded) << (loaded ? "" : loaded.error().render());
    return loaded && *loaded ? **loaded : kuv_bundler::TransformedModule{};
  }

  HygieneContext unresolved() {
    kuv_common::HygieneScope installed(f.globals);
    return HygieneContext::empty().apply_mark(f.bundler->unresolved_mark());
  }
};

kuv_ast::Module module_of(kuv_ast::Stmt stmt) {
  kuv_ast::Module module;
  module.body.emplace_back(std::move(stmt));
  return module;
}

// The global `module` and `exports` become the loader's parameters, in the
// module's local context; a local binding of the same text is left alone.
TEST(CommonJsWrap, TheGlobalModuleAndExportsBecomeTheLoadersParameters) {
  Loaded m({{"/w/legacy.kuv",
             "module.exports = 1;\nexports.b = module;\n"
             "function f(module: number): number {\n  return module;\n}\n"}});
  const HygieneContext local = m.record.local_ctxt();
  const kuv_ast::Ident load =
      kuv_ast::Ident::new_(kuv_common::InternedStr("load"),
                           kuv_common::SourceSpan().with_ctxt(m.record.export_ctxt()));
  auto wrapped = kuv_bundler::wrap_module(HygieneContext::empty(), m.unresolved(), local, load,
                                          *m.record.module);
  ASSERT_TRUE(wrapped) << wrapped.error().render();
  const kuv_ast::Module module = module_of(std::move(*wrapped));
  EXPECT_TRUE(same_items(module.body, parsed(loader_of("  module.exports = 1;\n  exports.b = module;\n"
                                                       "  function f(module: number): number {\n"
                                                       "    return module;\n  }\n"))
                                          .body))
      << m.f.print(module);
  // The function's own `module` is in a context of its own ("other0").
  EXPECT_EQ(m.names.idents(module),
            " load@/w/legacy.kuv.export __tarvexpack_require__@empty bind@empty"
            " module@/w/legacy.kuv.local exports@/w/legacy.kuv.local"
            " module@/w/legacy.kuv.local exports@empty"
            " exports@/w/legacy.kuv.local b@empty module@/w/legacy.kuv.local"
            " f@/w/legacy.kuv.local module@other0 module@other0");
}

TEST(CommonJsWrap, AModuleDeclarationCannotBeWrapped) {
  Loaded m({{"/w/es.kuv", "const a = 1;\nexport { a };\n"}});
  auto wrapped = kuv_bundler::wrap_module(HygieneContext::empty(), m.unresolved(),
                                          m.record.local_ctxt(), kuv_ast::build::ident("load"),
                                          *m.record.module);
  ASSERT_FALSE(wrapped);
  const std::string message = wrapped.error().render();
  EXPECT_TRUE(message.starts_with("module item found but is_es6 is false: "
                                  "{\"type\":\"ExportNamedDeclaration\""))
      << message;
  EXPECT_EQ(message.find("\"body\""), std::string::npos) << "the declaration alone: " << message;
}

// `default` read as a value becomes `module.exports`, inner expressions
// first; a property named `default` stays.
TEST(CommonJsWrap, DefaultBecomesAReadOfTheLoadersExports) {
  Loaded m({{"/w/legacy.kuv", "log(dflt, o.dflt, f(dflt).x);\n"}});
  kuv_ast::Module module = *m.record.module;
  struct Rename : kuv_visit::VisitMut<Rename> {
    void visit_mut_ident(kuv_ast::Ident& ident) {
      if (ident.sym.view() == "dflt") ident.sym = kuv_common::InternedStr("default");
    }
  } rename;
  rename.visit_mut_module(module);
  kuv_bundler::DefaultHandler handler(m.record.local_ctxt());
  for (kuv_ast::ModuleItem& item : module.body) handler.visit_mut_module_item(item);
  EXPECT_TRUE(same_items(module.body,
                         parsed("log(module.exports, o.default, f(module.exports).x);\n").body))
      << m.f.print(module);
  EXPECT_EQ(m.names.idents(module),
            " log@global module@/w/legacy.kuv.local exports@empty o@global default@empty"
            " f@global module@/w/legacy.kuv.local exports@empty x@empty");
}

// The import forms the analysis leaves no entry with, rewritten by hand:
// a named import without an imported name, and one whose imported name is
// a string.
TEST(CommonJsWrap, ImportsTheAnalysisNeverLeavesAreRewrittenToo) {
  Loaded m({{"/w/main.kuv", "import { a } from './legacy';\nlog(a);\n"}, {"/w/legacy.kuv", kLegacy}},
           {{"/w/main.kuv|./legacy", "/w/legacy.kuv"}});
  struct Case {
    const char* import;
    const char* expected;  // empty: fails with the message on string names
  };
  const Case cases[] = {
      {"import { a, b as c } from './legacy';\n", "var { a, b: c } = load();\n"},
      {"import { \"x-y\" as z } from './legacy';\n", ""},
      // A package is no module of the bundle: left as written.
      {"import { a } from 'pkg';\n", "import { a } from 'pkg';\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.import);
    kuv_ast::Module module = parsed(c.import);
    kuv_bundler::RequireReplacer replacer(*m.f.bundler, m.record, true);
    for (kuv_ast::ModuleItem& item : module.body) replacer.visit_mut_module_item(item);
    if (*c.expected == '\0') {
      ASSERT_TRUE(replacer.error());
      EXPECT_EQ(replacer.error()->render(), "not implemented: module string names unimplemented");
      continue;
    }
    EXPECT_FALSE(replacer.error());
    EXPECT_TRUE(same_items(module.body, parsed(c.expected).body)) << m.f.print(module);
    EXPECT_EQ(replacer.did_replace(), std::string(c.import).find("pkg") == std::string::npos);
  }
}

// Off in modules that are not entries: imports stay, `require` calls are
// still replaced.
TEST(CommonJsWrap, OutsideEntriesOnlyRequireCallsAreReplaced) {
  Loaded m({{"/w/main.kuv", "import d from './legacy';\nlog(d, require('./legacy'));\n"},
            {"/w/legacy.kuv", kLegacy}},
           {{"/w/main.kuv|./legacy", "/w/legacy.kuv"}});
  kuv_ast::Module module = *m.record.module;
  kuv_bundler::RequireReplacer replacer(*m.f.bundler, m.record, false);
  for (kuv_ast::ModuleItem& item : module.body) replacer.visit_mut_module_item(item);
  EXPECT_TRUE(replacer.did_replace());
  EXPECT_TRUE(same_items(module.body, parsed("import d from './legacy';\nlog(d, load());\n").body))
      << m.f.print(module);
}

// ------------------------------------------------------------ the helper

// The helper's statements are parsed once, whoever asks first, and every
// asker gets the same statements, with no position or context left.
TEST(RequireHelper, BuiltOnceWhileEightThreadsAskAtOnce) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const std::vector<kuv_ast::ModuleItem>*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = &kuv_bundler::require_helper_items();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 1; i < kThreads; ++i) EXPECT_EQ(seen[i], seen[0]) << "thread " << i;
  EXPECT_EQ(kuv_bundler::require_helper_parse_count(), 1u);

  const std::vector<kuv_ast::ModuleItem>& items = *seen[0];
  ASSERT_EQ(items.size(), 1u) << "one function declaration";
  EXPECT_TRUE(is_helper_decl(items.front()));
  struct Spans : kuv_visit::Visit<Spans> {
    size_t seen = 0;
    size_t kept = 0;  // spans with a position or a context
    void visit_span(const kuv_common::SourceSpan& span) {
      ++seen;
      if (span != kuv_common::SourceSpan()) ++kept;
    }
  } spans;
  spans.visit_module_item(items.front());
  EXPECT_GT(spans.seen, 50u);
  EXPECT_EQ(spans.kept, 0u);
}

// At the head of the list, behind its directives; a clear record adds
// nothing.
TEST(RequireHelper, AddedAfterTheDirectivesWhenAskedFor) {
  kuv_common::InternScope interning;
  kuv_bundler::Helpers helpers;
  std::vector<kuv_ast::ModuleItem> items = parsed("'use strict';\nlog(1);\n").body;
  ASSERT_TRUE(helpers.add_to(items));
  EXPECT_TRUE(same_items(items, parsed("'use strict';\nlog(1);\n").body));

  helpers.set_require();
  ASSERT_TRUE(helpers.add_to(items));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FALSE(is_helper_decl(items[0]));
  EXPECT_TRUE(is_helper_decl(items[1]));
  EXPECT_TRUE(same_items({items[1]}, kuv_bundler::require_helper_items()));
  EXPECT_FALSE(is_helper_decl(items[2]));
}


// Finalizing gives a named bundle whose entry record asks for the helper
// one copy, behind the bundle's directive; other kinds and clear records
// get none.
TEST(RequireHelper, FinalizingPutsItIntoNamedBundlesThatAskForIt) {
  struct Case {
    const char* name;
    kuv_bundler::BundleKind kind;
    bool asked;
    size_t at;  // where the helper is; the item count when it is not there
  };
  const Case cases[] = {
      {"named, asked", kuv_bundler::BundleNamed{"main"}, true, 1},
      {"named, not asked", kuv_bundler::BundleNamed{"main"}, false, 2},
      {"dynamic, asked", kuv_bundler::BundleDynamic{}, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded m({{"/w/main.kuv", "'use strict';\nlog(1);\n"}});
    if (c.asked) m.record.helpers->set_require();
    kuv_common::HygieneScope installed(m.f.globals);
    std::vector<kuv_bundler::Bundle> bundles;
    bundles.push_back(kuv_bundler::Bundle{c.kind, m.record.id, *m.record.module, {}, {}});
    auto done = m.f.bundler->finalize(std::move(bundles));
    ASSERT_TRUE(done) << done.error().render();
    const std::vector<kuv_ast::ModuleItem>& items = done->front().module.body;
    EXPECT_EQ(helper_copies(done->front().module), c.at < items.size() ? 1u : 0u);
    size_t at = 0;
    while (at < items.size() && !is_helper_decl(items[at])) ++at;
    EXPECT_EQ(at, c.at) << m.f.print(done->front().module);
    // The helper's text is reported as code the bundle gained, so that the
    // words it brings (a loop, a conditional, null) reach the print chain.
    const std::vector<std::string_view>& added = done->front().added_code;
    EXPECT_EQ(std::ranges::count(added, kuv_bundler::require_helper_text()),
              c.at < items.size() ? 1 : 0);
  }
}
}  // namespace cjs_test
