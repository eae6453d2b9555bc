/*
 * Runs analyze_imports and resolve_imports on single modules parsed as /app/main.kuv, against a
 * fixed table of resolvable sources. ImportCase keeps the steps in the order they depend on:
 * parse, clear the marks, resolve names under the module's local mark, analyze, and then resolve
 * the raw imports when a test asks for it. The tests look at the module rewritten in place, at the
 * raw and resolved lists, and at the marks the analysis leaves in the bundler's scope. Small
 * helpers turn declarations and specifiers into strings so that whole lists, order included, are
 * compared at once.
 */
#include "kuv_bundler/bundler/import.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_bundler/bundler/load.hpp"
#include "kuv_common/parallel.hpp"

namespace {

using kuv_bundler::Config;
using kuv_bundler::Id;
using kuv_bundler::Imports;
using kuv_bundler::ModuleMarks;
using kuv_bundler::NamespaceSpecifier;
using kuv_bundler::RawImports;
using kuv_bundler::SingleSpecifier;
using kuv_bundler::Specifier;
using kuv_common::FileName;
using kuv_common::HygieneContext;
using kuv_common::InternedStr;

// Both the name the analyzed text is registered under and the importer half of each key in the
// resolution table.
const std::string kMain = "/app/main.kuv";

// Every "./<name>" below resolves from the main file to "/app/<name>.kuv";
// "./missing" does not resolve.
std::map<std::string, std::string> resolutions() {
  std::map<std::string, std::string> table;
  for (const char* name : {"a", "b", "c", "m", "x", "y", "z", "lib/deep"}) {
    // For "a" this adds the key "/app/main.kuv|./a" with the value "/app/a.kuv". A source without
    // such a key fails to resolve.
    table.emplace(kMain + "|./" + name, "/app/" + std::string(name) + ".kuv");
  }
  return table;
}

// The identifier expressions of a tree: text and context.
class IdentUses : public kuv_visit::Visit<IdentUses> {
 public:
  // A multiset, since the number of reads matters as much as their contexts: two rewritten reads
  // of one name must give two entries.
  std::multiset<std::pair<std::string, uint32_t>> uses;

  void visit_expr(const kuv_ast::Expr& expr) {
    // Only identifiers that stand as expressions are taken. In `m.c` that is m and not c, so the
    // name c turns up here only once a member read has been replaced by the binding itself.
    if (const auto* ident = kuv_ast::get_node_if<kuv_ast::Ident>(&expr.base())) {
      uses.emplace(ident->sym.str(), ident->span.ctxt.value);
    }
    // Goes on into the children, so identifiers inside calls, members and operators are counted
    // too.
    kuv_visit::visit_expr(*this, expr);
  }
};

// One module of a bundler over the table above: parsed as the main file,
// given its module contexts as loading does, then analyzed.
class ImportCase {
 public:
  // The fixture gets no files, only the resolution table; the module's text comes in through
  // analyze.
  explicit ImportCase(Config config = {}) : fixture_({}, std::move(config), resolutions()) {}

  // With `give_text`, the analysis is told the text the module was parsed
  // from, as loading tells it.
  kuv_common::Result<RawImports> analyze(std::string_view text, bool give_text = false) {
    // Covers the whole call, from parsing to the analysis, because marks are made and applied
    // along the way.
    kuv_common::HygieneScope installed(fixture_.globals);
    const FileName name = FileName::real(kMain);
    auto file = fixture_.registry->add_file(name, text);
    EXPECT_TRUE(file.has_value());
    kuv_parser::TypeScriptFlags flags;
    // Needed for the rows below that use a namespace inside JSX.
    flags.jsx = true;
    std::vector<kuv_parser::Error> recovered;
    auto parsed = kuv_parser::parse_file_as_module(**file, kuv_parser::Syntax::type_script(flags),
                                                   kuv_ast::EsVersion::latest(), nullptr,
                                                   recovered);
    EXPECT_TRUE(parsed.has_value()) << text;
    // The expectation above records the failure without leaving the function, so the missing
    // module has to be handled here.
    if (!parsed) return kuv_common::fail("syntax error");
    module = std::move(*parsed);
    const ModuleMarks marks = bundler().scope().id_generator().gen(name);
    // Names must carry their marks before the analysis sees them. After the resolver, an imported
    // m and a parameter m that shadows it differ in context, which keeps the parameter's reads
    // from being taken for the namespace.
    kuv_bundler::ClearMark clear;
    for (kuv_ast::ModuleItem& item : module.body) clear.visit_mut_module_item(item);
    kuv_transforms_base::resolver::resolver(bundler().unresolved_mark(), marks.local_mark, false)
        .visit_mut_module(module);
    // Stored for the tests, which compare local bindings and untouched reads against it.
    local = HygieneContext::empty().apply_mark(marks.local_mark);
    // Stays empty unless asked for, so most tests run the analysis without its text shortcut.
    std::optional<std::string_view> source_text;
    if (give_text) source_text = (*file)->text();
    return kuv_bundler::analyze_imports(bundler(), name, local, module, source_text);
  }

  // Resolves on behalf of the main file, the importer in every table key. The raw imports are a
  // parameter so that a test can pass lists built by hand.
  kuv_common::Result<std::pair<Imports, kuv_bundler::Dependencies>> resolve(const RawImports& raw) {
    return kuv_bundler::resolve_imports(bundler(), FileName::real(kMain), raw);
  }

  std::string printed() { return fixture_.print(module); }

  // The marks of a file, as numbering gives them (a file not numbered yet
  // takes the next number).
  ModuleMarks marks(const std::string& path) {
    kuv_common::HygieneScope installed(fixture_.globals);
    return bundler().scope().id_generator().gen(FileName::real(path));
  }
  // The context that names exported by a file carry: the empty context with that file's export
  // mark applied. It can be compared directly with the contexts the analysis writes into the
  // module.
  HygieneContext export_ctxt(const std::string& path) {
    kuv_common::HygieneScope installed(fixture_.globals);
    return HygieneContext::empty().apply_mark(marks(path).export_mark);
  }
  HygieneContext local_ctxt(const std::string& path) {
    kuv_common::HygieneScope installed(fixture_.globals);
    return HygieneContext::empty().apply_mark(marks(path).local_mark);
  }
  // The flag is kept under the module's id and not its path, so the path is first turned into its
  // id.
  bool wrapped(const std::string& path) {
    return bundler().scope().should_be_wrapped_with_a_fn(marks(path).id);
  }
  bool cjs(const std::string& path) { return bundler().scope().is_cjs(marks(path).id); }

  // The contexts in which the module reads `name` as a plain identifier.
  std::multiset<uint32_t> uses_of(const std::string& name) const {
    IdentUses found;
    found.visit_module(module);
    std::multiset<uint32_t> out;
    for (const auto& [text, ctxt] : found.uses) {
      if (text == name) out.insert(ctxt);
    }
    return out;
  }

  kuv_bundler::Bundler& bundler() { return *fixture_.bundler; }
  kuv_common::HygieneGlobals& globals() { return fixture_.globals; }

  // Replaced by each analyze call and then rewritten in place by the analysis, so what a test
  // reads here is the result and not the parsed tree.
  kuv_ast::Module module;
  // The main file's local context, set by analyze and meaningful only after it.
  HygieneContext local;

 private:
  kuv_bundler::test::Fixture fixture_;
};

// Keeps order and repeats, so both the merging of entries and their sequence can be checked.
std::vector<std::string> sources(const std::vector<kuv_ast::ImportDecl>& decls) {
  std::vector<std::string> out;
  for (const kuv_ast::ImportDecl& decl : decls) out.push_back(decl.src->value.str());
  return out;
}

// The specifiers of a declaration as "name", "name as local", "* as ns",
// "default local".
std::vector<std::string> specifier_texts(const kuv_ast::ImportDecl& decl) {
  std::vector<std::string> out;
  for (const kuv_ast::ImportSpecifier& specifier : decl.specifiers) {
    if (const auto* named = kuv_ast::get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base())) {
      // Stays null both when no imported name was given and when it is a string; either way the
      // local name alone is printed.
      const auto* imported =
          named->imported ? kuv_ast::get_node_if<kuv_ast::Ident>(&named->imported->base())
                          : nullptr;
      // The analysis fills in the imported name of a plain `{ a }`. Equal names print once, so
      // such a specifier reads "a" before and after, while `{ b as c }` reads "b as c".
      out.push_back(imported == nullptr || imported->sym == named->local.sym
                        ? named->local.sym.str()
                        : imported->sym.str() + " as " + named->local.sym.str());
    } else if (const auto* def =
                   kuv_ast::get_node_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
      out.push_back("default " + def->local.sym.str());
    } else {
      out.push_back("* as " + kuv_ast::get_node<kuv_ast::ImportStarAsSpecifier>(specifier.base())
                                  .local.sym.str());
    }
  }
  return out;
}

// The module's own import declarations.
std::vector<const kuv_ast::ImportDecl*> module_imports(const kuv_ast::Module& module) {
  // Pointers into the module's body, good until a statement is added or removed or the module is
  // replaced.
  std::vector<const kuv_ast::ImportDecl*> out;
  for (const kuv_ast::ModuleItem& item : module.body) {
    const auto* decl = kuv_ast::get_node_if<kuv_ast::ModuleDecl>(&item.base());
    if (decl == nullptr) continue;
    if (const auto* import = kuv_ast::get_node_if<kuv_ast::ImportDecl>(&decl->base())) {
      out.push_back(import);
    }
  }
  return out;
}

// Unlike specifier_texts this includes the context of each name, which is what tells an imported
// binding from a local one of the same spelling.
std::string specifier_debug(const Specifier& specifier) {
  if (const auto* single = std::get_if<SingleSpecifier>(&specifier)) {
    return "Single " + single->local.debug() +
           (single->alias ? " alias " + single->alias->debug() : std::string());
  }
  const auto& ns = std::get<NamespaceSpecifier>(specifier);
  return "Namespace " + ns.local.debug() + (ns.whole ? " whole" : "");
}

std::vector<std::string> specifier_debugs(const std::vector<Specifier>& specifiers) {
  std::vector<std::string> out;
  for (const Specifier& specifier : specifiers) out.push_back(specifier_debug(specifier));
  return out;
}

Id id(const char* text, HygieneContext ctxt) { return Id(InternedStr(text), ctxt); }

// ---------------------------------------------------------------- named imports

TEST(ImportAnalysis, NamedDefaultAndRenamedImportsTakeTheImportedModulesContexts) {
  ImportCase c;
  auto raw = c.analyze(
      "import d from './x';\n"
      "import { a, b as c } from './x';\n"
      "use(d, a, c);\n");
  ASSERT_TRUE(raw.has_value()) << raw.error().render();
  // Asked for after the analysis, which has already numbered ./x; numbering by file name returns
  // the same mark again.
  const HygieneContext x_export = c.export_ctxt("/app/x.kuv");

  // The declarations carry the export context of ./x; a named import that
  // gave no imported name now names it, in that context.
  const auto decls = module_imports(c.module);
  ASSERT_EQ(decls.size(), 2u);
  for (const kuv_ast::ImportDecl* decl : decls) EXPECT_EQ(decl->span.ctxt, x_export);
  const auto& a = kuv_ast::get_node<kuv_ast::ImportNamedSpecifier>(decls[1]->specifiers[0].base());
  ASSERT_TRUE(a.imported.has_value());
  EXPECT_EQ(Id(kuv_ast::get_node<kuv_ast::Ident>(a.imported->base())), id("a", x_export));
  EXPECT_EQ(Id(a.local), id("a", c.local));
  // The uses keep the module's own context.
  EXPECT_EQ(c.uses_of("a"), std::multiset<uint32_t>{c.local.value});

  // One raw entry for the source, both declarations merged into it.
  ASSERT_EQ(sources(raw->imports), std::vector<std::string>{"./x"});
  // The order follows the source: first the default import of the first declaration, then the two
  // names of the second.
  EXPECT_EQ(specifier_texts(raw->imports[0]),
            (std::vector<std::string>{"default d", "a", "b as c"}));
  EXPECT_TRUE(raw->deferred_imports.empty());

  auto resolved = c.resolve(*raw);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().render();
  const auto& [imports, deps] = *resolved;
  ASSERT_EQ(imports.specifiers.size(), 1u);
  const auto& [source, specifiers] = imports.specifiers[0];
  const ModuleMarks x = c.marks("/app/x.kuv");
  EXPECT_EQ(source.src.value, std::string_view("./x"));
  EXPECT_EQ(source.module_id, x.id);
  EXPECT_EQ(source.export_ctxt, x_export);
  EXPECT_EQ(source.local_ctxt, c.local_ctxt("/app/x.kuv"));
  EXPECT_TRUE(source.is_eager);
  EXPECT_TRUE(source.is_top_level_import);
  // Read back from the declaration and not assumed, as the word `default` is not an identifier in
  // the source and takes its context from the specifier's own span.
  const HygieneContext default_ctxt =
      kuv_ast::get_node<kuv_ast::ImportDefaultSpecifier>(decls[0]->specifiers[0].base()).span.ctxt;
  // `local` is the name this module uses and `alias` the name ./x exports: `{ b as c }` gives
  // local c in the module's context and alias b in the export context of ./x.
  EXPECT_EQ(specifier_debugs(specifiers),
            (std::vector<std::string>{
                "Single " + id("d", c.local).debug() + " alias " +
                    id("default", default_ctxt).debug(),
                "Single " + id("a", c.local).debug() + " alias " + id("a", x_export).debug(),
                "Single " + id("c", c.local).debug() + " alias " + id("b", x_export).debug(),
            }));
  ASSERT_EQ(deps.size(), 1u);
  EXPECT_EQ(deps[0].second, FileName::real("/app/x.kuv"));
  EXPECT_EQ(deps[0].first.module_id, x.id);
}

TEST(ImportAnalysis, ExternalSourcesAreLeftAsWritten) {
  ImportCase c;
  const std::string text =
      "import { log } from 'io.brenlo.kuv';\n"
      "import * as pkg from 'pkg';\n"
      "log(pkg.a);\n";
  auto raw = c.analyze(text);
  ASSERT_TRUE(raw.has_value()) << raw.error().render();
  for (const kuv_ast::ImportDecl* decl : module_imports(c.module)) {
    // The empty context shows that the analysis gave this declaration no module's mark. Had the
    // source resolved inside the bundle, its export context would stand here.
    EXPECT_EQ(decl->span.ctxt, HygieneContext::empty());
    for (const auto& specifier : decl->specifiers) {
      if (const auto* named =
              kuv_ast::get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base())) {
        EXPECT_FALSE(named->imported.has_value());
      }
    }
  }
  // `pkg.a` was not turned into a plain a: the namespace is still read once, in the module's own
  // context.
  EXPECT_EQ(c.uses_of("pkg"), std::multiset<uint32_t>{c.local.value});
  EXPECT_TRUE(raw->imports.empty());
  EXPECT_TRUE(raw->whole_namespaces.empty());
  auto resolved = c.resolve(*raw);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_TRUE(resolved->first.specifiers.empty());
  EXPECT_TRUE(resolved->second.empty());
}

TEST(ImportAnalysis, AnUnresolvableSourceIsRecordedAndFailsResolution) {
  ImportCase c;
  auto raw = c.analyze("import { a } from './missing';\nimport { b } from './x';\nuse(a, b);\n");
  ASSERT_TRUE(raw.has_value()) << raw.error().render();
  // Analysis keeps it as written; the failure is resolution's.
  EXPECT_EQ(module_imports(c.module)[0]->span.ctxt, HygieneContext::empty());
  // The unresolved source keeps its place in the list, which is how resolution comes to see it and
  // report it.
  EXPECT_EQ(sources(raw->imports), (std::vector<std::string>{"./missing", "./x"}));
  auto resolved = c.resolve(*raw);
  ASSERT_FALSE(resolved.has_value());
  // The message names the source as written and the importing file; the reason given by the
  // resolver is kept apart as a cause.
  EXPECT_EQ(resolved.error().message(), "failed to resolve ./missing from /app/main.kuv");
  EXPECT_EQ(resolved.error().causes(), std::vector<std::string>{"no such module"});
}

TEST(ImportAnalysis, StringImportedNamesAreNotSupported) {
  // The same refusal is reached by two routes: during the analysis when the source resolves there,
  // and during resolution for a list that still holds such a name.
  ImportCase c;
  auto raw = c.analyze("import { 'a-b' as ab } from './x';\nuse(ab);\n");
  ASSERT_FALSE(raw.has_value());
  EXPECT_EQ(raw.error().message(), "not implemented: module string names unimplemented");

  // Of a source the analysis could not resolve, resolution refuses them
  // once the source resolves.
  RawImports hand;
  {
    kuv_common::HygieneScope installed(c.globals());
    hand.insert(kuv_ast::ImportDecl{
        .span = {},
        .specifiers = {kuv_ast::ImportNamedSpecifier{
            .span = {},
            .local = kuv_ast::Ident::new_(InternedStr("ab"), {}),
            .imported = kuv_ast::ModuleExportName(
                kuv_ast::Str{.span = {}, .value = InternedStr("a-b"), .raw = std::nullopt}),
            .is_type_only = false}},
        .src = kuv_ast::Box<kuv_ast::Str>(
            kuv_ast::Str{.span = {}, .value = InternedStr("./x"), .raw = std::nullopt}),
    });
  }
  auto resolved = c.resolve(hand);
  ASSERT_FALSE(resolved.has_value());
  EXPECT_EQ(resolved.error().message(), "not implemented: module string names unimplemented");
}

// ---------------------------------------------------------------- namespaces

TEST(ImportAnalysis, ANamespaceReadOnlyByNameBecomesNamedImports) {
  ImportCase c;
  auto raw = c.analyze(
      "import * as m from './m';\n"
      "m.a();\n"
      "const v = m.b + m.a;\n"
      "function f(m: number): number { return m.c; }\n");
  ASSERT_TRUE(raw.has_value()) << raw.error().render();
  const HygieneContext m_export = c.export_ctxt("/app/m.kuv");

  const auto decls = module_imports(c.module);
  ASSERT_EQ(decls.size(), 1u);
  // m.a is read twice and m.b once, which gives one specifier for each name, in the order of first
  // use.
  EXPECT_EQ(specifier_texts(*decls[0]), (std::vector<std::string>{"a", "b"}));
  for (const auto& specifier : decls[0]->specifiers) {
    EXPECT_EQ(kuv_ast::get_node<kuv_ast::ImportNamedSpecifier>(specifier.base()).local.span.ctxt,
              m_export);
  }
  // Each read became the binding itself; the parameter m shadows the
  // namespace, so its member stays.
  EXPECT_EQ(c.uses_of("a"), (std::multiset<uint32_t>{m_export.value, m_export.value}));
  // One read of b against two of a: every namespace read is replaced, not just the first of each
  // name.
  EXPECT_EQ(c.uses_of("b"), std::multiset<uint32_t>{m_export.value});
  // The read that is left is the parameter's, in `return m.c`.
  EXPECT_EQ(c.uses_of("m").size(), 1u);
  EXPECT_EQ(c.printed(),
            "import ./m.a;\n"
            "import ./m.b;\n"
            "a();\n"
            "val v = b + a;\n"
            "fun f(m: Number): Number {\n"
            "    return m.c;\n"
            "}\n");

  ASSERT_EQ(raw->imports.size(), 1u);
  EXPECT_EQ(specifier_texts(raw->imports[0]), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(raw->whole_namespaces.empty());
  // With every read replaced by a binding, no namespace object is needed and ./m can be merged
  // without a function around it.
  EXPECT_FALSE(c.wrapped("/app/m.kuv"));

  auto resolved = c.resolve(*raw);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().render();
  // No alias is needed here, because the new local name already is the exported name in the export
  // context of ./m.
  EXPECT_EQ(specifier_debugs(resolved->first.specifiers[0].second),
            (std::vector<std::string>{"Single " + id("a", m_export).debug(),
                                      "Single " + id("b", m_export).debug()}));
}

// One use of the namespace itself, in whatever syntax, is enough to keep the import as `* as m`.
// The rows cover the places where such a use can hide from a walk over plain expressions.
TEST(ImportAnalysis, ANamespaceUsedAsAValueStaysWhole) {
  struct Case {
    const char* name;
    const char* code;  // after `import * as m from './m';`
  };
  // All rows except "never used" also read m.a. The first has that read after the whole use and
  // the others before it, so a member read seen early must not be rewritten too soon.
  const std::vector<Case> cases = {
      {"passed to a call", "f(m);\nm.a;"},
      {"read before the member", "m.a;\nf(m);"},
      {"computed member", "const k = 'a';\nm.a;\nm[k];"},
      {"JSX attribute", "m.a;\nconst e = <C m={m} />;"},
      {"JSX child", "m.a;\nconst e = <C>{m}</C>;"},
      {"JSX member name", "m.a;\nconst e = <m.C />;"},
      {"never used", ""},
      {"shorthand property", "m.a;\nconst o = { m };"},
      {"pattern default", "m.a;\nconst { p = m } = o;"},
      {"computed class key", "m.a;\nclass K { [m]: number = 1; }"},
      {"class method", "m.a;\nclass K { g(): any { return m; } }"},
      {"object of a call's result", "m.a;\nf(m).x;"},
      {"optional member", "m.a;\nm?.b;"},
      {"non-null member", "m.a;\nm!.b;"},
      {"exported", "m.a;\nexport { m };"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    // A fresh bundler for each row; otherwise the wrapping mark that one row sets on ./m would
    // make the next row pass.
    ImportCase c;
    auto raw = c.analyze(std::string("import * as m from './m';\n") + one.code + "\n");
    ASSERT_TRUE(raw.has_value()) << raw.error().render();
    const auto decls = module_imports(c.module);
    ASSERT_EQ(decls.size(), 1u);
    EXPECT_EQ(specifier_texts(*decls[0]), std::vector<std::string>{"* as m"});
    // No member of m was rewritten.
    EXPECT_TRUE(c.uses_of("a").empty());
    // Keyed by the source as written in the import, not by the resolved path.
    EXPECT_TRUE(raw->whole_namespaces.contains(InternedStr("./m")));
    EXPECT_EQ(specifier_texts(raw->imports[0]), std::vector<std::string>{"* as m"});
    EXPECT_TRUE(c.wrapped("/app/m.kuv"));
    auto resolved = c.resolve(*raw);
    ASSERT_TRUE(resolved.has_value()) << resolved.error().render();
    // The local name stays in the module's own context, and `whole` records that the complete
    // namespace object is needed.
    EXPECT_EQ(specifier_debugs(resolved->first.specifiers[0].second),
              std::vector<std::string>{"Namespace " + id("m", c.local).debug() + " whole"});
  }
}

TEST(ImportAnalysis, NamespacesSharingASource) {
  {
    // Both de-globbed: the one collected entry gets both sets of names.
    ImportCase c;
    // Entries are collected by source, so two declarations of ./m make one entry.
    auto raw = c.analyze("import * as p from './m';\nimport * as q from './m';\np.a;\nq.b;\n");
    ASSERT_TRUE(raw.has_value()) << raw.error().render();
    ASSERT_EQ(raw->imports.size(), 1u);
    EXPECT_EQ(specifier_texts(raw->imports[0]), (std::vector<std::string>{"a", "b"}));
    const auto decls = module_imports(c.module);
    // In the module each declaration keeps just the names read through its own namespace, while
    // the merged entry above has both.
    EXPECT_EQ(specifier_texts(*decls[0]), std::vector<std::string>{"a"});
    EXPECT_EQ(specifier_texts(*decls[1]), std::vector<std::string>{"b"});
  }
  {
    // One must stay whole: then both do, and no member is rewritten.
    ImportCase c;
    // The decision is made for the source and not for each declaration: p is read by member alone,
    // yet f(q) keeps it whole as well.
    auto raw = c.analyze("import * as p from './m';\nimport * as q from './m';\np.a;\nf(q);\n");
    ASSERT_TRUE(raw.has_value()) << raw.error().render();
    EXPECT_TRUE(c.uses_of("a").empty());
    EXPECT_EQ(specifier_texts(raw->imports[0]), (std::vector<std::string>{"* as p", "* as q"}));
    EXPECT_TRUE(c.wrapped("/app/m.kuv"));
  }
  {
    // Beside a default import the namespace cannot become named imports of
    // its declaration alone.
    ImportCase c;
    // Here ns is read by member alone, and it is the default import beside it that keeps the
    // namespace whole.
    auto raw = c.analyze("import d, * as ns from './m';\nd(ns.a);\n");
    ASSERT_TRUE(raw.has_value()) << raw.error().render();
    EXPECT_TRUE(c.uses_of("a").empty());
    EXPECT_EQ(specifier_texts(*module_imports(c.module)[0]),
              (std::vector<std::string>{"default d", "* as ns"}));
    EXPECT_TRUE(raw->whole_namespaces.contains(InternedStr("./m")));
  }
}

TEST(ImportAnalysis, MembersOfNamedImportsAreNoNamespaceUse) {
  ImportCase c;
  // The same spellings that decide the fate of a namespace (member, computed member, argument)
  // mean nothing for a named import, whose value is an ordinary binding.
  auto raw = c.analyze("import { m } from './m';\nm.a;\nm[k];\nf(m);\n");
  ASSERT_TRUE(raw.has_value()) << raw.error().render();
  EXPECT_TRUE(raw->whole_namespaces.empty());
  EXPECT_FALSE(c.wrapped("/app/m.kuv"));
  EXPECT_NE(c.printed().find("m.a"), std::string::npos);
}

TEST(ImportAnalysis, PrivateNamesOnANamespaceAreInvalid) {
  ImportCase c;
  auto raw = c.analyze(
      "import * as m from './m';\n"
      "class K { #a: number = 1; f(): number { return m.#a; } }\n");
  ASSERT_FALSE(raw.has_value());
  EXPECT_EQ(raw.error().message(),
            "Non-computed member expression with property other than ident is invalid "
            "(/app/main.kuv:2:48)");
}

TEST(ImportAnalysis, ConfiguredExternalNamesAreMarkedForWrapping) {
  Config config;
  // Matched against the source as the import writes it, "./m", and not against the resolved path.
  config.external_names = {InternedStr("./m")};
  ImportCase c(std::move(config));
  auto raw = c.analyze("import * as m from './m';\nimport { b } from './x';\nm.a;\nb;\n");
  ASSERT_TRUE(raw.has_value()) << raw.error().render();
  // Reading m.a alone would not ask for wrapping, as the test of member-only reads shows. The
  // configured name does.
  EXPECT_TRUE(c.wrapped("/app/m.kuv"));
  EXPECT_FALSE(c.wrapped("/app/x.kuv"));
  // Its entry keeps the namespace beside the names it was read by.
  EXPECT_EQ(specifier_texts(raw->imports[0]), (std::vector<std::string>{"* as m", "a"}));
}

// ---------------------------------------------------------------- clean-up

TEST(ImportAnalysis, EmptyStatementsAndInvalidDeclaratorsAreDropped) {
  ImportCase c;
  auto raw = c.analyze("import { a } from './x';\n;\nconst k = a, b = 2;\n;\nlet c = 3;\nf(k);\n");
  ASSERT_TRUE(raw.has_value()) << raw.error().render();
  // Six statements are parsed (import, two empty ones, const, let, call) and the two empty ones
  // go.
  EXPECT_EQ(c.module.body.size(), 4u);

  // Declarators whose pattern an earlier rewrite took away: `b` and `c`.
  for (kuv_ast::ModuleItem& item : c.module.body) {
    auto* stmt = kuv_ast::get_node_if<kuv_ast::Stmt>(&item.base());
    auto* decl = stmt != nullptr ? kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
    auto* var = decl != nullptr ? kuv_ast::get_node_if<kuv_ast::VarDecl>(&decl->base()) : nullptr;
    if (var == nullptr) continue;
    for (kuv_ast::VarDeclarator& declarator : var->decls) {
      // The declarators in this text are plain names, so the pattern can be taken as a binding
      // identifier without a check.
      const auto& bound = kuv_ast::get_node<kuv_ast::BindingIdent>(declarator.name.base());
      if (bound.id.sym.view() != "k") declarator.name = kuv_ast::Pat(kuv_ast::Invalid{.span = {}});
    }
  }
  {
    kuv_common::HygieneScope installed(c.globals());
    // Called directly because the helper's analyze would parse the text again and lose the
    // patterns just replaced.
    auto again =
        kuv_bundler::analyze_imports(c.bundler(), FileName::real(kMain), c.local, c.module);
    ASSERT_TRUE(again.has_value()) << again.error().render();
  }
  // `let c` loses its one declarator and goes as a statement. `const k = a, b = 2` loses b but
  // stays for k, so four statements become three.
  ASSERT_EQ(c.module.body.size(), 3u);
  const std::string out = c.printed();
  EXPECT_NE(out.find("k = a"), std::string::npos) << out;
  EXPECT_EQ(out.find("b ="), std::string::npos) << out;
  EXPECT_EQ(out.find("c ="), std::string::npos) << out;
}

// Told the module's text, the analysis gives what it gives without it: for
// a text that never spells the keyword (whose walks it may leave out), one
// that spells it elsewhere, and with `require` handled.
TEST(ImportAnalysis, TheSourceTextChangesNothingItFinds) {
  struct Row {
    std::string_view text;
    bool handle_require;
  };
  // The first three rows do not spell the keyword at all. The fourth has it in a string and inside
  // the longer word `important`, and the last turns on `require`, whose calls must be found
  // without the keyword being there.
  const std::vector<Row> rows = {
      {"", false},
      {";\nconst k = 1;\n;\nf(k, ns.a, { ns });\nexport const v = k;\nexport { k as kk };\n", false},
      {"function g(): void { ; h(); }\nconst x = require('./x');\n", false},
      {"const note = 'import';\nconst important = note;\n;\n", false},
      {"require('./a');\nconst x = require('./x');\nfunction f(): void { require('./y'); }\n;\n",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    // Flattens everything the analysis can affect into one list of strings: raw entries, deferred
    // entries, the count of whole namespaces, the marks on the files and the printed module.
    auto run = [&](bool give_text) {
      Config config;
      config.handle_require = row.handle_require;
      ImportCase c(std::move(config));
      auto raw = c.analyze(row.text, give_text);
      EXPECT_TRUE(raw.has_value());
      std::vector<std::string> found;
      // The expectation above does not stop the function, so a failed analysis must not be read.
      if (raw) {
        for (const auto& decl : raw->imports) found.push_back("import " + decl.src->value.str());
        for (const auto& decl : raw->deferred_imports) {
          found.push_back("deferred " + decl.src->value.str());
        }
        found.push_back("whole " + std::to_string(raw->whole_namespaces.size()));
      }
      // These marks live in the bundler's scope and not in the raw imports, so they have to be
      // asked for file by file.
      for (const char* path : {"/app/a.kuv", "/app/x.kuv", "/app/y.kuv"}) {
        if (c.cjs(path)) found.push_back(std::string("cjs ") + path);
      }
      // Pushed last, because the check after the comparison reads the printed module with back().
      found.push_back(c.printed());
      return found;
    };
    const std::vector<std::string> walked = run(false);
    EXPECT_EQ(run(true), walked);
    // Empty statements of the module's own list go in either case.
    EXPECT_EQ(walked.back().find(";\n;"), std::string::npos) << walked.back();
  }
  // Texts without storage (an empty file's) are searched too.
  EXPECT_FALSE(kuv_bundler::text_spells_import(std::string_view()));
  // One letter short of the keyword, so a partial match at the end must not count.
  EXPECT_FALSE(kuv_bundler::text_spells_import("impor"));
  // The match ends on the last character and follows a dot: the search is for the letters alone
  // and does not ask whether they form a keyword.
  EXPECT_TRUE(kuv_bundler::text_spells_import("x.import"));
}

// ---------------------------------------------------------------- require

TEST(ImportAnalysis, RequireIsAnOrdinaryCallWithoutTheSwitch) {
  ImportCase c;
  auto raw = c.analyze("const x = require('./x');\nrequire('./y');\n");
  ASSERT_TRUE(raw.has_value()) << raw.error().render();
  EXPECT_TRUE(raw->imports.empty());
  EXPECT_TRUE(raw->deferred_imports.empty());
  EXPECT_FALSE(c.cjs("/app/x.kuv"));
  EXPECT_FALSE(c.cjs("/app/y.kuv"));
  // Both calls are still read as plain identifiers named `require`.
  EXPECT_EQ(c.uses_of("require").size(), 2u);
  // A recognised call would have its callee moved into the export context of ./x; this one was
  // left alone.
  EXPECT_FALSE(c.uses_of("require").contains(c.export_ctxt("/app/x.kuv").value));
}

TEST(ImportAnalysis, RequireCallsWithTheSwitch) {
  Config config;
  config.handle_require = true;
  ImportCase c(std::move(config));
  // Only a call with a single string literal that resolves is recognised. 'fs' does not resolve,
  // one call for ./b has a second argument and the other a spread, and `name` is not a literal.
  auto raw = c.analyze(
      "require('./a');\n"
      "const x = require('./x');\n"
      "require('fs');\n"
      "require('./b', 1);\n"
      "require(...['./b']);\n"
      "require(name);\n"
      "function f(): void { require('./y'); }\n"
      "require('./z');\n");
  ASSERT_TRUE(raw.has_value()) << raw.error().render();
  // At the top level until the first nested body: that is never undone.
  EXPECT_EQ(sources(raw->imports), (std::vector<std::string>{"./a", "./x"}));
  // These entries say only that the file is loaded; the binding x is recorded with the deferred
  // entry.
  for (const auto& decl : raw->imports) EXPECT_TRUE(decl.specifiers.empty());
  // The declarator is met in both passes.
  EXPECT_EQ(sources(raw->deferred_imports),
            (std::vector<std::string>{"./x", "./y", "./z", "./x"}));
  // The declarator `const x = require('./x')` is the source of this specifier, which ties the
  // local name to the loaded module.
  EXPECT_EQ(specifier_texts(raw->deferred_imports[0]), std::vector<std::string>{"x"});
  for (const char* path : {"/app/a.kuv", "/app/x.kuv", "/app/y.kuv", "/app/z.kuv"}) {
    EXPECT_TRUE(c.cjs(path)) << path;
  }
  // ./b would resolve, so it is the shape of its two calls that keeps it unmarked.
  EXPECT_FALSE(c.cjs("/app/b.kuv"));
  // Each recognised callee names the module it loads.
  const auto requires_ = c.uses_of("require");
  for (const char* path : {"/app/a.kuv", "/app/x.kuv", "/app/y.kuv", "/app/z.kuv"}) {
    EXPECT_TRUE(requires_.contains(c.export_ctxt(path).value)) << path;
  }

  auto resolved = c.resolve(*raw);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().render();
  std::vector<bool> top_level;
  // Resolution lists the imports first and the deferred ones after them.
  for (const auto& [source, specifiers] : resolved->first.specifiers) {
    top_level.push_back(source.is_top_level_import);
    EXPECT_TRUE(source.is_eager);
  }
  // Two imports and four deferred entries make six, and the repeated ./x keeps an entry of its
  // own.
  EXPECT_EQ(top_level, (std::vector<bool>{true, true, false, false, false, false}));
}

// ---------------------------------------------------------------- resolution

class ImportResolution : public ::testing::Test {
 protected:
  // The job order is a global setting. Restoring it here and not at the end of the test also
  // covers an assertion that returns early, so later tests run in list order.
  void TearDown() override {
    kuv_common::parallel::set_job_order(kuv_common::parallel::JobOrder::List);
  }
};

// A declaration without specifiers, as `import './a';` would give; enough where only the source
// matters.
kuv_ast::ImportDecl import_of(const char* src) {
  return kuv_ast::ImportDecl{
      .span = {},
      .specifiers = {},
      .src = kuv_ast::Box<kuv_ast::Str>(
          kuv_ast::Str{.span = {}, .value = InternedStr(src), .raw = std::nullopt}),
  };
}

TEST_F(ImportResolution, ResultsAndTheFirstErrorFollowTheList) {
  // The same checks run under each job order, so neither the results nor the reported error may
  // depend on which job runs first.
  for (auto order : {kuv_common::parallel::JobOrder::List, kuv_common::parallel::JobOrder::Reverse,
                     kuv_common::parallel::JobOrder::Shuffled}) {
    kuv_common::parallel::set_job_order(order, 11);
    ImportCase c;
    RawImports raw;
    {
      // The list gets two imports, one deferred import and one dynamic source, so each kind is
      // present and ends up in a known place.
      kuv_common::HygieneScope installed(c.globals());
      raw.insert(import_of("./a"));
      raw.insert(import_of("./b"));
      raw.deferred_imports.push_back(import_of("./c"));
      raw.dynamic_sources.push_back(
          kuv_ast::Str{.span = {}, .value = InternedStr("./lib/deep"), .raw = std::nullopt});
    }
    auto resolved = c.resolve(raw);
    ASSERT_TRUE(resolved.has_value()) << resolved.error().render();
    std::vector<std::string> files;
    std::vector<std::string> flags;
    for (const auto& [source, file] : resolved->second) {
      files.push_back(file.text());
      flags.push_back(std::string(source.is_eager ? "eager" : "lazy") +
                      (source.is_top_level_import ? " top" : ""));
      // The id must belong to the file beside it, which would fail if jobs run in another order
      // stored their results in each other's places.
      EXPECT_EQ(source.module_id, c.marks(file.text()).id);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"/app/a.kuv", "/app/b.kuv", "/app/c.kuv",
                                               "/app/lib/deep.kuv"}));
    // The flags come from the list an entry was in: imports are eager and top level, deferred ones
    // just eager, dynamic sources lazy.
    EXPECT_EQ(flags, (std::vector<std::string>{"eager top", "eager top", "eager", "lazy"}));
    // Index 3 is the dynamic source, which comes from a bare string and so has no specifiers.
    EXPECT_TRUE(resolved->first.specifiers[3].second.empty());

    // Failures in every part of the list: the import's is reported.
    {
      kuv_common::HygieneScope installed(c.globals());
      // With the additions the joined list is a, b, missing-import, missing-deferred, c,
      // missing-dynamic, lib/deep. The failures stand at 2, 3 and 5, counted from 0.
      raw.deferred_imports.insert(raw.deferred_imports.begin(), import_of("./missing-deferred"));
      raw.insert(import_of("./missing-import"));
      raw.dynamic_sources.insert(
          raw.dynamic_sources.begin(),
          kuv_ast::Str{.span = {}, .value = InternedStr("./missing-dynamic"), .raw = std::nullopt});
    }
    auto failed = c.resolve(raw);
    ASSERT_FALSE(failed.has_value());
    // The failure at the lowest place in the list is reported, even in reverse order, where the
    // jobs for the other two come up earlier.
    EXPECT_EQ(failed.error().message(), "failed to resolve ./missing-import from /app/main.kuv");
  }
}

}  // namespace
